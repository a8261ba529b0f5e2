// What a service page can ask of its dialog beyond the script queue: stripping the event handlers
// of a collection of its elements, and sizing the window from the page (the browser's size
// events and window.external's ResizeWindow). The page comes from a loopback server of this
// process that stands where the service's address points.

#include <ZuntNotiClient/dialogs/CMyHtmlDialog.h>

#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <platform/base/Tick.h>
#include <platform/registry/Registry.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <tests/support/FreshSession.h>
#include <tests/support/Pump.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <memory>
#include <string>
#include <thread>

using namespace win;

namespace {

constexpr DWORD kPatienceMs = 30000;

bool Pump(const std::function<bool()>& done) { return testsupport::PumpUntil(done, kPatienceMs); }

// Every element carries handlers: some as attributes, some set by the page's script. The
// collection's elements are inside #all; #outside is not in it.
constexpr char kHandlerPage[] = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8"></head>
<body onload="window.external.Init()" onunload="void 0" onbeforeunload="void 0" onselect="void 0"
      onkeypress="void 0" onclick="void 0">
<div id=all>
  <div id=box onclick="void 0" ondblclick="void 0" onmouseover="void 0" onkeydown="void 0" onkeyup="void 0"
       onfocus="void 0" onblur="void 0" oncontextmenu="void 0" ondrop="void 0" onscroll="void 0"
       onpaste="void 0" onkeypress="void 0" onselectstart="void 0">상자</div>
  <form id=form onsubmit="void 0" onclick="void 0" onkeypress="void 0"><select id=select onchange="void 0"
       onmousedown="void 0"><option>하나</option></select></form>
  <img id=img onload="void 0" onmouseup="void 0" onselectstart="void 0" alt="">
</div>
<p id=outside onclick="void 0" onmouseover="void 0">밖</p>
<script>
document.getElementById('box').onmousemove = function () {};
document.getElementById('box').oncopy = function () {};
</script>
</body></html>)HTML";

// Calls window.external.Init() and reports to its own server whether the call ran or was refused.
constexpr char kCallingPage[] = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><script>
let got;
try { window.external.Init(); got = 'ran'; } catch (e) { got = 'refused'; }
fetch('/report?who=' + new URLSearchParams(location.search).get('who') + '&got=' + got);
</script></body></html>)HTML";

std::mutex g_reports_lock;
std::map<std::string, std::string> g_reports; // who -> "ran" or "refused"

std::optional<std::string> Report(const std::string& who)
{
    std::lock_guard guard(g_reports_lock);
    auto found = g_reports.find(who);
    return found == g_reports.end() ? std::nullopt : std::optional<std::string>(found->second);
}

constexpr char kPlainPage[] = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8"></head>
<body onload="window.external.Init()" style="margin:0"><p>준트</p></body></html>)HTML";

// One server and one dialog for the suite: the browser's page is made once.
class PageBridgeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::SessionRoot();
        s_server = new httplib::Server;
        s_server->Get("/handlers", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kHandlerPage, "text/html; charset=utf-8");
        });
        s_server->Get("/plain", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kPlainPage, "text/html; charset=utf-8");
        });
        // The service's own page with a frame of its own site and one of another.
        s_server->Get("/framed", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<body onload=\"window.external.Init()\"><iframe src=\"/calls?who=frame\"></iframe>"
                            "<iframe src=\"" + s_other_base + "/calls?who=other-frame\"></iframe></body>",
                            "text/html; charset=utf-8");
        });
        // Another site, on another port of the same address.
        s_other = new httplib::Server;
        for (httplib::Server* server : {s_server, s_other}) {
            server->Get("/calls", [](const httplib::Request&, httplib::Response& res) {
                res.set_content(kCallingPage, "text/html; charset=utf-8");
            });
            server->Get("/report", [](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard guard(g_reports_lock);
                g_reports[req.get_param_value("who")] = req.get_param_value("got");
                res.set_content("", "text/plain");
            });
        }
        const int other_port = s_other->bind_to_any_port("127.0.0.1");
        s_other_thread = new std::thread([] { s_other->listen_after_bind(); });
        s_other_base = "http://127.0.0.1:" + std::to_string(other_port);
        const int port = s_server->bind_to_any_port("127.0.0.1");
        s_thread = new std::thread([] { s_server->listen_after_bind(); });
        s_base = "http://127.0.0.1:" + std::to_string(port);
        SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, CServiceEndpoints::kServiceBaseValue, REG_SZ,
                   s_base.c_str(), static_cast<DWORD>(s_base.size() + 1));
        s_dialog = new CMyHtmlDialog(HtmlKind::NewPost, nullptr);
        s_dialog->Create(nullptr);
    }
    static void TearDownTestSuite()
    {
        delete s_dialog;
        for (auto [server, thread] : {std::pair{s_server, s_thread}, std::pair{s_other, s_other_thread}}) {
            server->stop();
            thread->join();
            delete thread;
            delete server;
        }
    }

    // The posting form's window (caption and sizing border) showing one of the pages, once it
    // called Init.
    CMyHtmlDialog& Open(const std::string& path)
    {
        EXPECT_TRUE(s_dialog->Window());
        // A fresh copy of the page each time; the navigation takes page-ready away until its Init.
        s_dialog->Navigate(s_base + path);
        EXPECT_FALSE(s_dialog->PageReady());
        s_dialog->Show(true);
        EXPECT_TRUE(Pump([&] { return s_dialog->PageReady(); }));
        return *s_dialog;
    }

    static std::string Eval(const std::string& code)
    {
        nlohmann::json value;
        if (!s_dialog->Browser() || FAILED(s_dialog->Browser()->ExecScript(code, &value)))
            return "(failed)";
        return value.is_string() ? value.get<std::string>() : value.dump();
    }

    static SIZE ClientSize(HWND hwnd)
    {
        RECT client{};
        GetClientRect(hwnd, &client);
        return SIZE{client.right, client.bottom};
    }

    static inline httplib::Server* s_server = nullptr;
    static inline std::thread* s_thread = nullptr;
    static inline std::string s_base;
    static inline httplib::Server* s_other = nullptr;
    static inline std::thread* s_other_thread = nullptr;
    static inline std::string s_other_base;
    static inline CMyHtmlDialog* s_dialog = nullptr;
};

// "set" when the element still has the handler, "null" when it was taken.
std::string HandlerState(const std::string& id, const std::string& handler)
{
    const std::string element = id == "body" ? "document.body" : "document.getElementById('" + id + "')";
    return "(" + element + "." + handler + " === null ? 'null' : 'set')";
}

TEST_F(PageBridgeTest, ShinGiRuTakesTheListedHandlersOfEveryElementOfTheCollection)
{
    Open("/handlers");
    struct Case {
        const char* element;
        const char* handler;
        const char* after; // "null": stripped; "set": kept
    };
    const Case cases[] = {
        // the element's own list, attributes and script-set handlers alike
        {"box", "onclick", "null"},        {"box", "ondblclick", "null"},   {"box", "onmouseover", "null"},
        {"box", "onkeydown", "null"},      {"box", "onkeyup", "null"},      {"box", "onmousemove", "null"},
        // the second list
        {"box", "onfocus", "null"},        {"box", "onblur", "null"},       {"box", "oncontextmenu", "null"},
        {"box", "ondrop", "null"},         {"box", "onscroll", "null"},     {"box", "onpaste", "null"},
        {"box", "oncopy", "null"},
        // never taken
        {"box", "onkeypress", "set"},      {"box", "onselectstart", "set"}, {"form", "onkeypress", "set"},
        {"img", "onselectstart", "set"},   {"body", "onkeypress", "set"},
        // by the element's kind
        {"form", "onsubmit", "null"},      {"form", "onclick", "null"},     {"select", "onchange", "null"},
        {"select", "onmousedown", "null"}, {"img", "onload", "null"},       {"img", "onmouseup", "null"},
        {"body", "onload", "null"},        {"body", "onunload", "null"},    {"body", "onbeforeunload", "null"},
        {"body", "onselect", "null"},      {"body", "onclick", "null"},
        // not in the collection
        {"outside", "onclick", "set"},     {"outside", "onmouseover", "set"},
    };
    std::string before = "[";
    for (const Case& c : cases)
        before += HandlerState(c.element, c.handler) + ",";
    before += "].join()";
    ASSERT_EQ(Eval(before).find("null"), std::string::npos) << "every handler is there to begin with";

    // The body and everything inside #all, as one collection.
    EXPECT_EQ(Eval("window.external.ShinGiRu(document.querySelectorAll('body, #all, #all *')); 'called'"), "called");
    const std::string got = Eval(before);
    for (std::size_t i = 0, at = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const std::size_t comma = got.find(',', at);
        const std::string state = got.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        EXPECT_EQ(state, cases[i].after) << cases[i].element << "." << cases[i].handler;
        at = comma + 1;
    }
    // A stripped handler no longer runs; a kept one does.
    EXPECT_EQ(Eval("let heard = ''; const p = document.getElementById('outside');"
                   "p.onclick = () => heard += 'outside'; document.getElementById('box').click(); p.click(); heard"),
              "outside");
}

TEST_F(PageBridgeTest, ShinGiRuLeavesEverythingAloneForWhatIsNotACollection)
{
    Open("/handlers");
    const char* arguments[] = {"document.getElementById('box')", "'document.all'", "42", "null", ""};
    for (const char* argument : arguments) {
        SCOPED_TRACE(argument);
        EXPECT_EQ(Eval(std::string("window.external.ShinGiRu(") + argument + "); 'called'"), "called");
        EXPECT_EQ(Eval(HandlerState("box", "onclick") + " + " + HandlerState("body", "onload")), "setset");
    }
    // document.all is a collection too, of every element.
    EXPECT_EQ(Eval("window.external.ShinGiRu(document.all); 'called'"), "called");
    EXPECT_EQ(Eval(HandlerState("outside", "onclick") + " + " + HandlerState("box", "onkeypress")), "nullset");
}

TEST_F(PageBridgeTest, ThePageSizesTheClientAreaWithoutMovingTheWindow)
{
    CMyHtmlDialog& dialog = Open("/plain");
    HWND hwnd = dialog.Window();
    RECT start{};
    GetWindowRect(hwnd, &start);
    struct Case {
        const char* script;
        int width, height; // the client area afterwards
    };
    const Case cases[] = {
        {"window.resizeTo(300, 200)", 300, 200},
        {"window.resizeBy(20, -10)", 320, 190},
        {"window.external.ResizeWindow(410, 260)", 410, 260},
        {"window.resizeTo(333, 222)", 333, 222},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Eval(std::string(c.script) + "; 0");
        ASSERT_TRUE(Pump([&] {
            const SIZE size = ClientSize(hwnd);
            return size.cx == c.width && size.cy == c.height;
        })) << ClientSize(hwnd).cx << " x " << ClientSize(hwnd).cy;
        RECT now{};
        GetWindowRect(hwnd, &now);
        EXPECT_EQ(now.left, start.left);
        EXPECT_EQ(now.top, start.top);
    }
    // The page's viewport follows the client area.
    EXPECT_TRUE(Pump([&] { return Eval("innerWidth + 'x' + innerHeight") == "333x222"; }));
}

// However large a size the page asks for, the window is at most the work area (its surface is
// mapped at its size), and no request wraps around to a small or negative one.
TEST_F(PageBridgeTest, ThePageSizesTheWindowNoLargerThanTheWorkArea)
{
    CMyHtmlDialog& dialog = Open("/plain");
    HWND hwnd = dialog.Window();
    RECT work{};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    const SIZE most{work.right - work.left, work.bottom - work.top};
    struct Case {
        const char* script;
        bool wide, tall; // the window as large as the work area that way
    };
    const Case cases[] = {
        {"window.external.ResizeWindow(30000, 30000)", true, true},
        {"window.external.ResizeWindow(2147483647, 2147483647)", true, true},
        {"window.external.ResizeWindow(300, 2147483647)", false, true},
        {"window.resizeTo(4294967296 + 300, 200)", true, false},
        {"window.resizeTo(1e300, 1e300)", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Eval("window.external.ResizeWindow(200, 100); 0");
        ASSERT_TRUE(Pump([&] { return ClientSize(hwnd).cx == 200 && ClientSize(hwnd).cy == 100; }));
        Eval(std::string(c.script) + "; 0");
        auto fits = [&] {
            RECT now{};
            GetWindowRect(hwnd, &now);
            const LONG w = now.right - now.left, h = now.bottom - now.top;
            return (c.wide ? w == most.cx : w > 0 && w < most.cx) && (c.tall ? h == most.cy : h > 0 && h < most.cy);
        };
        ASSERT_TRUE(Pump(fits)) << ClientSize(hwnd).cx << " x " << ClientSize(hwnd).cy;
    }
}

// window.external answers the service's own top document only: a page of another site, a frame
// (of the service's site or another), and a page the dialog was taken to later, away from the
// service, get their calls refused, and nothing of the dialog runs for them.
TEST_F(PageBridgeTest, OnlyTheServicesTopDocumentReachesWindowExternal)
{
    ASSERT_TRUE(s_dialog->Window());
    s_dialog->Show(true);
    auto heard = [](const char* who) { return Pump([&] { return Report(who).has_value(); }) ? *Report(who) : "(nothing)"; };

    s_dialog->Navigate(s_other_base + "/calls?who=other");
    EXPECT_EQ(heard("other"), "refused");
    EXPECT_FALSE(s_dialog->PageReady());

    s_dialog->Navigate(s_base + "/framed");
    EXPECT_EQ(heard("frame"), "refused");
    EXPECT_EQ(heard("other-frame"), "refused");
    EXPECT_TRUE(Pump([] { return s_dialog->PageReady(); })) << "the top document itself is the service's";

    Open("/plain");
    Eval("location.href = '" + s_other_base + "/calls?who=later'; 0");
    EXPECT_EQ(heard("later"), "refused");
    EXPECT_FALSE(s_dialog->PageReady());

    // The service's own top document is heard, through the same page.
    s_dialog->Navigate(s_base + "/calls?who=service");
    EXPECT_EQ(heard("service"), "ran");
}

} // namespace
