#pragma once

// The updater's modeless progress popup: up to four lines of text, a bar and a Cancel button,
// with the percent done in its title. The update run drives it from the UI thread and calls its
// pump between files, which is where the member's cancel (the button or Esc) is noticed. Its
// screen position is kept in the program's profile, section "Settings", "X" and "Y".

#include <shared/installer/CInstallProgress.h>

#include <platform/framework/Wnd.h>

#include <string>

class CUpdateProgressWnd : public fw::Wnd, public CInstallProgress {
public:
    static constexpr int kCancelId = 10;
    static constexpr int kTextId = 11;
    static constexpr int kBarId = 12;
    static constexpr int kTextLines = 4;
    static constexpr int kTextWidth = 390;
    static constexpr int kMaxMessageChars = 511;
    static constexpr char kClassName[] = "ZuntUpdateProgress";

    // parent null: the thread's main window. The window is made, and shows itself, at once.
    CUpdateProgressWnd(win::HWND parent, const std::string& title, bool smooth);
    ~CUpdateProgressWnd() override;

    win::BOOL Create();
    void Show();
    void Hide();
    // Saves the position when saving is on, then destroys the window.
    win::BOOL DestroyWindow();

    void SetProgressRange(win::LONGLONG lower, win::LONGLONG upper, win::LONGLONG step) override;
    void SetMessageText(const std::string& text) override;
    win::LONGLONG SetProgressPos(win::LONGLONG position) override;
    void PumpMessages(bool escape_cancels) override;
    // Sent messages are answered throughout; once a quit is pending, posted ones wait for it.
    void PumpUntil(win::HANDLE event, win::DWORD timeout_ms, bool escape_cancels) override;
    bool IsCancelled() const override { return m_cancelled; }
    void ShowMessage(const std::string& text) override;

    // The rounded percent of position in [lower, upper], 0 for an empty range; 64-bit sums of
    // sizes far past 21 MB keep their percent.
    static int Percent(win::LONGLONG lower, win::LONGLONG upper, win::LONGLONG position);
    int LastPercent() const { return m_percent; }
    void SetSavePosition(bool save) { m_save_position = save; }

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
    void OnClose() override { OnCancel(); }

private:
    void OnCancel();
    win::BOOL OnEraseBkgnd(win::HDC hdc);
    void LayoutControls(int lines, int width);
    void RestorePosition();
    void SavePosition();
    void CentreWindow();
    // The bar holds 32-bit positions: 64-bit ones are scaled down by this shift.
    int BarPosition(win::LONGLONG position) const;

    win::HWND m_parent;
    win::HWND m_text = nullptr;
    win::HWND m_bar = nullptr;
    win::HWND m_button = nullptr;
    win::HFONT m_font = nullptr;
    std::string m_title;
    std::string m_button_text = " Cancel ";
    bool m_smooth;
    win::LONGLONG m_lower = 0;
    win::LONGLONG m_upper = 100;
    win::LONGLONG m_step = 1;
    win::LONGLONG m_position = 0;
    int m_shift = 0;
    int m_percent = 0;
    bool m_cancelled = false;
    bool m_quit_pending = false;
    bool m_save_position = true;
};
