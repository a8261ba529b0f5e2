/*
 * Builds one dialog template, in dialog units, that holds one of each control the tests drive:
 * labels, single-line, password and multi-line edits, check and radio buttons in a group box, a
 * list box, two kinds of combo box, an icon, two progress bars, a trackbar, an etched line, and OK
 * and Cancel. The template is only data. A dialog made from it starts with empty lists, so Fill
 * must be called during WM_INITDIALOG to give it the contents and positions the tests expect. The
 * enum ids in the header tie the two together.
 */
#include "ControlGallery.h"

#include <tests/support/FreshSession.h>

using namespace win;

// Every program that shows the gallery runs in a desktop session of its own.
[[maybe_unused]] static const std::string& g_root = testsupport::SessionRoot();

namespace gallery {

namespace {

// Every item is a visible child; each entry adds its own class styles.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Each entry gives class, text, id, style, extended style, then x, y, width and height in dialog
// units. The two unlabelled statics use id 0. The second progress bar has id kProgress + 100,
// which is not in the header's enum. WS_GROUP starts each group, so arrow keys move only within
// the two radio buttons.
const DIALOGITEM kItems[] = {
    {WC_STATIC, "이름(&N):", kLabel, kChild | SS_LEFT, 0, 7, 9, 40, 8},
    {WC_EDIT, "홍길동", kName, kChild | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 50, 7, 90, 12},
    {WC_STATIC, "비밀번호:", 0, kChild | SS_LEFT, 0, 7, 25, 40, 8},
    {WC_EDIT, "secret", kPassword, kChild | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 50, 23, 90, 12},
    {WC_EDIT, "여러 줄 메모입니다.\r\n둘째 줄 Second line", kNotes, kChild | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN,
     WS_EX_CLIENTEDGE, 7, 40, 133, 30},
    {WC_BUTTON, "옵션", kGroup, kChild | BS_GROUPBOX, 0, 150, 4, 110, 66},
    {WC_BUTTON, "자동 로그인", kRemember, kChild | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, 157, 15, 95, 10},
    {WC_BUTTON, "시작할 때 실행", kAuto, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 157, 27, 95, 10},
    {WC_BUTTON, "작은 글꼴", kRadioA, kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 157, 41, 95, 10},
    {WC_BUTTON, "큰 글꼴", kRadioB, kChild | BS_AUTORADIOBUTTON, 0, 157, 53, 95, 10},
    {WC_LISTBOX, "", kList, kChild | WS_TABSTOP | WS_GROUP | LBS_NOTIFY, WS_EX_CLIENTEDGE, 7, 76, 80, 44},
    {WC_COMBOBOX, "", kCombo, kChild | WS_TABSTOP | CBS_DROPDOWN, 0, 94, 76, 80, 60},
    {WC_COMBOBOX, "", kDropList, kChild | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 180, 76, 80, 60},
    {WC_STATIC, "#32516", kIcon, kChild | SS_ICON, 0, 98, 96, 21, 20},
    {WC_STATIC, "사진을 올리는 중입니다...", 0, kChild | SS_LEFT, 0, 124, 100, 136, 8},
    {PROGRESS_CLASS, "", kProgress, kChild, 0, 7, 126, 124, 10},
    {PROGRESS_CLASS, "", kProgress + 100, kChild | PBS_SMOOTH, 0, 136, 126, 124, 10},
    {TRACKBAR_CLASS, "", kTrack, kChild | WS_TABSTOP | TBS_AUTOTICKS, 0, 7, 140, 253, 20},
    {WC_STATIC, "", kEtched, kChild | SS_ETCHEDHORZ, 0, 7, 164, 253, 2},
    {WC_BUTTON, "확인", kOk, kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 156, 170, 50, 14},
    {WC_BUTTON, "취소", kCancel, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 210, 170, 50, 14},
};

} // namespace

// The first field must be kDialogTemplateMark; a template without it fails to create. The item
// count comes from the array's size, so adding an item to kItems needs no other change.
const DIALOGTEMPLATE kDialog = {kDialogTemplateMark,
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                0,
                                20,
                                20,
                                267,
                                190,
                                "환경 설정 - 컨트롤",
                                "굴림",
                                9,
                                kItems,
                                sizeof kItems / sizeof kItems[0]};

// Must run from WM_INITDIALOG or later, on the created dialog. The tests rely on its results: five
// list entries with the second selected, the edit combo on its first city and the drop list on its
// third, bars at 60 and 35, the trackbar at 40 (TRUE redraws it), the first check box checked, and
// the second radio button chosen.
void Fill(HWND dialog)
{
    for (const char* text : {"받은 편지함", "보관함", "블로그", "스크랩", "사진첩"})
        SendDlgItemMessage(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessage(dialog, kList, LB_SETCURSEL, 1, 0);
    for (const char* text : {"서울", "부산", "대구"}) {
        SendDlgItemMessage(dialog, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        SendDlgItemMessage(dialog, kDropList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendDlgItemMessage(dialog, kCombo, CB_SETCURSEL, 0, 0);
    SendDlgItemMessage(dialog, kDropList, CB_SETCURSEL, 2, 0);
    SendDlgItemMessage(dialog, kProgress, PBM_SETPOS, 60, 0);
    SendDlgItemMessage(dialog, kProgress + 100, PBM_SETPOS, 35, 0);
    SendDlgItemMessage(dialog, kTrack, TBM_SETPOS, TRUE, 40);
    CheckDlgButton(dialog, kRemember, BST_CHECKED);
    CheckRadioButton(dialog, kRadioA, kRadioB, kRadioB);
}

} // namespace gallery
