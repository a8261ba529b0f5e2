#include <QvImgZunt/pool/CImagePool.h>

#include <platform/user/CommonDialogs.h>
#include <platform/user/NotifyHeader.h>
#include <platform/user/User.h>

#include <cstring>

using namespace win;

namespace {

// The shell view's command for its thumbnail view, and the size the dialog takes for it.
constexpr UINT kThumbnailView = 28717;
constexpr int kDialogWidth = 550;
constexpr int kDialogHeight = 530;
// A folder and name longer than this is no picture the member can have chosen.
constexpr std::size_t kPathBytes = 1024;
constexpr DWORD kNameBuffer = 4096;

// Set again by every dialog made: the first folder shown switches the view and the size.
bool first_folder = true;

INT_PTR HookProc(HWND hook, UINT message, WPARAM, LPARAM lparam)
{
    if (message != WM_NOTIFY || !first_folder)
        return 0;
    const auto* note = reinterpret_cast<const NMHDR*>(lparam);
    if (!note || note->code != CDN_FOLDERCHANGE)
        return 0;
    first_folder = false;
    HWND dialog = GetParent(hook);
    if (HWND view = GetDlgItem(dialog, kOpenFileListId))
        SendMessage(view, WM_COMMAND, kThumbnailView, 0);
    SetWindowPos(dialog, nullptr, 0, 0, kDialogWidth, kDialogHeight, SWP_NOMOVE | SWP_NOZORDER);
    return 0;
}

} // namespace

// The pictures the member picks in the system's open-file dialog, several at once, in the
// dialog's order; false when the dialog was cancelled or gave nothing.
bool ChooseImageFiles(HWND, std::vector<std::string>& paths)
{
    paths.clear();
    first_folder = true;
    static const char kFilter[] = "이미지 파일 (*.jpg; *.gif; *.bmp)\0*.jpg; *.gif; *.bmp\0모든 파일 (*.*)\0*.*\0";
    std::vector<char> names(kNameBuffer, '\0');
    OPENFILENAME request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = GetActiveWindow();
    request.lpstrFilter = kFilter;
    request.nFilterIndex = 1;
    request.lpstrFile = names.data();
    request.nMaxFile = kNameBuffer;
    request.lpstrDefExt = "jpg;bmp;gif";
    request.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ALLOWMULTISELECT;
    request.lpfnHook = HookProc;
    if (!GetOpenFileName(&request))
        return false;
    const char* first = names.data();
    const std::size_t first_length = strnlen(first, kNameBuffer);
    const char* next = first + first_length + 1;
    if (first_length + 1 >= kNameBuffer || !*next) {
        if (first_length && first_length < kPathBytes)
            paths.emplace_back(first, first_length);
        return !paths.empty();
    }
    // A folder, then its names, each ended by a NUL, and a second NUL after the last.
    std::string folder(first, first_length);
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    const char* end = names.data() + kNameBuffer;
    while (next < end && *next) {
        const std::size_t length = strnlen(next, static_cast<std::size_t>(end - next));
        const std::string path = folder + std::string(next, length);
        if (path.size() < kPathBytes)
            paths.push_back(path);
        next += length + 1;
    }
    return !paths.empty();
}
