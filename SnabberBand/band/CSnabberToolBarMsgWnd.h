#pragma once

// The band's message window (class SnabberToolBarMsgWnd_Class): an invisible child of the band
// site's window that receives the toolbar's commands and drop-downs and the notifier's two
// messages to every band, and runs the band's commands: captures through the browser's capture
// window, the notifier's windows, sign-in through the browser and the statistics pings.

#include <platform/framework/Wnd.h>
#include <platform/user/CustomDraw.h>
#include <platform/user/Menu.h>
#include <platform/web/BrowserInterfaces.h>

#include <string>

namespace zunt {

class CSnabberToolBarCtrl;

enum BandCommand : int {
    kCmdHome = 32790,
    kCmdMyZunt = 32791,
    kCmdLogin = 32792,
    kCmdLogout = 32793,
    kCmdOptions = 32795,
    kCmdHelp = 32836,
    kCmdClickCapture = 32828,
    kCmdDragCapture = 32829,
};

class CSnabberToolBarMsgWnd : public fw::Wnd {
public:
    // Loads the pictures drawn over the toolbar and in its menus.
    CSnabberToolBarMsgWnd();
    ~CSnabberToolBarMsgWnd() override;

    win::HWND Create(win::HWND site_window);
    void SetBrowser(win::IWebBrowser2* browser) { m_browser = win::ComPtr<win::IWebBrowser2>(browser); }
    void SetToolbar(CSnabberToolBarCtrl* toolbar) { m_toolbar = toolbar; }
    void SetSearchKind(int kind) { m_searchKind = kind; }
    // Runs one command as a click or a menu choice would.
    void OnCommand(int id);
    // What the logo menu does before it opens: asks whether the member is signed in and, when
    // so, takes the sign-in texts for "내 준트 가기"; the answer.
    bool LoadSignIn(win::HWND notifier);
    // What that left for the sign-in.
    const std::string& SignInUser() const { return m_userId; }
    bool HasSignInPassword() const { return !m_password.empty(); }

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

private:
    void OnDropDown(int button);
    win::LRESULT OnCustomDraw(win::NMCUSTOMDRAW* draw);
    void MeasureItem(win::MEASUREITEMSTRUCT* item) const;
    void DrawItem(const win::DRAWITEMSTRUCT* item) const;
    void Blend(win::HDC dc, int picture, int x, int y) const;
    void ShowLogoMenu();
    void ShowCaptureMenu();
    void ShowSearchMenu();
    void SignInThroughBrowser();
    void StartNotifier();
    void Capture(win::WPARAM kind, win::LPARAM position);
    win::LPARAM ButtonPosition(int id) const;
    win::POINT MenuPoint(int id) const;
    void Navigate(const std::string& url);

    // The PNG pictures 223 to 227: the logo, the service's and the portal's search marks, and the
    // click and drag capture icons.
    enum Picture { kLogo, kSearchZunt, kSearchPortal, kClickCapture, kDragCapture, kPictureCount };
    struct Bitmap {
        win::HBITMAP handle = nullptr;
        int width = 0, height = 0;
    };
    Bitmap m_pictures[kPictureCount];

    std::string m_userId;
    std::string m_password;
    bool m_winsock = false;
    int m_searchKind = 32822;
    win::DWORD m_captureType = 0;
    win::ComPtr<win::IWebBrowser2> m_browser;
    CSnabberToolBarCtrl* m_toolbar = nullptr;
};

} // namespace zunt
