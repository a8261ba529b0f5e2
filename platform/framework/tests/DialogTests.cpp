// fw::Dialog: the modal loop with its owner disabled, PreTranslateMessage before the dialog
// manager, the close box and the keys reaching OnOK and OnCancel, modeless dialogs and pages.

#include <platform/framework/Dialog.h>
#include <platform/resources/Resource.h>
#include <platform/user/Injection.h>

#include <gtest/gtest.h>
#include <tests/support/FreshSession.h>
#include <tests/support/SentEnding.h>

#include <vector>

using namespace win;

namespace {

[[maybe_unused]] const std::string& g_root = testsupport::SessionRoot();

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
const DIALOGITEM kItems[] = {
    {WC_EDIT, "", 100, kChild, WS_EX_CLIENTEDGE, 5, 5, 80, 12},
    {WC_BUTTON, "확인", IDOK, kChild | BS_DEFPUSHBUTTON, 0, 5, 22, 40, 14},
    {WC_BUTTON, "취소", IDCANCEL, kChild, 0, 50, 22, 40, 14},
};
const DIALOGTEMPLATE kDialog = {kDialogTemplateMark, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 10, 10, 100, 42,
                                "대화 상자", nullptr, 0, kItems, 3};
const DIALOGTEMPLATE kPage = {kDialogTemplateMark, WS_CHILD | DS_CONTROL | WS_VISIBLE, 0, 0, 0, 100, 42,
                              nullptr, nullptr, 0, kItems, 3};
WIN_RESOURCE(dialog_resource, RT_DIALOG, MAKEINTRESOURCE(105), kDialog);

// Presses the keys one by one once the dialog runs: each is posted to itself first, so the loop
// takes one key at a time.
class Scripted : public fw::Dialog {
public:
    Scripted(const DIALOGTEMPLATE* dialog, std::vector<int> keys, Wnd* parent = nullptr)
        : Dialog(dialog, parent), keys(std::move(keys))
    {
    }
    Scripted(UINT id, std::vector<int> keys) : Dialog(id), keys(std::move(keys)) {}
    std::vector<int> keys;
    std::vector<std::string> seen;
    BOOL owner_enabled = TRUE;
    bool swallow_escape = false;

protected:
    BOOL OnInitDialog() override
    {
        SetDlgItemText(100, "처음");
        seen.push_back("init");
        PostMessage(m_hWnd, WM_APP, 0, 0);
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override
    {
        if (message != WM_APP)
            return Dialog::WindowProc(message, wparam, lparam);
        if (HWND owner = GetWindow(m_hWnd, GW_OWNER))
            owner_enabled = IsWindowEnabled(owner);
        if (!keys.empty()) {
            int key = keys.front();
            keys.erase(keys.begin());
            if (key < 0)
                PostMessage(m_hWnd, WM_CLOSE, 0, 0);
            else
                desktop::PressKey(key);
            PostMessage(m_hWnd, WM_APP, 0, 0);
        }
        return 0;
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        return swallow_escape && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE;
    }
    void OnOK() override
    {
        seen.push_back("ok");
        Dialog::OnOK();
    }
    void OnCancel() override
    {
        seen.push_back("cancel");
        Dialog::OnCancel();
    }
};

} // namespace

TEST(Dialogs, RunModallyWithTheirOwnerDisabledAndEndThroughOnOkAndOnCancel)
{
    fw::Wnd owner, other;
    fw::Wnd::RegisterClass("DialogTestOwner");
    // Another window of the thread, which must not take the activation when the dialog ends.
    ASSERT_TRUE(other.CreateEx(0, "DialogTestOwner", "", WS_POPUP | WS_VISIBLE, 300, 0, 200, 200, nullptr));
    ASSERT_TRUE(owner.CreateEx(0, "DialogTestOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr));
    struct Case {
        std::vector<int> keys;
        bool swallow_escape;
        INT_PTR result;
        std::vector<std::string> seen;
    } cases[] = {
        {{VK_RETURN}, false, IDOK, {"init", "ok"}},
        {{VK_ESCAPE}, false, IDCANCEL, {"init", "cancel"}},
        {{-1}, false, IDCANCEL, {"init", "cancel"}},               // WM_CLOSE, as the close box sends
        {{VK_ESCAPE, VK_RETURN}, true, IDOK, {"init", "ok"}},     // PreTranslateMessage took the Escape
    };
    for (const Case& c : cases) {
        Scripted dialog(&kDialog, c.keys, &owner);
        dialog.swallow_escape = c.swallow_escape;
        SetForegroundWindow(owner);
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(GetForegroundWindow(), owner.GetSafeHwnd()); // the owner has the activation back
        EXPECT_EQ(dialog.seen, c.seen);
        EXPECT_FALSE(dialog.owner_enabled);
        EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
    owner.DestroyWindow();
    other.DestroyWindow();
}

// A dialog that posts nothing to itself, so that only the send can end its loop.
class Quiet : public fw::Dialog {
public:
    using Dialog::Dialog;
    bool ok = false;

protected:
    void OnOK() override
    {
        ok = true;
        Dialog::OnOK();
    }
};

// Another thread's IDOK, sent with nothing posted after it, ends DoModal through OnOK.
TEST(Dialogs, EndThroughOnOkSentFromAnotherThread)
{
    Quiet dialog(&kDialog);
    const testsupport::SentEndingResult ended = testsupport::EndBySend(
        [&] { return dialog.DoModal(); },
        [] {
            HWND hwnd = FindWindow(nullptr, kDialog.caption);
            return hwnd && IsWindowVisible(hwnd) ? hwnd : nullptr;
        },
        WM_COMMAND, IDOK);
    EXPECT_TRUE(ended.found);
    EXPECT_FALSE(ended.late) << "DoModal went on waiting after the send ended it";
    EXPECT_EQ(ended.answer, IDOK);
    EXPECT_TRUE(dialog.ok);
}

TEST(Dialogs, ComeFromResourcesAndFailWithoutOne)
{
    Scripted from_resource(105, {VK_RETURN});
    EXPECT_EQ(from_resource.DoModal(), IDOK);
    Scripted missing(999, {});
    EXPECT_EQ(missing.DoModal(), -1);
    DIALOGTEMPLATE broken = kDialog;
    broken.mark = 0;
    Scripted bad(&broken, {});
    EXPECT_EQ(bad.DoModal(), -1);
    EXPECT_EQ(bad.seen, std::vector<std::string>{});
}

TEST(Dialogs, ModelessDialogsAndPagesLiveInTheProgramsOwnLoop)
{
    Scripted modeless(&kDialog, {});
    ASSERT_TRUE(modeless.Create());
    char text[32];
    GetDlgItemText(modeless, 100, text, sizeof text);
    EXPECT_STREQ(text, "처음");
    Scripted page(&kPage, {});
    ASSERT_TRUE(page.Create(modeless));
    EXPECT_EQ(GetParent(page), modeless.GetSafeHwnd());
    EXPECT_TRUE(GetWindowLong(page, GWL_STYLE) & WS_CHILD);
    SendMessage(modeless, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(modeless.seen.back(), "cancel");
    EXPECT_FALSE(IsWindowVisible(modeless)); // ended, hidden, still there until destroyed
    modeless.DestroyWindow();
    EXPECT_EQ(page.GetSafeHwnd(), nullptr);
}
