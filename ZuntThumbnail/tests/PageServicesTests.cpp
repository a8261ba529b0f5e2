// The control in a page of the web engine, as the service's pages use it: the snapshot of an
// element handed over by script (the page scrolled, so that the page and its viewport differ)
// and the browser-cache file of an address the page loaded, both asked from the page's own
// script while the page waits for the answer.


#include <platform/com/Com.h>
#include <platform/gdiplus/ImageCodecs.h>
#include <platform/kernel/Module.h>
#include <platform/kernel/Path.h>
#include <platform/registry/Registry.h>
#include <platform/user/User.h>
#include <platform/web/WebBrowser.h>
#include <tests/support/FreshSession.h>
#include <tests/support/Pump.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

using namespace win;

namespace {

// The size in pixels of both the frame window and the browser inside it.
constexpr int kWidth = 640, kHeight = 400;
// The picture the cache lookup must give back byte for byte.
const std::string kPictureBytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, '\x5a');

// The 1200-pixel spacer lets the page scroll well past the player. The fixed iframe serves the
// frame case, and the image is fetched so that the cache test has an entry to find.
const char* const kPage = R"HTML(<!DOCTYPE html><html><head><title>upload</title></head>
<body style="margin:0;background:#ffffff">
<object id="thumb" classid="clsid:05FEC97F-D63F-4E58-A803-95A7B1321625" width="120" height="60"></object>
<div style="height:500px"></div>
<div id="player" style="margin-left:70px;width:160px;height:90px;background:#2266cc"></div>
<div style="height:1200px"></div>
<iframe id="side" src="/side" style="position:fixed;left:400px;top:20px;width:200px;height:120px;border:0"></iframe>
<img id="pic" src="/pic.png" width="10" height="10">
</body></html>)HTML";

// The frame's document, whose element the control must refuse.
const char* const kSide = R"HTML(<!DOCTYPE html><html><body style="margin:0">
<div id="inner" style="width:100px;height:50px;background:#cc3322"></div></body></html>)HTML";

// Pages load slowly on a loaded machine: the waits here allow 30 seconds unless told.
bool PumpUntil(const std::function<bool()>& done, DWORD patience_ms = 30000)
{
    // Hands the wait to the shared pump, with 30 seconds unless the caller gives less.
    return testsupport::PumpUntil(done, patience_ms);
}

class Loaded final : public WebBrowserEvents {
public:
    // Only the top document's completion sets done, and frame completions never clear it.
    void DocumentComplete(WebBrowser*, const std::string&, bool top) override { done = done || top; }
    bool done = false;
};

class ControlInAPage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::SessionRoot();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        HMODULE library = LoadLibrary(ToWindowsPath(ZUNT_THUMBNAIL_DLL).c_str());
        ASSERT_NE(library, nullptr);
        auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(library, "DllRegisterServer"));
        ASSERT_TRUE(reg && reg() == S_OK);
        FreeLibrary(library);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Zunt\\Thumbnail", 0, nullptr, 0, KEY_WRITE, nullptr,
                                 &key, nullptr),
                  ERROR_SUCCESS);
        const char sites[] = "127.0.0.1";
        RegSetValueEx(key, "ServiceSites", 0, REG_SZ, reinterpret_cast<const BYTE*>(sites), sizeof sites);
        RegCloseKey(key);

        // pic.png is sent with max-age 3600, so the browser keeps it in its cache for
        // GetCachedPath to find.
        server_ = std::make_unique<httplib::Server>();
        server_->Get("/page", [](const httplib::Request&, httplib::Response& res) { res.set_content(kPage, "text/html"); });
        server_->Get("/side", [](const httplib::Request&, httplib::Response& res) { res.set_content(kSide, "text/html"); });
        server_->Get("/pic.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Cache-Control", "max-age=3600");
            res.set_content(kPictureBytes, "image/png");
        });
        // A free port is chosen here, and listening runs on its own thread; TearDownTestSuite
        // stops the server before joining that thread.
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::make_unique<std::thread>([] { server_->listen_after_bind(); });
    }
    static void TearDownTestSuite()
    {
        server_->stop();
        thread_->join();
        thread_.reset();
        server_.reset();
        CoUninitialize();
    }

    void SetUp() override
    {
        // The static lambda registers the window class once for the process, and later tests reuse
        // the result.
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "ControlPageFrame";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        frame_ = CreateWindowEx(0, "ControlPageFrame", "page", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                nullptr, nullptr);
        page_ = WebBrowser::Create(frame_, RECT{0, 0, kWidth, kHeight}, &loaded_);
        ASSERT_TRUE(page_);
        ASSERT_EQ(page_->Navigate2(Url("/page")), S_OK);
        // Waits first for the top document to finish, then for the page's script to see the
        // control's method.
        ASSERT_TRUE(PumpUntil([&] { return loaded_.done; }));
        // The control's window stands over its element once the page has made it.
        ASSERT_TRUE(PumpUntil([&] { return Eval("typeof thumb.GetFlashSnapshot") == "function"; }))
            << Eval("typeof thumb.GetFlashSnapshot");
    }
    void TearDown() override
    {
        page_.reset();
        DestroyWindow(frame_);
    }

    static std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Every script is expected to run with S_OK; its value comes back as JSON.
    nlohmann::json Eval(const std::string& code)
    {
        nlohmann::json value;
        EXPECT_EQ(page_->ExecScript(code, &value), S_OK) << code;
        return value;
    }
    // Reads the whole file at the host path matching a "C:\\" path.
    static std::vector<BYTE> Bytes(const std::string& windows_path)
    {
        std::ifstream file(*ToLinuxPath(windows_path), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    static inline std::unique_ptr<httplib::Server> server_;
    static inline std::unique_ptr<std::thread> thread_;
    static inline int port_ = 0;
    HWND frame_ = nullptr;
    Loaded loaded_;
    std::unique_ptr<WebBrowser> page_;
};

TEST_F(ControlInAPage, ThePlayersSnapshotIsItsOwnPictureWhereverThePageIsScrolled)
{
    // The scroll takes effect only after pumping, so the test waits until scrollY reads 380.
    Eval("scrollTo(0, 380), true");
    ASSERT_TRUE(PumpUntil([&] { return Eval("scrollY") == 380; }));
    // The player as the window shows it after the scroll: what the snapshot must match.
    const nlohmann::json box = Eval("(r => [r.left, r.top, r.right, r.bottom])(document.getElementById('player').getBoundingClientRect())");
    // The player's centre in window pixels. The wait lasts until the window shows the player's
    // colour there, with the top byte masked off, so the snapshot follows the painting.
    const LONG x = (box[0].get<LONG>() + box[2].get<LONG>()) / 2, y = (box[1].get<LONG>() + box[3].get<LONG>()) / 2;
    ASSERT_TRUE(PumpUntil([&] {
        std::vector<std::uint32_t> middle;
        return page_->ShownPixels(RECT{x, y, x + 1, y + 1}, &middle) && (middle[0] & 0xFFFFFF) == 0x2266CC;
    }));
    const std::string path = Eval("thumb.GetFlashSnapshot('player', document.getElementById('player'))");
    EXPECT_EQ(path, "C:\\player_ZuntFlashSnapshot.jpg");
    Gdiplus::codec::Picture picture;
    ASSERT_EQ(Gdiplus::codec::DecodeJpeg(Bytes(path), picture), Gdiplus::Ok);
    // The snapshot is the element's own 160x90 size wherever it sits after the scroll.
    EXPECT_EQ(picture.width, 160u);
    EXPECT_EQ(picture.height, 90u);
    // The player's blue at its corners and its middle: not the page's white beside it.
    for (size_t i : {size_t{0}, size_t{159}, size_t{160 * 45 + 80}, picture.pixels.size() - 1}) {
        const std::uint32_t p = picture.pixels[i];
        EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0x22, 14) << i;
        EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 0x66, 14) << i;
        EXPECT_NEAR(static_cast<int>(p & 0xFF), 0xCC, 14) << i;
    }
}

TEST_F(ControlInAPage, WhatCannotBeSnappedGivesAnEmptyPath)
{
    struct Case {
        const char* what;
        const char* call;
    } cases[] = {
        {"no element", "thumb.GetFlashSnapshot('none', null)"},
        {"a text, not an element", "thumb.GetFlashSnapshot('text', 'player')"},
        {"a name with a folder", "thumb.GetFlashSnapshot('..\\\\x', document.getElementById('player'))"},
        // A frame's element has no place the page could tell while it waits.
        {"an element of a frame", "thumb.GetFlashSnapshot('inner', side.contentDocument.getElementById('inner'))"},
    };
    // ExecScript's result is not checked; the case passes when the value is null or "".
    for (const Case& c : cases) {
        nlohmann::json value;
        page_->ExecScript(c.call, &value);
        EXPECT_TRUE(value.is_null() || value == "") << c.what << ": " << value.dump();
    }
    // A refused frame element leaves no snapshot file behind.
    EXPECT_FALSE(std::filesystem::exists(*ToLinuxPath("C:\\inner_ZuntFlashSnapshot.jpg")));
}

TEST_F(ControlInAPage, AListedAddressGivesTheCachedFileAndOthersTheirAddressInLowerCase)
{
    const std::string picture = Url("/pic.png");
    // Lists the test server's host so that its address is looked up in the browser cache.
    Eval("thumb.AddCachedPathDomain('127.0.0.1'), true");
    const std::string cached = Eval("thumb.GetCachedPath('" + picture + "')");
    ASSERT_NE(cached, picture);
    // The cached file must hold exactly the bytes the server sent.
    EXPECT_EQ(Bytes(cached), std::vector<BYTE>(kPictureBytes.begin(), kPictureBytes.end())) << cached;
    EXPECT_EQ(Eval("thumb.GetCachedPath('HTTP://Other.Example/A.PNG')"), "http://other.example/a.png");
}

} // namespace
