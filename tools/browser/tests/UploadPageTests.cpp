// The upload control on a page, as a member uses it: the page embeds the control by its class
// id and drives it from script, the member drops a picture on the control's window and presses
// the page's button, the page hears the control's events (a <script for> handler, attachEvent
// and an event property), and the service stand-in receives the upload.

#include <platform/kernel/Module.h>
#include <platform/kernel/Path.h>
#include <platform/registry/Registry.h>
#include <platform/user/Injection.h>
#include <platform/user/User.h>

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
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

using namespace win;
namespace fs = std::filesystem;

namespace {

// The picture is dropped on the control; the button at the top left starts the upload to the
// address in the page's query. The page tells each step to its server, where the test reads it.
constexpr char kUploadPage[] = R"PAGE(<!DOCTYPE html><html><head><meta charset="utf-8"><title>올리기</title></head>
<body style="margin:0">
<button id="send" style="position:absolute;left:0;top:0;width:160px;height:40px">올리기</button>
<object id="thumb" classid="clsid:05FEC97F-D63F-4E58-A803-95A7B1321625" width="240" height="140"
        style="position:absolute;left:0;top:60px"></object>
<script for="thumb" event="OnImageDragged(strPath)">
  dropped.push(thumb.AddUploadFile('picture', strPath) + ':' + strPath.replace(/^.*[\\/]/, ''));
  tell('dropped ' + dropped.join(','));
</script>
<script>
var dropped = [], progress = [];
function tell(step) { fetch('/step?' + encodeURIComponent(step)); }
addEventListener('error', function (e) { tell('error ' + e.message); });
onload = function () {
  thumb.attachEvent('OnUploading', function (name, size, sent, total, index, count) {
    progress.push(name.replace(/^.*[\\/]/, '') + ' ' + sent + '/' + size + ' of ' + total + ' #' + index + '/' + count);
  });
  thumb.OnUploadCompleted = function (code, header, body) {
    tell(['done', code, / 200 /.test(header) ? 'ok' : 'no status', body.trim(),
          progress[progress.length - 1]].join('|'));
  };
  document.getElementById('send').onclick = function () {
    thumb.AddFormVariable('title', '바다 사진');
    thumb.Action = new URLSearchParams(location.search).get('to');
    thumb.Submit();
  };
  tell('ready');
};
</script></body></html>)PAGE";

// Pages load slowly on a loaded machine: the waits here allow 30 seconds unless told.
bool PumpUntil(const std::function<bool()>& done, DWORD patience_ms = 30000)
{
    return testsupport::PumpUntil(done, patience_ms);
}

// Injected input waits for the browser to take it: it goes from a thread of its own while this
// one answers what the browser sends meanwhile.
bool Inject(const std::function<bool()>& input)
{
    return testsupport::InjectPumping(input);
}

using testsupport::WindowOf;

POINT Centre(HWND window)
{
    RECT box{};
    GetWindowRect(window, &box);
    return {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
        out += {digits[c >> 4], digits[c & 15]};
    return out;
}

class UploadPage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::SessionRoot();
        HMODULE library = LoadLibrary(ToWindowsPath(THUMBNAIL_DLL).c_str());
        ASSERT_NE(library, nullptr);
        auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(library, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), S_OK);
        FreeLibrary(library);
        // The page and the stand-in are both on the loopback host, which the control serves.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Zunt\\Thumbnail", 0, nullptr, 0, KEY_WRITE,
                                 nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const char sites[] = "127.0.0.1";
        RegSetValueEx(key, "ServiceSites", 0, REG_SZ, reinterpret_cast<const BYTE*>(sites), sizeof sites);
        RegCloseKey(key);

        service_ = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{ZUNT_SERVICE, "--web-port", "0", "--noti-ports", "0"});
        service_port_ = nlohmann::json::parse(service_->FirstLine())["web"];

        pages_ = std::make_unique<httplib::Server>();
        pages_->Get("/upload-page.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kUploadPage, "text/html");
        });
        pages_->Get("/step", [](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard guard(steps_lock_);
            const std::string query = req.target.substr(req.target.find('?') + 1);
            steps_.push_back(httplib::detail::decode_url(query, false));
            res.set_content("", "text/plain");
        });
        pages_port_ = pages_->bind_to_any_port("127.0.0.1");
        pages_thread_ = std::make_unique<std::thread>([] { pages_->listen_after_bind(); });
    }

    // The page tells its steps to the suite's one server: each test hears only its own page's.
    void SetUp() override
    {
        std::lock_guard guard(steps_lock_);
        steps_.clear();
    }

    static void TearDownTestSuite()
    {
        if (pages_) {
            pages_->stop();
            pages_thread_->join();
        }
        pages_thread_.reset();
        pages_.reset();
        service_.reset();
    }

    static nlohmann::json Received()
    {
        httplib::Client client("127.0.0.1", service_port_);
        auto answer = client.Get("/upload/received");
        return answer ? nlohmann::json::parse(answer->body, nullptr, false) : nlohmann::json{};
    }

    // The last step the page told of that starts with `prefix`, or "".
    static std::string Step(const std::string& prefix)
    {
        std::lock_guard guard(steps_lock_);
        for (auto step = steps_.rbegin(); step != steps_.rend(); ++step)
            if (step->rfind(prefix, 0) == 0)
                return *step;
        return {};
    }
    static std::string Steps()
    {
        std::lock_guard guard(steps_lock_);
        std::string all;
        for (const auto& step : steps_)
            all += step + "\n";
        return all;
    }

    static inline std::mutex steps_lock_;
    static inline std::vector<std::string> steps_;
    static inline std::unique_ptr<testsupport::ChildProcess> service_;
    static inline std::unique_ptr<httplib::Server> pages_;
    static inline std::unique_ptr<std::thread> pages_thread_;
    static inline int service_port_ = 0, pages_port_ = 0;
};

TEST_F(UploadPage, APictureDroppedOnTheControlIsUploadedByThePageAndItHearsTheEvents)
{
    // 20,961 bytes: three chunks of the upload.
    const fs::path folder = fs::path(testsupport::SessionRoot()) / "pictures";
    fs::create_directories(folder);
    const fs::path picture = folder / "market.jpg";
    fs::copy_file(SAMPLES_FOLDER "/market.jpg", picture, fs::copy_options::overwrite_existing);
    std::ifstream in(picture, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 20961u);

    const std::string target = "http://127.0.0.1:" + std::to_string(service_port_) + "/upload";
    testsupport::ChildProcess browser({BROWSER_PROGRAM, "http://127.0.0.1:" + std::to_string(pages_port_) +
                                                            "/upload-page.html?to=" + target});
    ASSERT_TRUE(PumpUntil([&] { return !Step("ready").empty(); }, 90000)) << Steps();
    HWND frame = WindowOf("IEFrame", browser.pid());
    HWND control = WindowOf("FwOleControl", browser.pid());
    HWND view = WindowOf("ZuntWebBrowser", browser.pid());
    ASSERT_TRUE(frame && control && view);

    ASSERT_TRUE(Inject([&] { return desktop::DropFiles(Centre(control), {ToWindowsPath(picture.string())}); }));
    ASSERT_TRUE(PumpUntil([&] { return !Step("dropped").empty(); })) << Steps();
    EXPECT_EQ(Step("dropped"), "dropped 1:market.jpg");

    RECT page{};
    GetWindowRect(view, &page);
    ASSERT_TRUE(Inject([&] { return desktop::Click({page.left + 80, page.top + 20}); }));
    ASSERT_TRUE(PumpUntil([&] { return !Step("done").empty(); })) << Steps();
    EXPECT_EQ(Step("done"), "done|0|ok|received 2 parts|market.jpg 20961/20961 of 20961 #1/1");
    EXPECT_EQ(Step("error"), "");

    const nlohmann::json received = Received();
    ASSERT_EQ(received.size(), 1u) << received.dump();
    const nlohmann::json& upload = received[0];
    EXPECT_EQ(upload["user_agent"], "WinHTTP ZuntFileUploader/1.0");
    EXPECT_TRUE(upload["complete"].get<bool>());
    ASSERT_EQ(upload["parts"].size(), 2u);
    EXPECT_EQ(upload["parts"][0]["name"], "title");
    EXPECT_EQ(upload["parts"][0]["content_hex"], Hex("바다 사진"));
    EXPECT_EQ(upload["parts"][1]["name"], "picture");
    EXPECT_EQ(upload["parts"][1]["filename"], "market.jpg");
    EXPECT_EQ(upload["parts"][1]["content_hex"], Hex(bytes));

    PostMessage(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(browser.WaitPumping(std::chrono::seconds(20)), 0);
}

// The page with the upload control, the browser's windows and the control's flooded by a second
// process with every message number below 0x2000: the browser still answers, no picture was
// taken or sent, and every window is as it was.
TEST_F(UploadPage, EveryMessageNumberFromAnotherProcessLeavesThePageAndItsControlRunningAndUnchanged)
{
    testsupport::StandInOpener opener(testsupport::SessionRoot());
    const std::string target = "http://127.0.0.1:" + std::to_string(service_port_) + "/upload";
    testsupport::ChildProcess browser(
        {BROWSER_PROGRAM, "http://127.0.0.1:" + std::to_string(pages_port_) + "/upload-page.html?to=" + target},
        {opener.Path()});
    ASSERT_TRUE(PumpUntil([&] { return !Step("ready").empty(); }, 90000)) << Steps();
    HWND frame = WindowOf("IEFrame", browser.pid());
    ASSERT_TRUE(frame && WindowOf("FwOleControl", browser.pid()));
    const auto before = testsupport::SettledWindowStates(browser.pid());
    const std::string steps = Steps();
    const size_t received = Received().size();

    EXPECT_EQ(testsupport::FloodEachKindOfWindow(HOSTILE_FLOOD, before, std::chrono::seconds(900)), "");

    ASSERT_EQ(kill(browser.pid(), 0), 0) << "the browser ended";
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeout(frame, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer));
    for (const std::string& change : testsupport::WindowChanges(before, testsupport::WindowStates(browser.pid())))
        ADD_FAILURE() << change;
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Received().size(), received);
    std::printf("opened by the flood's commands:\n%s", opener.Opened().c_str());
    PostMessage(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(browser.WaitPumping(std::chrono::seconds(20)), 0);
}

} // namespace
