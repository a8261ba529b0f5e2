// Sign-in through the browser from the logo menu: the form post carries the member's own
// password from the credential record, and a record that does not open for the member now signed
// in sends no password at all, only the service's direct page.

#include <SnabberBand/band/BandMessages.h>
#include <SnabberBand/band/CSnabberToolBarMsgWnd.h>
#include <SnabberBand/band/SnabberBandIds.h>

#include <platform/com/SafeArray.h>
#include <platform/registry/Registry.h>
#include <platform/user/User.h>

#include <shared/channels/ZuntChannels.h>
#include <shared/crypto/CCredentialStore.h>
#include <shared/crypto/CLfsrCipher.h>
#include <tests/support/FreshSession.h>

#include "RecordingBrowser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace win;
using namespace zunt;
using zunt::bandtest::RecordingBrowser;

namespace {

bool FixedAdapter(std::array<BYTE, 6>& address)
{
    address = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    return true;
}

LRESULT SignedInNotifier(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == Wmz().isLogin)
        return 1;
    return DefWindowProc(hwnd, message, wparam, lparam);
}

void SetText(const char* name, const std::string& text)
{
    ASSERT_EQ(SHSetValue(HKEY_CURRENT_USER, kTivaroSettingsKey, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
}

TEST(SignIn, PostsTheMembersOwnPasswordAndNoneWhenTheRecordIsAnothers)
{
    testsupport::SessionRoot();
    RegisterBandMessages();
    CCredentialStore::SetAdapterAddressSourceForTesting(FixedAdapter);
    SetText("ServiceBase", "http://service.test");
    SetText("SignInServer", "http://login.test");
    SetText("StatisticsBase", "http://name.invalid");

    WNDCLASS wc{};
    wc.lpfnWndProc = &SignedInNotifier;
    wc.lpszClassName = kNotifierWindowClass;
    ASSERT_TRUE(RegisterClass(&wc));
    HWND notifier = CreateWindowEx(0, kNotifierWindowClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HWND site = CreateWindowEx(0, kNotifierWindowClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    RecordingBrowser browser;
    CSnabberToolBarMsgWnd window;
    ASSERT_TRUE(window.Create(site));
    window.SetBrowser(&browser);

    DWORD length = 0;
    ASSERT_TRUE(CCredentialStore(std::make_unique<CLfsrCipher>(), "alice").SaveToRegistry("p w&가", &length, kTivaroSettingsKey, "Data"));
    SetText("UserID", "alice");
    ASSERT_TRUE(window.LoadSignIn(notifier));
    EXPECT_TRUE(window.HasSignInPassword());
    window.OnCommand(kCmdMyZunt);
    EXPECT_EQ(browser.address, "http://login.test/servlets/LoginServlet");
    EXPECT_EQ(browser.post, "ID=alice&PASSWD=p+w%26%b0%a1&redirect=http%3a%2f%2fservice%2etest%2fuser%2fzuntDirect%2edo"
                            "&errorPage=http%3a%2f%2fservice%2etest%2fuser%2fzuntDirect%2edo&sso=false");
    EXPECT_EQ(browser.headers, "Content-Type: application/x-www-form-urlencoded\r\n");

    // Another member signs in; the record still holds alice's password.
    SetText("UserID", "bob");
    ASSERT_TRUE(window.LoadSignIn(notifier));
    EXPECT_EQ(window.SignInUser(), "bob");
    EXPECT_FALSE(window.HasSignInPassword());
    window.OnCommand(kCmdMyZunt);
    EXPECT_EQ(browser.address, "http://service.test/user/zuntDirect.do");
    EXPECT_EQ(browser.post, "");

    window.SetBrowser(nullptr);
    window.DestroyWindow();
    DestroyWindow(site);
    DestroyWindow(notifier);
    CCredentialStore::SetAdapterAddressSourceForTesting(nullptr);
}

} // namespace
