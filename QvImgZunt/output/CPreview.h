#pragma once

// The preview: the result rendered into one temporary file and shown in a modal HTML dialog
// built from pages in the control library's own resources ("preview.html" for a picture,
// "previewswf.html" for the movie). The file is gone when the call returns, also when the page
// could not be shown.

#include <QvImgZunt/pool/CImagePool.h>

#include <platform/base/Types.h>

#include <functional>
#include <string>

class COutputFiles;

class CPreview {
public:
    // Shows the page modally; S_OK once it closed, a failure when it could not be shown.
    using ShowDialog =
        std::function<win::HRESULT(const std::string& url, const std::string& argument, const std::string& options)>;

    // `module` is the control library's own file, whose resources hold the pages.
    CPreview(COutputFiles& files, CImagePool::Prompts& prompts, win::HWND owner, std::string module);
    // Tests put their own dialog in; the default is the system's HTML dialog.
    void SetShowDialog(ShowDialog show) { show_ = std::move(show); }

    // `current` is the picture in the editing view (IPictureComposite::kMerged for the sheet).
    void Show(int mode, int current);

    // The dialog's size for a result of w x h pixels.
    static std::string DialogOptions(int width, int height);

private:
    void Notify(const char* text);

    COutputFiles& files_;
    CImagePool::Prompts& prompts_;
    win::HWND owner_;
    std::string module_;
    ShowDialog show_;
};
