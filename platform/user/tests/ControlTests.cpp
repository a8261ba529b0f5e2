// Dialogs and controls driven by injected input and by messages, checked by what their parent
// hears (WM_COMMAND notifications, WM_HSCROLL) and by what they answer.

#include "ControlGallery.h"

#include <platform/base/Errors.h>
#include <platform/resources/Resource.h>
#include <platform/user/DesktopSession.h>
#include <platform/user/Injection.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace win;

namespace {

// One thing the parent heard: the control id and the notification code. For WM_HSCROLL the code is
// the scroll request in LOWORD(wparam).
struct Heard {
    WORD id;
    WORD code;
    bool operator==(const Heard&) const = default;
};

// Global because the dialog procedures are plain functions. Tests clear it before the actions they
// compare.
std::vector<Heard> g_heard;
// The lparam of the last WM_INITDIALOG that went through RecordingProc.
LPARAM g_init = 0;

// Returns TRUE for what it handles, so the dialog manager adds no default work. For WM_HSCROLL the
// trackbar's window comes in lparam, and its id is narrowed to a WORD.
INT_PTR RecordingProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        g_init = lparam;
        gallery::Fill(dialog);
        return TRUE;
    case WM_COMMAND:
        // The edits' focus news come with every focus change; the tests look at the rest.
        if (HIWORD(wparam) != EN_SETFOCUS && HIWORD(wparam) != EN_KILLFOCUS)
            g_heard.push_back({LOWORD(wparam), HIWORD(wparam)});
        return TRUE;
    case WM_HSCROLL:
        g_heard.push_back({static_cast<WORD>(GetDlgCtrlID(reinterpret_cast<HWND>(lparam))), LOWORD(wparam)});
        return TRUE;
    default:
        return FALSE;
    }
}

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops records left by an earlier test before the new dialog speaks.
        g_heard.clear();
        // Creates a modeless dialog with 77 as the init parameter, which the first TEST_F checks.
        // It is topmost at 30,30 so injected clicks land on it.
        dialog = CreateDialogIndirectParam(nullptr, &gallery::kDialog, nullptr, RecordingProc, 77);
        ASSERT_NE(dialog, nullptr);
        SetWindowPos(dialog, HWND_TOPMOST, 30, 30, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        Pump();
        // Cleared again after the pump, so creation's own notices are not counted in the tests.
        g_heard.clear();
    }
    void TearDown() override
    {
        if (IsWindow(dialog))
            DestroyWindow(dialog);
    }
    // IsDialogMessage gives Tab, arrows, Enter and Escape their dialog meaning. Without it these
    // keys would reach the focused control as plain keys.
    void Pump()
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessage(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
    }
    HWND Item(int id) { return GetDlgItem(dialog, id); }
    // Screen coordinates, since the window rect is in screen space, which is what the injection
    // calls take.
    POINT Centre(int id)
    {
        RECT r;
        GetWindowRect(Item(id), &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The ASSERT stops only this helper, not the calling test.
    void Click(int id)
    {
        ASSERT_TRUE(desktop::Click(Centre(id)));
        Pump();
    }
    // The modifier is held only around the one key and then released; the pump lets the dialog
    // handle the result before the caller checks.
    void Press(int vk, int modifier = 0)
    {
        if (modifier)
            desktop::Key(modifier, true);
        desktop::PressKey(vk);
        if (modifier)
            desktop::Key(modifier, false);
        Pump();
    }
    void Type(const std::u16string& text)
    {
        desktop::Type(text);
        Pump();
    }
    std::string Text(int id)
    {
        char text[256];
        GetDlgItemText(dialog, id, text, sizeof text);
        return text;
    }
    HWND dialog = nullptr;
};

const DIALOGITEM kUnknownClass[] = {{"NoSuchClass", "", 1, WS_VISIBLE, 0, 0, 0, 10, 10}};
const DIALOGITEM kNoClass[] = {{nullptr, "", 1, WS_VISIBLE, 0, 0, 0, 10, 10}};

} // namespace

// SetLastError(0) first, so an error left by an earlier call cannot pass. The same bad template
// must also fail the modal call with -1, and no dialog window may be left afterwards. kNoClass has
// one entry; "too many items" points at it with a count of 100000.
TEST(DialogTemplates, ThatDoNotParseFailTheCreationWithAnError)
{
    struct Case {
        const char* what;
        DIALOGTEMPLATE dialog;
        DWORD error;
    } cases[] = {
        {"wrong mark", {0, WS_POPUP, 0, 0, 0, 50, 50, "", nullptr, 0, nullptr, 0}, ERROR_RESOURCE_DATA_NOT_FOUND},
        {"items missing", {kDialogTemplateMark, WS_POPUP, 0, 0, 0, 50, 50, "", nullptr, 0, nullptr, 2},
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {"too many items", {kDialogTemplateMark, WS_POPUP, 0, 0, 0, 50, 50, "", nullptr, 0, kNoClass, 100000},
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {"item without a class", {kDialogTemplateMark, WS_POPUP, 0, 0, 0, 50, 50, "", nullptr, 0, kNoClass, 1},
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {"unknown class", {kDialogTemplateMark, WS_POPUP, 0, 0, 0, 50, 50, "", nullptr, 0, kUnknownClass, 1},
         ERROR_CANNOT_FIND_WND_CLASS},
        {"negative size", {kDialogTemplateMark, WS_POPUP, 0, 0, 0, -5, 50, "", nullptr, 0, nullptr, 0},
         ERROR_RESOURCE_DATA_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(CreateDialogIndirectParam(nullptr, &c.dialog, nullptr, RecordingProc, 0), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        EXPECT_EQ(DialogBoxIndirectParam(nullptr, &c.dialog, nullptr, RecordingProc, 0), -1) << c.what;
    }
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(999), nullptr, RecordingProc, 0), -1);
    EXPECT_EQ(FindWindow(WC_DIALOG, nullptr), nullptr);
}

// Returning TRUE from WM_INITDIALOG puts focus on the first tab stop, the name edit. Spaces round
// "-42" are allowed. Unsigned reading refuses "-3" but takes 4294967295. Trailing letters, empty
// text and a value past 32 bits all give 0 with FALSE. A missing id gives a null window and a
// length of 0.
TEST_F(Dialogs, InitialiseWithTheirParameterAndTheHelpersReachTheControls)
{
    EXPECT_EQ(g_init, 77);
    EXPECT_EQ(GetFocus(), Item(gallery::kName));
    EXPECT_TRUE(SetDlgItemText(dialog, gallery::kName, "  -42 "));
    BOOL ok = FALSE;
    EXPECT_EQ(static_cast<int>(GetDlgItemInt(dialog, gallery::kName, &ok, TRUE)), -42);
    EXPECT_TRUE(ok);
    struct Case {
        const char* text;
        BOOL is_signed;
        BOOL translated;
        UINT value;
    } cases[] = {{"17", FALSE, TRUE, 17},   {"-3", FALSE, FALSE, 0}, {"4294967295", FALSE, TRUE, 4294967295u},
                 {"12ab", TRUE, FALSE, 0},  {"", TRUE, FALSE, 0},    {"99999999999", TRUE, FALSE, 0}};
    for (const Case& c : cases) {
        SetDlgItemText(dialog, gallery::kName, c.text);
        EXPECT_EQ(GetDlgItemInt(dialog, gallery::kName, &ok, c.is_signed), c.value) << c.text;
        EXPECT_EQ(ok, c.translated) << c.text;
    }
    EXPECT_EQ(IsDlgButtonChecked(dialog, gallery::kRemember), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, gallery::kRadioB), BST_CHECKED);
    EXPECT_EQ(SendDlgItemMessage(dialog, gallery::kList, LB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(GetDlgItem(dialog, 4242), nullptr);
    EXPECT_EQ(GetDlgItemText(dialog, 4242, nullptr, 0), 0u);
}

// Tab into a single-line edit selects its whole text: "secret" gives 0 to 6. After the trackbar
// the next stop is OK, since the etched line has none, and Tab from Cancel wraps to the name. With
// focus on an edit that lacks ES_WANTRETURN, Enter clicks IDOK and Escape clicks IDCANCEL.
// RecordingProc only records them, so the dialog stays.
TEST_F(Dialogs, TabArrowsEnterAndEscapeMoveAsTheDialogManagerDoes)
{
    // Tab order: name, password, notes (a multi-line edit takes Tab itself), so start after it.
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), Item(gallery::kPassword));
    EXPECT_EQ(SendMessage(Item(gallery::kPassword), EM_GETSEL, 0, 0), MAKELONG(0, 6)); // Tab selects all
    Press(VK_TAB, VK_SHIFT);
    EXPECT_EQ(GetFocus(), Item(gallery::kName));
    SetFocus(Item(gallery::kRadioA));
    Press(VK_DOWN); // within the group, and the radio button is checked on the way
    EXPECT_EQ(GetFocus(), Item(gallery::kRadioB));
    Press(VK_UP);
    EXPECT_EQ(GetFocus(), Item(gallery::kRadioA));
    EXPECT_EQ(IsDlgButtonChecked(dialog, gallery::kRadioA), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, gallery::kRadioB), BST_UNCHECKED);
    SetFocus(Item(gallery::kTrack));
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), Item(gallery::kOk));
    Press(VK_TAB);
    Press(VK_TAB); // wraps to the first tab stop
    EXPECT_EQ(GetFocus(), Item(gallery::kName));
    g_heard.clear();
    Press(VK_RETURN);
    Press(VK_ESCAPE);
    EXPECT_EQ(g_heard, (std::vector<Heard>{{IDOK, BN_CLICKED}, {IDCANCEL, BN_CLICKED}}));
}

// Fill checked the first check box, so one click clears it. Space clicks the focused radio button
// again, giving a second BN_CLICKED. The disabled check box neither changes nor notifies. The
// button released outside its rect adds nothing, so exactly three records are expected.
TEST_F(Dialogs, ButtonsClickCheckAndTellTheirParent)
{
    Click(gallery::kRemember);
    EXPECT_EQ(IsDlgButtonChecked(dialog, gallery::kRemember), BST_UNCHECKED);
    Click(gallery::kRadioA);
    EXPECT_EQ(IsDlgButtonChecked(dialog, gallery::kRadioA), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, gallery::kRadioB), BST_UNCHECKED);
    Press(VK_SPACE); // Space on the focused radio button clicks it again
    EnableWindow(Item(gallery::kAuto), FALSE);
    desktop::Click(Centre(gallery::kAuto)); // a disabled control lets the click through to the dialog
    Pump();
    EXPECT_EQ(IsDlgButtonChecked(dialog, gallery::kAuto), BST_UNCHECKED);
    // Down on the button, up outside it: no click.
    RECT r;
    GetWindowRect(Item(gallery::kCancel), &r);
    desktop::MouseButton(WM_LBUTTONDOWN, Centre(gallery::kCancel));
    desktop::MouseMove({r.left - 20, r.top - 20});
    desktop::MouseButton(WM_LBUTTONUP, {r.left - 20, r.top - 20});
    Pump();
    EXPECT_EQ(g_heard, (std::vector<Heard>{{gallery::kRemember, BN_CLICKED},
                                           {gallery::kRadioA, BN_CLICKED},
                                           {gallery::kRadioA, BN_CLICKED}}));
    EXPECT_EQ(SendMessage(Item(gallery::kRemember), BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
}

TEST_F(Dialogs, EditsTypeSelectCopyPasteAndKeepTheirLimits)
{
    HWND name = Item(gallery::kName);
    SetFocus(name);
    SendMessage(name, EM_SETSEL, 0, -1);
    Type(u"김철수");
    EXPECT_EQ(Text(gallery::kName), "김철수");
    Press(VK_LEFT, VK_SHIFT);
    DWORD from = 0, to = 0;
    SendMessage(name, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 6u); // the caret steps over whole characters, three bytes each
    EXPECT_EQ(to, 9u);
    Press('C', VK_CONTROL);
    Press(VK_END);
    Press('V', VK_CONTROL);
    EXPECT_EQ(Text(gallery::kName), "김철수수");
    Press(VK_BACK);
    Press(VK_HOME);
    Press(VK_DELETE);
    EXPECT_EQ(Text(gallery::kName), "철수");

    SendMessage(name, EM_LIMITTEXT, 4, 0);
    g_heard.clear();
    SetWindowText(name, "");
    Type(u"abcdef");
    EXPECT_EQ(Text(gallery::kName), "abcd");
    EXPECT_EQ(g_heard.back(), (Heard{gallery::kName, EN_MAXTEXT}));
    EXPECT_NE(std::find(g_heard.begin(), g_heard.end(), Heard{gallery::kName, EN_CHANGE}), g_heard.end());

    SendMessage(name, EM_SETREADONLY, TRUE, 0);
    Type(u"z");
    EXPECT_EQ(Text(gallery::kName), "abcd");

    // A password is read in this process, but the session's window table never holds it.
    HWND password = Item(gallery::kPassword);
    EXPECT_EQ(Text(gallery::kPassword), "secret");
    EXPECT_EQ(desktop::FindRow(password)->title, "");
    SetFocus(password);
    SendMessage(password, EM_SETSEL, 0, -1);
    desktop::SetSetting("clipboard", "before");
    Press('C', VK_CONTROL);
    EXPECT_EQ(desktop::Setting("clipboard"), "before");

    HWND notes = Item(gallery::kNotes);
    SetWindowText(notes, "one");
    SetFocus(notes);
    Press(VK_END);
    Press(VK_RETURN); // ES_WANTRETURN: Enter breaks the line instead of pressing OK
    Type(u"two");
    EXPECT_EQ(Text(gallery::kNotes), "one\r\ntwo");
    EXPECT_EQ(SendMessage(notes, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessage(notes, EM_LINEINDEX, 1, 0), 5);
    EXPECT_EQ(SendMessage(notes, EM_LINEINDEX, 9, 0), -1);
}

// The list holds five entries, 0 to 4, so each index from 5 up, and -2, is refused with LB_ERR,
// including an insert at 8. Entry 0, "받은 편지함", is 5 syllables times 3 plus a space, 16 bytes.
// LB_FINDSTRING starts after index 2 and wraps to 0. The click lands a few pixels into the third
// row, selecting 2; Down and End move to 3 and 4, and the second End changes nothing. That gives
// one focus notice and three selection changes.
TEST_F(Dialogs, ListBoxesAnswerErrorsOutOfRangeAndFollowTheMouseAndKeys)
{
    HWND list = Item(gallery::kList);
    struct Case {
        UINT message;
        WPARAM wparam;
        LRESULT result;
    } cases[] = {{LB_GETTEXTLEN, 5, LB_ERR},  {LB_GETTEXTLEN, static_cast<WPARAM>(-2), LB_ERR},
                 {LB_DELETESTRING, 9, LB_ERR}, {LB_GETITEMDATA, 5, LB_ERR},
                 {LB_SETCURSEL, 7, LB_ERR},    {LB_INSERTSTRING, 8, LB_ERR},
                 {LB_SETTOPINDEX, 5, LB_ERR},  {LB_GETSEL, 5, LB_ERR},
                 {LB_GETTEXTLEN, 0, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(SendMessage(list, c.message, c.wparam, reinterpret_cast<LPARAM>("x")), c.result) << std::hex << c.message;
    EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("블로그")), 2);
    EXPECT_EQ(SendMessage(list, LB_FINDSTRING, 2, reinterpret_cast<LPARAM>("받")), 0); // wraps past the end
    EXPECT_EQ(SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("없음")), LB_ERR);

    LRESULT height = SendMessage(list, LB_GETITEMHEIGHT, 0, 0);
    RECT r;
    GetWindowRect(list, &r);
    desktop::Click({r.left + 10, r.top + 2 + static_cast<LONG>(height) * 2 + 3});
    Pump();
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
    Press(VK_DOWN);
    Press(VK_END);
    Press(VK_END); // already there: no news
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 4);
    EXPECT_EQ(g_heard, (std::vector<Heard>{{gallery::kList, LBN_SETFOCUS},
                                           {gallery::kList, LBN_SELCHANGE},
                                           {gallery::kList, LBN_SELCHANGE},
                                           {gallery::kList, LBN_SELCHANGE}}));
}

// A stand-alone list with no parent; LBS_SORT places each added string by its text, not in the
// order added.
TEST(ListBoxes, SortedOnesKeepTheirOrder)
{
    HWND list = CreateWindowEx(0, WC_LISTBOX, "", LBS_SORT, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    for (const char* text : {"pear", "Apple", "fig"})
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    const char* expected[] = {"Apple", "fig", "pear"};
    char text[16];
    for (int i = 0; i < 3; ++i) {
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, expected[i]);
    }
    DestroyWindow(list);
}

// The drop list has three entries, so index 3 is refused. CB_LIMITTEXT is refused too, as this
// kind has no edit. Entry 1, "부산", is 6 bytes. Clicking an item in the open "ComboLBox" popup
// chooses it and closes the list. F4, Down and Escape change the selection on the way and then put
// it back to 0. Repeated selection notices from the pointer are collapsed before comparing. The
// edit combo reports typing as CBN_EDITCHANGE.
TEST_F(Dialogs, CombosDropChooseAndCancel)
{
    HWND combo = Item(gallery::kDropList);
    struct Case {
        UINT message;
        WPARAM wparam;
        LRESULT result;
    } cases[] = {{CB_GETLBTEXTLEN, 3, CB_ERR}, {CB_DELETESTRING, 3, CB_ERR}, {CB_SETCURSEL, 3, CB_ERR},
                 {CB_GETITEMDATA, 3, CB_ERR},  {CB_LIMITTEXT, 5, CB_ERR},    {CB_GETLBTEXTLEN, 1, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(SendMessage(combo, c.message, c.wparam, 0), c.result) << std::hex << c.message;
    SendMessage(combo, CB_SETCURSEL, 2, 0);
    g_heard.clear();

    Click(gallery::kDropList);
    ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    HWND popup = FindWindow("ComboLBox", nullptr);
    ASSERT_NE(popup, nullptr);
    RECT r;
    GetWindowRect(popup, &r);
    desktop::Click({r.left + 10, r.top + 3}); // the first item
    Pump();
    EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Text(gallery::kDropList), "서울");

    Press(VK_F4);
    Press(VK_DOWN);
    Press(VK_ESCAPE); // the list closes and the choice before it comes back; the dialog stays
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(IsWindow(dialog));
    const WORD id = gallery::kDropList;
    // The list follows the pointer too, so a selection may change more than once on the way.
    g_heard.erase(std::unique(g_heard.begin(), g_heard.end()), g_heard.end());
    EXPECT_EQ(g_heard, (std::vector<Heard>{{id, CBN_SETFOCUS}, {id, CBN_DROPDOWN}, {id, CBN_SELCHANGE},
                                           {id, CBN_SELENDOK}, {id, CBN_CLOSEUP}, {id, CBN_DROPDOWN},
                                           {id, CBN_SELCHANGE}, {id, CBN_SELENDCANCEL}, {id, CBN_CLOSEUP}}));

    // The drop-down kind edits its text.
    SetFocus(Item(gallery::kCombo));
    Pump();
    Type(u"광주");
    EXPECT_EQ(Text(gallery::kCombo), "광주");
    EXPECT_EQ(g_heard.back(), (Heard{gallery::kCombo, CBN_EDITCHANGE}));
}

// Each message returns the old value. Step 10 is the default: 45 + 40 = 85, then 125 wraps to 25
// past the maximum of 100. 500 is clamped to 100. A new range of 10 to 50 pulls the position to
// 50, then 2 is raised to 10. A 32-bit range of 0 to 1000 returns the old packed 10 and 50 and
// keeps 10. PBM_GETRANGE gives the high end for FALSE and the low end for TRUE.
TEST_F(Dialogs, ProgressBarsAnswerTheOldPositionAndStayInRange)
{
    HWND bar = Item(gallery::kProgress);
    SendMessage(bar, PBM_SETPOS, 0, 0);
    struct Case {
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        LRESULT result;
        int position;
    } cases[] = {
        {PBM_SETPOS, 30, 0, 0, 30},          {PBM_DELTAPOS, 15, 0, 30, 45},
        {PBM_SETSTEP, 40, 0, 10, 45},        {PBM_STEPIT, 0, 0, 45, 85},
        {PBM_STEPIT, 0, 0, 85, 25},          {PBM_SETPOS, 500, 0, 25, 100},
        {PBM_SETRANGE, 0, MAKELONG(10, 50), MAKELONG(0, 100), 50},
        {PBM_SETPOS, 2, 0, 50, 10},          {PBM_SETRANGE32, 0, 1000, MAKELONG(10, 50), 10},
        {PBM_GETRANGE, FALSE, 0, 1000, 10},  {PBM_GETRANGE, TRUE, 0, 0, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessage(bar, c.message, c.wparam, c.lparam), c.result) << std::hex << c.message;
        EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), c.position) << std::hex << c.message;
    }
}

// Fill set 40. Right adds 1, Page Down 20 and Home goes to 0; each key gives its own code followed
// by TB_ENDTRACK. At 50 the thumb sits mid-track, so the drag starts on it. Dragging to the right
// edge gives 100, opening with TB_THUMBTRACK and closing with TB_THUMBPOSITION, then TB_ENDTRACK.
TEST_F(Dialogs, TrackbarsMoveByKeysAndTheMouseAndTellTheParent)
{
    HWND track = Item(gallery::kTrack);
    SetFocus(track);
    Pump();
    g_heard.clear();
    const WORD id = gallery::kTrack;
    Press(VK_RIGHT);
    EXPECT_EQ(SendMessage(track, TBM_GETPOS, 0, 0), 41);
    Press(VK_NEXT);
    EXPECT_EQ(SendMessage(track, TBM_GETPOS, 0, 0), 61);
    Press(VK_HOME);
    EXPECT_EQ(SendMessage(track, TBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(g_heard, (std::vector<Heard>{{id, TB_LINEDOWN}, {id, TB_ENDTRACK}, {id, TB_PAGEDOWN},
                                           {id, TB_ENDTRACK}, {id, TB_TOP}, {id, TB_ENDTRACK}}));
    SendMessage(track, TBM_SETPOS, TRUE, 50);
    RECT r;
    GetWindowRect(track, &r);
    POINT thumb{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    g_heard.clear();
    desktop::Drag(thumb, {r.right - 2, thumb.y}, 4);
    Pump();
    EXPECT_EQ(SendMessage(track, TBM_GETPOS, 0, 0), 100);
    ASSERT_GE(g_heard.size(), 3u);
    EXPECT_EQ(g_heard.front(), (Heard{id, TB_THUMBTRACK}));
    EXPECT_EQ(g_heard[g_heard.size() - 2], (Heard{id, TB_THUMBPOSITION}));
    EXPECT_EQ(g_heard.back(), (Heard{id, TB_ENDTRACK}));
}

namespace {

// WM_INITDIALOG is handled here, so Fill does not run and g_init is not set. The check is posted
// so that it runs inside the modal loop, once the owner has been disabled. The owner's enabled
// state is recorded as the id, then the close box is clicked. OK and Cancel end the dialog;
// everything else goes to RecordingProc.
INT_PTR ModalProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_INITDIALOG) {
        PostMessage(dialog, WM_APP, 0, 0);
        return TRUE;
    }
    if (message == WM_APP) {
        // The owner is disabled while the dialog runs; then the close box ends it with IDCANCEL.
        HWND owner = GetWindow(dialog, GW_OWNER);
        g_heard.push_back({static_cast<WORD>(IsWindowEnabled(owner)), 0});
        RECT r;
        GetWindowRect(dialog, &r);
        desktop::Click({r.right - 3 - 2 - 8, r.top + 3 + 9});
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
    }
    return RecordingProc(dialog, message, wparam, lparam);
}

} // namespace

// The first record, {0, 0}, means the owner was disabled while the dialog ran. The close box
// returns IDCANCEL. Afterwards the owner is enabled again and no dialog window remains.
TEST(ModalDialogs, DisableTheirOwnerAndTheCloseBoxGivesCancel)
{
    g_heard.clear();
    HWND owner = CreateWindowEx(0, WC_STATIC, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                nullptr);
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &gallery::kDialog, owner, ModalProc, 0), IDCANCEL);
    EXPECT_EQ(g_heard.front(), (Heard{0, 0}));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(FindWindow(WC_DIALOG, nullptr), nullptr);
    DestroyWindow(owner);
}
