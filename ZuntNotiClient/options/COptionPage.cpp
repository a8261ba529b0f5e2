/*
 * Defines the three options pages as in-memory dialog templates, plus their reading and writing of
 * OptionSettings. LoadControls fills the controls from the stored values when a page is created
 * and again after a restore on a created page. OnOK writes the controls back. RestoreDefaults
 * writes the restored values at once, so Cancel keeps them. FinishRestoreOnOk, called by the sheet
 * after OK, runs RestoredOnOk only for pages that were restored but never created. Page 2 packs
 * its visible buttons into the bits of ButtonFlag, and page 3 packs two on-top flags into
 * AlwaysOnTop.
 */
#include "COptionPage.h"

#include "BandMessages.h"
#include "OptionSettings.h"

#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <platform/base/Errors.h>
#include <platform/registry/Registry.h>
#include <platform/user/Controls.h>
#include <shared/skin/CMyMessageDlg.h>

using namespace win;

namespace {

constexpr DWORD kPageStyle = WS_CHILD | DS_CONTROL;
constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kCheck = kTab | BS_AUTOCHECKBOX;
constexpr DWORD kLabel = WS_VISIBLE;
constexpr const char* kFont = "굴림";
constexpr WORD kFontPoints = 9;
constexpr short kPageWidth = 179, kPageHeight = 198;
constexpr const char* kCaption = "준트 알림이";

// The code never looks up items with ID 0xFFFF; they are only labels and frames.
const DIALOGITEM kPage1Items[] = {
    {WC_BUTTON, "Windows를 시작할 때 자동으로 실행", COptionPage1::kStartWithSession, kCheck, 0, 17, 21, 130, 10},
    {WC_BUTTON, "준트스내버 실행 시 자동 로그인", COptionPage1::kAutoLogin, kCheck, 0, 17, 40, 107, 10},
    {WC_BUTTON, "미니스내버 보기", COptionPage1::kMiniBar, kCheck, 0, 17, 59, 66, 10},
    {WC_BUTTON, "검색어 지우기", 0xFFFF, kLabel | BS_GROUPBOX, 0, 12, 89, 149, 60},
    {WC_STATIC, "준트스내버 툴바에서 검색했던 모든내용을 \n지우시려면 검색어 지우기 버튼을 누르세요. ", 0xFFFF, kLabel,
     0, 18, 105, 138, 19},
    {WC_BUTTON, "검색어 지우기", COptionPage1::kClearSearchWords, kTab | BS_PUSHBUTTON, 0, 101, 127, 50, 18},
};

const DIALOGITEM kPage2Items[] = {
    {WC_STATIC, "기본상태", 0xFFFF, kLabel, 0, 12, 18, 60, 10},
    {WC_BUTTON, "펼쳐서 보기", COptionPage2::kFullButtons, kTab | BS_AUTORADIOBUTTON | WS_GROUP, 0, 22, 33, 80, 10},
    {WC_BUTTON, "작게 보기", COptionPage2::kSmallButtons, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 22, 48, 80, 10},
    {WC_STATIC, "기능 선택", 0xFFFF, kLabel, 0, 12, 63, 60, 10},
    {WC_BUTTON, "내용 담기", 1004, kCheck | WS_GROUP, 0, 22, 78, 80, 10},
    {WC_BUTTON, "캡쳐 하기", 1005, kCheck, 0, 22, 93, 80, 10},
    {WC_BUTTON, "블로그 담기", 1006, kCheck, 0, 22, 108, 80, 10},
    {WC_BUTTON, "주소 담기", 1007, kCheck, 0, 22, 123, 80, 10},
    {WC_BUTTON, "글 쓰기", 1008, kCheck, 0, 22, 138, 80, 10},
    {WC_BUTTON, "검색", 1009, kCheck, 0, 22, 153, 80, 10},
};

const DIALOGITEM kPage3Items[] = {
    {WC_BUTTON, "항상 위에", COptionPage3::kOnTop, kCheck, 0, 13, 18, 100, 10},
    {WC_BUTTON, "전광판 보기", COptionPage3::kBoard, kCheck, 0, 13, 33, 100, 10},
    {WC_BUTTON, "전광판 항상 위에", COptionPage3::kBoardOnTop, kCheck, 0, 13, 48, 100, 10},
};

template <std::size_t N>
constexpr DIALOGTEMPLATE Page(const char* caption, const DIALOGITEM (&items)[N])
{
    return {kDialogTemplateMark, kPageStyle, 0, 0, 0, kPageWidth, kPageHeight, caption, kFont, kFontPoints, items, N};
}

// Example: 1004 maps to bit 0 (value 1), and 1009 maps to bit 5 (value 32).
DWORD Bit(int id) { return 1u << (id - COptionPage2::kFirstButton); }

} // namespace

const DIALOGTEMPLATE COptionPage1::kTemplate = Page("일반", kPage1Items);
const DIALOGTEMPLATE COptionPage2::kTemplate = Page("툴바", kPage2Items);
const DIALOGTEMPLATE COptionPage3::kTemplate = Page("알림이", kPage3Items);

// --- the shared part

BOOL COptionPage::OnInitDialog()
{
    // The flag is set before the controls load, so a later RestoreDefaults knows this page has
    // controls to refresh.
    m_initialised = true;
    LoadControls();
    return TRUE;
}

void COptionPage::RestoreDefaults()
{
    WriteRestored();
    m_restored = true;
    // A page that has not been made has no controls; when it is made, OnInitDialog reads the
    // restored values from storage.
    if (m_initialised)
        LoadControls();
}

void COptionPage::FinishRestoreOnOk()
{
    // A made page is covered by its own OnOK, so only a restored page that was never made is
    // handled here.
    if (!m_initialised && m_restored)
        RestoredOnOk();
    m_restored = false;
}

void COptionPage::Check(int id, bool on) { CheckDlgButton(m_hWnd, id, on ? BST_CHECKED : BST_UNCHECKED); }

bool COptionPage::Checked(int id) const { return IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }

// --- page 1

COptionPage1::COptionPage1() : COptionPage(&kTemplate) {}

void COptionPage1::LoadControls()
{
    Check(kStartWithSession, OptionSettings::StartsWithSession());
    // Any nonzero stored value checks the box.
    Check(kAutoLogin, OptionSettings::Read("AutoLogin") != 0);
    Check(kMiniBar, OptionSettings::Read("MiniSnabberState") != 0);
}

void COptionPage1::WriteRestored()
{
    OptionSettings::Write("AutoLogin", OptionSettings::RestoredOf("AutoLogin"));
    OptionSettings::Write("MiniSnabberState", OptionSettings::RestoredOf("MiniSnabberState"));
    // The start-up value is written last, so its failure box comes after the profile values are
    // stored.
    WriteStartup(OptionSettings::kRestoredStartWithSession);
}

void COptionPage1::OnOK()
{
    // The profile values first: a start-up value the member may not write costs nothing else.
    OptionSettings::Write("AutoLogin", Checked(kAutoLogin) ? 1 : 0);
    OptionSettings::Write("MiniSnabberState", Checked(kMiniBar) ? 1 : 0);
    WriteStartup(Checked(kStartWithSession));
}

void COptionPage1::WriteStartup(bool on)
{
    // Any result other than ERROR_SUCCESS shows the box; the values written before it stay
    // written.
    if (OptionSettings::SetStartWithSession(on) == ERROR_SUCCESS)
        return;
    // Without an owner, the page itself owns the box.
    CMyMessageDlg box(MessageOwner() ? MessageOwner() : this, kStartupFailedText, kCaption, 0, 2, true);
    box.DoModal();
}

BOOL COptionPage1::OnCommand(WPARAM wparam, LPARAM)
{
    if (LOWORD(wparam) == kClearSearchWords && HIWORD(wparam) == BN_CLICKED) {
        OnClearSearchWords();
        return TRUE;
    }
    return FALSE;
}

void COptionPage1::OnClearSearchWords()
{
    // The stored history is cleared at once, whether the sheet later closes with OK or Cancel;
    // then the open bands are told to forget theirs.
    SHSetValue(HKEY_CURRENT_USER, OptionSettings::kToolbarKey, "RecentQuery", REG_SZ, "", 0);
    PostRemoveSearchTextToBands();
}

// --- page 2

COptionPage2::COptionPage2() : COptionPage(&kTemplate) {}

void COptionPage2::LoadControls()
{
    // Both values or neither: a half-written pair is read as the defaults, as the band reads it.
    const bool stored = OptionSettings::IsStored("ButtonType") && OptionSettings::IsStored("ButtonFlag");
    const DWORD type = stored ? OptionSettings::Read("ButtonType") : OptionSettings::DefaultOf("ButtonType");
    const DWORD flags = stored ? OptionSettings::Read("ButtonFlag") : OptionSettings::DefaultOf("ButtonFlag");
    // A type of 0 selects full buttons, and any nonzero type selects small ones.
    CheckRadioButton(m_hWnd, kFullButtons, kSmallButtons, type ? kSmallButtons : kFullButtons);
    for (int id = kFirstButton; id <= kLastButton; ++id)
        Check(id, (flags & Bit(id)) != 0);
}

void COptionPage2::WriteRestored()
{
    OptionSettings::Write("ButtonType", OptionSettings::RestoredOf("ButtonType"));
    OptionSettings::Write("ButtonFlag", OptionSettings::RestoredOf("ButtonFlag"));
}

void COptionPage2::RestoredOnOk() { PostChangeOptionToBands(); }

void COptionPage2::OnOK()
{
    DWORD flags = 0;
    for (int id = kFirstButton; id <= kLastButton; ++id)
        if (Checked(id))
            flags |= Bit(id);
    // Example: if only 1004 and 1006 are checked, flags is 1 | 4 = 5.
    OptionSettings::Write("ButtonType", Checked(kFullButtons) ? 0 : 1);
    OptionSettings::Write("ButtonFlag", flags);
    // The bands are told on every OK, whether or not anything changed.
    PostChangeOptionToBands();
}

// --- page 3

COptionPage3::COptionPage3() : COptionPage(&kTemplate) {}

void COptionPage3::LoadControls()
{
    const DWORD top = OptionSettings::Read("AlwaysOnTop");
    Check(kBoard, OptionSettings::Read("BoardWindowState") != 0);
    // Example: AlwaysOnTop 3 checks both boxes; 2 checks only the billboard's box.
    Check(kOnTop, (top & 1) != 0);
    Check(kBoardOnTop, (top & 2) != 0);
}

void COptionPage3::WriteRestored()
{
    OptionSettings::Write("BoardWindowState", OptionSettings::RestoredOf("BoardWindowState"));
    OptionSettings::Write("AlwaysOnTop", OptionSettings::RestoredOf("AlwaysOnTop"));
}

void COptionPage3::OnOK()
{
    OptionSettings::Write("BoardWindowState", Checked(kBoard) ? 1 : 0);
    // This packs the two flags the same way LoadControls unpacks them: bit 1 for the billboard,
    // bit 0 for the main window.
    OptionSettings::Write("AlwaysOnTop", (Checked(kBoardOnTop) ? 2 : 0) + (Checked(kOnTop) ? 1 : 0));
}
