#pragma once

// The notifier's icon in the notification area: a hidden window that adds the icon when it is
// made and deletes it when it goes, opens the tray menu on a right click, brings the main window
// back on a double click, forwards the menu's commands to the main window, and blinks the icon
// for ten seconds when a notice arrives.

#include <platform/framework/Wnd.h>
#include <platform/shell/Shell.h>

#include <array>
#include <functional>

class CMyMainWindow;

class CTrayIcon : public fw::Wnd {
public:
    static constexpr win::UINT kIconId = 1;
    static constexpr win::UINT kCallbackMessage = win::WM_APP + 1;
    static constexpr win::UINT_PTR kBlinkTimer = 1;
    static constexpr win::UINT kBlinkPeriodMs = 300;
    static constexpr win::DWORD kBlinkLengthMs = 10000;
    static constexpr win::WORD kMenuResource = 129;
    static constexpr int kIcons = 6;
    // The icons by index: 0 normal, 1 a notice waiting, 2 to 5 the blink frames.
    static constexpr win::UINT kIconPng[kIcons] = {0x161, 0x160, 0x162, 0x163, 0x164, 0x165};
    static constexpr const char* kTip = "준트 알림이";

    enum Command : win::UINT {
        kMiniBar = 32788,
        kHelp = 32807,
        kSignIn = 32785,
        kSignOut = 32782,
        kOptions = 32778,
        kOpen = 32776,
        kQuit = 32775,
    };

    explicit CTrayIcon(CMyMainWindow* main);
    ~CTrayIcon() override;

    win::BOOL CreateTrayWindow();
    void SetNormalIcon();
    void StartBlink();
    void StopBlink();

    // The icon now shown (index into kIconPng), for tests and the benchmark.
    int ShownIcon() const { return m_shown; }
    bool Blinking() const { return m_blinking; }
    // Called with the tray menu once its items have their states, before it opens.
    void OnMenuShown(std::function<void(win::HMENU)> seen) { m_menu_shown = std::move(seen); }

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
    int OnCreate(win::CREATESTRUCT* create) override;
    void OnDestroy() override;
    void OnTimer(win::UINT_PTR id) override;

private:
    void OnNotify(win::LPARAM mouse_message);
    void ShowMenu();
    win::BOOL Notify(win::DWORD message, int icon);

    CMyMainWindow* m_main;
    std::array<win::HICON, kIcons> m_icons{};
    int m_frame = 0;
    win::DWORD m_blink_start = 0;
    int m_shown = 0;
    bool m_blinking = false;
    std::function<void(win::HMENU)> m_menu_shown;
};
