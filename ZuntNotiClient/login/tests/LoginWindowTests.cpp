// The login panel against the service stand-in, driven as a member drives it: the entries typed
// and the buttons pressed through the desktop tool, the refusal's message box answered the same
// way; what was kept in the settings read back; and the messages of later failures.

#include <ZuntNotiClient/dialogs/CMyHtmlDialog.h>
#include <tests/support/PictureFolder.h>
#include <ZuntNotiClient/login/CMyLoginWindow.h>
#include <ZuntNotiClient/window/CMyMainWindow.h>

#include <ZuntNotiClient/NotiMessages.h>
#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <ZuntNotiClient/connection/tests/ServiceProcess.h>
#include <platform/base/Tick.h>
#include <platform/registry/Registry.h>
#include <shared/crypto/CCredentialStore.h>
#include <shared/skin/CMyMessageDlg.h>

#include <gtest/gtest.h>
#include <tests/support/FreshSession.h>
#include <tests/support/Pump.h>
#include <tests/support/SlowHost.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

using namespace win;
using noticonn_test::ServiceProcess;

namespace {

constexpr char kMember[] = "member";
constexpr char kPassword[] = "secret";
constexpr DWORD kPatienceMs = 30000;

bool Pump(const std::function<bool()>& done) { return testsupport::PumpUntil(done, kPatienceMs); }

std::string Hex(HWND hwnd) { return std::to_string(reinterpret_cast<uintptr_t>(hwnd)); }

// The desktop tool from a thread of its own, this thread running the windows it talks to.
int Desktop(const std::string& arguments)
{
    const std::string command = std::string(DESKTOP_TOOL) + " " + arguments;
    std::atomic<int> status{-1};
    std::thread tool([&] { status = std::system(command.c_str()); });
    Pump([&] { return status != -1; });
    tool.join();
    return status;
}

std::string ReadSetting(const char* name)
{
    char data[300] = {};
    DWORD type = 0, size = sizeof data - 1;
    if (SHGetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, &type, data, &size) != ERROR_SUCCESS)
        return "<none>";
    if (type == REG_DWORD)
        return std::to_string(*reinterpret_cast<DWORD*>(data));
    if (type == REG_SZ)
        return data;
    return "<binary>";
}

void PointTheServiceAt(const std::string& base)
{
    for (const char* name : {"SignInServer", "ServiceBase", "StatisticsBase"})
        SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, REG_SZ, base.c_str(),
                   static_cast<DWORD>(base.size() + 1));
}

void ForgetTheEntries()
{
    for (const char* name : {"AutoLogin", "UserID", "LoginSite", "Data"})
        SHDeleteValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name);
}

// Answers every message box that shows with its Retry button, through the desktop tool, counting
// them; meanwhile, once, it tries to start a second login as the main window's message would.
class BoxAnswerer {
public:
    BoxAnswerer(HWND main) : m_main(main), m_thread([this] { Run(); }) {}
    ~BoxAnswerer() { Stop(); }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::atomic<int> answered{0};

private:
    static HWND FindBox()
    {
        HWND found = nullptr;
        EnumWindows(
            [](HWND hwnd, LPARAM param) -> BOOL {
                char name[16] = {};
                GetClassName(hwnd, name, sizeof name);
                if (std::string(name) == "#32770" && IsWindowVisible(hwnd)) {
                    *reinterpret_cast<HWND*>(param) = hwnd;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    void Run()
    {
        while (!m_stop) {
            HWND box = FindBox();
            if (!box) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            PostMessage(m_main, WMZ_LOGIN, 0, 0);
            const std::string press = std::string(DESKTOP_TOOL) + " press " + Hex(box) + " " +
                                      std::to_string(CMyMessageDlg::kFourth);
            for (int i = 0; i < 500 && IsWindow(box) && !m_stop; ++i) {
                if (i % 25 == 0)
                    (void)std::system(press.c_str());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!IsWindow(box))
                ++answered;
        }
    }
    HWND m_main;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class LoginWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::SessionRoot();
        ForgetTheEntries();
        PanelFactory().html = MakeHtmlDialog;
        PanelFactory().login = MakeLoginWindow;
        ASSERT_TRUE(m_service.Start({"--web-port", "0", "--account", std::string(kMember) + ":" + kPassword}));
        PointTheServiceAt(m_service.WebBase());
    }
    void TearDown() override
    {
        CloseWindow();
        PanelFactory().html = nullptr;
        PanelFactory().login = nullptr;
        m_service.Stop();
        PointTheServiceAt("http://127.0.0.1:9");
    }
    void OpenWindow()
    {
        m_window = std::make_unique<CMyMainWindow>();
        ASSERT_TRUE(m_window->CreateMainWindow());
    }
    void CloseWindow()
    {
        if (!m_window)
            return;
        m_window->DestroyWindow();
        m_window.reset();
    }
    CMyLoginWindow& Panel() { return dynamic_cast<CMyLoginWindow&>(m_window->LoginPanel()); }
    std::string PanelArg() { return Hex(Panel().m_hWnd); }
    std::string FieldText(UINT id)
    {
        char text[64] = {};
        GetDlgItemText(Panel().m_hWnd, static_cast<int>(id), text, sizeof text);
        return text;
    }
    void Type(const std::string& member, const std::string& password, bool tick)
    {
        ASSERT_EQ(Desktop("set-text " + PanelArg() + " 1121 " + member), 0);
        ASSERT_EQ(Desktop("set-text " + PanelArg() + " 1122 " + password), 0);
        if (tick) {
            ASSERT_EQ(Desktop("press " + PanelArg() + " 1124"), 0);
        }
    }
    nlohmann::json WebLogins() { return m_service.Received()["web_logins"]; }

    ServiceProcess m_service;
    std::unique_ptr<CMyMainWindow> m_window;
};

TEST_F(LoginWindowTest, AnAcceptedLoginKeepsTheEntriesAndSignsInByItselfAtTheNextStart)
{
    OpenWindow();
    Type(kMember, kPassword, true);
    const std::string shot = std::string("screenshot ") + testsupport::PictureFolder() + "/notifier-login-panel.png " +
                             Hex(m_window->m_hWnd);
    EXPECT_EQ(Desktop(shot), 0);
    ASSERT_EQ(Desktop("press " + PanelArg() + " 1125"), 0);
    // A band asking all along, as its buttons do, takes nothing the sign-in under way needs.
    ASSERT_TRUE(Pump([&] {
        SendMessage(m_window->m_hWnd, WMZ_ISLOGIN, 1, 0);
        return m_window->ConnectionState() == kSignedInToServer;
    }));
    EXPECT_FALSE(Panel().IsVisible());
    EXPECT_EQ(ReadSetting("AutoLogin"), "1");
    EXPECT_EQ(ReadSetting("UserID"), kMember);
    EXPECT_EQ(ReadSetting("LoginSite"), "0");
    EXPECT_EQ(ReadSetting("Data"), "<binary>");

    // The next start opens the sealed password and signs in with nobody at the keys.
    CloseWindow();
    m_service.Control("/control/clear");
    OpenWindow();
    EXPECT_EQ(FieldText(CMyLoginWindow::kPasswordField), kPassword);
    ASSERT_TRUE(Pump([&] { return m_window->ConnectionState() == kSignedInToServer; }));
    const nlohmann::json logins = WebLogins();
    ASSERT_FALSE(logins.empty());
    EXPECT_EQ(logins[0]["id"], kMember);
    EXPECT_EQ(logins[0]["accepted"], true);
}

TEST_F(LoginWindowTest, OnlyAnAcceptedAutomaticLoginSealsThePassword)
{
    struct Case {
        const char* password;
        bool tick;
        const char* data;
    };
    const Case cases[] = {
        {"wrong", true, "<none>"},   // refused: a mistyped password is not kept
        {kPassword, false, "<none>"}, // accepted, but the member asked for nothing to be kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.password) + (c.tick ? " ticked" : " unticked"));
        ForgetTheEntries();
        OpenWindow();
        Type(kMember, c.password, c.tick);
        {
            BoxAnswerer boxes(m_window->m_hWnd);
            ASSERT_EQ(Desktop("press " + PanelArg() + " 1125"), 0);
            if (c.tick) {
                ASSERT_TRUE(Pump([&] { return boxes.answered > 0 && !Panel().LoginRunning(); }));
            } else {
                ASSERT_TRUE(Pump([&] { return m_window->ConnectionState() == kSignedInToServer; }));
            }
        }
        EXPECT_EQ(ReadSetting("Data"), c.data);
        EXPECT_EQ(ReadSetting("AutoLogin"), c.tick ? "1" : "0");
        EXPECT_EQ(ReadSetting("UserID"), kMember);
        CloseWindow();
        m_service.Control("/control/clear");
    }
}

// Two sign-ins of one profile: the password the first one kept goes with the tick of the second.
TEST_F(LoginWindowTest, ALoginWithoutTheTickRemovesThePasswordKeptBefore)
{
    OpenWindow();
    Type(kMember, kPassword, true);
    ASSERT_EQ(Desktop("press " + PanelArg() + " 1125"), 0);
    ASSERT_TRUE(Pump([&] { return m_window->ConnectionState() == kSignedInToServer; }));
    ASSERT_EQ(ReadSetting("Data"), "<binary>");

    SendMessage(m_window->m_hWnd, WM_COMMAND, CTrayIcon::kSignOut, 0);
    ASSERT_TRUE(Pump([&] { return Panel().IsVisible() && m_window->ConnectionState() != kSignedInToServer; }));
    Type(kMember, kPassword, true); // the box was ticked: this press unticks it
    ASSERT_EQ(Desktop("press " + PanelArg() + " 1125"), 0);
    ASSERT_TRUE(Pump([&] { return m_window->ConnectionState() == kSignedInToServer; }));
    EXPECT_EQ(ReadSetting("AutoLogin"), "0");
    EXPECT_EQ(ReadSetting("Data"), "<none>");
}

TEST_F(LoginWindowTest, ARefusalShowsOneBoxAndNoSecondLoginStartsWhileItIsOpen)
{
    OpenWindow();
    // Site 1: the servlet gets the ID with its domain, the settings the ID as typed.
    PostMessage(Panel().m_hWnd, WM_COMMAND, CMyLoginWindow::kFirstSite + 1, 0);
    Type("abc", "wrong", false);
    BoxAnswerer boxes(m_window->m_hWnd);
    ASSERT_EQ(Desktop("press " + PanelArg() + " 1125"), 0);
    ASSERT_TRUE(Pump([&] { return boxes.answered > 0 && !Panel().LoginRunning(); }));
    boxes.Stop();
    // The answerer posted WMZ_LOGIN while the box was open: no second web sign-in, no second box.
    const nlohmann::json logins = WebLogins();
    ASSERT_EQ(logins.size(), 1u) << logins.dump();
    EXPECT_EQ(logins[0]["id"], "abc@" + LoginSites::Load().domains[1]);
    EXPECT_EQ(boxes.answered, 1);
    EXPECT_EQ(ReadSetting("UserID"), "abc");
    EXPECT_EQ(ReadSetting("LoginSite"), "1");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(Panel().m_hWnd, CMyLoginWindow::kLoginButton)));
    EXPECT_FALSE(m_window->SignedIn());
}

// Records the boxes instead of showing them.
class RecordingLoginWindow : public CMyLoginWindow {
public:
    std::vector<std::string> shown;

protected:
    int ShowMessageBox(const std::string& text, const std::string& caption, int, int, bool) override
    {
        shown.push_back(caption + "|" + text);
        return IDOK;
    }
};

TEST_F(LoginWindowTest, LaterFailuresShowTheirMessageAndGiveTheButtonBack)
{
    PanelFactory().login = [] { return std::make_unique<RecordingLoginWindow>(); };
    OpenWindow();
    auto& panel = dynamic_cast<RecordingLoginWindow&>(m_window->LoginPanel());
    struct Case {
        int code;
        const char* shown; // nullptr: no box
    };
    const Case cases[] = {
        {1229, "안내|\n서버가 응답하지 않습니다."},
        {500, "안내|\n로그인에 실패하였습니다. Code : 500"},
        {0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        panel.shown.clear();
        ShowWindow(GetDlgItem(panel.m_hWnd, CMyLoginWindow::kLoginButton), SW_HIDE);
        panel.ShowLoginError(c.code);
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(panel.m_hWnd, CMyLoginWindow::kLoginButton)));
        ASSERT_EQ(panel.shown.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(panel.shown[0], c.shown);
        }
    }
}

// The box lays its message out from the left and wraps it: no line of the refusal may start or end
// with a blank, or it stands off the lines around it.
TEST_F(LoginWindowTest, TheRefusalsLinesStartAndEndWithTheirWords)
{
    PanelFactory().login = [] { return std::make_unique<RecordingLoginWindow>(); };
    OpenWindow();
    auto& panel = dynamic_cast<RecordingLoginWindow&>(m_window->LoginPanel());
    Type("abc", "wrong", false);
    ASSERT_EQ(Desktop("press " + PanelArg() + " 1125"), 0);
    ASSERT_TRUE(Pump([&] { return !panel.shown.empty() && !panel.LoginRunning(); }));
    ASSERT_EQ(panel.shown.size(), 1u);
    const std::string text = panel.shown[0].substr(panel.shown[0].find('|') + 1);
    EXPECT_NE(text.find("아이디 도메인이 "), std::string::npos) << text;
    std::size_t lines = 0;
    for (std::size_t at = 0; at <= text.size(); ++lines) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        SCOPED_TRACE(line);
        ASSERT_FALSE(line.empty());
        EXPECT_NE(line.front(), ' ');
        EXPECT_NE(line.back(), ' ');
        at = end + 1;
    }
    EXPECT_EQ(lines, 2u);
}

TEST_F(LoginWindowTest, ASilentOrDrippingSignInServerHoldsNoWindowAndEndsAtItsDeadline)
{
    using testsupport::SlowHost;
    PanelFactory().login = [] { return std::make_unique<RecordingLoginWindow>(); };
    const DWORD deadline = 1500;
    SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, "SignInDeadline", REG_DWORD, &deadline,
               sizeof deadline);
    for (SlowHost::Kind kind : {SlowHost::Kind::Silent, SlowHost::Kind::Dripping}) {
        SCOPED_TRACE(kind == SlowHost::Kind::Silent ? "silent" : "dripping");
        SlowHost host(kind, 200);
        OpenWindow();
        auto& panel = dynamic_cast<RecordingLoginWindow&>(m_window->LoginPanel());
        const std::string base = host.Base();
        SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, "SignInServer", REG_SZ, base.c_str(),
                   static_cast<DWORD>(base.size() + 1));
        SetDlgItemText(panel.m_hWnd, CMyLoginWindow::kMemberField, kMember);
        SetDlgItemText(panel.m_hWnd, CMyLoginWindow::kPasswordField, kPassword);
        testsupport::WindowProber main(m_window->m_hWnd), login(panel.m_hWnd);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(panel.Login());
        const auto took = std::chrono::steady_clock::now() - start;
        main.Stop();
        login.Stop();
        EXPECT_GT(host.Connections(), 0);
        EXPECT_GE(took, std::chrono::milliseconds(deadline));
        EXPECT_LT(took, std::chrono::milliseconds(deadline + 1500));
        EXPECT_GT(main.Sent(), 10);
        EXPECT_EQ(main.Unanswered(), 0);
        EXPECT_EQ(login.Unanswered(), 0);
        // The member is told, and may try again.
        EXPECT_EQ(panel.shown, std::vector<std::string>{std::string(CMyLoginWindow::kErrorCaption) + "|" +
                                                         CMyLoginWindow::kSignInDeadlineText});
        EXPECT_FALSE(panel.LoginRunning());
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(panel.m_hWnd, CMyLoginWindow::kLoginButton)));
        CloseWindow();
    }
    SHDeleteValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, "SignInDeadline");
}

// The refusal's second line names the first site's domain with its first label in capitals and
// the second site's as it is written: the letters up to the first dot change, none after it.
TEST(LoginSitesHint, CapitalsTheFirstLabelOfTheFirstDomainOnly)
{
    struct Case {
        std::string first, second, named;
    } cases[] = {
        {"zunt.kr", "hanbitmail.net", "ZUNT.kr인지 hanbitmail.net"},
        {"mail.zunt.co.kr", "Mail.Example", "MAIL.zunt.co.kr인지 Mail.Example"},
        {"aB.cD", "x.y", "AB.cD인지 x.y"},
        {"nodot", "one.two", "NODOT인지 one.two"},
        {".lead", "a.b", ".lead인지 a.b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        LoginSites sites;
        sites.domains = {c.first, c.second, "third.example"};
        EXPECT_EQ(sites.DomainHint(), "아이디 도메인이 " + c.named + "인지도 확인해주세요.");
    }
}

} // namespace
