// The desktop tool's dialog commands, run as their own process against a message box and a
// dialog of this test: what a test of a program does to answer its questions.

#include <platform/kernel/Handles.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>
#include <platform/user/User.h>
#include <tests/support/ChildProcess.h>
#include <tests/support/FreshSession.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace win;

namespace {

// Nothing in this file reads it; it is bound for the call alone.
[[maybe_unused]] const std::string& g_root = testsupport::SessionRoot();

struct Result {
    int code = -1;
    std::string out;
};

Result Tool(std::vector<std::string> args)
{
    args.insert(args.begin(), DESKTOP_TOOL);
    testsupport::ChildProcess tool(args);
    Result result;
    result.code = tool.WaitPumping();
    result.out = tool.output();
    return result;
}

// The worker thread fills results in command order; the test reads them only after Join.
struct Script {
    std::vector<std::vector<std::string>> commands;
    std::vector<Result> results;
};

// Runs off the main thread because that thread is held inside MessageBox or the dialog. Each tool
// run pumps this worker's own messages.
DWORD RunScript(LPVOID param)
{
    auto* script = static_cast<Script*>(param);
    for (const auto& command : script->commands)
        script->results.push_back(Tool(command));
    return 0;
}

void Join(HANDLE thread)
{
    // WAIT_OBJECT_0 + 1 means messages arrived; they are dispatched and the wait resumes. The loop
    // ends when the thread ends, or after 30 s with neither messages nor an end.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 30000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    CloseHandle(thread);
}

} // namespace

TEST(DialogTool, AnswersAModalMessageBoxOfAnotherProcess)
{
    // Wait for a #32770 box, list it, press a missing button, which fails, press No, then wait for
    // the box to go.
    Script script{{{"wait", "class:#32770", "5"}, {"dialogs"}, {"press", "없는 단추"}, {"press", "아니요(N)"},
                   {"wait", "class:#32770", "gone", "5"}},
                  {}};
    // The thread must start first, since MessageBox holds this thread in its modal loop until the
    // tool presses a button.
    HANDLE thread = CreateThread(nullptr, 0, RunScript, &script, 0, nullptr);
    int answer = MessageBox(nullptr, "변경 내용을 저장할까요?", "Zunt 알리미", MB_YESNO | MB_ICONQUESTION);
    Join(thread);
    // IDNO, because "아니요(N)" was pressed.
    EXPECT_EQ(answer, IDNO);
    ASSERT_EQ(script.results.size(), 5u);
    EXPECT_EQ(script.results[0].code, 0);
    EXPECT_EQ(script.results[1].code, 0);
    const std::string& listing = script.results[1].out;
    EXPECT_NE(listing.find("caption=\"Zunt 알리미\""), std::string::npos) << listing;
    EXPECT_NE(listing.find("class=Static text=\"변경 내용을 저장할까요?\""), std::string::npos) << listing;
    // 6 is IDYES, the id of the yes button.
    EXPECT_NE(listing.find("id=6 class=Button text=\"예(&Y)\""), std::string::npos) << listing;
    // The failed press leaves the box open for the next command.
    EXPECT_EQ(script.results[2].code, 1);
    EXPECT_EQ(script.results[3].code, 0);
    EXPECT_EQ(script.results[4].code, 0);
}

namespace {

// Edit 100, checkbox 101, combo 102, and password edit 103 holding "hidden", which the listing
// must not reveal.
const DIALOGITEM kItems[] = {
    {WC_EDIT, "", 100, WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE, 5, 5, 80, 12},
    {WC_BUTTON, "알림 받기", 101, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 5, 20, 80, 10},
    {WC_COMBOBOX, "", 102, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 5, 32, 80, 50},
    {WC_EDIT, "hidden", 103, WS_VISIBLE | ES_PASSWORD, WS_EX_CLIENTEDGE, 5, 48, 80, 12},
};
const DIALOGTEMPLATE kDialog = {kDialogTemplateMark, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 10, 10, 100, 64,
                                "설정", nullptr, 0, kItems, 4};

// Only the combo's selection changes are recorded.
std::vector<WORD> g_changes;

INT_PTR SettingsProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        // Two entries, so index 1 is "매주" and a pick of 7 is out of range.
        for (const char* text : {"매일", "매주"})
            SendDlgItemMessage(dialog, 102, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wparam) == 102 && HIWORD(wparam) == CBN_SELCHANGE)
        g_changes.push_back(LOWORD(wparam));
    return FALSE;
}

} // namespace

TEST(DialogTool, SetsTextsPicksItemsPressesButtonsAndHidesPasswords)
{
    HWND dialog = CreateDialogIndirectParam(nullptr, &kDialog, nullptr, SettingsProc, 0);
    ASSERT_NE(dialog, nullptr);
    Script script{{{"set-text", "100", "새 이름"}, {"pick", "102", "7"}, {"pick", "102", "1"}, {"press", "알림 받기"},
                   {"dialogs"}},
                  {}};
    // The dialog is modeless, so Join's pumping is what serves the tool's requests to it.
    Join(CreateThread(nullptr, 0, RunScript, &script, 0, nullptr));
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    ASSERT_EQ(script.results.size(), 5u);
    EXPECT_EQ(script.results[1].code, 1); // no item 7
    char text[64];
    GetDlgItemText(dialog, 100, text, sizeof text);
    EXPECT_STREQ(text, "새 이름");
    EXPECT_EQ(SendDlgItemMessage(dialog, 102, CB_GETCURSEL, 0, 0), 1);
    // A single change, because the failed pick of item 7 caused none.
    EXPECT_EQ(g_changes, std::vector<WORD>{102});
    EXPECT_EQ(IsDlgButtonChecked(dialog, 101), BST_CHECKED);
    const std::string& listing = script.results[4].out;
    EXPECT_NE(listing.find("id=101 class=Button text=\"알림 받기\" checked"), std::string::npos) << listing;
    EXPECT_NE(listing.find("id=102 class=ComboBox text=\"매주\" item=1/2"), std::string::npos) << listing;
    // The password text is listed as empty, with a password flag.
    EXPECT_NE(listing.find("id=103 class=Edit text=\"\" password"), std::string::npos) << listing;
    DestroyWindow(dialog);
}
