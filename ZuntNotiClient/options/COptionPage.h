#pragma once

// What the three pages of the options sheet share: the initialised flag and restore-defaults,
// which writes the restored values at once (a Cancel keeps them) and shows them in the controls
// of a page already made; a page made later reads them back from the registry.

#include <platform/framework/PropertyPage.h>

class COptionPage : public fw::PropertyPage {
public:
    using fw::PropertyPage::PropertyPage;

    bool Initialised() const { return m_initialised; }
    // Writes the restored values and, when the page is made, shows them in its controls.
    void RestoreDefaults();
    // After OK: what a restored page that was never made (so has no OK of its own) still owes.
    void FinishRestoreOnOk();
    // The window that owns the page's message boxes (the sheet).
    void SetMessageOwner(fw::Wnd* owner) { m_owner = owner; }

protected:
    win::BOOL OnInitDialog() override;
    // The page's controls set from the settings as they are stored.
    virtual void LoadControls() = 0;
    virtual void WriteRestored() = 0;
    virtual void RestoredOnOk() {}

    void Check(int id, bool on);
    bool Checked(int id) const;
    fw::Wnd* MessageOwner() const { return m_owner; }

private:
    bool m_initialised = false;
    bool m_restored = false;
    fw::Wnd* m_owner = nullptr;
};

// "일반": start with the session, automatic sign-in, the mini bar, clearing the band's search words.
class COptionPage1 : public COptionPage {
public:
    enum : int { kStartWithSession = 1004, kAutoLogin = 1005, kMiniBar = 1145, kClearSearchWords = 1010 };
    static const win::DIALOGTEMPLATE kTemplate; // dialog 452
    // Shown when the start-up value cannot be written.
    static constexpr const char* kStartupFailedText =
        "Windows를 시작할 때 자동으로 실행하도록\n설정할 권한이 없습니다.\n다른 설정은 저장되었습니다.";
    COptionPage1();

protected:
    void LoadControls() override;
    void WriteRestored() override;
    void OnOK() override;
    win::BOOL OnCommand(win::WPARAM wparam, win::LPARAM lparam) override;

private:
    void OnClearSearchWords();
    void WriteStartup(bool on);
};

// "툴바": the band's button size and its visible buttons.
class COptionPage2 : public COptionPage {
public:
    enum : int { kFullButtons = 1001, kSmallButtons = 1002, kFirstButton = 1004, kLastButton = 1009 };
    static const win::DIALOGTEMPLATE kTemplate; // dialog 453
    COptionPage2();

protected:
    void LoadControls() override;
    void WriteRestored() override;
    // The bands hear of restored buttons only with OK.
    void RestoredOnOk() override;
    void OnOK() override;
};

// "알림이": the main window on top, the billboard and whether it stays on top.
class COptionPage3 : public COptionPage {
public:
    enum : int { kOnTop = 1004, kBoard = 1005, kBoardOnTop = 1006 };
    static const win::DIALOGTEMPLATE kTemplate; // dialog 454
    COptionPage3();

protected:
    void LoadControls() override;
    void WriteRestored() override;
    void OnOK() override;
};
