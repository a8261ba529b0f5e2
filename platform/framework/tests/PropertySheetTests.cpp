// fw::PropertySheet and its pages, driven from another thread as a person would drive them:
// clicks on the tabs and buttons, keys, and the desktop tool's commands.

#include <platform/base/Errors.h>
#include <tests/support/PictureFolder.h>
#include <platform/framework/PropertySheet.h>
#include <platform/kernel/Handles.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>
#include <platform/resources/Resource.h>
#include <platform/user/Injection.h>
#include <platform/user/WindowSurface.h>
#include <tests/support/ChildProcess.h>
#include <tests/support/FreshSession.h>
#include <tools/desktop/PngWriter.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace win;

namespace {

[[maybe_unused]] const std::string& g_root = testsupport::SessionRoot();

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr int kCheckId = 1004;
constexpr int kRestoreId = 2041;
constexpr const char* kCaption = "환경 설정";

const DIALOGITEM kGeneralItems[] = {
    {WC_BUTTON, "Windows를 시작할 때 자동으로 실행", kCheckId, kChild | BS_AUTOCHECKBOX, 0, 17, 21, 130, 10},
    {WC_BUTTON, "준트스내버 실행 시 자동 로그인", 1005, kChild | BS_AUTOCHECKBOX, 0, 17, 40, 107, 10},
    {WC_BUTTON, "검색어 지우기", 0, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 12, 89, 149, 60},
    {WC_STATIC, "툴바에서 검색했던 모든 내용을 지우시려면 검색어 지우기 버튼을 누르세요.", 0,
     WS_CHILD | WS_VISIBLE, 0, 18, 105, 138, 19},
    {WC_BUTTON, "검색어 지우기", 1010, kChild, 0, 101, 127, 50, 18},
};
const DIALOGITEM kToolbarItems[] = {
    {WC_BUTTON, "펼쳐서 보기", 1001, kChild | BS_AUTORADIOBUTTON | WS_GROUP, 0, 22, 33, 80, 10},
    {WC_BUTTON, "작게 보기", 1002, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 22, 48, 80, 10},
    {WC_BUTTON, "내용 담기", kCheckId, kChild | BS_AUTOCHECKBOX | WS_GROUP, 0, 22, 78, 80, 10},
};
const DIALOGITEM kNotifierItems[] = {
    {WC_BUTTON, "항상 위에", kCheckId, kChild | BS_AUTOCHECKBOX, 0, 13, 18, 80, 10},
};
constexpr DWORD kPageStyle = WS_CHILD | DS_CONTROL;
const DIALOGTEMPLATE kGeneral = {kDialogTemplateMark, kPageStyle, 0, 0, 0, 179, 198, "일반", "굴림", 9, kGeneralItems, 5};
const DIALOGTEMPLATE kToolbar = {kDialogTemplateMark, kPageStyle, 0, 0, 0, 179, 198, "툴바", "굴림", 9, kToolbarItems, 3};
const DIALOGTEMPLATE kNotifier = {kDialogTemplateMark, kPageStyle, 0, 0, 0, 179, 198, "알림이", "굴림", 9, kNotifierItems, 1};

using Log = std::vector<std::string>;

class Page : public fw::PropertyPage {
public:
    Page(const DIALOGTEMPLATE* dialog, std::string name, Log* log) : PropertyPage(dialog), name(std::move(name)), log(log) {}
    std::string name;
    Log* log;
    bool hold = false;         // OnKillActive refuses
    bool refuse_apply = false; // OnApply refuses

protected:
    BOOL OnInitDialog() override { return note("init"), TRUE; }
    BOOL OnSetActive() override { return note("active"), TRUE; }
    BOOL OnKillActive() override { return note("leave"), !hold; }
    BOOL OnApply() override
    {
        note("apply");
        return refuse_apply ? FALSE : PropertyPage::OnApply();
    }
    void OnOK() override { note("ok"); }
    void OnCancel() override { note("cancel"); }
    BOOL OnCommand(WPARAM wparam, LPARAM) override
    {
        if (LOWORD(wparam) == kCheckId)
            SetModified(IsDlgButtonChecked(m_hWnd, kCheckId) == BST_CHECKED);
        return FALSE;
    }

private:
    void note(const char* what) { log->push_back(name + " " + what); }
};

// Makes the window 80 pixels wider, or moves it 80 pixels right.
void Grow(HWND hwnd, bool move)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    if (HWND parent = GetParent(hwnd); parent && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) {
        ScreenToClient(parent, reinterpret_cast<POINT*>(&r));
        ScreenToClient(parent, reinterpret_cast<POINT*>(&r) + 1);
    }
    SetWindowPos(hwnd, nullptr, r.left + (move ? 80 : 0), r.top, r.right - r.left + (move ? 0 : 80), r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Lays itself out anew once the sheet has made its buttons and first page: 80 pixels wider, the
// standard buttons moved along, a restore-defaults button of its own where they were.
class Sheet : public fw::PropertySheet {
public:
    explicit Sheet(Log* log) : PropertySheet(kCaption), log(log) {}
    Log* log;

protected:
    BOOL OnInitDialog() override
    {
        Grow(m_hWnd, false);
        RECT first;
        GetWindowRect(GetDlgItem(m_hWnd, IDOK), &first);
        ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&first));
        for (int id : {IDOK, IDCANCEL, static_cast<int>(ID_APPLY_NOW)})
            Grow(GetDlgItem(m_hWnd, id), true);
        HWND restore = CreateWindowEx(0, WC_BUTTON, "기본값복원", WS_CHILD | WS_VISIBLE | WS_TABSTOP, first.left, first.top,
                                      75, 23, m_hWnd, reinterpret_cast<HMENU>(kRestoreId), nullptr, nullptr);
        SendMessage(restore, WM_SETFONT, SendMessage(m_hWnd, WM_GETFONT, 0, 0), FALSE);
        Grow(GetTabControl(), false);
        Grow(GetActivePage()->GetSafeHwnd(), false);
        log->push_back("sheet init");
        return TRUE;
    }
    BOOL OnCommand(WPARAM wparam, LPARAM) override
    {
        if (LOWORD(wparam) == kRestoreId)
            log->push_back("restore");
        return FALSE;
    }
    // After the sheet's own handling, as a sheet that moves the new page would.
    BOOL OnNotify(WPARAM wparam, LPARAM lparam, LRESULT* result) override
    {
        *result = Default(WM_NOTIFY, wparam, lparam);
        if (reinterpret_cast<const NMHDR*>(lparam)->code == TCN_SELCHANGE)
            log->push_back("tab changed");
        return TRUE;
    }
};

HWND SheetWindow()
{
    HWND sheet = FindWindow(WC_DIALOG, kCaption);
    return sheet && IsWindowVisible(sheet) ? sheet : nullptr;
}

bool WaitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        Sleep(5);
    }
    return false;
}

POINT Centre(RECT r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void ClickTab(int index)
{
    HWND tabs = reinterpret_cast<HWND>(SendMessage(SheetWindow(), PSM_GETTABCONTROL, 0, 0));
    RECT r{};
    SendMessage(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    POINT p = Centre(r);
    ClientToScreen(tabs, &p);
    desktop::Click(p);
}

void ClickControl(int id)
{
    HWND sheet = SheetWindow();
    HWND control = GetDlgItem(sheet, id);
    if (!control)
        control = GetDlgItem(reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), id);
    RECT r;
    GetWindowRect(control, &r);
    desktop::Click(Centre(r));
}

int Tool(std::vector<std::string> args)
{
    args.insert(args.begin(), DESKTOP_TOOL);
    testsupport::ChildProcess tool(args);
    return tool.WaitPumping();
}

struct Script {
    std::vector<std::function<void()>> steps;
};

DWORD RunScript(LPVOID param)
{
    auto* script = static_cast<Script*>(param);
    if (!WaitFor([] { return SheetWindow() != nullptr; }))
        return 1;
    for (auto& step : script->steps)
        step();
    return 0;
}

// Runs the sheet modally while the script drives it from another thread.
INT_PTR RunDriven(fw::PropertySheet& sheet, Script& script)
{
    HANDLE thread = CreateThread(nullptr, 0, RunScript, &script, 0, nullptr);
    INT_PTR result = sheet.DoModal();
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 20000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    CloseHandle(thread);
    return result;
}

struct Fixture {
    Log log;
    Page general{&kGeneral, "general", &log};
    Page toolbar{&kToolbar, "toolbar", &log};
    Page notifier{&kNotifier, "notifier", &log};
    Sheet sheet{&log};
    Fixture()
    {
        sheet.AddPage(&general);
        sheet.AddPage(&toolbar);
        sheet.AddPage(&notifier);
    }
};

} // namespace

TEST(PropertySheets, MakePagesWhenFirstShownAndReachOnlyThoseOnOkOrCancel)
{
    struct Case {
        const char* name;
        std::function<void()> finish;
        INT_PTR result;
        Log tail; // what the finishing step logs
    } cases[] = {
        {"ok button", [] { ClickControl(IDOK); }, IDOK, {"toolbar leave", "general apply", "general ok", "toolbar apply", "toolbar ok"}},
        {"enter", [] { desktop::PressKey(VK_RETURN); }, IDOK, {"toolbar leave", "general apply", "general ok", "toolbar apply", "toolbar ok"}},
        {"escape", [] { desktop::PressKey(VK_ESCAPE); }, IDCANCEL, {"general cancel", "toolbar cancel"}},
        {"close box", [] { PostMessage(SheetWindow(), WM_CLOSE, 0, 0); }, IDCANCEL, {"general cancel", "toolbar cancel"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        Script script{{[] { ClickTab(1); }, c.finish}};
        EXPECT_EQ(RunDriven(f.sheet, script), c.result) << c.name;
        Log expected{"general init", "general active", "sheet init", "toolbar init", "toolbar active", "tab changed"};
        // Clicking the second tab asks the first page to let go before it is made.
        expected.insert(expected.begin() + 3, "general leave");
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(f.log, expected) << c.name;
        EXPECT_EQ(f.notifier.GetSafeHwnd(), nullptr);
        EXPECT_EQ(f.sheet.GetSafeHwnd(), nullptr);
    }
}

TEST(PropertySheets, KeepThePageOrTheSheetWhenAPageRefuses)
{
    Fixture f;
    f.general.hold = true;
    bool stayed = false, kept_open = false;
    Script script{{[] { ClickTab(2); },
                   [&] { stayed = SendMessage(SheetWindow(), PSM_GETCURRENTPAGEHWND, 0, 0) == reinterpret_cast<LRESULT>(f.general.m_hWnd); },
                   [&] { f.general.hold = false; f.general.refuse_apply = true; },
                   [] { ClickControl(IDOK); },
                   [&] { kept_open = SheetWindow() != nullptr; },
                   [] { ClickControl(IDCANCEL); }}};
    EXPECT_EQ(RunDriven(f.sheet, script), IDCANCEL);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(kept_open);
    EXPECT_EQ(f.toolbar.GetSafeHwnd(), nullptr); // never shown, so never made
    EXPECT_EQ(f.log.back(), "general cancel");
}

TEST(PropertySheets, ApplyFollowsTheChangesAndAnExtraButtonReachesTheSheet)
{
    Fixture f;
    BOOL enabled_before = TRUE, enabled_after_change = FALSE, enabled_after_apply = TRUE;
    auto apply_enabled = [] { return IsWindowEnabled(GetDlgItem(SheetWindow(), ID_APPLY_NOW)); };
    Script script{{[&] { enabled_before = apply_enabled(); },
                   [] { ClickControl(kCheckId); },
                   [&] { enabled_after_change = apply_enabled(); },
                   [] { ClickControl(ID_APPLY_NOW); },
                   [&] { enabled_after_apply = apply_enabled(); },
                   [] { ClickControl(kRestoreId); },
                   [] { desktop::PressKey(VK_ESCAPE); }}};
    EXPECT_EQ(RunDriven(f.sheet, script), IDCANCEL);
    EXPECT_FALSE(enabled_before);
    EXPECT_TRUE(enabled_after_change);
    EXPECT_FALSE(enabled_after_apply);
    Log expected{"general init", "general active", "sheet init", "general leave", "general apply", "general ok",
                 "restore", "general cancel"};
    EXPECT_EQ(f.log, expected);
}

TEST(PropertySheets, AreDrivenByTheDesktopToolAcrossPages)
{
    Fixture f;
    BOOL checked = FALSE;
    Script script{{[] { ClickTab(2); },
                   [] { Tool({"press", std::to_string(kCheckId)}); },
                   [&] { WaitFor([&] { return (checked = IsDlgButtonChecked(f.notifier.m_hWnd, kCheckId)) != 0; }); },
                   [] { Tool({"press", "확인"}); }}};
    EXPECT_EQ(RunDriven(f.sheet, script), IDOK);
    EXPECT_TRUE(checked);
    EXPECT_EQ(f.log.back(), "notifier ok");
}

TEST(PropertySheets, FailWithAnErrorForBadPagesAndIndexes)
{
    DIALOGTEMPLATE broken = kGeneral;
    broken.mark = 0;
    PROPSHEETPAGE good{sizeof(PROPSHEETPAGE), PSP_DLGINDIRECT, nullptr, nullptr, &kGeneral, nullptr, nullptr, 0, nullptr};
    PROPSHEETPAGE bad = good;
    bad.pResource = &broken;
    PROPSHEETPAGE missing{sizeof(PROPSHEETPAGE), 0, nullptr, MAKEINTRESOURCE(999), nullptr, nullptr, nullptr, 0, nullptr};
    struct Case {
        const PROPSHEETPAGE* pages;
        UINT count, start;
        DWORD error;
    } cases[] = {
        {&good, 0, 0, ERROR_INVALID_PARAMETER},
        {&good, 1, 1, ERROR_INVALID_PARAMETER},
        {&bad, 1, 0, ERROR_RESOURCE_DATA_NOT_FOUND},
        {&missing, 1, 0, ERROR_RESOURCE_DATA_NOT_FOUND},
    };
    for (const Case& c : cases) {
        PROPSHEETHEADER header{sizeof header, PSH_PROPSHEETPAGE, nullptr, nullptr, "x", c.count, c.start, c.pages, nullptr};
        SetLastError(0);
        EXPECT_EQ(PropertySheet(&header), -1);
        EXPECT_EQ(GetLastError(), c.error);
        header.dwFlags |= PSH_MODELESS;
        EXPECT_EQ(PropertySheet(&header), 0);
    }
    EXPECT_EQ(PropertySheet(nullptr), -1);
    EXPECT_EQ(FindWindow(WC_DIALOG, nullptr), nullptr);

    // Messages with an index or page the sheet does not have answer FALSE or NULL.
    PROPSHEETHEADER header{sizeof header, PSH_PROPSHEETPAGE | PSH_MODELESS, nullptr, nullptr, "x", 1, 0, &good, nullptr};
    auto sheet = reinterpret_cast<HWND>(PropertySheet(&header));
    ASSERT_NE(sheet, nullptr);
    HWND tabs = reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETTABCONTROL, 0, 0));
    RECT r;
    EXPECT_EQ(SendMessage(sheet, PSM_SETCURSEL, 5, 0), FALSE);
    EXPECT_EQ(SendMessage(sheet, PSM_INDEXTOHWND, 5, 0), 0);
    EXPECT_EQ(SendMessage(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(sheet), 0), FALSE);
    EXPECT_EQ(SendMessage(tabs, TCM_SETCURSEL, 3, 0), -1);
    EXPECT_EQ(SendMessage(tabs, TCM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r)), FALSE);
    EXPECT_EQ(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0), 1);
    DestroyWindow(sheet);
}

TEST(PropertySheets, AreDrawnWithTheirKoreanTabs)
{
    Fixture f;
    std::string path = testsupport::PictureFolder() + "/property-sheet.png";
    bool written = false;
    Script script{{[] { ClickTab(1); },
                   [] { ClickTab(0); },
                   [&] {
                       desktop::Image image;
                       std::string error;
                       written = desktop::CaptureWindow(SheetWindow(), &image) && WritePng(path, image, &error);
                   },
                   [] { desktop::PressKey(VK_ESCAPE); }}};
    EXPECT_EQ(RunDriven(f.sheet, script), IDCANCEL);
    EXPECT_TRUE(written);
}

TEST(PropertySheets, TakeTabIntoThePageAndCtrlTabToTheNextPage)
{
    Fixture f;
    UINT checked = BST_UNCHECKED;
    int page_after_ctrl_tab = -1;
    bool toolbar_made = false;
    Script script{{[] { desktop::PressKey(VK_TAB); }, // from the tab strip to the page's first control
                   [] { desktop::PressKey(VK_SPACE); },
                   [&] { checked = IsDlgButtonChecked(f.general.m_hWnd, kCheckId); },
                   [] {
                       desktop::Key(VK_CONTROL, true);
                       desktop::PressKey(VK_TAB);
                       desktop::Key(VK_CONTROL, false);
                   },
                   [&] {
                       HWND tabs = reinterpret_cast<HWND>(SendMessage(SheetWindow(), PSM_GETTABCONTROL, 0, 0));
                       page_after_ctrl_tab = static_cast<int>(SendMessage(tabs, TCM_GETCURSEL, 0, 0));
                       toolbar_made = f.toolbar.GetSafeHwnd() != nullptr;
                   },
                   [] { desktop::PressKey(VK_ESCAPE); }}};
    EXPECT_EQ(RunDriven(f.sheet, script), IDCANCEL);
    EXPECT_EQ(checked, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(page_after_ctrl_tab, 1);
    EXPECT_TRUE(toolbar_made);
}
