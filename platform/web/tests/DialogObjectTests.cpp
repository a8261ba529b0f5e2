// ShowHTMLDialog on a res:// page and an http page, and objects that page script creates by ProgID.

#include "WebTestFixture.h"

#include <platform/web/tests/CounterLib.h>

#include <platform/web/HtmlDialog.h>
#include <platform/web/PageSession.h>

#include <platform/com/ClassFactory.h>
#include <platform/com/ClassRegistration.h>
#include <platform/com/Com.h>
#include <platform/com/DispatchTable.h>
#include <platform/resources/Resource.h>
#include <platform/user/User.h>

using namespace win;
using namespace webtest;

namespace {

// Reports its argument and its page size, then closes with them as its return value.
const char kDialogPage[] = "<body><script>onload = function () {"
                           " window.returnValue = dialogArguments + ':' + innerWidth + 'x' + innerHeight;"
                           " window.close(); };</script></body>";
WIN_RESOURCE(dialog_page, RT_HTML, "dialog.htm", kDialogPage);

constexpr CLSID kCounterClsid = {0x6f1d2a90, 0x41c3, 0x4d7e, {0x9a, 0x51, 0x0b, 0x8e, 0x22, 0x6c, 0x13, 0x47}};
constexpr char kCounterProgId[] = "ZuntWebTest.Counter";

// Ping fires OnPing through this browser's session without checking it, so each object test sets
// it before its page creates counters.
WebBrowser* current_browser = nullptr;


class Counter;
// Points at the most recently constructed counter so tests can reach the object the page made; the
// destructor clears it only if it still points at that counter, leaving a newer one in place.
Counter* last_counter = nullptr;

// Add(n) sums; Name is read-write; Ping() fires OnPing("pong") back into the page through the
// browser; Tick(n) fires OnTick(n, "tick") through the counter's own connection point, as a
// control fires its events.
class Counter final : public DispatchObject<Counter>, public IConnectionPointContainer, public IProvideClassInfo {
public:
    Counter() { last_counter = this; }
    ~Counter()
    {
        if (last_counter == this)
            last_counter = nullptr;
    }
    // Both IUnknown and IDispatch get the IDispatch pointer, so the two queries return the same
    // identity; each success adds a reference for the caller, and a miss sets the out pointer to
    // null.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch)
            *object = static_cast<IDispatch*>(this);
        else if (iid == IID_IConnectionPointContainer)
            *object = static_cast<IConnectionPointContainer*>(this);
        else if (iid == IID_IProvideClassInfo)
            *object = static_cast<IProvideClassInfo*>(this);
        else
            return *object = nullptr, E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        // The count is read into a local before the delete so the return value never touches freed
        // members.
        ULONG left = --references_;
        if (!left)
            delete this;
        return left;
    }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    // Only _CounterEvents has a point: the embedded events_ member, with the reference taken on
    // the counter that owns it.
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override
    {
        if (iid != DIID__CounterEvents)
            return *point = nullptr, CONNECT_E_NOCONNECTION;
        *point = &events_;
        AddRef();
        return S_OK;
    }
    // The page names the counter's events from its class in the counter's type library.
    HRESULT GetClassInfo(ITypeInfo** info) override { return CounterLibTypeInfo(CLSID_Counter, info); }

    void Tick(LONG n) { events_.Fire(DISPID_OnTick, {Variant(n), Variant(u"tick")}); }
    // Counts the sinks advised on events_; the tests expect 1 right after the page creates the
    // counter and 0 once a new document loads.
    size_t Listeners() const { return events_.SinkCount(); }
    LONG Total() const { return total_; }

    static const DispatchTable<Counter>& Table()
    {
        // Built once, as a function-local static shared by all counters; each entry pairs a
        // dispid, name and dispatch kind with a handler given the target counter and the call.
        static const DispatchTable<Counter> table{{
            {1, u"Add", DISPATCH_METHOD,
             [](Counter& c, DispatchCall& call) {
                 LONG n = 0;
                 // If argument 0 cannot be read as a LONG, that HRESULT is returned and the total
                 // is unchanged; otherwise the running total comes back, so Add(2) then Add(3)
                 // yields 5.
                 if (HRESULT hr = call.GetLong(0, n); FAILED(hr))
                     return hr;
                 c.total_ += n;
                 call.SetResult(c.total_);
                 return S_OK;
             }},
            {2, u"Name", DISPATCH_PROPERTYGET, [](Counter& c, DispatchCall& call) {
                 call.SetResultUtf8(c.name_);
                 return S_OK;
             }},
            {2, u"Name", DISPATCH_PROPERTYPUT, [](Counter& c, DispatchCall& call) { return call.GetPutUtf8(c.name_); }},
            {3, u"Ping", DISPATCH_METHOD, [](Counter& c, DispatchCall&) {
                 // Ping goes out through the page session rather than events_, and its HRESULT is
                 // the session's.
                 return current_browser->Session().FireObjectEvent(&c, "OnPing", nlohmann::json::array({"pong"}));
             }},
            {4, u"Tick", DISPATCH_METHOD, [](Counter& c, DispatchCall& call) {
                 LONG n = 0;
                 if (HRESULT hr = call.GetLong(0, n); FAILED(hr))
                     return hr;
                 c.Tick(n);
                 return S_OK;
             }},
        }};
        return table;
    }

private:
    // Starts at one for the creator; the factory drops that reference after QueryInterface, so the
    // object lives on only if the query succeeded.
    std::atomic<ULONG> references_{1};
    LONG total_ = 0;
    std::string name_;
    ConnectionPoint events_{*this, DIID__CounterEvents};
};

class DialogObject : public WebTest {
protected:
    static void SetUpTestSuite()
    {
        WebTest::SetUpTestSuite();
        // /stays is a plain page, and /objects embeds it in an iframe so the object tests have a
        // child frame.
        server_->Get("/stays", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>stays open</p>", "text/html");
        });
        server_->Get("/objects", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>objects</p><iframe src='http://localhost:" + std::to_string(port_) + "/stays'></iframe>",
                            "text/html");
        });
        // COM is initialised on this thread before the class object is registered below.
        CoInitialize(nullptr);
        ClassRegistration entry;
        entry.clsid = kCounterClsid;
        entry.description = "web test counter";
        entry.server_path = "C:\\web_tests.exe";
        entry.local_server = true;
        entry.prog_id = kCounterProgId;
        ASSERT_EQ(RegisterComClass(entry), S_OK);
        // Each creation makes a fresh Counter, queries the requested interface and releases the
        // construction reference; on a failed query that release deletes it.
        ClassFactory* factory = ClassFactory::Create([](REFIID iid, void** object) {
            auto* counter = new Counter;
            HRESULT hr = counter->QueryInterface(iid, object);
            counter->Release();
            return hr;
        });
        DWORD cookie = 0;
        // Multiple-use registration lets the one factory serve every ActiveXObject call in the
        // suite; COM holds its own reference, so the local one is dropped next.
        ASSERT_EQ(CoRegisterClassObject(kCounterClsid, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
        factory->Release();
    }
};

TEST_F(DialogObject, ResourceDialogGetsItsArgumentAndReturnsItsValue)
{
    // A non-ASCII argument checks the trip into dialogArguments and back out through returnValue.
    Variant argument(u"인자");
    Variant result;
    ASSERT_EQ(ShowHTMLDialog(frame_window_, "res://web_tests/dialog.htm", &argument,
                             "dialogWidth:300px; dialogHeight:200px; center:yes", &result),
              S_OK);
    std::string text;
    ASSERT_TRUE(result.ToUtf8(text));
    // The page appends innerWidth x innerHeight, so 300x200 shows the content area matches
    // dialogWidth and dialogHeight.
    EXPECT_EQ(text, "인자:300x200");
    EXPECT_TRUE(IsWindowEnabled(frame_window_));
}

TEST_F(DialogObject, HttpDialogIsModalAndCentredOverItsOwner)
{
    // These are statics because the timer callback is a capture-less lambda used as a TIMERPROC.
    static RECT seen{};
    static bool owner_disabled = false;
    // Polls every 200 ms from the dialog's modal loop; once the dialog exists it stops, records
    // whether the owner was disabled and the dialog's rectangle, then posts WM_CLOSE so
    // ShowHTMLDialog returns.
    SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND dialog = FindWindow("ZuntHtmlDialog", nullptr);
        if (!dialog)
            return;
        KillTimer(nullptr, id);
        HWND owner = FindWindow("WebTestFrame", nullptr);
        owner_disabled = !IsWindowEnabled(owner);
        GetWindowRect(dialog, &seen);
        PostMessage(dialog, WM_CLOSE, 0, 0);
    });
    Variant result;
    ASSERT_EQ(ShowHTMLDialog(frame_window_, Url("/stays"), nullptr, "dialogWidth=320px;dialogHeight=160px", &result),
              S_OK);
    // /stays sets no returnValue, so closing it leaves the result VT_EMPTY.
    EXPECT_EQ(result.vt, VT_EMPTY);
    EXPECT_TRUE(owner_disabled);
    RECT owner;
    GetWindowRect(frame_window_, &owner);
    // Compares doubled centres to avoid halving, with 1 of slack for odd sizes: an owner spanning
    // 0..800 sums to 800, as does a dialog spanning 240..560.
    EXPECT_LE(std::abs((seen.left + seen.right) - (owner.left + owner.right)), 1);
    EXPECT_LE(std::abs((seen.top + seen.bottom) - (owner.top + owner.bottom)), 1);
    EXPECT_GE(seen.right - seen.left, 320);
}

TEST_F(DialogObject, PageScriptCreatesObjectsByProgIdAndHearsTheirEvents)
{
    current_browser = browser_.get();
    // Permits only top-level documents from the test server; the iframe's document is refused,
    // which the last check relies on.
    log_.allow = [this](const std::string& url, bool top) { return top && url.rfind(Url("/"), 0) == 0; };
    ASSERT_TRUE(Load(Url("/objects")));
    EXPECT_EQ(Eval("window.c = new ActiveXObject('ZuntWebTest.Counter');"
                   "c.attachEvent('OnPing', function (v) { window.got = v; });"
                   "c.Add(2); c.Name = '준트'; c.Add(3) + ':' + c.Name"),
              "5:준트");
    Eval("c.Ping(); 1");
    // OnPing arrives asynchronously, so messages are pumped for up to 3000 ms until window.got
    // reads "pong".
    EXPECT_TRUE(PumpUntil([&] { return Eval("window.got || ''") == "pong"; }, 3000));
    EXPECT_EQ(Eval("try { new ActiveXObject('No.Such'); 'made' } catch (e) { 'threw' }"), "threw");

    std::string frame;
    // The frame with a parent is the /stays iframe.
    for (auto& f : browser_->Session().Frames())
        if (!f.parent.empty())
            frame = f.id;
    nlohmann::json value;
    ASSERT_EQ(browser_->ExecScript("try { new ActiveXObject('ZuntWebTest.Counter'); 'made' } catch (e) { 'threw' }",
                                   &value, frame),
              S_OK);
    EXPECT_EQ(value, "threw");
}

// The object's connection point reaches the page's handlers however the page attached them,
// and an event fired while the page's call is answered runs before that call returns.
TEST_F(DialogObject, EventsOfAnObjectsConnectionPointReachThePagesHandlers)
{
    current_browser = browser_.get();
    log_.allow = [this](const std::string& url, bool top) { return top && url.rfind(Url("/"), 0) == 0; };
    ASSERT_TRUE(Load(Url("/objects")));
    Eval("window.heard = []; window.c = new ActiveXObject('ZuntWebTest.Counter'); 1");
    ASSERT_NE(last_counter, nullptr);
    // One sink is advised as soon as the page creates the object, before any handler is attached,
    // and attaching handlers adds none.
    EXPECT_EQ(last_counter->Listeners(), 1u);
    struct Case {
        const char* attach;
        const char* detach;
    } cases[] = {
        {"c.attachEvent('OnTick', window.h = function (n, t) { heard.push(n + t); })", "c.detachEvent('OnTick', h)"},
        {"c.attachEvent('ontick', window.h = function (n, t) { heard.push(n + t); })", "c.detachEvent('ONTICK', h)"},
        {"c.OnTick = function (n, t) { heard.push(n + t); }", "c.OnTick = null"},
    };
    LONG n = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.attach);
        Eval(std::string("heard = []; ") + test.attach + "; 1");
        // Fired during the page's own call: heard before the call returns.
        ++n;
        // Odd n is fired during the page's own c.Tick call, so heard already holds it when the
        // expression returns; in the first case n=1 gives "1tick".
        EXPECT_EQ(Eval("c.Tick(" + std::to_string(n) + "); heard.join()"), std::to_string(n) + "tick");
        // Fired by the object on its own, later: heard once the page gets to it.
        last_counter->Tick(++n);
        EXPECT_TRUE(PumpUntil([&] { return Eval("heard.join()") == std::to_string(n - 1) + "tick," + std::to_string(n) + "tick"; }))
            << Eval("heard.join()");
        Eval(std::string(test.detach) + "; heard = []; 1");
        EXPECT_EQ(Eval("c.Tick(0); heard.length"), 0);
    }
}

// An event the object fires outside the page's calls has run in the page when the firing returns,
// with the calls its handler makes to the host: a click passed on next comes after it.
TEST_F(DialogObject, AnEventHasRunInThePageWhenItsFiringReturns)
{
    current_browser = browser_.get();
    log_.allow = [this](const std::string& url, bool top) { return top && url.rfind(Url("/"), 0) == 0; };
    ASSERT_TRUE(Load(Url("/objects")));
    Eval("window.heard = []; window.c = new ActiveXObject('ZuntWebTest.Counter');"
         "c.attachEvent('OnTick', function (n) { heard.push('tick ' + n); c.Add(n); });"
         "addEventListener('mousedown', () => heard.push('down')); 1");
    ASSERT_NE(last_counter, nullptr);
    // When a host-fired Tick returns, its handler has run, including its c.Add(n) call back into
    // the counter, so the total is already 2.
    last_counter->Tick(2);
    EXPECT_EQ(last_counter->Total(), 2);
    last_counter->Tick(3);
    // The click is sent after Tick(3) has returned; a total of 2+3=5 and the order "tick 2,tick
    // 3,down" show that tick ran first.
    SendMessage(browser_->Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessage(browser_->Window(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(last_counter->Total(), 5);
    EXPECT_EQ(Eval("heard.join()"), "tick 2,tick 3,down");
}

// An object made with the host's leave is heard only while the host still allows the document;
// a new document does not hear the objects of the old one, which lets go of them.
TEST_F(DialogObject, EventsReachOnlyDocumentsTheHostAllows)
{
    current_browser = browser_.get();
    bool allowed = true;
    // allowed is captured by reference, so flipping it changes what the host permits while the
    // same document stays loaded.
    log_.allow = [&](const std::string& url, bool top) { return allowed && top && url.rfind(Url("/"), 0) == 0; };
    ASSERT_TRUE(Load(Url("/objects")));
    Eval("window.heard = []; window.c = new ActiveXObject('ZuntWebTest.Counter');"
         "c.attachEvent('OnTick', function (n) { heard.push(n); }); 1");
    ASSERT_NE(last_counter, nullptr);
    Counter* counter = last_counter;
    allowed = false;
    // Fired while the document is refused, so heard must end as "2" alone.
    counter->Tick(1);
    allowed = true;
    counter->Tick(2);
    EXPECT_TRUE(PumpUntil([&] { return Eval("heard.join()") == "2"; })) << Eval("heard.join()");

    // The extra reference keeps the counter alive after the old document lets go of it, so
    // Listeners can still be read.
    counter->AddRef();
    ASSERT_TRUE(Load(Url("/objects")));
    EXPECT_EQ(counter->Listeners(), 0u);
    counter->Release();
}

} // namespace
