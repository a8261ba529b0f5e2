#include <QvImgZunt/pool/CImagePool.h>

// The open-file dialog is not part of the window layer yet; until it is, the member adds
// pictures by dropping them or through the page. This is the only caller it will have.
bool ChooseImageFiles(win::HWND, std::vector<std::string>& paths)
{
    paths.clear();
    return false;
}
