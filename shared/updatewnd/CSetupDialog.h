#pragma once

// The dialog base of the updater and the uninstaller: the dialog icon, drawn centred while the
// dialog is minimised and given for dragging, and the About box behind the system commands
// 0x10 to 0x1F.

#include <platform/framework/Dialog.h>

#include <string>

// Texts of the About box of one program.
struct AboutText {
    const char* caption;
    const char* body;
};

class CSetupDialog : public fw::Dialog {
public:
    // The system menu's About item (the program's string 101).
    static constexpr win::UINT kAboutCommand = 0x0010;
    static constexpr char kAboutItemText[] = "준트스내버 정보(&A)...";

    CSetupDialog(const win::DIALOGTEMPLATE* dialog, AboutText about);

    // Shows the About box modally over this dialog.
    void ShowAbout();

protected:
    win::BOOL OnInitDialog() override;
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

    win::HICON m_hIcon;

private:
    // TRUE when the command was the About box's.
    win::BOOL OnSysCommand(win::WPARAM command);
    win::BOOL OnPaint();

    AboutText m_about;
};
