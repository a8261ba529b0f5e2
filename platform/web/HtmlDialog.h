#pragma once

// ShowHTMLDialog: a modal dialog that shows one page (a res:// page of a module's resources, or
// an http page) and returns what the page leaves in window.returnValue when it calls
// window.close(). The page reads its argument as window.dialogArguments. Options are the
// "name:value" pairs of Windows, separated by ";": dialogWidth and dialogHeight (the page's
// size, in px), dialogLeft and dialogTop, center (yes by default); others are accepted and
// ignored. The owner is disabled while the dialog runs its own message loop.

#include <platform/web/WebBrowser.h>

#include <platform/com/Variant.h>

#include <string>

namespace win {

// Used when the options give no size.
inline constexpr int kHtmlDialogDefaultWidth = 400;
inline constexpr int kHtmlDialogDefaultHeight = 300;

struct HtmlDialogOptions {
    int width = kHtmlDialogDefaultWidth;
    int height = kHtmlDialogDefaultHeight;
    bool center = true;
    int left = 0;
    int top = 0;
};

HtmlDialogOptions ParseHtmlDialogOptions(const std::string& options);

// S_OK once the dialog closed (by the page or by the member), with *result the return value
// (VT_EMPTY when the page set none); E_FAIL when the window cannot be made.
// `argument` may be null; strings, numbers and booleans reach the page.
HRESULT ShowHTMLDialog(HWND owner, const std::string& url, const VARIANT* argument, const std::string& options,
                       VARIANT* result, WebBrowserEvents* events = nullptr);

} // namespace win
