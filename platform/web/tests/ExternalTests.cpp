// window.external: synchronous calls from page script into this thread, values both ways, and the
// host's per-frame decision.

#include "WebTestFixture.h"

#include <platform/web/PageScript.h>
#include <platform/web/PageSession.h>

#include <platform/base/Tick.h>
#include <platform/com/DispatchTable.h>
#include <platform/kernel/Sync.h>
#include <platform/user/User.h>
#include <tests/support/Slowdown.h>

#include <algorithm>
#include <functional>

using namespace win;
using namespace webtest;

namespace {

// The host's window.external: Echo(text, n) gives "text:2n"; Same(element) gives the element back;
// Reenter() tries to run script in the calling page and gives the HRESULT; Hold(ms) runs
// during_hold, then the message loop for ms milliseconds before it answers (a host showing a
// window of its own); the properties Name and Self (the host again) can only be read.
class Host final : public DispatchObject<Host> {
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    static const DispatchTable<Host>& Table()
    {
        static const DispatchTable<Host> table{{
            {1, u"Echo", DISPATCH_METHOD,
             [](Host& host, DispatchCall& call) {
                 std::string text;
                 LONG n = 0;
                 if (HRESULT hr = call.GetUtf8(0, text); FAILED(hr))
                     return hr;
                 if (HRESULT hr = call.GetLong(1, n); FAILED(hr))
                     return hr;
                 ++host.calls;
                 host.echoed = text;
                 call.SetResultUtf8(text + ":" + std::to_string(2 * n));
                 return S_OK;
             }},
            {2, u"Same", DISPATCH_METHOD,
             [](Host& host, DispatchCall& call) {
                 ComPtr<IDispatch> element;
                 if (HRESULT hr = call.GetDispatch(0, element); FAILED(hr))
                     return hr;
                 web::ElementRef ref;
                 host.element_arrived = web::ElementOf(element.Get(), &ref);
                 call.SetResult(Variant(element.Get()));
                 return S_OK;
             }},
            {3, u"Reenter", DISPATCH_METHOD,
             [](Host& host, DispatchCall& call) {
                 nlohmann::json value;
                 call.SetResult(static_cast<LONG>(host.browser->ExecScript("1", &value)));
                 return S_OK;
             }},
            // Sends the page a script without waiting for it (it goes once this call has answered).
            {7, u"PostLater", DISPATCH_METHOD,
             [](Host& host, DispatchCall&) { return host.browser->ExecScript("window.order.push('posted')"); }},
            {8, u"Hold", DISPATCH_METHOD,
             [](Host& host, DispatchCall& call) {
                 LONG ms = 0;
                 if (HRESULT hr = call.GetLong(0, ms); FAILED(hr))
                     return hr;
                 if (host.during_hold)
                     host.during_hold();
                 const DWORD start = GetTickCount();
                 for (MSG msg; GetTickCount() - start < static_cast<DWORD>(ms);) {
                     // Untranslated: the characters are posted as they are typed.
                     while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                         DispatchMessage(&msg);
                     MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
                 }
                 return S_OK;
             }},
            {4, u"Name", DISPATCH_PROPERTYGET,
             [](Host& host, DispatchCall& call) {
                 ++host.gets;
                 call.SetResultUtf8("호스트");
                 return S_OK;
             }},
            {5, u"Self", DISPATCH_PROPERTYGET,
             [](Host& host, DispatchCall& call) {
                 ++host.gets;
                 call.SetResult(Variant(static_cast<IDispatch*>(&host)));
                 return S_OK;
             }},
            // Strip(collection): the tag of each item, then its onclick set to null; the length.
            {6, u"Strip", DISPATCH_METHOD,
             [](Host& host, DispatchCall& call) {
                 ComPtr<IDispatch> list;
                 if (HRESULT hr = call.GetDispatch(0, list); FAILED(hr))
                     return hr;
                 Variant length;
                 LONG count = 0;
                 if (HRESULT hr = DispatchByName(list.Get(), u"length", DISPATCH_PROPERTYGET, nullptr, 0, &length);
                     FAILED(hr) || !length.ToLong(count))
                     return E_FAIL;
                 for (LONG i = 0; i <= count; ++i) {
                     Variant index(i), item, tag;
                     DispatchByName(list.Get(), u"item", DISPATCH_METHOD, &index, 1, &item);
                     if (item.vt != VT_DISPATCH) {
                         host.tags += "(none)";
                         continue;
                     }
                     std::string text;
                     if (SUCCEEDED(DispatchByName(item.pdispVal, u"tagName", DISPATCH_PROPERTYGET, nullptr, 0, &tag)))
                         tag.ToUtf8(text);
                     host.tags += text + " ";
                     Variant null;
                     null.vt = VT_NULL;
                     DispatchByName(item.pdispVal, u"onclick", DISPATCH_PROPERTYPUT, &null, 1, nullptr);
                 }
                 call.SetResult(count);
                 return S_OK;
             }},
        }};
        return table;
    }

    std::string tags;
    int calls = 0;
    std::string echoed; // the last text Echo was given
    int gets = 0;
    bool element_arrived = false;
    WebBrowser* browser = nullptr;
    std::function<void()> during_hold;
};

class External : public WebTest {
protected:
    static void SetUpTestSuite()
    {
        WebTest::SetUpTestSuite();
        server_->Get("/host", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<body><p id=p>host</p><iframe name=other src='http://localhost:" +
                                std::to_string(port_) + "/plain'></iframe></body>",
                            "text/html");
        });
        server_->Get("/plain", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>plain</p>", "text/html");
        });
        // A text box at the top left that logs what reaches it.
        server_->Get("/input", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<body style='margin:0'><input id=field style='width:200px;height:40px'><script>"
                            "window.heard = [];"
                            "for (const t of ['mousedown', 'mouseup', 'click']) field.addEventListener(t, () => heard.push(t));"
                            "field.addEventListener('keydown', e => heard.push('keydown ' + e.keyCode));"
                            "field.addEventListener('input', () => heard.push('input ' + field.value));"
                            "</script></body>",
                            "text/html");
        });
        // Links and forms of every aim, a frame named "side" of the page's own origin and one of
        // another origin.
        server_->Get("/opener", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "<body style='margin:0'>"
                "<a id=blank target=_blank href='/plain?blank'>blank</a>"
                "<a id=kept target=_blank href='/plain?kept' onclick='return false'>kept</a>"
                "<a id=toside target=side href='/plain?side'>side</a>"
                "<a id=named target=nowhere href='/plain?named'><b id=inside>named</b></a>"
                "<a id=stopped target=_blank href='/plain?stopped' style='display:block;height:40px'>stopped</a>"
                "<form id=get target=_blank action='/plain'><input name=q value=1></form>"
                "<form id=post target=_blank method=post action='/plain'><input name=q value=1></form>"
                "<iframe name=side src='/plain'></iframe><iframe name=other src='http://localhost:" +
                    std::to_string(port_) + "/plain'></iframe></body>",
                "text/html");
        });
    }

    void SetUp() override
    {
        WebTest::SetUp();
        host_.browser = browser_.get();
        browser_->SetExternal(&host_);
        log_.allow = [this](const std::string& url, bool) { return url.rfind(Url("/"), 0) == 0; };
    }

    std::string OtherFrame()
    {
        for (auto& frame : browser_->Session().Frames())
            if (!frame.parent.empty())
                return frame.id;
        return {};
    }

    Host host_;
};

TEST_F(External, SynchronousCallPassesValuesBothWays)
{
    ASSERT_TRUE(Load(Url("/host")));
    EXPECT_EQ(Eval("window.external.Echo('가나다', 21) + '!'"), "가나다:42!");
    EXPECT_EQ(Eval("window.external.Same(document.getElementById('p')) === document.getElementById('p')"), true);
    EXPECT_TRUE(host_.element_arrived);
    EXPECT_EQ(Eval("try { window.external.Missing(); 'no' } catch (e) { 'threw' }"), "threw");
    EXPECT_EQ(Eval("window.external.Reenter()"), static_cast<LONG>(RPC_E_CANTCALLOUT_ININPUTSYNCCALL));
    EXPECT_EQ(host_.calls, 1);
}

// Each call runs the host once; the page's own debugger statements stop nothing, and no binding
// of the host is in the page's reach.
TEST_F(External, EachCallRunsOnceAndThePagesDebuggerStatementsGoOn)
{
    ASSERT_TRUE(Load(Url("/host")));
    EXPECT_EQ(Eval("typeof __zuntCall + typeof __zuntOpen"), "undefinedundefined");
    EXPECT_EQ(Eval("debugger; window.external.Echo('a', 1)"), "a:2");
    EXPECT_EQ(Eval("window.external.Echo('b', 2)"), "b:4");
    EXPECT_EQ(Eval("(function () { debugger; return 7; })()"), 7);
    EXPECT_EQ(Eval("window.external.Echo('c', 3) + window.external.Echo('d', 4)"), "c:6d:8");
    EXPECT_EQ(host_.calls, 4);
}

// A script the host sent while the page was busy runs after the page's script, not inside a call
// the page makes meanwhile (where the page waits for the host).
TEST_F(External, AScriptTheHostSentWaitsUntilThePageIsDone)
{
    ASSERT_TRUE(Load(Url("/host")));
    Eval("window.external.Echo('warm', 1); window.external.Echo('warm', 2); 0");
    EXPECT_EQ(Eval("window.order = []; window.external.PostLater();"
                   "for (const t = performance.now(); performance.now() - t < 100;) {}"
                   "window.external.Echo('x', 1); order.push('called'); order.join()"),
              "called");
    ASSERT_TRUE(PumpUntil([&] { return Eval("order.join()") == "called,posted"; }, 5000)) << Eval("order.join()");
}

// Scripts the host posts while the page waits in a call, before the call and during it, run once
// each, in the order posted, after the page's script.
TEST_F(External, ScriptsPostedAroundACallRunOnceAfterIt)
{
    ASSERT_TRUE(Load(Url("/host")));
    host_.during_hold = [this] { browser_->ExecScript("order.push('during')"); };
    EXPECT_EQ(Eval("window.order = []; window.external.PostLater(); window.external.Hold(200);"
                   "order.push('called'); order.join()"),
              "called");
    ASSERT_TRUE(PumpUntil([&] { return Eval("order.length") == 3; }, 5000)) << Eval("order.join()");
    EXPECT_EQ(Eval("order.join()"), "called,posted,during");
}

// A script posted to a page that waits in a call the host has not got to yet (a slow host, busy
// with something else for seconds) runs once, after the page's script, whenever the host answers.
TEST_F(External, AScriptPostedWhileASlowHostKeepsThePageWaitingRunsOnceAfter)
{
    ASSERT_TRUE(Load(Url("/host")));
    Eval("window.external.Echo('warm', 1); window.external.Echo('warm', 2); 0");
    ASSERT_EQ(browser_->ExecScript("window.order = []; window.external.Echo('a', 1); order.push('called')"), S_OK);
    // Busy without its message loop, the host lets the page reach its call and wait there, then
    // posts; and stays busy longer than any retry of a script the page refused would last.
    Sleep(300);
    ASSERT_EQ(browser_->ExecScript("order.push('posted')"), S_OK);
    Sleep(5000);
    ASSERT_TRUE(PumpUntil([&] { return Eval("order.length") == 2; }, 5000)) << Eval("order.join()");
    EXPECT_EQ(Eval("order.join()"), "called,posted");
}

// The member's click and keys while the page waits in its call (the host showing a window of its
// own meanwhile) reach the page once each, in order, after the call has returned there.
TEST_F(External, InputDuringACallArrivesOnceInOrderAfterIt)
{
    ASSERT_TRUE(Load(Url("/input")));
    const HWND window = browser_->Window();
    host_.during_hold = [window] {
        const LPARAM at = MAKELPARAM(20, 20);
        PostMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessage(window, WM_LBUTTONUP, 0, at);
        PostMessage(window, WM_KEYDOWN, 'A', 0);
        PostMessage(window, WM_CHAR, 'a', 0);
        PostMessage(window, WM_KEYUP, 'A', 0);
    };
    const DWORD start = GetTickCount();
    EXPECT_EQ(Eval("window.external.Hold(200); heard.push('returned'); heard.join()"), "returned");
    // The host did not wait for input the page could not take before the call returned.
    EXPECT_LT(GetTickCount() - start, 2000u);
    const std::string all = "returned,mousedown,mouseup,click,keydown 65,input a";
    EXPECT_TRUE(PumpUntil([&] { return Eval("heard.length") == 6; }, 5000)) << Eval("heard.join()");
    EXPECT_EQ(Eval("heard.join()"), all);
}

// What a script the host posts throws, posted outside a call or during one, is reported in its
// page as the page's own uncaught errors are.
TEST_F(External, WhatAPostedScriptThrowsIsReportedInThePage)
{
    ASSERT_TRUE(Load(Url("/host")));
    Eval("window.reported = []; window.onerror = m => { reported.push(String(m)); }; 0");
    struct Case {
        const char* script;
        bool during_call;
        const char* reported; // part of the message window.onerror hears
    } cases[] = {
        {"throw new Error('boom')", false, "boom"},
        {"throw 'plain'", false, "plain"},
        {"this is not script", false, "SyntaxError"},
        {"throw new TypeError('held')", true, "held"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Eval("reported = []; 0");
        if (c.during_call) {
            host_.during_hold = [&] { browser_->ExecScript(c.script); };
            Eval("window.external.Hold(0); 0");
        } else {
            EXPECT_EQ(browser_->ExecScript(c.script), S_OK);
        }
        ASSERT_TRUE(PumpUntil([&] { return Eval("reported.length") == 1; }, 5000));
        EXPECT_NE(Eval("reported[0]").get<std::string>().find(c.reported), std::string::npos) << Eval("reported[0]");
    }
}

TEST_F(External, PropertiesAreReadAndMethodsStayCallable)
{
    ASSERT_TRUE(Load(Url("/host")));
    EXPECT_EQ(Eval("window.external.Name"), "호스트");
    // An object read from a property answers its own members, methods included.
    EXPECT_EQ(Eval("const s = window.external.Self; s.Name + ':' + s.Echo('a', 2)"), "호스트:a:4");
    EXPECT_EQ(Eval("typeof window.external.Echo"), "function");
    EXPECT_EQ(Eval("window.external.Echo('b', 1) + window.external.Echo('c', 1)"), "b:2c:2");
    EXPECT_EQ(host_.gets, 3);
    EXPECT_EQ(host_.calls, 3);
}

TEST_F(External, FrameTheHostDoesNotAllowThrowsAndReachesNoHandler)
{
    ASSERT_TRUE(Load(Url("/host")));
    const std::string other = OtherFrame();
    ASSERT_FALSE(other.empty());
    nlohmann::json value;
    ASSERT_EQ(browser_->ExecScript("try { window.external.Echo('x', 1); 'called' } catch (e) { 'threw' }", &value,
                                   other),
              S_OK);
    EXPECT_EQ(value, "threw");
    ASSERT_EQ(browser_->ExecScript("try { window.external.Name; 'read' } catch (e) { 'threw' }", &value, other), S_OK);
    EXPECT_EQ(value, "threw");
    EXPECT_EQ(host_.calls, 0);
    EXPECT_EQ(host_.gets, 0);
    // A page cannot reach the reserved address around the proxy either.
    ASSERT_EQ(browser_->ExecScript("fetch('https://zunt.external.invalid/call', {method: 'POST', "
                                   "body: JSON.stringify({name: 'Echo', args: ['y', 2]})}).then(r => r.status)",
                                   &value, other),
              S_OK);
    EXPECT_EQ(value, 403);
    EXPECT_EQ(host_.calls, 0);
}

TEST_F(External, ACollectionArrivesWithItsElementsAndTheirHandlersCanBeTaken)
{
    ASSERT_TRUE(Load(Url("/host")));
    ASSERT_EQ(Eval("document.body.insertAdjacentHTML('beforeend', '<b id=a onclick=\"void 0\">a</b>"
                   "<i id=b onclick=\"void 0\">b</i><u id=c onclick=\"void 0\">c</u>'); 0"),
              0);
    // Only the collection's elements lose the handler; the writes are in place when the call returns.
    EXPECT_EQ(Eval("const n = window.external.Strip(document.querySelectorAll('#a, #b'));"
                   "n + ':' + [a, b, c].map(e => e.onclick === null ? 'null' : 'set').join()"),
              "2:null,null,set");
    EXPECT_EQ(host_.tags, "B I (none)");
    // A live collection crosses as a static one does.
    host_.tags.clear();
    EXPECT_EQ(Eval("window.external.Strip(document.getElementsByTagName('u'))"), 1);
    EXPECT_EQ(host_.tags, "U (none)");
    EXPECT_EQ(Eval("c.onclick === null"), true);
}

// A call past the bounds of what one call may carry fails in the page as a script error, and the
// host's thread neither reads nor builds it; a call just inside each bound goes through.
TEST_F(External, ACallPastItsBoundsIsAScriptErrorAndTheHostGoesOn)
{
    ASSERT_TRUE(Load(Url("/host")));
    const std::string entries = std::to_string(web::kMaxCollectionEntries);
    const std::string bytes = std::to_string(web::kMaxCallBytes);
    ASSERT_EQ(Eval("const box = document.createElement('div'); document.body.append(box);"
                   "window.fill = n => { box.innerHTML = '<i></i>'.repeat(n); return box.children; }; 0"),
              0);
    struct Case {
        const char* what;
        std::string script;
        const char* outcome;
    };
    const Case cases[] = {
        {"a collection at the bound", "String(window.external.Strip(fill(" + entries + ")))", "ok"},
        {"a collection past it", "String(window.external.Strip(fill(" + entries + " + 1)))", "threw"},
        {"a page's worth of elements", "String(window.external.Strip(fill(200000)))", "threw"},
        {"text that fits", "window.external.Echo('x'.repeat(" + bytes + " - 1000), 1).length", "ok"},
        {"text past the bound", "window.external.Echo('x'.repeat(" + bytes + "), 1).length", "threw"},
        {"a small call after them", "window.external.Echo('a', 1)", "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int calls = host_.calls;
        host_.tags.clear();
        host_.echoed.clear();
        const auto started = GetTickCount();
        // The page runs the call on its own and tells its outcome through one more call, so that
        // nothing but the bound below limits how long the call may take: a script read of the
        // host's waits less than a call at the bound takes under a thread checker.
        ASSERT_EQ(browser_->ExecScript("setTimeout(() => { let outcome = 'ok'; try { " + c.script +
                                           " } catch (e) { outcome = 'threw' } window.external.Echo('outcome ' + outcome, 0) }, 0)",
                                       nullptr),
                  S_OK);
        // Building the page's side of a large call takes its seconds on a busy machine; a call the
        // host took in whole took half a minute at half this size, or never ended.
        const DWORD bound = 30000 * testsupport::kSlowdown;
        EXPECT_TRUE(PumpUntil([&] { return host_.echoed.rfind("outcome ", 0) == 0; }, static_cast<int>(bound)));
        EXPECT_EQ(host_.echoed, std::string("outcome ") + c.outcome);
        EXPECT_LT(GetTickCount() - started, bound);
        if (std::string(c.outcome) == "threw") {
            EXPECT_EQ(host_.calls, calls + 1) << "the outcome's own call only";
            EXPECT_TRUE(host_.tags.empty()) << host_.tags.size() << " bytes of tags";
        }
    }
    EXPECT_EQ(Eval("window.external.Echo('b', 2)"), "b:4");
}

// The page keeps the host's bounds, written into the bridge's declaration of them as the script
// is embedded; a declaration that the embedding no longer finds would leave the page with bounds
// of its own, and nothing else would tell.
TEST(BridgeScript, DeclaresTheHostsBoundsOnACall)
{
    const std::string declaration = "const maxCallBytes = " + std::to_string(web::kMaxCallBytes) +
                                    ", maxEntries = " + std::to_string(web::kMaxCollectionEntries) + ";";
    EXPECT_NE(web::BridgeScript().find(declaration), std::string::npos)
        << "the bridge declares its bounds otherwise than as: " << declaration;
}

TEST_F(External, SizeRequestsOfTheTopDocumentReachTheHost)
{
    ASSERT_TRUE(Load(Url("/host")));
    log_.entries.clear();
    Eval("window.resizeTo(320, 240); 0");
    Eval("window.resizeBy(-20, 10.7); innerWidth + 'x' + innerHeight");
    const std::string inner = Eval("innerWidth + ' ' + innerHeight").get<std::string>();
    const int width = std::stoi(inner), height = std::stoi(inner.substr(inner.find(' ')));
    ASSERT_EQ(log_.entries.size(), 4u);
    EXPECT_EQ(log_.entries[0], "width 320");
    EXPECT_EQ(log_.entries[1], "height 240");
    EXPECT_EQ(log_.entries[2], "width " + std::to_string(width - 20));
    EXPECT_EQ(log_.entries[3], "height " + std::to_string(height + 10));
    // A frame's request reaches nobody.
    const std::string other = OtherFrame();
    ASSERT_FALSE(other.empty());
    nlohmann::json value;
    browser_->ExecScript("window.resizeTo(10, 10); 0", &value, other);
    EXPECT_EQ(log_.entries.size(), 4u);
}

// A page asks for new windows in many ways; each reaches the host as the address it would have
// loaded, and none leaves a window of its own in the browser. Forms aimed at new windows go
// nowhere, and the page stays.
TEST_F(External, NewWindowsThePageAsksForGoToTheHostAsAddresses)
{
    ASSERT_TRUE(Load(Url("/opener")));
    const std::string page = Url("/opener");
    struct Case {
        const char* script;
        std::string heard; // the host's entry, "" for none
        nlohmann::json answer;
    } cases[] = {
        {"String(window.open('/plain?open'))", "window " + Url("/plain?open") + " from " + page, "null"},
        {"String(window.open('/plain?empty', ''))", "window " + Url("/plain?empty") + " from " + page, "null"},
        {"String(window.open('/plain?frame', 'side') === frames.side)", "", "true"},
        {"blank.click(); 0", "window " + Url("/plain?blank") + " from " + page, 0},
        {"kept.click(); 0", "", 0},
        {"inside.click(); 0", "window " + Url("/plain?named") + " from " + page, 0},
        {"document.getElementById('get').submit(); 0", "", 0},
        {"document.getElementById('get').requestSubmit(); 0", "", 0},
        {"document.getElementById('post').submit(); 0", "", 0},
        {"document.getElementById('post').requestSubmit(); 0", "", 0},
    };
    for (const Case& c : cases) {
        log_.entries.clear();
        EXPECT_EQ(Eval(c.script), c.answer) << c.script;
        // The page does not wait for the host to hear it: what it asked is heard before the answer
        // to a script sent after it.
        EXPECT_EQ(Eval("location.href"), page) << c.script;
        if (!c.heard.empty())
            PumpUntil([&] { return std::find(log_.entries.begin(), log_.entries.end(), c.heard) != log_.entries.end(); },
                      5000);
        std::vector<std::string> windows;
        for (const std::string& entry : log_.entries)
            if (entry.rfind("window ", 0) == 0)
                windows.push_back(entry);
        EXPECT_EQ(windows, c.heard.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.heard})
            << c.script;
    }
    // The link aimed at the frame loads there, and the page stays.
    log_.entries.clear();
    Eval("toside.click(); 0");
    EXPECT_TRUE(PumpUntil([&] {
        return std::find(log_.entries.begin(), log_.entries.end(), "document " + Url("/plain?side") + " frame") !=
               log_.entries.end();
    }));
    EXPECT_EQ(Eval("location.href"), page);
}

// Only the documents the host allows may have it open a window: a frame of another origin, and
// every document once the host allows none, get nothing, and their window.open answers null.
TEST_F(External, NewWindowsOfDocumentsTheHostDoesNotAllowReachNobody)
{
    ASSERT_TRUE(Load(Url("/opener")));
    std::string other;
    for (auto& frame : browser_->Session().Frames())
        if (frame.url.rfind("http://localhost:", 0) == 0)
            other = frame.id;
    ASSERT_FALSE(other.empty());
    log_.entries.clear();
    nlohmann::json value;
    ASSERT_EQ(browser_->ExecScript("String(window.open('/plain?other'))", &value, other), S_OK);
    EXPECT_EQ(value, "null");
    log_.allow = [](const std::string&, bool) { return false; };
    EXPECT_EQ(Eval("String(window.open('/plain?refused'))"), "null");
    Eval("blank.click(); 0");
    for (const std::string& entry : log_.entries)
        EXPECT_NE(entry.rfind("window ", 0), 0u) << entry;
}

// A click the page keeps from reaching the bridge still opens no window here: the browser closes
// the one it made for the member's click.
TEST_F(External, AWindowMadePastTheBridgeIsClosed)
{
    ASSERT_TRUE(Load(Url("/opener")));
    Eval("stopped.addEventListener('click', e => e.stopPropagation()); 0");
    const nlohmann::json box = Eval("const r = stopped.getBoundingClientRect(); [r.left + 5, r.top + 10]");
    const LPARAM at = (box[1].get<int>() << 16) | box[0].get<int>();
    auto popups = [&] {
        int count = 0;
        const web::CallResult targets = browser_->Session().Call("Target.getTargets");
        for (const auto& target : targets.result["targetInfos"])
            count += !target.value("openerId", "").empty();
        return count;
    };
    SendMessage(browser_->Window(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(browser_->Window(), WM_LBUTTONUP, 0, at);
    // Made, then closed; never left standing.
    const DWORD start = GetTickCount();
    bool seen_gone = false;
    while (GetTickCount() - start < 2000) {
        PumpUntil([] { return false; }, 100);
        seen_gone = popups() == 0;
    }
    EXPECT_TRUE(seen_gone);
    EXPECT_EQ(Eval("location.href"), Url("/opener"));
}

} // namespace
