// The browser stand-in with the band, as a member meets them: the service stand-in's page in an
// IEFrame with the band above it, every band button clicked with injected input, the notifier
// (a test window of its class) and the capture window (a test window in the browser's frame)
// hearing what the band asks, searches reaching the search host, and the statistics pings
// reaching the service stand-in. One browser process for the whole program, restarted once to
// see the search history kept.

#include <SnabberBand/band/BandMenus.h>
#include <tests/support/PictureFolder.h>
#include <SnabberBand/band/SnabberBandIds.h>
#include <SnabberBand/band/SearchKinds.h>
#include <SnabberBand/band/ToolbarButtons.h>

#include <platform/kernel/Module.h>
#include <platform/kernel/Path.h>
#include <platform/registry/Registry.h>
#include <platform/user/Injection.h>
#include <platform/user/ComboBoxEx.h>
#include <platform/user/Menu.h>
#include <platform/user/Toolbar.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>

#include <SnabberBand/capture/ScrapText.h>

#include <platform/base/Text.h>
#include <platform/gdiplus/ImageCodecs.h>
#include <shared/channels/ZuntChannels.h>
#include <tests/support/ChildProcess.h>
#include <tests/support/FreshSession.h>
#include <tests/support/HostileMessages.h>
#include <tests/support/ProcessWindows.h>
#include <tests/support/StandInOpener.h>
#include <tests/support/Pump.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace win;
using namespace zunt;
namespace fs = std::filesystem;

namespace {

struct Heard {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

// What the test windows heard, by window.
std::vector<Heard> g_notifier_heard;
std::vector<Heard> g_capture_heard;
std::vector<std::pair<ULONG_PTR, std::string>> g_scraps; // (code, text) of every WM_COPYDATA
LRESULT g_is_login = 1;

UINT Registered(const char* name) { return RegisterWindowMessage(name); }

LRESULT NotifierProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        const std::u16string text = ReadScrapText(*data);
        g_scraps.emplace_back(data->dwData, FromUtf16Lossy(text.substr(0, data->cbData / 2)));
        return 1;
    }
    if (message >= 0xC000) {
        g_notifier_heard.push_back({message, wparam, lparam});
        if (message == Registered(kWmzIsLogin))
            return g_is_login;
        if (message == Registered(kWmzGetZuntId))
            return 77;
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

LRESULT CaptureProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message >= 0xC000 || message == WM_ACTIVATE)
        g_capture_heard.push_back({message, wparam, lparam});
    return DefWindowProc(hwnd, message, wparam, lparam);
}

using testsupport::PumpUntil;

// Injected input waits for the browser to take it, and the browser may be sending to our
// windows meanwhile: the input goes from a thread of its own while this one answers.
void Inject(const std::function<void()>& input)
{
    testsupport::InjectPumping([&] {
        input();
        return true;
    });
}

using testsupport::WindowOf;

std::optional<DWORD> Dword(const char* name)
{
    DWORD value = 0, size = sizeof value, type = 0;
    if (SHGetValue(HKEY_CURRENT_USER, kToolbarSettingsKey, name, &type, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::string Text(HKEY root, const char* key, const char* name)
{
    char data[4096] = {};
    DWORD size = sizeof data - 1, type = 0;
    if (SHGetValue(root, key, name, &type, data, &size) != ERROR_SUCCESS)
        return {};
    return std::string(data, size);
}

void SetText(HKEY root, const char* key, const char* name, const std::string& text)
{
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyEx(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr), ERROR_SUCCESS);
    RegSetValueEx(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1));
    RegCloseKey(handle);
}

class BrowserBand : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SetUpAroundTheBrowser();
        StartBrowser();
    }

    // The band registered, the service, the search host and the notifier's installation.
    static void SetUpAroundTheBrowser()
    {
        testsupport::SessionRoot();
        RegisterBand();
        StartService();
        StartSearchHost();
        SetText(HKEY_CURRENT_USER, kTivaroSettingsKey, "ServiceBase", ServiceUrl(""));
        SetText(HKEY_CURRENT_USER, kTivaroSettingsKey, "SearchBase", "http://127.0.0.1:" + std::to_string(search_port_));
        InstallFakeNotifier();
        SetText(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Zunt\\Thumbnail", "ServiceSites", "127.0.0.1");
    }

    static void TearDownTestSuite()
    {
        StopBrowser();
        if (search_host_) {
            search_host_->stop();
            search_thread_->join();
        }
        search_thread_.reset();
        search_host_.reset();
        service_.reset();
    }

    static void RegisterBand()
    {
        for (const char* path : {SNABBER_BAND_DLL, THUMBNAIL_DLL}) {
            HMODULE library = LoadLibrary(ToWindowsPath(path).c_str());
            ASSERT_NE(library, nullptr);
            auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(library, "DllRegisterServer"));
            ASSERT_NE(reg, nullptr);
            ASSERT_EQ(reg(), S_OK);
            FreeLibrary(library);
        }
    }

    static void StartService()
    {
        service_ = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{ZUNT_SERVICE, "--web-port", "0", "--noti-ports", "0"});
        const auto ports = nlohmann::json::parse(service_->FirstLine());
        web_port_ = ports["web"];
        control_port_ = ports["control"];
    }

    static void StartSearchHost()
    {
        search_host_ = std::make_unique<httplib::Server>();
        // A page embedding the thumbnail control (safe for any page) and the band's object (not).
        search_host_->Get("/embed.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>loading</title></head>
<body style="margin:0"><div style="height:40px"></div>
<object id="thumb" classid="clsid:05FEC97F-D63F-4E58-A803-95A7B1321625" width="240" height="140">대신 보이는 글</object>
<object id="band" classid="clsid:44B7594A-EEDF-4930-A3EF-639C95916BA2" width="100" height="50"><span id="fallback">없음</span></object>
<div style="height:3000px"></div>
<script>
onload = () => { try {
  thumb.Cookie = 'a=1';
  document.title = ['embedded', thumb.Cookie, typeof thumb.GetFileSize, typeof band.Cookie,
                    document.getElementById('fallback') ? 'fallback' : 'none'].join(' ');
  } catch (e) { document.title = 'failed ' + e.message; } };
</script></body></html>)", "text/html");
        });
        search_host_->Get(".*", [](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard guard(searches_lock_);
            searches_.push_back(req.target);
            res.set_content("<html><head><title>search</title></head><body>search</body></html>", "text/html");
        });
        search_port_ = search_host_->bind_to_any_port("127.0.0.1");
        search_thread_ = std::make_unique<std::thread>([] { search_host_->listen_after_bind(); });
    }

    // The setup's values, naming a notifier that only leaves a mark that it was started.
    static void InstallFakeNotifier()
    {
        const std::string folder = "C:\\Program Files\\Orvane\\Zunt";
        const std::string linux_folder = *ToLinuxPath(folder);
        fs::create_directories(linux_folder);
        marker_ = linux_folder + "/started";
        const std::string program = linux_folder + "/ZuntNotiClient.exe";
        std::ofstream(program) << "#!/bin/sh\ntouch '" << marker_ << "'\n";
        fs::permissions(program, fs::perms::owner_all);
        SetText(HKEY_LOCAL_MACHINE, kMachineKey, "TivaroPath", folder);
        SetText(HKEY_LOCAL_MACHINE, kMachineKey, "TivaroFileName", "ZuntNotiClient.exe");
    }

    static std::string ServiceUrl(const std::string& path) { return "http://127.0.0.1:" + std::to_string(web_port_) + path; }

    static void StartBrowser(std::vector<std::string> overrides = {})
    {
        browser_ = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{BROWSER_PROGRAM, ServiceUrl("/")}, std::move(overrides));
        ASSERT_TRUE(PumpUntil([] { return WindowOf(kToolbarClassName, browser_->pid()) != nullptr; }));
        frame_ = WindowOf("IEFrame", browser_->pid());
        toolbar_ = WindowOf(kToolbarClassName, browser_->pid());
        ASSERT_TRUE(frame_);
        // The first page is in (its title is the caption) before any button may navigate away.
        ASSERT_TRUE(PumpUntil([] {
            char title[256] = {};
            return GetWindowText(frame_, title, sizeof title) > 0;
        }, 60000));
    }

    static void StopBrowser()
    {
        if (!browser_)
            return;
        PostMessage(frame_, WM_CLOSE, 0, 0);
        EXPECT_EQ(browser_->WaitPumping(std::chrono::seconds(20)), 0);
        browser_.reset();
    }

    static nlohmann::json Received()
    {
        httplib::Client control("127.0.0.1", control_port_);
        auto answer = control.Get("/control/received");
        return answer ? nlohmann::json::parse(answer->body) : nlohmann::json{};
    }

    static bool PingSeen(int menu)
    {
        const std::string query = "menu=" + std::to_string(menu);
        const nlohmann::json received = Received();
        for (const auto& entry : received.value("statistics", nlohmann::json::array()))
            if (entry["query"] == query)
                return true;
        return false;
    }

    static void ClearReceived()
    {
        httplib::Client control("127.0.0.1", control_port_);
        control.Post("/control/clear");
    }

    // The middle of a button's face (or of its drop-down arrow) on the screen. The band's toolbar
    // lives in the browser; the same buttons on a toolbar of ours, as wide, stand where its do.
    static POINT ButtonPoint(int id, bool arrow = false)
    {
        RECT window{};
        GetWindowRect(toolbar_, &window);
        const int width = window.right - window.left;
        HWND mirror = CreateWindowEx(0, TOOLBARCLASSNAME, "",
                                     WS_POPUP | TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER,
                                     0, 0, width, kToolbarHeight, nullptr, nullptr, nullptr, nullptr);
        HFONT font = CreateBandFont();
        HIMAGELIST images = ImageList_Create(kButtonImageWidth, kButtonImageHeight, ILC_COLOR24 | ILC_MASK, 8, 1);
        SendMessage(mirror, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        const DWORD type = Dword("ButtonType").value_or(0);
        const DWORD flag = Dword("ButtonFlag").value_or(kDefaultButtonFlag);
        AddBandButtons(mirror, images, 0);
        ApplyButtonOptions(mirror, type, flag);
        if (const auto kind = Dword("SearchMenuCmd"); kind && FindSearchKind(static_cast<int>(*kind)))
            SetSearchLabel(mirror, SearchKindLabel(static_cast<int>(*kind)).c_str());
        SetSearchBoxWidth(mirror, SearchBoxWidth(mirror, width, flag));
        const RECT r = ButtonRect(mirror, id);
        DestroyWindow(mirror);
        ImageList_Destroy(images);
        DeleteObject(font);
        const bool dropdown = id == kButtonLogo || id == kButtonPicture || id == kButtonSearch;
        const int x = arrow ? r.right - 5 : dropdown ? r.left + (r.right - r.left - 14) / 2 : (r.left + r.right) / 2;
        return {window.left + x, window.top + (r.top + r.bottom) / 2};
    }

    // The search box: the extended combo box on the band's toolbar.
    static HWND SearchBox() { return FindWindowEx(toolbar_, nullptr, WC_COMBOBOXEX, nullptr); }

    static void ClickButton(int id) { Inject([id] { win::desktop::Click(ButtonPoint(id)); }); }

    static constexpr const char* kToolbarClassName = "SnabberToolBarCtrl_Class";
    static inline std::unique_ptr<testsupport::ChildProcess> service_;
    static inline std::unique_ptr<testsupport::ChildProcess> browser_;
    static inline std::unique_ptr<httplib::Server> search_host_;
    static inline std::unique_ptr<std::thread> search_thread_;
    static inline std::mutex searches_lock_;
    static inline std::vector<std::string> searches_;
    static inline int web_port_ = 0, control_port_ = 0, search_port_ = 0;
    static inline std::string marker_;
    static inline HWND frame_ = nullptr;
    static inline HWND toolbar_ = nullptr;
};

TEST_F(BrowserBand, ShowsTheServicePageWithTheBandAboveItOnFirstUse)
{
    EXPECT_TRUE(PumpUntil([] { return Dword("Installed") == 1u; }));
    EXPECT_EQ(Dword("RunFirstTime"), 0u);
    ASSERT_TRUE(PumpUntil([] {
        char title[256] = {};
        GetWindowText(frame_, title, sizeof title);
        return std::string(title) == "준트";
    }));
    RECT frame{}, band{};
    GetWindowRect(frame_, &frame);
    GetWindowRect(toolbar_, &band);
    EXPECT_GT(band.top, frame.top);
    EXPECT_EQ(band.bottom - band.top, kToolbarHeight);
    // The title comes with the document; the page's picture follows with the next screencast
    // frame: the screenshot waits for the page's blue header below the band.
    EXPECT_TRUE(PumpUntil([&] {
        desktop::Image picture;
        if (!desktop::CaptureWindow(frame_, &picture))
            return false;
        const std::uint32_t p = picture.pixels[static_cast<size_t>(band.bottom - frame.top + 20) * picture.width + 100];
        return (p & 0xFF) > ((p >> 16) & 0xFF) + 40;
    }));
    testsupport::ChildProcess shot({DESKTOP_PROGRAM, "screenshot", testsupport::PictureFolder() + "/browser_band.png", "class:IEFrame"});
    EXPECT_EQ(shot.WaitPumping(), 0);
}

TEST_F(BrowserBand, ButtonThatNeedsTheNotifierStartsItWhenMissingAndDoesNothingElse)
{
    ASSERT_EQ(FindWindow(kNotifierWindowClass, nullptr), nullptr);
    ClickButton(kButtonBlog);
    EXPECT_TRUE(PumpUntil([] { return fs::exists(marker_); }));
}

class WithTestWindows : public BrowserBand {
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            WNDCLASS notifier{};
            notifier.lpfnWndProc = &NotifierProc;
            notifier.lpszClassName = kNotifierWindowClass;
            WNDCLASS capture{};
            capture.lpfnWndProc = &CaptureProc;
            capture.lpszClassName = kCaptureWindowClass;
            return RegisterClass(&notifier) && RegisterClass(&capture);
        }();
        ASSERT_TRUE(registered);
        notifier_ = CreateWindowEx(0, kNotifierWindowClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        capture_ = CreateWindowEx(0, kCaptureWindowClass, "", WS_CHILD, 0, 0, 0, 0, frame_, nullptr, nullptr, nullptr);
        ASSERT_TRUE(notifier_ && capture_);
        g_notifier_heard.clear();
        g_capture_heard.clear();
        g_is_login = 1;
        ClearReceived();
    }
    void TearDown() override
    {
        if (capture_)
            DestroyWindow(capture_);
        DestroyWindow(notifier_);
    }

    static bool NotifierHeard(const char* name, WPARAM wparam = 0)
    {
        for (const Heard& h : g_notifier_heard)
            if (h.message == Registered(name) && h.wparam == wparam)
                return true;
        return false;
    }
    static const Heard* CaptureRequest()
    {
        for (const Heard& h : g_capture_heard)
            if (h.message == Registered(kWmzCapture))
                return &h;
        return nullptr;
    }

    HWND notifier_ = nullptr;
    HWND capture_ = nullptr;
};

TEST_F(WithTestWindows, EveryButtonReachesItsTargetAndPingsItsNumber)
{
    struct Case {
        int button;
        int kind;        // the capture request, -1 for none
        const char* sent; // what the notifier is asked besides WMZ_CLOSEMSGBOX
        int ping;        // 0 for none
    } cases[] = {
        {kButtonContent, kCaptureSelection, nullptr, 1},
        {kButtonPicture, kCaptureElement, nullptr, 0},
        {kButtonBlog, kCaptureBlogAddress, kWmzIsLogin, 5},
        {kButtonAddress, kCaptureAddress, kWmzIsLogin, 4},
        {kButtonWrite, -1, kWmzOpenNewPost, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        g_notifier_heard.clear();
        g_capture_heard.clear();
        ClickButton(c.button);
        ASSERT_TRUE(PumpUntil([] { return NotifierHeard(kWmzCloseMsgBox); }));
        if (c.sent) {
            EXPECT_TRUE(NotifierHeard(c.sent));
        }
        if (c.kind >= 0) {
            ASSERT_TRUE(PumpUntil([] { return CaptureRequest() != nullptr; }));
            EXPECT_EQ(CaptureRequest()->wparam, static_cast<WPARAM>(c.kind));
            if (c.kind == kCaptureSelection) {
                const POINT anchor = UnpackAnchor(CaptureRequest()->lparam);
                RECT band{};
                GetWindowRect(toolbar_, &band);
                EXPECT_EQ(anchor.y, band.top);
            }
        }
        if (c.ping) {
            EXPECT_TRUE(PumpUntil([&] { return PingSeen(c.ping); }));
        }
    }
}

TEST_F(WithTestWindows, DragCaptureChosenInThePicturesDropDownIsKept)
{
    Inject([] { win::desktop::Click(ButtonPoint(kButtonPicture, true)); });
    HWND menu = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (menu = WindowOf("#32768", browser_->pid())) != nullptr; }));
    testsupport::ChildProcess shot({DESKTOP_PROGRAM, "screenshot", testsupport::PictureFolder() + "/band_capture_menu.png"});
    EXPECT_EQ(shot.WaitPumping(), 0);
    RECT rect{};
    GetWindowRect(menu, &rect);
    // Two items: the second, "긁어서 캡쳐", fills the lower half.
    Inject([&] { win::desktop::Click({(rect.left + rect.right) / 2, rect.top + (rect.bottom - rect.top) * 3 / 4}); });
    ASSERT_TRUE(PumpUntil([] { return CaptureRequest() != nullptr; }));
    EXPECT_EQ(CaptureRequest()->wparam, static_cast<WPARAM>(kCaptureArea));
    EXPECT_EQ(g_capture_heard.front().message, static_cast<UINT>(WM_ACTIVATE));
    EXPECT_EQ(Dword("CaptureType"), 1u);
    EXPECT_TRUE(PumpUntil([] { return PingSeen(3); }));

    // The picture button itself now asks for an area, without a ping.
    g_capture_heard.clear();
    ClickButton(kButtonPicture);
    ASSERT_TRUE(PumpUntil([] { return CaptureRequest() != nullptr; }));
    EXPECT_EQ(CaptureRequest()->wparam, static_cast<WPARAM>(kCaptureArea));
    const DWORD click = 0;
    SHSetValue(HKEY_CURRENT_USER, kToolbarSettingsKey, "CaptureType", REG_DWORD, &click, sizeof click);
}

TEST_F(WithTestWindows, ACommandIsDroppedWhileTheNotifierIsSignedOut)
{
    g_is_login = 0;
    ClickButton(kButtonBlog);
    ASSERT_TRUE(PumpUntil([] { return NotifierHeard(kWmzIsLogin); }));
    ClickButton(kButtonContent); // a command of its own afterwards, to know the first one ended
    ASSERT_TRUE(PumpUntil([] { return CaptureRequest() != nullptr; }));
    EXPECT_EQ(CaptureRequest()->wparam, static_cast<WPARAM>(kCaptureSelection));
    EXPECT_FALSE(PingSeen(5));
}

TEST_F(WithTestWindows, SearchesFromTheBoxAndKeepsTheHistoryAcrossBrowsers)
{
    HWND box = SearchBox();
    ASSERT_TRUE(box);
    SendMessage(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("가나"));
    ClickButton(kButtonSearch);
    const auto searched = [](const std::string& target) {
        return PumpUntil([&] {
            std::lock_guard guard(searches_lock_);
            return std::find(searches_.begin(), searches_.end(), target) != searches_.end();
        });
    };
    EXPECT_TRUE(searched("/search.asp?query=%b0%a1%b3%aa"));
    EXPECT_TRUE(PumpUntil([] { return PingSeen(7); }));

    // Enter in the box reaches the band through the browser's key routing.
    SendMessage(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("a b"));
    RECT rect{};
    GetWindowRect(box, &rect);
    Inject([&] {
        win::desktop::Click({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
        win::desktop::PressKey(VK_RETURN);
    });
    EXPECT_TRUE(searched("/search.asp?query=a+b"));
    EXPECT_EQ(Text(HKEY_CURRENT_USER, kToolbarSettingsKey, "RecentQuery"), "가나\x1b" "a b");

    DestroyWindow(capture_);
    capture_ = nullptr;
    StopBrowser();
    StartBrowser();
    capture_ = CreateWindowEx(0, kCaptureWindowClass, "", WS_CHILD, 0, 0, 0, 0, frame_, nullptr, nullptr, nullptr);
    box = SearchBox();
    SendMessage(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("다라"));
    ClickButton(kButtonSearch);
    EXPECT_TRUE(searched("/search.asp?query=%b4%d9%b6%f3"));
    EXPECT_EQ(Text(HKEY_CURRENT_USER, kToolbarSettingsKey, "RecentQuery"), "가나\x1b" "a b\x1b" "다라");
}

// The search button's drop-down: the kinds in the menu's order, the one chosen kept, labelling the
// button and searching the box's text at once; the member's usual kind is chosen back after.
TEST_F(WithTestWindows, ASearchKindChosenFromTheMenuSearchesAndLabelsTheButton)
{
    const auto choose = [](int downs) {
        Inject([] { win::desktop::Click(ButtonPoint(kButtonSearch, true)); });
        ASSERT_TRUE(PumpUntil([] { return WindowOf("#32768", browser_->pid()) != nullptr; }));
        if (downs > 1) {
            testsupport::ChildProcess shot({DESKTOP_PROGRAM, "screenshot", testsupport::PictureFolder() + "/band_search_menu.png"});
            EXPECT_EQ(shot.WaitPumping(), 0);
        }
        Inject([downs] {
            for (int i = 0; i < downs; ++i)
                win::desktop::PressKey(VK_DOWN);
            win::desktop::PressKey(VK_RETURN);
        });
    };
    SendMessage(SearchBox(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("영어"));
    // "영어사전" is the seventh item: 준트 검색, 내 준트 검색, 통합검색, 뉴스검색, 이미지, 사전통합, 영어사전.
    choose(7);
    EXPECT_TRUE(PumpUntil([] {
        std::lock_guard guard(searches_lock_);
        return std::find(searches_.begin(), searches_.end(), "/eng/DicEng01.asp?SearchField=702&query=%bf%b5%be%ee") !=
               searches_.end();
    }));
    EXPECT_TRUE(PumpUntil([] { return PingSeen(13); }));
    EXPECT_EQ(Dword("SearchMenuCmd"), 32817u);
    testsupport::ChildProcess shot({DESKTOP_PROGRAM, "screenshot", testsupport::PictureFolder() + "/band_search_kind.png", "class:IEFrame"});
    EXPECT_EQ(shot.WaitPumping(), 0);
    choose(1);
    EXPECT_TRUE(PumpUntil([] { return Dword("SearchMenuCmd") == 32822u; }));
}

// A page's object element gets its control when the class says any page may script it: the
// control's window sits over the element's box and follows the page's scrolling, and the element
// answers the control's members. A class that does not say so is not made: its fallback stays.
TEST_F(BrowserBand, APageEmbedsOnlyControlsSafeForItAndTheirWindowsFollowThePage)
{
    testsupport::ChildProcess page(
        {BROWSER_PROGRAM, "http://127.0.0.1:" + std::to_string(search_port_) + "/embed.html"});
    HWND frame = nullptr;
    std::string title;
    ASSERT_TRUE(PumpUntil([&] {
        frame = WindowOf("IEFrame", page.pid());
        char text[256] = {};
        if (frame)
            GetWindowText(frame, text, sizeof text);
        title = text;
        return title.rfind("embedded", 0) == 0 || title.rfind("failed", 0) == 0;
    }, 60000)) << title;
    EXPECT_EQ(title, "embedded a=1 function undefined fallback");

    HWND control = WindowOf("FwOleControl", page.pid());
    HWND view = WindowOf("ZuntWebBrowser", page.pid());
    ASSERT_TRUE(control && view);
    EXPECT_EQ(GetParent(control), view);
    auto placed = [&] {
        RECT box{};
        GetWindowRect(control, &box);
        POINT origin{0, 0};
        ClientToScreen(view, &origin);
        return RECT{box.left - origin.x, box.top - origin.y, box.right - origin.x, box.bottom - origin.y};
    };
    const RECT first = placed();
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.top, 40);
    EXPECT_EQ(first.right - first.left, 240);
    EXPECT_EQ(first.bottom - first.top, 140);

    // Three notches down over the page: the control goes up with the element.
    RECT view_box{};
    GetWindowRect(view, &view_box);
    Inject([&] {
        win::desktop::Click({view_box.left + 400, view_box.top + 300});
        win::desktop::Wheel({view_box.left + 400, view_box.top + 300}, -3 * 120);
    });
    EXPECT_TRUE(PumpUntil([&] { return placed().top < 0; })) << placed().top;
    EXPECT_EQ(placed().bottom - placed().top, 140);

    PostMessage(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(page.WaitPumping(std::chrono::seconds(20)), 0);
    // The member goes back to the first browser, which the other tests drive.
    SetForegroundWindow(frame_);
}

TEST_F(BrowserBand, AHostWhosePathNamesTheShellDoesNotLoadTheBand)
{
    const fs::path folder = fs::path(testsupport::SessionRoot()) / "Windows" / "Explorer.EXE.d";
    fs::create_directories(folder);
    const fs::path host = folder / "browser";
    fs::copy_file(BROWSER_PROGRAM, host, fs::copy_options::overwrite_existing);
    testsupport::ChildProcess shell({host.string(), ServiceUrl("/")},
                                    {"LD_LIBRARY_PATH=" + fs::path(BROWSER_PROGRAM).parent_path().string()});
    ASSERT_TRUE(PumpUntil([&] {
        HWND frame = WindowOf("IEFrame", shell.pid());
        char title[256] = {};
        return frame && GetWindowText(frame, title, sizeof title) > 0;
    }, 60000)); // a second browser process starts an engine of its own
    EXPECT_EQ(WindowOf(kToolbarClassName, shell.pid()), nullptr);
    EXPECT_EQ(WindowOf(kToolBarMsgWindowClass, shell.pid()), nullptr);
    PostMessage(WindowOf("IEFrame", shell.pid()), WM_CLOSE, 0, 0);
    EXPECT_EQ(shell.WaitPumping(), 0);
}

} // namespace

namespace {

// The picture layout: buttons without labels, and the tooltip naming the button under the mouse.
TEST_F(WithTestWindows, ThePictureLayoutNamesItsButtonsInTooltips)
{
    HWND messages = WindowOf(kToolBarMsgWindowClass, browser_->pid());
    ASSERT_TRUE(messages);
    const auto set_type = [&](DWORD type) {
        SHSetValue(HKEY_CURRENT_USER, kToolbarSettingsKey, "ButtonType", REG_DWORD, &type, sizeof type);
        SendMessage(messages, Registered(kWmzChangeOption), 0, 0);
    };
    set_type(1);
    const POINT blog = ButtonPoint(kButtonBlog);
    Inject([&] {
        win::desktop::MouseMove({blog.x - 2, blog.y});
        win::desktop::MouseMove(blog);
    });
    HWND tip = nullptr;
    EXPECT_TRUE(PumpUntil([&] {
        tip = WindowOf("tooltips_class32", browser_->pid());
        return tip && IsWindowVisible(tip);
    }));
    char text[64] = {};
    GetWindowText(tip, text, sizeof text);
    EXPECT_STREQ(text, "블로그");
    testsupport::ChildProcess shot({DESKTOP_PROGRAM, "screenshot", testsupport::PictureFolder() + "/band_tooltip.png"});
    EXPECT_EQ(shot.WaitPumping(), 0);
    set_type(0);
}

TEST_F(WithTestWindows, TheNotifiersMessagesReachTheBand)
{
    HWND messages = WindowOf(kToolBarMsgWindowClass, browser_->pid());
    HWND box = SearchBox();
    ASSERT_TRUE(messages && box);
    const auto set_flags = [](DWORD flags) {
        SHSetValue(HKEY_CURRENT_USER, kToolbarSettingsKey, "ButtonFlag", REG_DWORD, &flags, sizeof flags);
    };
    set_flags(kFlagContent | kFlagWrite);
    SendMessage(messages, Registered(kWmzChangeOption), 0, 0);
    EXPECT_FALSE(IsWindowVisible(box));
    set_flags(kDefaultButtonFlag);
    SendMessage(messages, Registered(kWmzChangeOption), 0, 0);
    EXPECT_TRUE(IsWindowVisible(box));

    // The emptied history is written when the band goes.
    SendMessage(messages, Registered(kWmzRemoveSchText), 0, 0);
    DestroyWindow(capture_);
    capture_ = nullptr;
    StopBrowser();
    EXPECT_EQ(Text(HKEY_CURRENT_USER, kToolbarSettingsKey, "RecentQuery"), "");
}

} // namespace

namespace {

// What a member does to clip: pick an element, drag an area past the window's bottom, take the
// addresses, clip while signed out and sign in. The notifier is a window of its class here, recording the scraps it is sent.
constexpr const char* kCaptureTipClassName = "CTooltipWnd_Class";

const char* const kClipPage = R"HTML(<!DOCTYPE html><html><head><title>Clip me</title>
<style>body { background: #fff8e0; color: #223344; } p.lead { color: #aa3300; } #line i { color: #1d6b3a; }</style></head>
<body style="margin:0">
<p class="lead" id="lead" style="position:absolute;left:40px;top:30px;margin:0;font:24px sans-serif">Hello <b>bold</b> world</p>
<div id="box" style="position:absolute;left:40px;top:120px;width:300px;height:150px;background:#2266cc;border:2px solid #ee3322"></div>
<iframe name="side" src="/side" style="position:absolute;left:420px;top:120px;width:400px;height:200px;border:0"></iframe>
<div style="position:absolute;left:0;top:0;width:10px;height:2400px"></div>
<p id="line" style="position:absolute;left:40px;top:340px;width:600px;margin:0;font:22px sans-serif">Drag <i>across</i> this line</p>
</body></html>)HTML";

const char* const kSidePage = R"HTML(<!DOCTYPE html><html><head><title>Side</title>
<style>i { color: #117711; }</style></head>
<body style="margin:0"><p id="s" style="position:absolute;left:10px;top:10px;margin:0;font:20px sans-serif">In <i>the</i> frame</p>
</body></html>)HTML";

class ClipsFromThePage : public BrowserBand {
protected:
    static void SetUpTestSuite()
    {
        BrowserBand::SetUpTestSuite();
        pages_ = std::make_unique<httplib::Server>();
        pages_->Get("/clip", [](const httplib::Request&, httplib::Response& res) { res.set_content(kClipPage, "text/html"); });
        pages_->Get("/side", [](const httplib::Request&, httplib::Response& res) { res.set_content(kSidePage, "text/html"); });
        pages_port_ = pages_->bind_to_any_port("127.0.0.1");
        pages_thread_ = std::make_unique<std::thread>([] { pages_->listen_after_bind(); });
    }
    static void TearDownTestSuite()
    {
        pages_->stop();
        pages_thread_->join();
        pages_thread_.reset();
        pages_.reset();
        BrowserBand::TearDownTestSuite();
    }

    void SetUp() override
    {
        if (!browser_)
            StartBrowser();
        WNDCLASS notifier{};
        notifier.lpfnWndProc = &NotifierProc;
        notifier.lpszClassName = kNotifierWindowClass;
        RegisterClass(&notifier); // or the other fixture did
        notifier_ = CreateWindowEx(0, kNotifierWindowClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(notifier_);
        g_scraps.clear();
        g_notifier_heard.clear();
        g_is_login = 1;
        ASSERT_TRUE(Open(PageUrl("/clip"), "Clip me"));
    }
    void TearDown() override { DestroyWindow(notifier_); }

    static std::string PageUrl(const std::string& path) { return "http://127.0.0.1:" + std::to_string(pages_port_) + path; }

    // Types the address into the address bar and waits for the page's title.
    static bool Open(const std::string& url, const std::string& title)
    {
        HWND address = FindWindowEx(frame_, nullptr, "Edit", nullptr);
        if (!address)
            return false;
        SendMessage(address, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(url.c_str()));
        RECT rect{};
        GetWindowRect(address, &rect);
        Inject([&] {
            win::desktop::Click({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
            win::desktop::PressKey(VK_RETURN);
        });
        return PumpUntil([&] {
            char text[256] = {};
            GetWindowText(frame_, text, sizeof text);
            return title == text;
        });
    }

    // A point of the page, from its top-left corner on the screen.
    static POINT PagePoint(int x, int y)
    {
        RECT page{};
        GetWindowRect(WindowOf("ZuntWebBrowser", browser_->pid()), &page);
        return {page.left + x, page.top + y};
    }

    static int PageWindows()
    {
        int count = 0;
        EnumChildWindows(
            frame_,
            [](HWND hwnd, LPARAM param) {
                char cls[64] = {};
                GetClassName(hwnd, cls, sizeof cls);
                if (std::string(cls) == "ZuntWebBrowser")
                    ++*reinterpret_cast<int*>(param);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&count));
        return count;
    }

    static bool ScrapArrived(size_t count = 1)
    {
        const bool arrived = PumpUntil([&] { return g_scraps.size() >= count; });
        return arrived;
    }

    static inline std::unique_ptr<httplib::Server> pages_;
    static inline std::unique_ptr<std::thread> pages_thread_;
    static inline int pages_port_ = 0;
    HWND notifier_ = nullptr;
};

TEST_F(ClipsFromThePage, APickedElementArrivesAsAPictureOfIt)
{
    ClickButton(kButtonPicture);
    ASSERT_TRUE(PumpUntil([] { return WindowOf(kCaptureTipClassName, browser_->pid()) != nullptr; }));
    Inject([] { win::desktop::MouseMove(PagePoint(150, 200)); });
    testsupport::ChildProcess shot({DESKTOP_PROGRAM, "screenshot", testsupport::PictureFolder() + "/capture_pick.png"});
    EXPECT_EQ(shot.WaitPumping(), 0);
    Inject([] {
        win::desktop::MouseMove(PagePoint(150, 200));
        win::desktop::Click(PagePoint(150, 200));
    });
    ASSERT_TRUE(ScrapArrived());
    const std::string& call = g_scraps[0].second;
    ASSERT_EQ(call.rfind("AddScrappedPhoto('C:/", 0), 0u) << call;
    const std::string path = call.substr(18, call.find("', '") - 18);
    std::ifstream file(*ToLinuxPath(path), std::ios::binary);
    const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(file)), {});
    Gdiplus::codec::Picture picture;
    ASSERT_EQ(Gdiplus::codec::DecodeJpeg(bytes, picture), Gdiplus::Ok);
    // The box's content rectangle: its red 2-pixel border is not in the picture, not even at the
    // corners.
    EXPECT_EQ(picture.width, 300u);
    EXPECT_EQ(picture.height, 150u);
    for (std::uint32_t p : {picture.pixels.front(), picture.pixels.back()})
        EXPECT_NEAR(static_cast<int>(p & 0xFF), 0xCC, 12);
    EXPECT_EQ(call.substr(call.find("', '")), "', '" + PageUrl("/clip") + "', 'Clip me');");
    EXPECT_TRUE(PumpUntil([] { return WindowOf(kCaptureTipClassName, browser_->pid()) == nullptr; }));
}

// A selection made with the mouse, as a member makes it: a drag along a styled line, from its
// first letter to past its last (still on the line's box), then the content button; the line's
// markup arrives with the page's sheet, address and title.
TEST_F(ClipsFromThePage, TextSelectedWithTheMouseArrivesWithItsStyles)
{
    // What the member drags across is what the window shows: the page's blue box painted.
    ASSERT_TRUE(PumpUntil([] {
        desktop::Image picture;
        RECT frame{};
        GetWindowRect(frame_, &frame);
        const POINT at = PagePoint(150, 200);
        if (!desktop::CaptureWindow(frame_, &picture))
            return false;
        const std::uint32_t p = picture.pixels[static_cast<size_t>(at.y - frame.top) * picture.width + (at.x - frame.left)];
        return (p & 0xFF) > ((p >> 16) & 0xFF) + 40;
    }));
    // The line's text starts at x = 40 and is 22 pixels high from y = 340.
    Inject([] { EXPECT_TRUE(win::desktop::Drag(PagePoint(41, 352), PagePoint(560, 352))); });
    ClickButton(kButtonContent);
    ASSERT_TRUE(ScrapArrived());
    EXPECT_EQ(g_scraps[0].first, kScrapContent);
    const std::string& call = g_scraps[0].second;
    EXPECT_NE(call.find("', '" + EscapeScriptString("Drag <i>across</i> this line") + "', '" + PageUrl("/clip") +
                        "', 'Clip me', '', 'text', '');"),
              std::string::npos)
        << call;
    EXPECT_NE(call.find("#line i { color: rgb(29, 107, 58); }"), std::string::npos) << call;
    EXPECT_EQ(WindowOf(kCaptureTipClassName, browser_->pid()), nullptr);
}

TEST_F(ClipsFromThePage, AnAreaDraggedPastTheBottomScrollsThePage)
{
    // "긁어서 캡쳐" from the picture button's drop-down: the lower of its two items.
    Inject([] { win::desktop::Click(ButtonPoint(kButtonPicture, true)); });
    HWND menu = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (menu = WindowOf("#32768", browser_->pid())) != nullptr; }));
    RECT items{};
    GetWindowRect(menu, &items);
    Inject([&] { win::desktop::Click({(items.left + items.right) / 2, items.top + (items.bottom - items.top) * 3 / 4}); });
    RECT page{};
    GetWindowRect(WindowOf("ZuntWebBrowser", browser_->pid()), &page);
    const int height = page.bottom - page.top;
    Inject([&] {
        win::desktop::MouseButton(WM_LBUTTONDOWN, PagePoint(60, 100));
        for (int i = 0; i < 4; ++i)
            win::desktop::MouseMove(PagePoint(260 + i, height - 5));
        win::desktop::MouseButton(WM_LBUTTONUP, PagePoint(263, height - 5));
    });
    ASSERT_TRUE(ScrapArrived());
    // Back to picking, as the other cases expect.
    Inject([] { win::desktop::Click(ButtonPoint(kButtonPicture, true)); });
    ASSERT_TRUE(PumpUntil([&] { return (menu = WindowOf("#32768", browser_->pid())) != nullptr; }));
    GetWindowRect(menu, &items);
    Inject([&] { win::desktop::Click({(items.left + items.right) / 2, items.top + (items.bottom - items.top) / 4}); });
    ASSERT_TRUE(PumpUntil([] { return Dword("CaptureType") == 0u; }));
    SendMessage(WindowOf(kCaptureWindowClass, browser_->pid()), WM_CANCELMODE, 0, 0);
    const std::string& call = g_scraps[0].second;
    ASSERT_EQ(call.rfind("AddScrappedPhoto('C:/", 0), 0u) << call;
    std::ifstream file(*ToLinuxPath(call.substr(18, call.find("', '") - 18)), std::ios::binary);
    const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(file)), {});
    Gdiplus::codec::Picture picture;
    ASSERT_EQ(Gdiplus::codec::DecodeJpeg(bytes, picture), Gdiplus::Ok);
    EXPECT_EQ(picture.width, 203u);
    // Taller than the part of the page that was ever on the screen at once.
    EXPECT_GT(static_cast<int>(picture.height), height - 5 - 100);
}

TEST_F(ClipsFromThePage, TheAddressesGoAtOnceAndAScrapTakenSignedOutGoesOnSignIn)
{
    ClickButton(kButtonBlog);
    ASSERT_TRUE(ScrapArrived(1));
    ClickButton(kButtonAddress);
    ASSERT_TRUE(ScrapArrived(2));
    EXPECT_EQ(g_scraps[0], std::make_pair(ULONG_PTR{kScrapBlogAddress}, BlogAddressCall(PageUrl("/clip"))));
    EXPECT_EQ(g_scraps[1], std::make_pair(ULONG_PTR{kScrapAddress}, PageAddressCall(PageUrl("/clip"), "Clip me")));

    // Signed out, a picked element waits in the capture window until the notifier tells every
    // capture window that the member signed in; then it arrives without another click.
    g_scraps.clear();
    g_is_login = 0;
    ClickButton(kButtonPicture);
    Inject([] {
        win::desktop::MouseMove(PagePoint(150, 200));
        win::desktop::Click(PagePoint(150, 200));
    });
    ASSERT_TRUE(PumpUntil([] { return WindowOf(kCaptureTipClassName, browser_->pid()) == nullptr; }));
    EXPECT_TRUE(g_scraps.empty());
    g_is_login = 1;
    HWND capture = WindowOf(kCaptureWindowClass, browser_->pid());
    ASSERT_TRUE(capture);
    PostMessage(capture, Registered(kWmzLoginSuccess), 0, 0);
    ASSERT_TRUE(ScrapArrived());
    EXPECT_EQ(g_scraps[0].first, kScrapContent);
    EXPECT_EQ(g_scraps[0].second.rfind("AddScrappedPhoto('C:/", 0), 0u) << g_scraps[0].second;
}


// The band's context-menu entry, written as the setup writes it: a right click in the page, the
// entry chosen, and the element under the mouse in the document of that window (the page's own,
// or a frame's) arrives in the notifier with that window's title, style sheets and address.
TEST_F(ClipsFromThePage, TheBandsMenuEntryScrapsTheElementOfTheWindowClicked)
{
    const std::string entry = "Software\\Microsoft\\Internet Explorer\\MenuExt\\준트스내버 - 내용으로 담기";
    SetText(HKEY_CURRENT_USER, entry.c_str(), nullptr, "res://" + ToWindowsPath(SNABBER_BAND_DLL) + "/scrap.htm");
    struct Case {
        const char* where;
        POINT at; // in the page
        const char* markup;
        const char* style;
        std::string address;
        const char* title;
    };
    const Case cases[] = {
        {"the page", {150, 200}, "<div id=\"box\"", "p.lead", PageUrl("/clip"), "Clip me"},
        {"a frame", {440, 140}, "<p id=\"s\"", "color", PageUrl("/side"), "Side"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        g_scraps.clear();
        Inject([&] { win::desktop::Click(PagePoint(c.at.x, c.at.y), true); });
        HWND menu = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (menu = WindowOf("#32768", browser_->pid())) != nullptr; }));
        RECT items{};
        GetWindowRect(menu, &items);
        // The entry is the menu's last item.
        Inject([&] { win::desktop::Click({(items.left + items.right) / 2, items.bottom - kMenuItemHeight / 2 - 2}); });
        ASSERT_TRUE(ScrapArrived());
        EXPECT_EQ(g_scraps[0].first, kScrapContent);
        const std::string& call = g_scraps[0].second;
        EXPECT_EQ(call.rfind("AddStyledContent( '" + EscapeScriptString("<STYLE>"), 0), 0u) << call;
        EXPECT_NE(call.find(c.style), std::string::npos) << call;
        EXPECT_NE(call.find(EscapeScriptString(c.markup)), std::string::npos) << call;
        EXPECT_NE(call.find("', '" + c.address + "', '" + c.title + "', '', 'text', '');"), std::string::npos) << call;
        EXPECT_EQ(g_scraps.size(), 1u);
        // The entry's hidden page goes once it has run, leaving the window's own page alone.
        EXPECT_TRUE(PumpUntil([] { return PageWindows() == 1; }));
    }
    RegDeleteTree(HKEY_CURRENT_USER, entry.c_str());
}

// An entry shows only in the kinds of menu its Contexts value names: one for pictures is not in
// the menu of a right click on a plain block, and is once it names the default menu too.
TEST_F(ClipsFromThePage, AContextMenuEntryShowsOnlyInTheKindsItNames)
{
    const std::string entry = "Software\\Microsoft\\Internet Explorer\\MenuExt\\그림 저장";
    SetText(HKEY_CURRENT_USER, entry.c_str(), nullptr, "about:blank");
    const auto menu_height = [](DWORD contexts) {
        SHSetValue(HKEY_CURRENT_USER,
                   "Software\\Microsoft\\Internet Explorer\\MenuExt\\그림 저장", "Contexts", REG_DWORD, &contexts,
                   sizeof contexts);
        Inject([] { win::desktop::Click(PagePoint(150, 200), true); });
        HWND menu = nullptr;
        EXPECT_TRUE(PumpUntil([&] { return (menu = WindowOf("#32768", browser_->pid())) != nullptr; }));
        RECT items{};
        GetWindowRect(menu, &items);
        Inject([] { win::desktop::PressKey(VK_ESCAPE); });
        EXPECT_TRUE(PumpUntil([] { return WindowOf("#32768", browser_->pid()) == nullptr; }));
        return items.bottom - items.top;
    };
    const long pictures_only = menu_height(0x02);
    const long with_default = menu_height(0x03);
    EXPECT_EQ(with_default - pictures_only, kMenuItemHeight + kMenuSeparatorHeight);
    RegDeleteTree(HKEY_CURRENT_USER, entry.c_str());
}

} // namespace

namespace {

// The browser with the band, its own and the band's windows flooded by a second process with
// every message number below 0x2000; the browser, started with a stand-in for the desktop's
// opener, keeps its windows as they were and its page, and still answers.
class FloodedBrowser : public BrowserBand {
protected:
    static void SetUpTestSuite()
    {
        SetUpAroundTheBrowser();
        opener_ = std::make_unique<testsupport::StandInOpener>(testsupport::SessionRoot());
        StartBrowser({opener_->Path()});
    }
    static void TearDownTestSuite()
    {
        BrowserBand::TearDownTestSuite();
        opener_.reset();
    }
    static inline std::unique_ptr<testsupport::StandInOpener> opener_;
};

TEST_F(FloodedBrowser, EveryMessageNumberFromAnotherProcessLeavesTheBrowserAndTheBandRunningAndUnchanged)
{
    WNDCLASS notifier{};
    notifier.lpfnWndProc = &NotifierProc;
    notifier.lpszClassName = kNotifierWindowClass;
    RegisterClass(&notifier);
    HWND stand_in = CreateWindowEx(0, kNotifierWindowClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(stand_in);
    ASSERT_TRUE(PumpUntil([] {
        char title[256] = {};
        GetWindowText(frame_, title, sizeof title);
        return std::string(title) == "준트";
    }));
    const auto before = testsupport::SettledWindowStates(browser_->pid());
    ASSERT_NE(WindowOf(kToolbarClassName, browser_->pid()), nullptr);

    EXPECT_EQ(testsupport::FloodEachKindOfWindow(HOSTILE_FLOOD, before, std::chrono::seconds(900)), "");

    ASSERT_EQ(kill(browser_->pid(), 0), 0) << "the browser ended";
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeout(frame_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer));
    char title[256] = {};
    GetWindowText(frame_, title, sizeof title);
    EXPECT_STREQ(title, "준트");
    for (const std::string& change : testsupport::WindowChanges(before, testsupport::WindowStates(browser_->pid())))
        ADD_FAILURE() << change;
    std::printf("opened by the flood's commands:\n%s", opener_->Opened().c_str());
    DestroyWindow(stand_in);
}

} // namespace
