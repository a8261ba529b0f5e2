#include <ZuntNotiClient/connection/CMisc.h>
#include <ZuntNotiClient/connection/UsageCounters.h>
#include <platform/registry/Registry.h>
#include <platform/user/User.h>
#include <tests/support/FreshSession.h>
#include <tests/support/SlowHost.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

TEST(UrlEncode, LettersStayBlanksBecomePlusOthersLowerHex)
{
    EXPECT_EQ(CMisc::URLEncode("a b&c"), "a+b%26c");
    EXPECT_EQ(CMisc::URLEncodeBytes("\xB0"), "%b0");
    EXPECT_EQ(CMisc::URLEncode("\xEA\xB0\x80-Z9_."), "%b0%a1%2dZ9%5f%2e"); // U+AC00 is B0 A1 in CP949
}

TEST(WebLoginAnswer, FirstAddressUpToTheQuote)
{
    EXPECT_EQ(CMisc::FirstAddress("<a href=\"x\">\r\nlocation=\"http://h/p?q=1\";\"http://other\"", false),
              "http://h/p?q=1");
    EXPECT_EQ(CMisc::FirstAddress("no address here", false), "");
    EXPECT_EQ(CMisc::FirstAddress("\"http://never closed", false), "");
    EXPECT_EQ(CMisc::FirstAddress("\"https://s/ok\" \"http://p/\"", false), "http://p/");
    EXPECT_EQ(CMisc::FirstAddress("\"https://s/ok\" \"http://p/\"", true), "https://s/ok");
}

// A fresh prefix per test, so that the settings read are the test's own.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/noticonn-settings-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root_ = folder;
        setenv("ZUNT_PREFIX", root_.c_str(), 1);
        win::RegCloseDatabaseForTests();
        UsageCounters::Reset();
    }
    void TearDown() override
    {
        UsageCounters::Reset();
        win::RegCloseDatabaseForTests();
        testsupport::ReturnToSessionPrefix();
        std::filesystem::remove_all(root_);
    }
    static void SetNumber(const char* key, const char* name, win::DWORD value)
    {
        ASSERT_EQ(win::SHSetValue(win::HKEY_CURRENT_USER, key, name, win::REG_DWORD, &value, sizeof value),
                  win::ERROR_SUCCESS);
    }
    static void SetText(const char* name, const std::string& text)
    {
        ASSERT_EQ(win::SHSetValue(win::HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, win::REG_SZ,
                                  text.data(), static_cast<win::DWORD>(text.size())),
                  win::ERROR_SUCCESS);
    }

    std::string root_;
};

TEST_F(SettingsTest, EndpointsHaveDefaultsAndTakeTheirSettings)
{
    CServiceEndpoints defaults = CServiceEndpoints::Load();
    EXPECT_EQ(defaults.signInServer, CServiceEndpoints::kDefaultSignInServer);
    EXPECT_EQ(defaults.notiServer, CServiceEndpoints::kDefaultNotiServer);
    EXPECT_EQ(defaults.statisticsBase, defaults.serviceBase);

    SetText(CServiceEndpoints::kSignInServerValue, "https://login.test/");
    SetText(CServiceEndpoints::kServiceBaseValue, std::string("http://www.test\0", 16));
    SetText(CServiceEndpoints::kNotiServerValue, "127.0.0.9");
    const CServiceEndpoints set = CServiceEndpoints::Load();
    EXPECT_EQ(set.SignInServletUrl(), "https://login.test/servlets/LoginServlet");
    EXPECT_EQ(set.LoginProcessUrl(), "http://www.test/user/loginProcess.do?mode=zs");
    EXPECT_EQ(set.StatisticsUrl("1,2"), "http://www.test/snabber/stat.vm?menulist=1,2");
    EXPECT_EQ(set.notiServer, "127.0.0.9");
}

TEST_F(SettingsTest, ListOfFiftyNineCounts)
{
    EXPECT_EQ(UsageCounters::Format(), "");
    UsageCounters::Count(33);
    UsageCounters::Count(33);
    UsageCounters::Count(60); // counted, never sent
    std::string expected;
    for (int id = 1; id <= 59; ++id)
        expected += (id > 1 ? "," : "") + std::string(id == 33 ? "2" : "0");
    EXPECT_EQ(UsageCounters::Format(), expected);
    UsageCounters::Reset();
    EXPECT_FALSE(UsageCounters::AnyUsed());
    EXPECT_EQ(UsageCounters::Get(60), 1);
}

struct SettingsCase {
    const char* name;
    int showTB;     // -1: not set
    int miniBar;    // -1: not set (default on)
    int buttonType; // -1: not set
    std::vector<int> counted;
};

class SettingsCountTest : public SettingsTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsCountTest, CountsTheSettingsThatAreOn)
{
    const SettingsCase& c = GetParam();
    const char* tivaro = CServiceEndpoints::kSettingsKey;
    if (c.showTB >= 0)
        SetNumber(tivaro, "ShowTB", static_cast<win::DWORD>(c.showTB));
    if (c.miniBar >= 0)
        SetNumber(tivaro, "MiniSnabberState", static_cast<win::DWORD>(c.miniBar));
    if (c.buttonType >= 0)
        SetNumber("Software\\Orvane\\Zunt\\Toolbar", "ButtonType", static_cast<win::DWORD>(c.buttonType));
    UsageCounters::CountSettings();
    std::vector<int> counted;
    for (int id = 52; id <= 58; ++id)
        if (UsageCounters::Get(id) > 0)
            counted.push_back(id);
    EXPECT_EQ(counted, c.counted);
}

const SettingsCase kSettingsCases[] = {
    {"Defaults", -1, -1, -1, {55}},
    {"MiniBarOnly", 0, 1, -1, {55}},
    {"NeitherOn", 0, 0, -1, {}},
    {"ToolbarOnly", 1, 0, 0, {54, 57}},
    {"Both", 1, 1, 3, {56, 58}},
};

INSTANTIATE_TEST_SUITE_P(Settings, SettingsCountTest, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, StartUpValueAndAutoLoginCount)
{
    const char path[] = "C:\\Zunt\\ZuntNotiClient.exe";
    ASSERT_EQ(win::SHSetValue(win::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "ZuntTV",
                              win::REG_SZ, path, sizeof path - 1),
              win::ERROR_SUCCESS);
    SetNumber(CServiceEndpoints::kSettingsKey, "AutoLogin", 1);
    UsageCounters::CountSettings();
    EXPECT_EQ(UsageCounters::Get(52), 1);
    EXPECT_EQ(UsageCounters::Get(53), 1);
}

// The sign-out and the usage upload hold the calling thread no longer than their deadlines,
// however the server holds its answer, and its windows answer meanwhile; an upload given up
// keeps its counts for the next one.
TEST(ServiceWaits, ASilentOrDrippingServerHoldsTheThreadNoLongerThanTheDeadline)
{
    using testsupport::SlowHost;
    testsupport::SessionRoot();
    UsageCounters::Reset();
    win::HWND window =
        win::CreateWindowEx(0, "STATIC", "", win::WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    struct Case {
        const char* name;
        win::DWORD deadline_ms;
        std::function<void(const CServiceEndpoints&)> run;
    };
    const Case cases[] = {
        {"sign-out", CMisc::kSignOutDeadlineMs,
         [](const CServiceEndpoints& endpoints) { EXPECT_EQ(CMisc::WebLogout(endpoints), 1); }},
        {"usage upload", UsageCounters::kUploadDeadlineMs,
         [](const CServiceEndpoints& endpoints) {
             UsageCounters::Count(33);
             EXPECT_FALSE(UsageCounters::Upload(endpoints));
             EXPECT_EQ(UsageCounters::Get(33), 1);
             UsageCounters::Reset();
         }},
    };
    for (const Case& c : cases)
        for (SlowHost::Kind kind : {SlowHost::Kind::Silent, SlowHost::Kind::Dripping}) {
            SCOPED_TRACE(std::string(c.name) + (kind == SlowHost::Kind::Silent ? ", silent" : ", dripping"));
            SlowHost host(kind, 200);
            CServiceEndpoints endpoints;
            endpoints.signInServer = endpoints.serviceBase = endpoints.statisticsBase = host.Base();
            testsupport::WindowProber prober(window);
            const auto start = std::chrono::steady_clock::now();
            c.run(endpoints);
            const auto took = std::chrono::steady_clock::now() - start;
            prober.Stop();
            EXPECT_GT(host.Connections(), 0);
            EXPECT_GE(took, std::chrono::milliseconds(c.deadline_ms));
            EXPECT_LT(took, std::chrono::milliseconds(c.deadline_ms + 1500));
            EXPECT_GT(prober.Sent(), 10);
            EXPECT_EQ(prober.Unanswered(), 0);
        }
    win::DestroyWindow(window);
}

} // namespace
