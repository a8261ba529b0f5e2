#pragma once

// The notifier's main window, of class ZuntNotiClientClass: the window the band, the updater and
// the uninstaller find. For now it answers the channel messages from its own small state (signed
// out, no service number) and keeps the scraps it receives for the posting dialogs.

#include <platform/framework/Wnd.h>

#include <string>

class CMyMainWindow : public fw::Wnd {
public:
    // The window and its set-up; FALSE when it cannot be made.
    win::BOOL CreateMainWindow();

    struct Scrap {
        win::ULONG_PTR code = 0;
        win::HWND sender = nullptr;
        std::u16string text;
    };
    // The last scrap of each kind waiting for its dialog (index: the scrap code 1 to 3).
    const Scrap& PendingScrap(win::ULONG_PTR code) const { return m_scraps[code < 4 ? code : 0]; }
    bool SignedIn() const { return m_signed_in; }
    int ConnectionState() const { return m_connection_state; }

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
    win::BOOL OnCopyData(win::HWND sender, win::COPYDATASTRUCT* data) override;

private:
    win::LRESULT OnIsLogin(win::WPARAM only_ask);

    bool m_signed_in = false;
    win::DWORD m_service_number = 0;
    std::string m_member_id;
    std::string m_password;
    int m_connection_state = 0;
    bool m_mini_bar_shown = true;
    Scrap m_scraps[4];
};
