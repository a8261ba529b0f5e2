#pragma once

// One browser window: a top-level window of class IEFrame with the page's title as its caption,
// a row of back, forward and reload buttons beside the address bar, the band strip, and the
// page in a WebBrowser control. At creation it loads the registered browser helper objects and
// the bands the user keeps shown; it lets them go when it closes. The process ends when its last
// frame closes.

#include "BandSite.h"
#include "BrowserObject.h"
#include "MenuExtension.h"

#include <platform/framework/Wnd.h>
#include <platform/web/WebBrowser.h>

#include <memory>
#include <string>
#include <vector>

namespace browser {

class BrowserFrame final : public fw::Wnd, public win::WebBrowserEvents {
public:
    // A new frame showing url (nothing loaded when it is empty); null when the window could not
    // be made. The frame deletes itself when its window goes.
    static BrowserFrame* Open(const std::string& url);
    // Where the frames of this process open (screen coordinates, the whole window); without it,
    // a place of our own near the top left.
    static void SetPlacement(const win::RECT& rect);
    // Frame-wide keys and the menu: true when msg was handled and must not be dispatched.
    static bool PreTranslate(win::MSG* msg);
    static const std::vector<BrowserFrame*>& Frames();
    // Ends the loop once the last frame is gone, when set.
    static void QuitWithLastFrame(bool quit);

    win::WebBrowser* Page() const { return page_.get(); }
    BandSite* Bands() const { return bands_; }
    win::IUnknown* BrowserUnknown() const { return static_cast<win::IWebBrowser2*>(browser_); }
    win::HRESULT Navigate(const std::string& url, const std::string& post = {}, const std::string& headers = {});
    // The band's ShowBrowserBar: shows or hides it and remembers the choice for the user.
    win::HRESULT ShowBand(const win::CLSID& clsid, bool show);
    void Layout();

    // What the page's WebBrowser reports.
    void BeforeNavigate2(win::WebBrowser*, const std::string& url, bool top_level, bool* cancel) override;
    void NavigateComplete2(win::WebBrowser*, const std::string& url, bool top_level) override;
    void DocumentComplete(win::WebBrowser*, const std::string& url, bool top_level) override;
    void WindowClosing(win::WebBrowser*) override;
    void TitleChange(win::WebBrowser*, const std::string& title) override;

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
    void PostNcDestroy() override;

private:
    BrowserFrame() = default;
    ~BrowserFrame() override;
    bool Create();
    void LoadHelperObjects();
    void LoadShownBands();
    void ReleaseExtensions();
    void OnCommand(int id);
    bool OnKey(win::MSG* msg);
    void ShowContextMenu(win::POINT screen);
    void RunMenuEntry(const std::string& address);

    std::unique_ptr<win::WebBrowser> page_;
    BrowserObject* browser_ = nullptr;
    BandSite* bands_ = nullptr;
    std::vector<win::ComPtr<win::IObjectWithSite>> helpers_;
    // Context-menu entries whose pages are open, and where the last menu was opened in the page.
    std::vector<std::unique_ptr<MenuRun>> menu_runs_;
    win::POINT menu_point_{};
    win::HWND back_ = nullptr;
    win::HWND forward_ = nullptr;
    win::HWND reload_ = nullptr;
    win::HWND address_ = nullptr;
    win::HWND strip_ = nullptr;
};

} // namespace browser
