// Message boxes answered by keys and clicks from another thread, as a person would, and one of
// them written as a picture for a person to look at.

#include <platform/kernel/Handles.h>
#include <tests/support/PictureFolder.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>
#include <platform/user/Injection.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>
#include <tools/desktop/PngWriter.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace win;

namespace {

constexpr int kCloseBox = -1;

struct Answer {
    std::vector<int> keys; // virtual keys, or kCloseBox for a click on the close box
    std::string picture;   // where to write the box's picture first, when set
    std::string text;      // the text the box showed
    std::uint32_t caption = 0; // the colour at the caption's left end in the picture
};

HWND WaitForBox()
{
    for (int i = 0; i < 500; ++i) {
        if (HWND box = FindWindow(WC_DIALOG, nullptr); box && IsWindowVisible(box))
            return box;
        Sleep(5);
    }
    return nullptr;
}

DWORD Answering(LPVOID param)
{
    auto* answer = static_cast<Answer*>(param);
    HWND box = WaitForBox();
    if (!box)
        return 1;
    Sleep(100); // let it paint
    char text[256];
    GetWindowText(GetDlgItem(box, kMessageBoxTextId), text, sizeof text);
    answer->text = text;
    if (!answer->picture.empty()) {
        desktop::Image image;
        std::string error;
        if (!desktop::CaptureWindow(box, &image) || !WritePng(answer->picture, image, &error))
            return 2;
        answer->caption = image.pixels[static_cast<size_t>(10) * image.width + 6] & 0xFFFFFF;
    }
    for (int key : answer->keys) {
        if (key == kCloseBox) {
            RECT r;
            GetWindowRect(box, &r);
            desktop::Click({r.right - 3 - 2 - 8, r.top + 3 + 9});
        } else {
            desktop::PressKey(key);
        }
    }
    return 0;
}

// Waits for the answering thread while taking the input it still sends (its key-up comes after the
// box has gone), so that its injections are acknowledged at once.
void Join(HANDLE thread)
{
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
}

int ShowAnswered(UINT type, Answer& answer, const char* text = "저장하지 않은 변경 내용이 있습니다.\n저장하시겠습니까?")
{
    HANDLE thread = CreateThread(nullptr, 0, Answering, &answer, 0, nullptr);
    int result = MessageBox(nullptr, text, "Zunt 알리미", type | MB_TOPMOST);
    Join(thread);
    CloseHandle(thread);
    return result;
}

} // namespace

TEST(MessageBoxes, AnswerWithTheButtonTheKeysOrTheCloseBoxChoose)
{
    struct Case {
        UINT type;
        std::vector<int> keys;
        int result;
    } cases[] = {
        {MB_OK | MB_ICONASTERISK, {VK_RETURN}, IDOK},
        {MB_OK, {VK_ESCAPE}, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, {VK_ESCAPE}, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, {VK_ESCAPE, kCloseBox, VK_RETURN}, IDYES}, // no Cancel: Escape does nothing
        {MB_YESNOCANCEL | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONEXCLAMATION, {VK_TAB, VK_RETURN}, IDYES}, // Tab wraps to Yes
        {MB_RETRYCANCEL | MB_ICONHAND, {kCloseBox}, IDCANCEL},
        {MB_ABORTRETRYIGNORE, {VK_TAB, VK_SPACE}, IDRETRY},
    };
    for (const Case& c : cases) {
        Answer answer{c.keys, {}, {}, 0};
        EXPECT_EQ(ShowAnswered(c.type, answer), c.result) << std::hex << c.type;
        EXPECT_EQ(answer.text, "저장하지 않은 변경 내용이 있습니다.\n저장하시겠습니까?");
        EXPECT_EQ(FindWindow(WC_DIALOG, nullptr), nullptr);
    }
}

TEST(MessageBoxes, DisableTheirOwnerAndAreDrawnLegibly)
{
    HWND owner = CreateWindowEx(0, WC_STATIC, "", WS_POPUP | WS_VISIBLE, 100, 100, 600, 400, nullptr, nullptr,
                                nullptr, nullptr);
    struct Probe {
        HWND owner;
        BOOL enabled = TRUE;
    } probe{owner};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* probe = static_cast<Probe*>(p);
            HWND box = WaitForBox();
            probe->enabled = IsWindowEnabled(probe->owner);
            Answer answer{{VK_RETURN}, testsupport::PictureFolder() + "/message-box.png", {}, 0};
            DWORD code = box ? Answering(&answer) : 1;
            return code ? code : answer.caption == 0x99B4D1u ? 0 : 3; // drawn as the active window
        },
        &probe, 0, nullptr);
    int result = MessageBox(owner, "사진 3장을 올렸습니다. 스크랩 보관함에서 확인할 수 있습니다.", nullptr,
                            MB_OKCANCEL | MB_ICONASTERISK);
    Join(thread);
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(probe.enabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

// Closing a modal box gives the activation back to its owner, not to whatever window of the
// thread stands next in the z-order, and not to nobody.
TEST(ModalBoxes, GiveTheForegroundBackToTheirOwnerWhenTheyClose)
{
    static const DIALOGITEM kItems[] = {
        {WC_BUTTON, "확인", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 60, 40, 50, 14},
    };
    static const DIALOGTEMPLATE kDialog{kDialogTemplateMark, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 20, 20,
                                        170, 70, "설정", nullptr, 9, kItems, std::size(kItems)};
    const DLGPROC ok_ends = [](HWND dialog, UINT message, WPARAM wparam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND && LOWORD(wparam) == IDOK)
            return EndDialog(dialog, IDOK);
        return message == WM_INITDIALOG;
    };
    struct Case {
        const char* what;
        std::function<INT_PTR(HWND)> run;
    } cases[] = {
        {"message box", [](HWND owner) { return static_cast<INT_PTR>(MessageBox(owner, "저장했습니다.", "Zunt", MB_OK)); }},
        {"dialog box", [&](HWND owner) { return DialogBoxIndirectParam(nullptr, &kDialog, owner, ok_ends, 0); }},
    };
    const DWORD framed = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    HWND other = CreateWindowEx(0, WC_STATIC, "다른 창", framed, 60, 60, 300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND owner = CreateWindowEx(0, WC_STATIC, "알리미", framed, 120, 120, 400, 300, nullptr, nullptr, nullptr, nullptr);
    for (const Case& c : cases) {
        SetForegroundWindow(owner);
        ASSERT_EQ(GetForegroundWindow(), owner) << c.what;
        Answer answer{{VK_RETURN}, {}, {}, 0};
        HANDLE thread = CreateThread(nullptr, 0, Answering, &answer, 0, nullptr);
        EXPECT_EQ(c.run(owner), IDOK) << c.what;
        Join(thread);
        CloseHandle(thread);
        EXPECT_TRUE(IsWindowEnabled(owner)) << c.what;
        EXPECT_EQ(GetActiveWindow(), owner) << c.what;
        EXPECT_EQ(GetForegroundWindow(), owner) << c.what;
    }
    DestroyWindow(owner);
    DestroyWindow(other);
}
