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

// Always gives the same six bytes and success, so the store sees one adapter address on every run.
bool FixedAdapter(std::array<BYTE, 6>& address)
{
    address = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    return true;
}

// Answers the band's isLogin query with 1, so the band treats a member as signed in; anything else
// goes to the default procedure.
LRESULT SignedInNotifier(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == Wmz().isLogin)
        return 1;
    return DefWindowProc(hwnd, message, wparam, lparam);
}

void SetText(const char* name, const std::string& text)
{
    // The length counts the terminating NUL, as REG_SZ data should.
    ASSERT_EQ(SHSetValue(HKEY_CURRENT_USER, kTivaroSettingsKey, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
}

// The window, its notifier and browser for one test.
struct SignInWindow {
    HWND notifier = nullptr;
    HWND site = nullptr;
    RecordingBrowser browser;
    CSnabberToolBarMsgWnd window;

    // The fixed adapter is installed before any record is saved or read. The notifier class is
    // registered before the windows that use it. The site is a second window of that class, and it
    // holds the band's message window.
    SignInWindow()
    {
        testsupport::SessionRoot();
        RegisterBandMessages();
        CCredentialStore::SetAdapterAddressSourceForTesting(FixedAdapter);
        SetText("ServiceBase", "http://service.test");
        // A reserved .invalid host, so no statistics request reaches a real server.
        SetText("StatisticsBase", "http://name.invalid");
        WNDCLASS wc{};
        wc.lpfnWndProc = &SignedInNotifier;
        wc.lpszClassName = kNotifierWindowClass;
        RegisterClass(&wc);
        notifier = CreateWindowEx(0, kNotifierWindowClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        site = CreateWindowEx(0, kNotifierWindowClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        window.Create(site);
        window.SetBrowser(&browser);
    }
    ~SignInWindow()
    {
        // The browser is detached before the windows go, and the adapter source is reset so later
        // tests do not inherit the fixed address.
        window.SetBrowser(nullptr);
        window.DestroyWindow();
        DestroyWindow(site);
        DestroyWindow(notifier);
        CCredentialStore::SetAdapterAddressSourceForTesting(nullptr);
    }
};

TEST(SignIn, PostsTheMembersOwnPasswordAndNoneWhenTheRecordIsAnothers)
{
    SignInWindow w;
    SetText("SignInServer", "https://login.test");
    ASSERT_TRUE(w.window.m_hWnd);

    DWORD length = 0;
    // Saved for alice with UserID alice, the record opens on load and its password is held.
    ASSERT_TRUE(CCredentialStore(std::make_unique<CLfsrCipher>(), "alice").SaveToRegistry("p w&가", &length, kTivaroSettingsKey, "Data"));
    SetText("UserID", "alice");
    ASSERT_TRUE(w.window.LoadSignIn(w.notifier));
    EXPECT_TRUE(w.window.HasSignInPassword());
    w.window.OnCommand(kCmdMyZunt);
    EXPECT_EQ(w.browser.address, "https://login.test/servlets/LoginServlet");
    // The body is URL-encoded with lower-case hex. The space becomes '+', '&' becomes %26, and the
    // Hangul syllable goes as two bytes. In the redirect and error page, both the service base
    // plus /user/zuntDirect.do, even '.', ':' and '/' are escaped.
    EXPECT_EQ(w.browser.post, "ID=alice&PASSWD=p+w%26%b0%a1&redirect=http%3a%2f%2fservice%2etest%2fuser%2fzuntDirect%2edo"
                              "&errorPage=http%3a%2f%2fservice%2etest%2fuser%2fzuntDirect%2edo&sso=false");
    EXPECT_EQ(w.browser.headers, "Content-Type: application/x-www-form-urlencoded\r\n");

    // Another member signs in; the record still holds alice's password.
    SetText("UserID", "bob");
    ASSERT_TRUE(w.window.LoadSignIn(w.notifier));
    EXPECT_EQ(w.window.SignInUser(), "bob");
    // The same record does not open for bob, so no password is held. The command only opens the
    // direct page, with an empty body.
    EXPECT_FALSE(w.window.HasSignInPassword());
    w.window.OnCommand(kCmdMyZunt);
    EXPECT_EQ(w.browser.address, "http://service.test/user/zuntDirect.do");
    EXPECT_EQ(w.browser.post, "");
}

// The password crosses the network only encrypted: a sign-in server set to plain http elsewhere
// than this machine gets nothing, and the member the service's page as when signed out.
TEST(SignIn, ThePasswordGoesOnlyOverHttpsOrToThisMachine)
{
    SignInWindow w;
    ASSERT_TRUE(w.window.m_hWnd);
    DWORD length = 0;
    ASSERT_TRUE(CCredentialStore(std::make_unique<CLfsrCipher>(), "alice").SaveToRegistry("secret", &length, kTivaroSettingsKey, "Data"));
    SetText("UserID", "alice");
    struct Case {
        const char* server;
        bool posted;
    } cases[] = {
        {"https://login.test", true},
        {"http://127.0.0.1:8080", true},
        {"http://localhost", true},
        {"http://[::1]", true},
        {"http://login.test", false},
        {"HTTP://login.test:443", false},
        {"http://10.0.0.7", false},
        {"ftp://login.test", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        SetText("SignInServer", c.server);
        // Cleared each round so a case that posts nothing cannot pass on the previous case's
        // navigation.
        w.browser.address.clear();
        w.browser.post.clear();
        ASSERT_TRUE(w.window.LoadSignIn(w.notifier));
        ASSERT_TRUE(w.window.HasSignInPassword());
        w.window.OnCommand(kCmdMyZunt);
        if (c.posted) {
            EXPECT_EQ(w.browser.address, std::string(c.server) + "/servlets/LoginServlet");
            EXPECT_NE(w.browser.post.find("PASSWD=secret"), std::string::npos);
        } else {
            EXPECT_EQ(w.browser.address, "http://service.test/user/zuntDirect.do");
            EXPECT_EQ(w.browser.post, "");
        }
    }
}

} // namespace
