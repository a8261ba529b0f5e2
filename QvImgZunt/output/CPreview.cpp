/*
 * Renders a one-off preview of the current output and shows it in a modal HTML dialog. Show
 * reserves a temporary stub and writes into it either the SWF movie (Flash mode) or a JPEG of the
 * current picture at one fixed quality. It then passes the stub path and size text to the page as
 * the dialog argument. The stub is deleted after the dialog returns, whether or not the page could
 * be shown. The dialog call goes through show_, which defaults to the system HTML dialog owned by
 * owner_ and can be replaced. Messages go through the pool's prompts.
 */
#include <QvImgZunt/output/CPreview.h>

#include <QvImgZunt/output/COutputFiles.h>
#include <QvImgZunt/output/CSwfComposer.h>
#include <QvImgZunt/output/OutputLimits.h>
#include <QvImgZunt/pool/PoolLimits.h>

#include <platform/com/Variant.h>
#include <platform/kernel/File.h>
#include <platform/user/User.h>
#include <platform/web/HtmlDialog.h>

#include <algorithm>
#include <cstdio>

using namespace win;

namespace {

constexpr char kPreviewCaption[] = "VuRazer";
constexpr char kNoPicture[] = "이미지를 등록하세요";
constexpr char kNoBrowser[] = "Internet Explorer가 올바르게 설치되어 있지 않습니다";
constexpr char kPicturePage[] = "preview.html";
constexpr char kMoviePage[] = "previewswf.html";
constexpr int kMinDialogWidth = 300;
constexpr int kMaxDialogHeight = 750;
constexpr int kDialogWidthMargin = 75;
constexpr int kDialogHeightMargin = 150;

// The text is formatted into a 1024-byte buffer, and snprintf truncates anything longer.
std::string Format(const char* format, auto... values)
{
    char text[1024];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

HRESULT SystemDialog(HWND owner, const std::string& url, const std::string& argument, const std::string& options)
{
    // The argument is passed to the page as a variant built from UTF-8, and no return value is
    // requested.
    Variant value = Variant::FromUtf8(argument);
    return ShowHTMLDialog(owner, url, &value, options, nullptr);
}

} // namespace

CPreview::CPreview(COutputFiles& files, CImagePool::Prompts& prompts, HWND owner, std::string module)
    : files_(files), prompts_(prompts), owner_(owner), module_(std::move(module))
{
    show_ = [this](const std::string& url, const std::string& argument, const std::string& options) {
        return SystemDialog(owner_, url, argument, options);
    };
}

std::string CPreview::DialogOptions(int width, int height)
{
    // Width gets a margin and a minimum, height a margin and a maximum. A 100x700 result gives
    // dialogWidth 300 (175 is raised) and dialogHeight 750 (850 is capped).
    return Format("dialogWidth:%dpx; dialogHeight:%dpx; resizable:yes; scroll:yes; help:no",
                  std::max(width + kDialogWidthMargin, kMinDialogWidth),
                  std::min(height + kDialogHeightMargin, kMaxDialogHeight));
}

void CPreview::Notify(const char* text) { prompts_.CaptionedMessage(owner_, text, kPreviewCaption, MB_OK | MB_ICONINFORMATION); }

void CPreview::Show(int mode, int current)
{
    // Direct mode passes files on unchanged, so it has no composite to preview and nothing is
    // shown.
    if (mode == MODE_DIRECT)
        return;
    if (files_.Pictures().empty()) {
        Notify(kNoPicture);
        return;
    }
    const std::string stub = MakeTempStub(files_.TempFolder(), output::kPreviewPrefix);
    if (stub.empty())
        return;
    std::string page, argument;
    LONG w = 0, h = 0;
    if (mode == MODE_FLASH) {
        page = kMoviePage;
        DWORD size = 0;
        // The SWF is written straight onto the stub name, with no extension, and its result is not
        // checked. w, h and size stay 0 when composing fails.
        CSwfComposer(files_).MakeSwf(stub, output::kMovieFrameRate, &w, &h, &size);
        argument = Format("%s;%d;%d;W: %d H: %d &nbsp;&nbsp;&nbsp; File Size: %d KB", stub.c_str(), int(w), int(h),
                          int(w), int(h), int(size / 1024));
    } else {
        page = kPicturePage;
        // First and last quality are equal, so the ladder has a single rung and keeps that file
        // whatever its size.
        const JpegLadderResult saved = files_.SaveJpegWithinLimit(stub, output::kPreviewQuality,
                                                                   output::kPreviewQuality, current);
        const SIZE picture = files_.Composite().PictureSize(current);
        w = picture.cx, h = picture.cy;
        // For the merged sheet, the width and height are taken from composing the sheet once more.
        if (current == IPictureComposite::kMerged) {
            ImageSurface sheet;
            if (files_.Composite().Compose(current, sheet))
                w = sheet.Width(), h = sheet.Height();
        }
        // The size is shown in whole kilobytes, rounded down, so 5000 bytes shows as 4 KB.
        argument = Format("%s;W: %d H: %d &nbsp;&nbsp;&nbsp; File Size: %d KB", stub.c_str(), int(w), int(h),
                          int(saved.size / 1024));
    }
    // The page is loaded from the library module's own resources through the res: protocol.
    const std::string url = "res://" + module_ + "/" + page;
    // A page that cannot be shown is said once, and its file goes like any other.
    if (FAILED(show_(url, argument, DialogOptions(w, h))))
        Notify(kNoBrowser);
    DeleteFile(stub.c_str());
}
