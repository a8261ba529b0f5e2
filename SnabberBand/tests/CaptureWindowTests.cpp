// The capture window over a real page: a browser window of this thread (a WebBrowser in a frame,
// offered as IWebBrowser2 and IBrowserPage as the browser does) and a window of the notifier's
// class that records what it is sent. Scraps are checked as the exact call texts the notifier
// receives, and by running them in a page that defines the posting page's functions.

#include <SnabberBand/band/BandMessages.h>
#include <SnabberBand/band/SnabberBandIds.h>
#include <SnabberBand/capture/CZuntCaptureWnd.h>
#include <SnabberBand/capture/CZuntSmallObject.h>
#include <SnabberBand/capture/ClippingList.h>
#include <SnabberBand/capture/ScrapText.h>

#include <platform/base/Text.h>
#include <platform/base/Tick.h>
#include <platform/gdiplus/ImageCodecs.h>
#include <platform/kernel/Path.h>
#include <platform/kernel/Sync.h>
#include <platform/registry/Registry.h>
#include <platform/user/Controls.h>
#include <platform/user/DesktopSession.h>
#include <platform/user/Injection.h>
#include <platform/web/PageSession.h>
#include <platform/web/WebBrowser.h>
#include <platform/web/WebPicture.h>
#include <shared/channels/ZuntChannels.h>
#include <tests/support/FreshSession.h>
#include <tests/support/HostileMessages.h>
#include <tests/support/Pump.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include <unistd.h>

using namespace win;
using namespace zunt;
namespace fs = std::filesystem;

namespace {

// The frame and the page inside it share this size. Edge points such as kFrameHeight - 5 are taken
// from it.
constexpr int kFrameWidth = 800, kFrameHeight = 600;

// One message the notifier window received. code holds a copy's dwData, and text holds its scrap
// text in UTF-8. Registered messages record only message and wparam.
struct Heard {
    UINT message;
    WPARAM wparam;
    ULONG_PTR code;
    std::string text;
};
// Global because the window procedure is a free function. SetUp clears it, and tests clear it
// again between cases.
std::vector<Heard> g_heard;
// The answer to the isLogin query: 1 reports a signed-in member and 0 not. Tests set 0 to make
// scraps wait.
LRESULT g_signed_in = 1;

// WM_COPYDATA is read as scrap text and acknowledged with 1. Messages from 0xC000 up, the
// registered-message range, are recorded. Only isLogin gets a non-zero answer, which is
// g_signed_in.
LRESULT NotifierProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        const std::u16string text = ReadScrapText(*data);
        // cbData counts bytes: 10 bytes are 5 UTF-16 units, so the text is cut to what the sender
        // declared before it is converted.
        g_heard.push_back({message, wparam, data->dwData, FromUtf16Lossy(text.substr(0, data->cbData / 2))});
        return 1;
    }
    if (message >= 0xC000) {
        g_heard.push_back({message, wparam, 0, {}});
        return message == Wmz().isLogin ? g_signed_in : 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// The copies alone, in the order they arrived.
std::vector<Heard> Scraps()
{
    std::vector<Heard> scraps;
    for (const Heard& h : g_heard)
        if (h.message == WM_COPYDATA)
            scraps.push_back(h);
    return scraps;
}

// Each matching entry adds the comparison's 0 or 1.
int Count(UINT message)
{
    int n = 0;
    for (const Heard& h : g_heard)
        n += h.message == message;
    return n;
}

// The three arguments of a picture call, unescaped (our files and these pages hold no quotes).
bool PictureArguments(const std::string& call, std::vector<std::string>* args)
{
    const std::string head = "AddScrappedPhoto('", tail = "');";
    if (call.rfind(head, 0) != 0 || call.size() < head.size() + tail.size() || call.substr(call.size() - tail.size()) != tail)
        return false;
    const std::string inner = call.substr(head.size(), call.size() - head.size() - tail.size());
    args->clear();
    for (size_t start = 0;;) {
        const size_t next = inner.find("', '", start);
        args->push_back(inner.substr(start, next == std::string::npos ? std::string::npos : next - start));
        if (next == std::string::npos)
            break;
        // 4 is the length of the separator "', '".
        start = next + 4;
    }
    return args->size() == 3;
}

// Our picture files: "img" and 16 hexadecimal digits in the temporary folder.
bool IsPictureName(const std::string& path)
{
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.size() != 3 + 16 + 4 || name.rfind("img", 0) != 0 || name.substr(19) != ".jpg")
        return false;
    return std::all_of(name.begin() + 3, name.begin() + 19, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(static_cast<unsigned char>(c)); });
}

using testsupport::PumpUntil;

// Injected input waits for the receiving thread, which is this one: it goes from another.
void Inject(const std::function<void()>& input)
{
    testsupport::InjectPumping([&] {
        input();
        return true;
    });
}

// The capture window's message box, from another thread: its text, once it shows, and closed.
std::string AnswerMessageBox()
{
    std::string text;
    testsupport::InjectPumping([&] {
        HWND box = nullptr;
        // Unsigned tick differences stay right across a wrap of GetTickCount.
        for (const DWORD start = GetTickCount(); !box && GetTickCount() - start < 20000; Sleep(10))
            EnumWindows(
                [](HWND hwnd, LPARAM found) {
                    // 16 bytes hold "#32770". A longer class name is cut short and cannot match.
                    char name[16] = {};
                    DWORD pid = 0;
                    GetWindowThreadProcessId(hwnd, &pid);
                    if (pid == static_cast<DWORD>(getpid()) && GetClassName(hwnd, name, sizeof name) &&
                        std::string(name) == "#32770" && IsWindowVisible(hwnd)) {
                        *reinterpret_cast<HWND*>(found) = hwnd;
                        // FALSE stops the enumeration at the first matching box.
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&box));
        if (!box)
            return false;
        char caption[64] = {};
        GetWindowText(box, caption, sizeof caption);
        EXPECT_STREQ(caption, "준트스내버");
        char buffer[512] = {};
        GetDlgItemText(box, kMessageBoxTextId, buffer, sizeof buffer);
        text = buffer;
        // Posted, as the button's click would come: a send would end the dialog unseen by its loop.
        PostMessage(box, WM_COMMAND, IDOK, 0);
        return true;
    });
    return text;
}

// Lets another thread see whether this thread is pumping. WM_USER only invalidates the window, so
// a WM_PAINT follows once messages are dispatched. Each paint validates the window and adds one to
// the counter whose address sits in GWLP_USERDATA.
LRESULT PaintCountingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_USER) {
        // FALSE: the background is not erased, which is all the probe needs.
        InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        reinterpret_cast<std::atomic<int>*>(GetWindowLongPtr(hwnd, GWLP_USERDATA))->fetch_add(1);
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// The browser as the capture window sees it: a frame window, its page, and the page's events.
class TestBrowser final : public IWebBrowser2, public IBrowserPage, public WebBrowserEvents {
public:
    explicit TestBrowser(HWND frame) : frame_(frame)
    {
        // The page fills the frame, and this object receives its events.
        page_ = WebBrowser::Create(frame, RECT{0, 0, kFrameWidth, kFrameHeight}, this);
    }
    WebBrowser* Page() { return page_.get(); }
    // After Close, GetPage answers E_FAIL with a null page.
    void Close() { page_.reset(); }
    // done_ is reset before navigating. Only then does PumpUntil wait for a top-level
    // DocumentComplete; a refused navigation or a pump that gives up returns false.
    bool Load(const std::string& url)
    {
        done_ = false;
        return page_->Navigate2(url) == S_OK && PumpUntil([&] { return done_; });
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // IUnknown is answered with the IWebBrowser2 base, the same pointer each time, which keeps
        // COM identity stable.
        if (iid == IID_IUnknown || iid == IID_IWebBrowser2)
            *object = static_cast<IWebBrowser2*>(this);
        else if (iid == IID_IBrowserPage)
            *object = static_cast<IBrowserPage*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // The navigation members answer E_NOTIMPL.
    HRESULT Navigate(BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT Navigate2(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT GoBack() override { return E_NOTIMPL; }
    HRESULT GoForward() override { return E_NOTIMPL; }
    HRESULT Refresh() override { return E_NOTIMPL; }
    // The frame window is reported here, not the page's own window.
    HRESULT get_HWND(SHANDLE_PTR* hwnd) override
    {
        *hwnd = reinterpret_cast<SHANDLE_PTR>(frame_);
        return S_OK;
    }
    HRESULT get_LocationURL(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_LocationName(BSTR*) override { return E_NOTIMPL; }
    HRESULT ShowBrowserBar(VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }

    HRESULT GetPage(WebBrowser** page) override
    {
        *page = page_.get();
        return page_ ? S_OK : E_FAIL;
    }
    // One sink is kept without a reference. Unadvise clears it whatever sink is named.
    HRESULT Advise(IBrowserPageEvents* sink) override
    {
        sink_ = sink;
        return S_OK;
    }
    HRESULT Unadvise(IBrowserPageEvents*) override
    {
        sink_ = nullptr;
        return S_OK;
    }

    void BeforeNavigate2(WebBrowser*, const std::string& url, bool top, bool*) override
    {
        if (sink_)
            sink_->OnBeforeNavigate2(url, top);
    }
    // Frame completions are forwarded as well, but only the top document's sets done_, so Load
    // returns with the whole page in.
    void DocumentComplete(WebBrowser*, const std::string& url, bool top) override
    {
        if (sink_)
            sink_->OnDocumentComplete(url, top);
        if (top)
            done_ = true;
    }

private:
    HWND frame_;
    std::unique_ptr<WebBrowser> page_;
    IBrowserPageEvents* sink_ = nullptr;
    bool done_ = false;
};

// Creates the key when it is absent and writes a REG_SZ value. The results of the registry calls
// are not checked.
void SetText(HKEY root, const char* key, const char* name, const std::string& text)
{
    HKEY handle = nullptr;
    RegCreateKeyEx(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr);
    RegSetValueEx(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()));
    RegCloseKey(handle);
}

// The body rule has a background and a colour. The expected sheet in the tests keeps "body {
// color: blue; }", with the background declaration removed. The two 20 by 10 pictures share one
// address for the twin-picture test.
const char* const kStyledPage = R"HTML(<!DOCTYPE html><html><head><title>Styled</title>
<style>body { background: red; color: blue; } p.x { color: green; }</style></head>
<body style="margin:0"><p class="x" id="p">Hello <b>bold</b> world</p>
<div id="box" style="width:200px;height:100px;background:#3366cc">box</div>
<div id="pics"><img src="/dot.png" width="20" height="10"><img src="/dot.png" width="20" height="10"></div>
</body></html>)HTML";

// The frame sits at 100,50 in the top page, and points inside it add that offset.
const char* const kFramePage = R"HTML(<!DOCTYPE html><html><head><title>Outer</title></head><body style="margin:0">
<iframe name="inner" src="/inner" style="position:absolute;left:100px;top:50px;width:400px;height:300px;border:0"></iframe>
</body></html>)HTML";

// An empty title, so clips from the frame carry "". The 120 by 60 red block lies below the
// paragraph.
const char* const kInnerPage = R"HTML(<!DOCTYPE html><html><head><title></title><style>em { color: red; }</style></head>
<body style="margin:0"><p id="q">Inside <em>the</em> frame</p>
<div id="red" style="width:120px;height:60px;background:#cc2222"></div></body></html>)HTML";

// 3000 pixels tall so the page can scroll. The gradient gives each height its own blue, which is
// the channel compared.
const char* const kTallPage = R"HTML(<!DOCTYPE html><html><head><title>Tall</title></head><body style="margin:0">
<div style="height:3000px;background:linear-gradient(#ffffff,#2255aa)"></div></body></html>)HTML";

// A page that wraps every entry point a reading of it could use (the methods and getters of the
// document model's prototypes, the window's scroll and size, Array.from, JSON) and tells the
// test's server of each call as it is made, once armed; the markup getters also lie.
const char* const kWrappingPage = R"HTML(<!DOCTYPE html><html><head><title>Wrapped</title>
<style>p.x { color: green; }</style></head>
<body style="margin:0"><p class="x" id="p">Hello <b>bold</b> world</p>
<div id="box" style="width:200px;height:100px;background:#3366cc">box</div>
<div id="content" style="width:300px;padding:8px"><p>Real <i>content</i></p><img src="/dot.png" width="20" height="10"></div>
<script>
(() => {
  const XHR = XMLHttpRequest, open = XHR.prototype.open, send = XHR.prototype.send, define = Object.defineProperty;
  const describe = Object.getOwnPropertyDescriptor, names = Object.getOwnPropertyNames;
  let armed = false;
  window.arm = on => { armed = on; };
  // Told at once and synchronously: when the test disarms the page, the server has heard all.
  const tell = name => {
    if (!armed) return;
    armed = false;
    const x = new XHR();
    open.call(x, 'GET', '/called?' + encodeURIComponent(name), false);
    send.call(x);
    armed = true;
  };
  // Nothing wrapped is called inside a wrapper: a plain object's own names, no Set.
  const lies = {innerHTML: true, outerHTML: true, textContent: true, toString: true, cssText: true};
  const lie = name => armed && lies[name] === true;
  const wrap = (owner, label, name) => {
    const d = describe(owner, name);
    if (!d || !d.configurable || name === 'constructor') return;
    const what = label + '.' + name;
    if (d.get) {
      define(owner, name, {configurable: true, enumerable: d.enumerable, set: d.set,
                           get() { tell(what); return lie(name) ? '<p>fake</p>' : d.get.call(this); }});
    } else if (typeof d.value === 'function') {
      const f = d.value;
      define(owner, name, {configurable: true, enumerable: d.enumerable, writable: true,
                           value: function (...args) { tell(what); return lie(name) ? 'fake' : f.apply(this, args); }});
    }
  };
  const kinds = {Range, AbstractRange, StaticRange, Selection, Node, Element, HTMLElement, CharacterData, Text, Document,
                 HTMLDocument, DocumentFragment, ShadowRoot, DOMImplementation, DOMParser, StyleSheet, CSSStyleSheet,
                 CSSRule, StyleSheetList, NodeList, HTMLCollection, HTMLImageElement, DOMRect, DOMRectReadOnly,
                 Map, WeakMap, Set, WeakRef, Array};
  for (const [label, kind] of Object.entries(kinds)) for (const name of names(kind.prototype)) wrap(kind.prototype, label, name);
  for (const name of ['from', 'isArray']) wrap(Array, 'Array', name);
  for (const name of ['stringify', 'parse']) wrap(JSON, 'JSON', name);
  for (const name of ['scrollX', 'scrollY', 'pageXOffset', 'pageYOffset', 'innerWidth', 'innerHeight', 'getSelection',
                      'getComputedStyle', 'devicePixelRatio'])
    wrap(window, 'window', name);
})();
</script></body></html>)HTML";

// Twenty stripes of 30 pixels, each of its own colour: in a box that shows 150 pixels of them and
// hides the rest (scrolled to 100), and unclipped beside it, as the engine draws them.
std::string ScrollerPage()
{
    // Hue is i*47 mod 360 and lightness cycles 30, 50, 70: stripe 8 gets hue 16 and lightness 70.
    // Twenty stripes of 30 pixels make 600. The twin at x 400 draws the same 600 unclipped as the
    // reference.
    std::string stripes;
    for (int i = 0; i < 20; ++i)
        stripes += "<div style=\"height:30px;background:hsl(" + std::to_string(i * 47 % 360) + ",80%," +
                   std::to_string(30 + i % 3 * 20) + "%)\"></div>";
    // The box's own stripes let the mouse through to the box, which is what is picked.
    return "<!DOCTYPE html><html><head><title>Scroller</title><style>#box div { pointer-events: none; }</style></head>"
           "<body style=\"margin:0;background:#808080\">"
           "<div id=\"box\" style=\"position:absolute;left:20px;top:20px;width:300px;height:150px;overflow:hidden\">" +
           stripes +
           "</div><div id=\"twin\" style=\"position:absolute;left:400px;top:20px;width:300px\">" + stripes +
           "</div><div style=\"height:2000px\"></div></body></html>";
}

// Taller than a drawing surface holds, and than a JPEG can hold: bands of 1000 pixels, red and
// blue in turn.
const char* const kTallElementsPage = R"HTML(<!DOCTYPE html><html><head><title>Tall elements</title></head>
<body style="margin:0;background:#808080">
<div id="tall" style="position:absolute;left:0;top:0;width:120px;height:40000px;
  background:repeating-linear-gradient(#cc2222 0 1000px, #2222cc 1000px 2000px)"></div>
<div id="huge" style="position:absolute;left:200px;top:0;width:60px;height:70000px;background:#22aa22"></div>
</body></html>)HTML";

// Where the posting page's functions keep what they were given; a hostile text that ran would
// set window.ran.
const char* const kPostingPage = R"HTML(<!DOCTYPE html><html><head><title>post</title><script>
var got = null;
function AddStyledContent() { got = Array.prototype.slice.call(arguments); }
function AddScrappedUrl() { got = Array.prototype.slice.call(arguments); }
function AddScrappedPhoto() { got = Array.prototype.slice.call(arguments); }
function SetRssUrl() { got = Array.prototype.slice.call(arguments); }
</script></head><body></body></html>)HTML";

class CaptureWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::SessionRoot();
        // Registered before any Wmz() value is sent or compared.
        RegisterBandMessages();
        server_ = new httplib::Server;
        server_->Get("/styled", [](const httplib::Request&, httplib::Response& res) { res.set_content(kStyledPage, "text/html"); });
        server_->Get("/frames", [](const httplib::Request&, httplib::Response& res) { res.set_content(kFramePage, "text/html"); });
        server_->Get("/inner", [](const httplib::Request&, httplib::Response& res) { res.set_content(kInnerPage, "text/html"); });
        server_->Get("/tall", [](const httplib::Request&, httplib::Response& res) { res.set_content(kTallPage, "text/html"); });
        server_->Get("/scroller", [](const httplib::Request&, httplib::Response& res) { res.set_content(ScrollerPage(), "text/html"); });
        server_->Get("/tall-elements", [](const httplib::Request&, httplib::Response& res) { res.set_content(kTallElementsPage, "text/html"); });
        server_->Get("/post", [](const httplib::Request&, httplib::Response& res) { res.set_content(kPostingPage, "text/html"); });
        server_->Get("/wrapping", [](const httplib::Request&, httplib::Response& res) { res.set_content(kWrappingPage, "text/html"); });
        // Keeps the query part, the wrapped name the page sent. The lock is there because the
        // server answers on its own threads.
        server_->Get("/called", [](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(called_lock_);
            called_.push_back(req.target.substr(req.target.find('?') + 1));
            res.set_content("", "text/plain");
        });
        // The title carries quotes, a backslash and an escaped end-of-script tag. An attribute
        // closes a script element, and the text has a quote, a closing parenthesis, a backslash,
        // U+2028 and CR LF. If any of it broke out of a generated call, window.ran would be set.
        server_->Get("/hostile", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("<!DOCTYPE html><html><head><title>") + kHostileTitle +
                                "</title></head><body><div id=h><p title=\"</script><script>window.ran=1</script>\">"
                                "x');window.ran=1;('\\ \u2028 line\r\nline</p></div></body></html>",
                            "text/html");
        });
        // Every pixel is 0xFF22AA44, so red 0x22 and blue 0x44: the colours the picked-picture
        // case expects.
        server_->Get("/dot.png", [](const httplib::Request&, httplib::Response& res) {
            Gdiplus::codec::Picture dot;
            Gdiplus::codec::Allocate(dot, 20, 10);
            std::fill(dot.pixels.begin(), dot.pixels.end(), 0xFF22AA44u);
            std::vector<BYTE> png;
            Gdiplus::codec::EncodePng(dot, png);
            res.set_content(std::string(png.begin(), png.end()), "image/png");
        });
        // Serves whatever List() holds at request time, one site per line.
        server_->Get("/jsp/backoffice/clipping.jsp", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(List(), "text/plain");
        });
        // A free loopback port is bound first, so Url() works before the listening thread runs.
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = new std::thread([] { server_->listen_after_bind(); });
        SetText(HKEY_CURRENT_USER, kTivaroSettingsKey, "ServiceBase", Url(""));
        // The notifier is found by kNotifierWindowClass, so this class records what a notifier
        // would receive.
        WNDCLASS notifier{};
        notifier.lpfnWndProc = &NotifierProc;
        notifier.lpszClassName = kNotifierWindowClass;
        RegisterClass(&notifier);
        WNDCLASS frame{};
        frame.lpfnWndProc = &DefWindowProc;
        frame.lpszClassName = "CaptureTestFrame";
        RegisterClass(&frame);
    }
    // stop ends listen_after_bind, so the thread can be joined before the server is freed.
    static void TearDownTestSuite()
    {
        server_->stop();
        thread_->join();
        delete thread_;
        delete server_;
    }

    // Every test starts with the one listed site "listed.invalid" and a ResetClippingList, an
    // empty record of messages, and a signed-in member.
    void SetUp() override
    {
        SetList("listed.invalid\n");
        ResetClippingList();
        g_heard.clear();
        g_signed_in = 1;
        frame_ = CreateWindowEx(0, "CaptureTestFrame", "capture test", WS_POPUP | WS_VISIBLE, 0, 0, kFrameWidth,
                                kFrameHeight, nullptr, nullptr, nullptr, nullptr);
        browser_ = std::make_unique<TestBrowser>(frame_);
        capture_ = std::make_unique<CZuntCaptureWnd>();
        // ASSERT ends the test here if the capture window cannot be made over the frame.
        ASSERT_TRUE(capture_->Create(frame_));
        capture_->AdviseBrowser(browser_.get());
        // Made last. Tests that need no notifier destroy it and set it to null, which TearDown
        // allows for.
        notifier_ = CreateWindowEx(0, kNotifierWindowClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        capture_.reset();
        browser_.reset();
        if (notifier_)
            DestroyWindow(notifier_);
        DestroyWindow(frame_);
    }

    static std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // SendMessage is synchronous: when it returns, any scrap sent directly is already in g_heard.
    void Capture(WPARAM kind, LPARAM anchor = 0) { SendMessage(*capture_, Wmz().capture, kind, anchor); }
    // Scripts here end in ", true" so the comma operator returns a value JSON can carry instead of
    // undefined. The frame argument is an id from FrameId, and empty means the top document.
    nlohmann::json Eval(const std::string& code, const std::string& frame = {})
    {
        nlohmann::json value;
        EXPECT_EQ(browser_->Page()->ExecScript(code, &value, frame), S_OK) << code;
        return value;
    }
    // Empty when no frame has that name.
    std::string FrameId(const std::string& name)
    {
        for (const auto& frame : HtmlDocument::Frames(browser_->Page()))
            if (frame.name == name)
                return frame.id;
        return {};
    }
    // A page point (top-document CSS pixels, page unscrolled) as the capture window's lParam.
    LPARAM At(POINT page_point)
    {
        POINT screen = page_point;
        ClientToScreen(browser_->Page()->Window(), &screen);
        ScreenToClient(*capture_, &screen);
        return MAKELPARAM(screen.x, screen.y);
    }
    // Sends the mouse message straight to the capture window, with no real input involved.
    void Mouse(UINT message, POINT page_point) { SendMessage(*capture_, message, 0, At(page_point)); }
    // Runs a delivered call in a page with the posting page's functions; what they were given.
    nlohmann::json RunInPostingPage(const std::string& call)
    {
        TestBrowser posting(frame_);
        EXPECT_TRUE(posting.Load(Url("/post")));
        nlohmann::json got;
        EXPECT_EQ(posting.Page()->ExecScript(call + "; [got, typeof window.ran]", &got), S_OK) << call;
        return got;
    }

    static inline httplib::Server* server_ = nullptr;
    static inline std::thread* thread_ = nullptr;
    static inline int port_ = 0;
    // The clipping list the server hands out, set by tests while its threads run: only the socket
    // orders the two, which the sanitizer cannot see, so the lock does.
    static std::string List()
    {
        std::lock_guard guard(list_lock_);
        return list_;
    }
    static void SetList(std::string text)
    {
        std::lock_guard guard(list_lock_);
        list_ = std::move(text);
    }
    static inline std::mutex list_lock_;
    static inline std::string list_;
    // After the page loads, the engine decodes the entities, so the title really holds
    // "</script>".
    static constexpr const char* kHostileTitle = "It's \"quoted\" \\ &lt;/script&gt;";
    // What the wrapping page told of the calls made into it.
    static inline std::mutex called_lock_;
    // Cleared under called_lock_ before the page is armed.
    static inline std::vector<std::string> called_;
    HWND frame_ = nullptr;
    HWND notifier_ = nullptr;
    std::unique_ptr<TestBrowser> browser_;
    std::unique_ptr<CZuntCaptureWnd> capture_;
};

// Expects one content scrap whose wparam is the capture window. Its text is exactly the styled
// call from the filtered sheet, the markup, the address and the title. A selection needs no pick,
// so no capture is left running.
TEST_F(CaptureWindow, SelectionArrivesWithItsMarkupTheFilteredStyleSheetsTitleAndAddress)
{
    ASSERT_TRUE(browser_->Load(Url("/styled")));
    Eval("getSelection().selectAllChildren(document.getElementById('p')), true");
    Capture(kCaptureSelection);
    ASSERT_EQ(Scraps().size(), 1u);
    EXPECT_EQ(Scraps()[0].code, kScrapContent);
    // The capture window names itself as sender, unlike the scrap-contents object later, which
    // sends 0.
    EXPECT_EQ(Scraps()[0].wparam, reinterpret_cast<WPARAM>(capture_->GetSafeHwnd()));
    EXPECT_EQ(Scraps()[0].text, StyledContentCall("<STYLE>body {  color: blue; }\np.x { color: green; }</STYLE>",
                                                  "Hello <b>bold</b> world", Url("/styled"), "Styled", ""));
    EXPECT_FALSE(capture_->Capturing());
}

// A member's own selection: the mouse dragged across a paragraph of the page and of a frame,
// through the session's input routing and the page window, then the selection scrap; the
// posting page gets the paragraph's markup, its sheets, title and address.
TEST_F(CaptureWindow, TextDraggedOverWithTheMouseArrivesAsTheSelection)
{
    // The frame case expects only the frame's own sheet, address and empty title.
    struct Case {
        const char* where;
        const char* page;
        const char* frame; // the frame's name, or none for the page itself
        const char* paragraph;
        std::string style, markup, address, title;
    };
    const Case cases[] = {
        {"the page", "/styled", nullptr, "p", "<STYLE>body {  color: blue; }\np.x { color: green; }</STYLE>",
         "Hello <b>bold</b> world", Url("/styled"), "Styled"},
        {"a frame", "/frames", "inner", "q", "<STYLE>em { color: red; }</STYLE>", "Inside <em>the</em> frame", Url("/inner"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        g_heard.clear();
        ASSERT_TRUE(browser_->Load(Url(c.page)));
        const std::string frame = c.frame ? FrameId(c.frame) : std::string();
        // Where the paragraph's text lies on the page: its frame's place plus its place there.
        POINT offset{0, 0};
        if (c.frame) {
            // The iframe's box, 100,50 by kFramePage, shifts points found inside the frame into
            // the top page.
            const nlohmann::json box = Eval("(r => [r.left, r.top])(document.querySelector('iframe').getBoundingClientRect())");
            offset = {box[0].get<LONG>(), box[1].get<LONG>()};
        }
        const nlohmann::json text = Eval(std::string("(r => { r.selectNodeContents(document.getElementById('") + c.paragraph +
                                             "')); const b = r.getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom]; })"
                                             "(document.createRange())",
                                         frame);
        // Drags along the text's vertical middle from one pixel inside its left edge to one pixel
        // inside its right. Text spanning 0 to 200 is dragged from 1 to 199, plus 100 when it lies
        // in the frame.
        const LONG middle = (text[1].get<LONG>() + text[3].get<LONG>()) / 2 + offset.y;
        POINT from{text[0].get<LONG>() + 1 + offset.x, middle}, to{text[2].get<LONG>() - 1 + offset.x, middle};
        ClientToScreen(browser_->Page()->Window(), &from);
        ClientToScreen(browser_->Page()->Window(), &to);
        // Real input for this thread is sent from another while this one pumps, as Inject
        // arranges.
        Inject([&] { EXPECT_TRUE(win::desktop::Drag(from, to)); });
        Capture(kCaptureSelection);
        ASSERT_EQ(Scraps().size(), 1u);
        EXPECT_EQ(Scraps()[0].code, kScrapContent);
        EXPECT_EQ(Scraps()[0].text, StyledContentCall(c.style, c.markup, c.address, c.title, ""));
        EXPECT_FALSE(capture_->Capturing());
        // posted[0] holds the arguments: index 1 the markup and index 2 the address.
        const nlohmann::json posted = RunInPostingPage(Scraps()[0].text);
        ASSERT_TRUE(posted.is_array()) << Scraps()[0].text;
        EXPECT_EQ(posted[0][1], c.markup);
        EXPECT_EQ(posted[0][2], c.address);
    }
}

// Also expects the frame's name in the capture window's registry once the frame page has loaded.
TEST_F(CaptureWindow, SelectionInAFrameCarriesTheFramesOwnSheetsTitleAndAddress)
{
    ASSERT_TRUE(browser_->Load(Url("/frames")));
    ASSERT_FALSE(FrameId("inner").empty());
    Eval("getSelection().selectAllChildren(document.getElementById('q')), true", FrameId("inner"));
    Capture(kCaptureSelection);
    ASSERT_EQ(Scraps().size(), 1u);
    EXPECT_EQ(Scraps()[0].text,
              StyledContentCall("<STYLE>em { color: red; }</STYLE>", "Inside <em>the</em> frame", Url("/inner"), "", ""));
    EXPECT_EQ(capture_->RegisteredFrameNames(), std::vector<std::string>{"inner"});
}

// Loading a page without frames must leave the registry empty.
TEST_F(CaptureWindow, TheFrameRegistryEmptiesWhenThePageGoes)
{
    ASSERT_TRUE(browser_->Load(Url("/frames")));
    EXPECT_EQ(capture_->RegisteredFrameNames(), std::vector<std::string>{"inner"});
    ASSERT_TRUE(browser_->Load(Url("/styled")));
    EXPECT_TRUE(capture_->RegisteredFrameNames().empty());
}

// The address carries a quote and a backslash. Both the selection scrap and the address scrap are
// re-run in the posting page. They must hand over the page's own title, address and markup
// unchanged, and ran must stay undefined.
TEST_F(CaptureWindow, HostileTitleMarkupAndAddressReachThePostingPageIntactAndRunNothing)
{
    const std::string address = Url("/hostile?q=a'b\\c");
    ASSERT_TRUE(browser_->Load(address));
    Eval("getSelection().selectAllChildren(document.getElementById('h')), true");
    Capture(kCaptureSelection);
    Capture(kCaptureAddress);
    ASSERT_EQ(Scraps().size(), 2u);
    // Read from the page after loading, so the comparison uses the values as the engine holds them
    // rather than the texts this test sent.
    const nlohmann::json page = Eval("[document.title, location.href, document.getElementById('h').innerHTML]");
    const nlohmann::json styled = RunInPostingPage(Scraps()[0].text);
    ASSERT_TRUE(styled.is_array()) << Scraps()[0].text;
    EXPECT_EQ(styled[1], "undefined");
    EXPECT_EQ(styled[0][1], page[2]);
    EXPECT_EQ(styled[0][2], page[1]);
    EXPECT_EQ(styled[0][3], page[0]);
    const nlohmann::json url = RunInPostingPage(Scraps()[1].text);
    // The address call carries [address, title].
    EXPECT_EQ(url[0], nlohmann::json::array({page[1], page[0]}));
    EXPECT_EQ(url[1], "undefined");
}

// Each kind is sent with its own code and call text, and neither raises an alert.
TEST_F(CaptureWindow, PageAddressesGoWithTheirCodes)
{
    ASSERT_TRUE(browser_->Load(Url("/styled")));
    Capture(kCaptureBlogAddress);
    Capture(kCaptureAddress);
    ASSERT_EQ(Scraps().size(), 2u);
    EXPECT_EQ(Scraps()[0].code, kScrapBlogAddress);
    EXPECT_EQ(Scraps()[0].text, BlogAddressCall(Url("/styled")));
    EXPECT_EQ(Scraps()[1].code, kScrapAddress);
    EXPECT_EQ(Scraps()[1].text, PageAddressCall(Url("/styled"), "Styled"));
    EXPECT_EQ(Count(Wmz().showAlertMessage), 0);
}

// Signed out, both requests are held, but only the newest, the address, stays pending. The first
// loginSuccess sends it; the second finds nothing pending and sends nothing.
TEST_F(CaptureWindow, ScrapsWaitForTheSignInAndOnlyTheNewestIsSentOnce)
{
    ASSERT_TRUE(browser_->Load(Url("/styled")));
    g_signed_in = 0;
    Capture(kCaptureBlogAddress);
    Capture(kCaptureAddress);
    EXPECT_TRUE(Scraps().empty());
    EXPECT_EQ(capture_->PendingCode(), kScrapAddress);
    g_signed_in = 1;
    SendMessage(*capture_, Wmz().loginSuccess, 0, 0);
    SendMessage(*capture_, Wmz().loginSuccess, 0, 0);
    ASSERT_EQ(Scraps().size(), 1u);
    EXPECT_EQ(Scraps()[0].text, PageAddressCall(Url("/styled"), "Styled"));
}

// With the page's host, port and path listed, a selection goes as an address scrap plus one alert,
// which arrives later and so is pumped for. Signed out, the pending code reads 13. On sign-in, one
// address scrap still goes, with a single alert.
TEST_F(CaptureWindow, AnAddressOnlySiteGivesItsAddressAndTheAlertAlsoWhenPending)
{
    SetList("127.0.0.1:" + std::to_string(port_) + "/styled\n");
    ASSERT_TRUE(browser_->Load(Url("/styled")));
    Eval("getSelection().selectAllChildren(document.getElementById('p')), true");
    Capture(kCaptureSelection);
    ASSERT_EQ(Scraps().size(), 1u);
    EXPECT_EQ(Scraps()[0].code, kScrapAddress);
    EXPECT_EQ(Scraps()[0].text, PageAddressCall(Url("/styled"), "Styled"));
    // The alert is not sent within the capture call, so the test pumps until it arrives.
    EXPECT_TRUE(PumpUntil([] { return Count(Wmz().showAlertMessage) == 1; }));

    g_heard.clear();
    g_signed_in = 0;
    Capture(kCaptureSelection);
    EXPECT_EQ(capture_->PendingCode(), 13);
    SendMessage(*capture_, Wmz().loginSuccess, 0, 0);
    ASSERT_EQ(Scraps().size(), 1u);
    EXPECT_EQ(Scraps()[0].code, kScrapAddress);
    EXPECT_EQ(Count(Wmz().showAlertMessage), 1);
}

TEST_F(CaptureWindow, WithoutANotifierTheScrapWaitsAndTheInstalledProgramIsStarted)
{
    DestroyWindow(notifier_);
    notifier_ = nullptr;
    const std::string folder = "C:\\Program Files\\Orvane\\Zunt";
    fs::create_directories(*ToLinuxPath(folder));
    const std::string marker = *ToLinuxPath(folder) + "/started";
    std::ofstream(*ToLinuxPath(folder + "\\ZuntNotiClient.exe")) << "#!/bin/sh\ntouch '" << marker << "'\n";
    // owner_all includes execute, which the script needs to run.
    fs::permissions(*ToLinuxPath(folder + "\\ZuntNotiClient.exe"), fs::perms::owner_all);
    SetText(HKEY_LOCAL_MACHINE, kMachineKey, "TivaroPath", folder);
    SetText(HKEY_LOCAL_MACHINE, kMachineKey, "TivaroFileName", "ZuntNotiClient.exe");
    ASSERT_TRUE(browser_->Load(Url("/styled")));
    Capture(kCaptureAddress);
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(marker); }));
    EXPECT_EQ(capture_->PendingCode(), kScrapAddress);
    notifier_ = CreateWindowEx(0, kNotifierWindowClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SendMessage(*capture_, Wmz().loginSuccess, 0, 0);
    ASSERT_EQ(Scraps().size(), 1u);
    EXPECT_EQ(Scraps()[0].text, PageAddressCall(Url("/styled"), "Styled"));
}

// An element picked in picture mode, and a picture picked in content mode, arrive alike: as the
// picture call with the engine's own picture of the element.
TEST_F(CaptureWindow, PickedElementArrivesAsTheEnginesOwnPicture)
{
    // The box is 200 by 100 in #3366cc, so red 0x33 and blue 0xCC. The picture, picked in content
    // mode because nothing is selected, is 20 by 10 in the dot's 0x22 and 0x44.
    struct Case {
        int kind;
        const char* element;
        int width, height;
        int red, blue;
    } cases[] = {
        {kCaptureElement, "document.getElementById('box')", 200, 100, 0x33, 0xCC},
        {kCaptureSelection, "document.querySelector('#pics img')", 20, 10, 0x22, 0x44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        g_heard.clear();
        ASSERT_TRUE(browser_->Load(Url("/styled")));
        // An empty selection makes kCaptureSelection start a pick instead of sending at once.
        Eval("getSelection().removeAllRanges(), true");
        const nlohmann::json box = Eval(std::string("(r => [r.left, r.top, r.width, r.height])(") + c.element +
                                        ".getBoundingClientRect())");
        // The element's centre: the box's left plus 100 and top plus 50.
        const POINT inside{box[0].get<int>() + c.width / 2, box[1].get<int>() + c.height / 2};
        Capture(c.kind);
        ASSERT_TRUE(capture_->Capturing());
        Mouse(WM_MOUSEMOVE, inside);
        // After the move, the outline must be exactly the element's width.
        EXPECT_EQ(capture_->Highlight().right - capture_->Highlight().left, c.width);
        Mouse(WM_LBUTTONDOWN, inside);
        EXPECT_FALSE(capture_->Capturing());
        ASSERT_EQ(Scraps().size(), 1u);
        std::vector<std::string> args;
        ASSERT_TRUE(PictureArguments(Scraps()[0].text, &args)) << Scraps()[0].text;
        EXPECT_TRUE(IsPictureName(args[0])) << args[0];
        EXPECT_EQ(args[1], Url("/styled"));
        EXPECT_EQ(args[2], "Styled");
        std::ifstream file(*ToLinuxPath(args[0]), std::ios::binary);
        const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(file)), {});
        Gdiplus::codec::Picture picture;
        ASSERT_EQ(Gdiplus::codec::DecodeJpeg(bytes, picture), Gdiplus::Ok);
        EXPECT_EQ(picture.width, static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(picture.height, static_cast<std::uint32_t>(c.height));
        // The element's colour everywhere, the outline that was on the screen nowhere. Read away
        // from the box's own word at its top left, whose edges the JPEG's blocks ring around by
        // more than the bound (how far depends on the face the page's text gets).
        const std::size_t middle = static_cast<std::size_t>(c.width) * (c.height / 2) + c.width / 2;
        const std::size_t bottom_left = static_cast<std::size_t>(c.width) * (c.height - 1);
        const std::pair<const char*, std::size_t> samples[] = {
            {"bottom left", bottom_left}, {"middle", middle}, {"bottom right", picture.pixels.size() - 1}};
        for (const auto& [where, at] : samples) {
            const std::uint32_t p = picture.pixels[at];
            // Red is bits 16 to 23 and blue the low byte. 12 allows for JPEG loss.
            EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), c.red, 12) << where;
            EXPECT_NEAR(static_cast<int>(p & 0xFF), c.blue, 12) << where;
        }
    }
}

// The band reads a page in a world of its own: a page that wraps every entry point of the document
// model hears of no call while the selection, a picked element, picked content and an area are
// clipped, and what it would have answered (other markup) is not what arrives.
TEST_F(CaptureWindow, APageThatWrapsTheDocumentModelLearnsNothingOfAClipAndCannotChangeIt)
{
    // The four clips made while armed are a content pick, a selection, an element pick and an
    // area. They must leave the server's list of calls empty, bring real markup with no "fake" in
    // it, and carry the title "Wrapped" in both pictures.
    ASSERT_TRUE(browser_->Load(Url("/wrapping")));
    Eval("getSelection().removeAllRanges(), true");
    // Inside the box, and in the content's padding, where the content itself is picked.
    const nlohmann::json at = Eval("['box', 'content'].map(id => (r => [r.left + 4, r.top + 4])"
                                   "(document.getElementById(id).getBoundingClientRect()))");
    const POINT box{at[0][0].get<int>(), at[0][1].get<int>()}, content{at[1][0].get<int>(), at[1][1].get<int>()};
    {
        std::lock_guard lock(called_lock_);
        called_.clear();
    }
    // Armed only after the points are measured, so the test's own reads are not reported.
    Eval("arm(true), true");
    // Content: nothing is selected, so the band asks for a pick.
    Capture(kCaptureSelection);
    ASSERT_TRUE(capture_->Capturing());
    Mouse(WM_MOUSEMOVE, content);
    Mouse(WM_LBUTTONDOWN, content);
    EXPECT_FALSE(capture_->Capturing());
    // The page is disarmed while the selection is made, then armed again before the clip.
    Eval("arm(false), getSelection().selectAllChildren(document.getElementById('p')), arm(true), true");
    Capture(kCaptureSelection);
    // A selection exists, so the first request sends at once, and the element request then starts
    // a pick.
    Capture(kCaptureElement);
    ASSERT_TRUE(capture_->Capturing());
    Mouse(WM_MOUSEMOVE, box);
    Mouse(WM_LBUTTONDOWN, box);
    EXPECT_FALSE(capture_->Capturing());
    // An area from 20,20 to 120,80: 100 by 60 pixels.
    Capture(kCaptureArea);
    Mouse(WM_LBUTTONDOWN, {20, 20});
    Mouse(WM_MOUSEMOVE, {120, 80});
    Mouse(WM_LBUTTONUP, {120, 80});
    // Reporting is synchronous, so once the page is disarmed the server has recorded every call.
    Eval("arm(false), true");
    {
        std::lock_guard lock(called_lock_);
        std::string calls;
        for (const std::string& name : called_)
            calls += name + " ";
        EXPECT_TRUE(called_.empty()) << called_.size() << " calls: " << calls;
    }
    const std::vector<Heard> scraps = Scraps();
    ASSERT_EQ(scraps.size(), 4u);
    const nlohmann::json picked = RunInPostingPage(scraps[0].text)[0];
    ASSERT_TRUE(picked.is_array()) << scraps[0].text;
    const std::string markup = picked[1];
    EXPECT_NE(markup.find("<div id=\"content\" style=\"width:300px;padding:8px\"><p>Real <i>content</i></p><img "),
              std::string::npos) << markup;
    EXPECT_EQ(markup.find("fake"), std::string::npos) << markup;
    EXPECT_EQ(scraps[1].text, StyledContentCall("<STYLE>p.x { color: green; }</STYLE>", "Hello <b>bold</b> world",
                                                Url("/wrapping"), "Wrapped", ""));
    std::vector<std::string> args;
    // The third and fourth scraps are the element's and the area's pictures.
    for (const Heard& picture : {scraps[2], scraps[3]}) {
        EXPECT_TRUE(PictureArguments(picture.text, &args)) << picture.text;
        EXPECT_EQ(args.size() == 3 ? args[2] : "", "Wrapped");
    }
}

// The picture file a picture call names, decoded by libjpeg's own tool (our decoders stop short of
// the tallest pictures): 32-bit pixels as the engine gives them.
bool DecodeWithDjpeg(const std::string& windows_path, WebPicture* picture)
{
    const auto path = ToLinuxPath(windows_path);
    if (!path)
        return false;
    FILE* pipe = popen(("djpeg -pnm '" + *path + "'").c_str(), "r");
    if (!pipe)
        return false;
    std::string bytes;
    char buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        bytes.append(buffer, n);
    if (pclose(pipe) != 0)
        return false;
    int width = 0, height = 0, max = 0, header = 0;
    // %n records how many characters the header used, up to the end of the maximum value.
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &max, &header) != 3 || max != 255)
        return false;
    ++header; // the one blank after the header
    if (bytes.size() != static_cast<size_t>(header) + static_cast<size_t>(width) * height * 3)
        return false;
    picture->width = width;
    picture->height = height;
    picture->pixels.resize(static_cast<size_t>(width) * height);
    const auto* rgb = reinterpret_cast<const unsigned char*>(bytes.data() + header);
    for (size_t i = 0; i < picture->pixels.size(); ++i)
        picture->pixels[i] = 0xFF000000u | rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    return true;
}

// A row's mean colour, channel by channel.
std::array<double, 3> RowMean(const WebPicture& picture, int y)
{
    std::array<double, 3> sum{};
    for (int x = 0; x < picture.width; ++x) {
        const std::uint32_t p = picture.pixels[static_cast<size_t>(y) * picture.width + x];
        sum[0] += (p >> 16) & 0xFF, sum[1] += (p >> 8) & 0xFF, sum[2] += p & 0xFF;
    }
    for (double& c : sum)
        c /= picture.width;
    return sum;
}

// The element picked in picture mode; the picture file's path from its scrap, or "".
std::string PickPicture(CZuntCaptureWnd& capture, const std::function<void(UINT, POINT)>& mouse, POINT at)
{
    g_heard.clear();
    SendMessage(capture, Wmz().capture, kCaptureElement, 0);
    mouse(WM_MOUSEMOVE, at);
    mouse(WM_LBUTTONDOWN, at);
    std::vector<std::string> args;
    if (Scraps().size() != 1 || !PictureArguments(Scraps()[0].text, &args))
        return {};
    return args[0];
}

// A box that scrolls its content (here without scroll bars, overflow hidden) is pictured with
// all of its content, row for row as the engine draws that content unclipped, and is left
// scrolled where it was.
TEST_F(CaptureWindow, AScrollingBoxIsPicturedWithAllItsContentAndLeftWhereItWas)
{
    ASSERT_TRUE(browser_->Load(Url("/scroller")));
    Eval("document.getElementById('box').scrollTop = 100, true");
    const std::string path = PickPicture(*capture_, [&](UINT m, POINT p) { Mouse(m, p); }, {170, 95});
    ASSERT_FALSE(path.empty());
    WebPicture picture;
    ASSERT_TRUE(DecodeWithDjpeg(path, &picture));
    ASSERT_EQ(picture.width, 300);
    ASSERT_EQ(picture.height, 600);
    WebPicture expected;
    ASSERT_EQ(CapturePageRect(browser_->Page(), RECT{400, 20, 700, 620}, &expected), S_OK);
    int wrong_rows = 0;
    for (int y = 0; y < picture.height; ++y) {
        // The JPEG keeps colour at half the resolution: the rows beside a stripe's edge blend both.
        if (y % 30 < 2 || y % 30 >= 28)
            continue;
        const auto got = RowMean(picture, y), want = RowMean(expected, y);
        bool wrong = false;
        for (int c = 0; c < 3; ++c)
            wrong |= std::abs(got[c] - want[c]) > 16;
        wrong_rows += wrong;
        // Only the first five wrong rows are reported, while the count covers all of them.
        if (wrong && wrong_rows <= 5)
            ADD_FAILURE() << "row " << y << ": " << got[0] << "," << got[1] << "," << got[2] << " against " << want[0]
                          << "," << want[1] << "," << want[2];
    }
    EXPECT_EQ(wrong_rows, 0);
    EXPECT_EQ(Eval("document.getElementById('box').scrollTop"), 100);
    EXPECT_EQ(Eval("[scrollX, scrollY]"), nlohmann::json::array({0, 0}));
}

// An element taller than a drawing surface is pictured whole, in pieces; one taller than a JPEG
// can be is not, and the member is told.
TEST_F(CaptureWindow, ATallElementIsPicturedWholeAndOnePastTheBoundIsTold)
{
    // The 120 by 40000 element must come back at full height. The middle row of each 1000-pixel
    // band, band*1000 + 500, is red for even bands and blue for odd.
    ASSERT_TRUE(browser_->Load(Url("/tall-elements")));
    const std::string path = PickPicture(*capture_, [&](UINT m, POINT p) { Mouse(m, p); }, {60, 300});
    ASSERT_FALSE(path.empty());
    WebPicture picture;
    ASSERT_TRUE(DecodeWithDjpeg(path, &picture));
    ASSERT_EQ(picture.width, 120);
    ASSERT_EQ(picture.height, 40000);
    for (int band = 0; band < 40; ++band) {
        const auto colour = RowMean(picture, band * 1000 + 500);
        const bool red = band % 2 == 0;
        EXPECT_NEAR(colour[0], red ? 0xCC : 0x22, 12) << band;
        EXPECT_NEAR(colour[2], red ? 0x22 : 0xCC, 12) << band;
    }

    // The 70000-pixel element is past the 65535 a JPEG dimension allows. The pick sends no scrap,
    // ends the capture and shows the too-large message.
    const std::string none = PickPicture(*capture_, [&](UINT m, POINT p) { Mouse(m, p); }, {230, 300});
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(Scraps().empty());
    EXPECT_FALSE(capture_->Capturing());
    EXPECT_EQ(AnswerMessageBox(), kPictureTooLargeText);
}

TEST_F(CaptureWindow, PickedContentGetsOneFileForTwinPicturesAndItsMarkupPointsAtIt)
{
    ASSERT_TRUE(browser_->Load(Url("/styled")));
    const nlohmann::json pics = Eval("(r => [r.left, r.top])(document.getElementById('pics').getBoundingClientRect())");
    Eval("getSelection().removeAllRanges(), true");
    Capture(kCaptureSelection);
    ASSERT_TRUE(capture_->Capturing());
    EXPECT_EQ(capture_->Mode(), kModeContent);
    Mouse(WM_LBUTTONDOWN, {pics[0].get<int>() + 45, pics[1].get<int>() + 2});
    ASSERT_EQ(Scraps().size(), 1u);
    const nlohmann::json args = RunInPostingPage(Scraps()[0].text)[0];
    const std::string files = args[6];
    EXPECT_EQ(files.find('|'), std::string::npos) << files;
    EXPECT_EQ(files.rfind("file:///C:/", 0), 0u) << files;
    const std::string markup = args[1];
    size_t at = 0;
    int localised = 0;
    // ++at steps past each match so the search moves on.
    while ((at = markup.find("src=\"" + files + "\"", at)) != std::string::npos)
        ++localised, ++at;
    EXPECT_EQ(localised, 2) << markup;
    EXPECT_NE(markup.find("localfile=\"yes\""), std::string::npos) << markup;
}

// 110,120 is 10,70 inside the frame, on the red block. The outline must be the block's 120 by 60,
// placed at or beyond the frame's 100,50 in top-page terms. A right press then cancels with no
// scrap.
TEST_F(CaptureWindow, AnElementInAFrameIsOutlinedWhereItIsOnThePage)
{
    ASSERT_TRUE(browser_->Load(Url("/frames")));
    Capture(kCaptureElement);
    Mouse(WM_MOUSEMOVE, {100 + 10, 50 + 70}); // on the red block inside the frame
    const RECT r = capture_->Highlight();
    EXPECT_EQ(r.right - r.left, 120);
    EXPECT_EQ(r.bottom - r.top, 60);
    EXPECT_GE(r.left, 100);
    EXPECT_GE(r.top, 50);
    SendMessage(*capture_, WM_RBUTTONDOWN, 0, 0);
    EXPECT_FALSE(capture_->Capturing());
    EXPECT_TRUE(Scraps().empty());
}

// Pressed at 100,400, and five moves at 595, within the bottom edge zone, each scroll 40, 200 in
// all. The picture is 300 - 100 = 200 wide and 595 - 400 + 200 = 395 tall. It is compared in blue
// with the page's own picture of 100,400 to 300,795 at the first, middle and last pixel.
TEST_F(CaptureWindow, AnAreaDraggedPastTheBottomScrollsAndIsPicturedWhereThePageWent)
{
    ASSERT_TRUE(browser_->Load(Url("/tall")));
    Capture(kCaptureArea);
    ASSERT_TRUE(capture_->Capturing());
    // Arming the area mode takes the mouse capture at once.
    EXPECT_EQ(GetCapture(), capture_->GetSafeHwnd());
    Mouse(WM_LBUTTONDOWN, {100, 400});
    for (int i = 0; i < 5; ++i)
        Mouse(WM_MOUSEMOVE, {300, kFrameHeight - 5});
    const int scrolled = Eval("scrollY").get<int>();
    EXPECT_EQ(scrolled, 5 * 40);
    Mouse(WM_LBUTTONUP, {300, kFrameHeight - 5});
    EXPECT_FALSE(capture_->Capturing());
    ASSERT_EQ(Scraps().size(), 1u);
    std::vector<std::string> args;
    ASSERT_TRUE(PictureArguments(Scraps()[0].text, &args)) << Scraps()[0].text;
    EXPECT_EQ(args[2], "Tall");
    std::ifstream file(*ToLinuxPath(args[0]), std::ios::binary);
    const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(file)), {});
    Gdiplus::codec::Picture picture;
    ASSERT_EQ(Gdiplus::codec::DecodeJpeg(bytes, picture), Gdiplus::Ok);
    EXPECT_EQ(picture.width, 200u);
    EXPECT_EQ(static_cast<int>(picture.height), kFrameHeight - 5 - 400 + scrolled);
    WebPicture expected;
    ASSERT_EQ(CapturePageRect(browser_->Page(), RECT{100, 400, 300, kFrameHeight - 5 + scrolled}, &expected), S_OK);
    for (size_t i : {size_t{0}, picture.pixels.size() / 2, picture.pixels.size() - 1})
        EXPECT_NEAR(static_cast<int>(picture.pixels[i] & 0xFF), static_cast<int>(expected.pixels[i] & 0xFF), 10) << i;
}

// The edge zone of an area drag: 14 pixels from the page's top or bottom edge a move scrolls
// the page a line, 15 pixels from it nothing scrolls.
TEST_F(CaptureWindow, AnAreaDragScrollsWithinFourteenPixelsOfAnEdgeNotFifteen)
{
    ASSERT_TRUE(browser_->Load(Url("/tall")));
    RECT page{};
    GetWindowRect(browser_->Page()->Window(), &page);
    constexpr int kStart = 400;
    struct Case {
        const char* name;
        bool from_bottom;
        int distance;
        int scrolled;
    } cases[] = {
        {"bottom, 14", true, 14, 40},
        {"bottom, 15", true, 15, 0},
        {"top, 14", false, 14, -40},
        {"top, 15", false, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Eval("scrollTo(0, " + std::to_string(kStart) + "), true");
        ASSERT_EQ(Eval("scrollY").get<int>(), kStart);
        Capture(kCaptureArea);
        ASSERT_TRUE(capture_->Capturing());
        Mouse(WM_LBUTTONDOWN, {100, 300});
        // Built in screen terms from the page window's rectangle and turned into page client
        // points; Mouse converts them back through the screen.
        POINT to{page.left + 300, c.from_bottom ? page.bottom - c.distance : page.top + c.distance};
        ScreenToClient(browser_->Page()->Window(), &to);
        Mouse(WM_MOUSEMOVE, to);
        EXPECT_EQ(Eval("scrollY").get<int>(), kStart + c.scrolled);
        SendMessage(*capture_, WM_RBUTTONDOWN, 0, 0);
        EXPECT_FALSE(capture_->Capturing());
    }
}

// The area's drag holds the cursor over the page from the press on, and every way out of the
// drag lets it go; a click without a drag lets it go too and keeps the capture armed.
TEST_F(CaptureWindow, AnAreaDragConfinesTheCursorToThePageUntilItEnds)
{
    ASSERT_TRUE(browser_->Load(Url("/tall")));
    RECT page{};
    GetWindowRect(browser_->Page()->Window(), &page);
    const RECT screen = desktop::ScreenRect();
    struct Case {
        const char* name;
        std::function<void()> end;
        bool still_capturing;
        size_t scraps;
    } cases[] = {
        {"release after a drag", [&] { Mouse(WM_MOUSEMOVE, {200, 160}); Mouse(WM_LBUTTONUP, {200, 160}); }, false, 1},
        {"release without a drag", [&] { Mouse(WM_LBUTTONUP, {100, 100}); }, true, 0},
        {"right press", [&] { Mouse(WM_MOUSEMOVE, {200, 160}); Mouse(WM_RBUTTONDOWN, {200, 160}); }, false, 0},
        {"cancel mode", [&] { Mouse(WM_MOUSEMOVE, {200, 160}); SendMessage(*capture_, WM_CANCELMODE, 0, 0); }, false, 0},
    };
    for (const Case& c : cases) {
        g_heard.clear();
        Capture(kCaptureArea);
        ASSERT_TRUE(capture_->Capturing()) << c.name;
        RECT clip{};
        GetClipCursor(&clip);
        EXPECT_EQ(clip, screen) << c.name << ": armed, the cursor is free";
        Mouse(WM_LBUTTONDOWN, {100, 100});
        GetClipCursor(&clip);
        EXPECT_EQ(clip, page) << c.name << ": pressed, the cursor stays over the page";
        c.end();
        GetClipCursor(&clip);
        EXPECT_EQ(clip, screen) << c.name;
        EXPECT_EQ(capture_->Capturing(), c.still_capturing) << c.name;
        EXPECT_EQ(Scraps().size(), c.scraps) << c.name;
        // Ends a capture that is still armed before the next case.
        SendMessage(*capture_, WM_RBUTTONDOWN, 0, 0);
    }
    // A press beside the page ends the capture and confines nothing.
    Capture(kCaptureArea);
    // A press beside the page ends the capture without confining the cursor.
    Mouse(WM_LBUTTONDOWN, {-20, -20});
    RECT clip{};
    GetClipCursor(&clip);
    EXPECT_EQ(clip, screen);
    EXPECT_FALSE(capture_->Capturing());
}

// Areas taken one after the other with the mouse, each asked for as soon as the last one is in,
// each drag starting where the last one did: every drag is taken, although its press comes
// within a double click's time and place of the last drag's.
TEST_F(CaptureWindow, AnAreaAskedRightAfterAnAreaClipTakesTheNextDrag)
{
    ASSERT_TRUE(browser_->Load(Url("/tall")));
    // Turns a page point into the screen point real input needs.
    const auto screen = [&](POINT page_point) {
        ClientToScreen(browser_->Page()->Window(), &page_point);
        return page_point;
    };
    // Three rounds with identical real presses at 100,100. Each must produce one more scrap and
    // leave no capture running.
    for (size_t clip = 1; clip <= 3; ++clip) {
        SCOPED_TRACE(clip);
        Capture(kCaptureArea);
        ASSERT_TRUE(capture_->Capturing());
        Inject([&] {
            desktop::MouseButton(WM_LBUTTONDOWN, screen({100, 100}));
            desktop::MouseMove(screen({200, 160}));
            desktop::MouseButton(WM_LBUTTONUP, screen({200, 160}));
        });
        ASSERT_TRUE(PumpUntil([&] { return Scraps().size() == clip; }));
        EXPECT_FALSE(capture_->Capturing());
    }
}

// A page busy in its own script (a minute of it, begun before the member asks) holds every read
// of it. The clip waits for it no longer than its deadline, and then neither sends a scrap nor
// starts a pick but tells the member; all the while this thread's windows answer and paint.
TEST_F(CaptureWindow, AClipOfABusyPageEndsAtItsDeadlineToldAndTheWindowsPaintMeanwhile)
{
    ASSERT_TRUE(browser_->Load(Url("/styled")));
    Eval("getSelection().selectAllChildren(document.getElementById('p')), true");
    WNDCLASS probe_class{};
    probe_class.lpfnWndProc = &PaintCountingProc;
    probe_class.lpszClassName = "CaptureTestPaintProbe";
    RegisterClass(&probe_class);
    std::atomic<int> paints{0};
    HWND probe = CreateWindowEx(0, probe_class.lpszClassName, "", WS_POPUP | WS_VISIBLE, 900, 0, 50, 50, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_TRUE(probe);
    SetWindowLongPtr(probe, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&paints));
    testsupport::DispatchWaiting();

    browser_->Page()->Session().Post(
        "Runtime.evaluate", {{"expression", "for (const end = Date.now() + 60000; Date.now() < end;);"}});
    // Another thread asks the probe, again and again while the clip waits, to answer and to paint
    // itself anew.
    std::atomic<bool> clipping{true};
    std::atomic<int> probes{0}, unanswered{0}, unpainted{0};
    std::thread prober([&] {
        while (clipping) {
            const int before = paints;
            DWORD_PTR answer = 0;
            // Each probe sends WM_NULL and WM_USER with a one-second limit. A failure counts only
            // while the clip is still going, so sends caught by the end of the capture are not
            // held against it.
            if ((!SendMessageTimeout(probe, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &answer) ||
                 !SendMessageTimeout(probe, WM_USER, 0, 0, SMTO_NORMAL, 1000, &answer)) &&
                clipping)
                ++unanswered;
            const DWORD asked = GetTickCount();
            // Waits up to a second for the paint that WM_USER asked for.
            while (paints == before && clipping && GetTickCount() - asked < 1000)
                Sleep(5);
            if (!clipping)
                break;
            unpainted += paints == before;
            ++probes;
        }
    });
    const DWORD start = GetTickCount();
    Capture(kCaptureSelection);
    const DWORD took = GetTickCount() - start;
    clipping = false;
    prober.join();
    // 50 ms below the deadline allows for the coarseness of the tick count.
    EXPECT_GE(took, kClipDeadlineMs - 50);
    EXPECT_LT(took, kClipDeadlineMs + 5000);
    EXPECT_GE(probes, 3);
    EXPECT_EQ(unanswered, 0);
    EXPECT_EQ(unpainted, 0);
    EXPECT_FALSE(capture_->Capturing());
    EXPECT_EQ(AnswerMessageBox(), kClipRanOutText);
    EXPECT_TRUE(Scraps().empty());
    // The page's script was stopped: it answers again.
    EXPECT_EQ(Eval("1 + 1"), 2);
    DestroyWindow(probe);
}

// Kinds 4 and 6 with an anchor start nothing, and WM_VSCROLL is answered with 0. A running area
// capture ignores an element request, keeps its mode and sends nothing.
TEST_F(CaptureWindow, RequestsThatMeanNothingChangeNothingAndARunningCaptureKeepsItsMode)
{
    ASSERT_TRUE(browser_->Load(Url("/styled")));
    for (WPARAM kind : {4, 6})
        Capture(kind, PackAnchor({0, 0}));
    EXPECT_FALSE(capture_->Capturing());
    EXPECT_EQ(SendMessage(*capture_, WM_VSCROLL, 0, 0), 0);
    Capture(kCaptureArea);
    Capture(kCaptureElement);
    EXPECT_TRUE(capture_->Capturing());
    EXPECT_EQ(capture_->Mode(), kModeArea);
    EXPECT_TRUE(Scraps().empty());
}

// The capture and login messages are delivered from another process with varied parameters. The
// tool's result must be empty, and once the waiting messages are dispatched no capture or scrap
// may follow.
TEST_F(CaptureWindow, ItsMessagesFromAnotherProcessWithAnyParametersStartNothing)
{
    ASSERT_TRUE(browser_->Load(Url("/styled")));
    const std::string window = std::to_string(reinterpret_cast<uintptr_t>(static_cast<HWND>(*capture_)));
    EXPECT_EQ(testsupport::DeliverFromDesktopTool(DESKTOP_TOOL, window,
                                                  {{kWmzCapture, true},
                                                   {kWmzCapture, false},
                                                   {kWmzLoginSuccess, true},
                                                   {kWmzLoginSuccess, false}},
                                                  2),
              "");
    testsupport::DispatchWaiting();
    EXPECT_FALSE(capture_->Capturing());
    EXPECT_TRUE(Scraps().empty());
}

// An element capture replaces the page window's procedure. Destroying the capture window
// mid-capture must restore it and release the mouse capture, and the WM_PAINT then goes through
// the restored procedure.
TEST_F(CaptureWindow, GoingAwayMidCaptureGivesBackTheMouseAndThePagesProcedure)
{
    ASSERT_TRUE(browser_->Load(Url("/styled")));
    HWND page = browser_->Page()->Window();
    const LONG_PTR procedure = GetWindowLongPtr(page, GWLP_WNDPROC);
    Capture(kCaptureElement);
    EXPECT_NE(GetWindowLongPtr(page, GWLP_WNDPROC), procedure);
    capture_.reset();
    EXPECT_EQ(GetWindowLongPtr(page, GWLP_WNDPROC), procedure);
    EXPECT_EQ(GetCapture(), nullptr);
    SendMessage(page, WM_PAINT, 0, 0);
}

// Through IDispatch, ScrapContents has id 1. Four VT_NULLs send the empty styled call, with '<'
// written as \x3C, code content and wparam 0. Four calls follow: the signed-out one sends nothing
// and is not kept, and the listed.invalid page from SetUp goes as an address scrap with one alert,
// which makes three scraps in all.
TEST_F(CaptureWindow, TheScrapContentsObjectSendsWhatThePageGaveItWithNoSenderAndKeepsNothing)
{
    ComPtr<IDispatch> object;
    ASSERT_EQ(CZuntSmallObject::Create(IID_IDispatch, object.PutVoid()), S_OK);
    DISPID id = 0;
    char16_t name[] = u"ScrapContents";
    LPOLESTR names[] = {name};
    ASSERT_EQ(object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 1);
    // Four nulls: the styled-content call with empty arguments and an empty STYLE element.
    VARIANT args[4];
    for (VARIANT& v : args)
        v.vt = VT_NULL;
    DISPPARAMS params{args, nullptr, 4, 0};
    Variant result;
    ASSERT_EQ(object->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
    ASSERT_EQ(Scraps().size(), 1u);
    EXPECT_EQ(Scraps()[0].wparam, 0u);
    EXPECT_EQ(Scraps()[0].code, kScrapContent);
    EXPECT_EQ(Scraps()[0].text, "AddStyledContent( '\\x3CSTYLE>\\x3C/STYLE>', '', '', '', '', 'text', '');");

    auto* small = static_cast<CZuntSmallObject*>(object.Get());
    const std::string title = "It's </script>\n";
    EXPECT_EQ(small->ScrapContents(title, "b { color: red; }", "<b>x</b>", "http://a/?q='"), S_OK);
    ASSERT_EQ(Scraps().size(), 2u);
    EXPECT_EQ(Scraps()[1].text, StyledContentCall("<STYLE>b { color: red; }</STYLE>", "<b>x</b>", "http://a/?q='", title, ""));

    g_signed_in = 0;
    // Signed out: this call must leave no scrap, now or when the next call goes.
    EXPECT_EQ(small->ScrapContents("t", "", "c", "http://a/"), S_OK);
    g_signed_in = 1;
    EXPECT_EQ(small->ScrapContents("t", "", "c", "http://listed.invalid/page"), S_OK);
    ASSERT_EQ(Scraps().size(), 3u);
    EXPECT_EQ(Scraps()[2].code, kScrapAddress);
    EXPECT_EQ(Scraps()[2].text, PageAddressCall("http://listed.invalid/page", "t"));
    EXPECT_TRUE(PumpUntil([] { return Count(Wmz().showAlertMessage) == 1; }));
}

} // namespace
