#pragma once

// The notifier's options: a property sheet of three pages, laid out narrower than the standard
// sheet with a restore-defaults button beside OK and Cancel. Every change is written only by OK;
// restore-defaults and "검색어 지우기" act at once and stay after Cancel.

#include "COptionPage.h"

#include <ZuntNotiClient/window/NotiPanels.h>
#include <platform/framework/PropertySheet.h>

class CMyPropertySheet : public fw::PropertySheet {
public:
    static constexpr const char* kCaption = "환경 설정";
    static constexpr int kRestoreDefaults = 2041;
    static constexpr int kNarrower = 80;
    // Kept between the page's rightmost control and its edge.
    static constexpr int kPageMargin = 10;
    static constexpr int kRestoreWidth = 88, kRestoreHeight = 24;
    static constexpr int kRestoreLeftOfCancel = 190;
    static constexpr int kButtonFontPixels = 12;

    CMyPropertySheet(const char* caption, fw::Wnd* parent, win::UINT first_page = 0);
    ~CMyPropertySheet() override;

    // IDOK once every page shown has written its values (and the bands were told of restored
    // buttons), IDCANCEL with nothing written beyond what acted at once.
    win::INT_PTR DoModal() override;

    COptionPage1& Page1() { return m_page1; }
    COptionPage2& Page2() { return m_page2; }
    COptionPage3& Page3() { return m_page3; }

protected:
    win::BOOL OnInitDialog() override;
    win::BOOL OnNotify(win::WPARAM wparam, win::LPARAM lparam, win::LRESULT* result) override;
    win::BOOL OnCommand(win::WPARAM wparam, win::LPARAM lparam) override;
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

private:
    win::LRESULT OnCtlColor(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

    COptionPage1 m_page1;
    COptionPage2 m_page2;
    COptionPage3 m_page3;
    win::RECT m_page_rect{};
    int m_narrower = kNarrower;
    win::HWND m_restore = nullptr;
    win::HFONT m_button_font = nullptr;
};

// The main window's options sheet.
std::unique_ptr<IOptionsSheet> MakeOptionsSheet();
