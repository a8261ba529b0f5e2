#pragma once

// Running a context-menu entry: its page opens in a hidden page of its own, whose
// window.external.menuArguments is the browser window where the menu was opened, as script of
// that page reads it: document (title, styleSheets, selection), event (srcElement, clientX,
// clientY), location and top. Reads go to the browser window's page when the entry's page asks.

#include <platform/web/HtmlDocument.h>
#include <platform/web/WebBrowser.h>

#include <memory>
#include <string>
#include <vector>

namespace browser {

class MenuRun final : public win::WebBrowserEvents {
public:
    // page: the browser window's page; point: where the menu was opened, in its client area.
    // `finished` is posted to `owner` (wParam 0) once the entry's page is done with.
    MenuRun(win::HWND owner, win::UINT finished, win::WebBrowser* page, win::POINT point);
    ~MenuRun() override;

    // False when the hidden page could not be made.
    bool Start(const std::string& address);
    bool Finished() const { return finished_; }

    void DocumentComplete(win::WebBrowser*, const std::string& url, bool top_level) override;
    void NavigateError(win::WebBrowser*, const std::string& url, bool top_level, win::HRESULT status) override;
    bool AllowExternal(win::WebBrowser*, const std::string& url, bool top_level) override;
    void WindowClosing(win::WebBrowser*) override { Finish(); }

private:
    void Finish();

    win::HWND owner_;
    win::UINT finished_message_;
    win::WebBrowser* page_;
    win::POINT point_;
    std::string allowed_;
    std::unique_ptr<win::WebBrowser> runner_;
    win::ComPtr<win::IDispatch> external_;
    bool finished_ = false;
};

// One element under the mouse as the menu's kind is judged from it: its tag name in upper case,
// and for a link whether it has an address.
struct ClickedElement {
    std::string tag;
    bool has_href = false;
};
// The kind of context menu a right click opens (a MenuContext bit): a form control, selected
// text, a picture, a link, a table, else the default one. `chain` is the element under the mouse
// and its ancestors, innermost first; `selected` whether its document has a text selection.
win::DWORD MenuContextOf(const std::vector<ClickedElement>& chain, bool selected);
// The kind at a point of the page's window (its client coordinates), in the innermost frame there.
win::DWORD MenuContextAt(win::WebBrowser* page, win::POINT point);

// How long an entry's page may take to load before it is stopped.
inline constexpr win::DWORD kMenuPageTimeoutMs = 15000;

} // namespace browser
