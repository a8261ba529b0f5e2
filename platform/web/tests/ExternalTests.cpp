// window.external: synchronous calls from page script into this thread, values both ways, and the
// host's per-frame decision.

#include "WebTestFixture.h"

#include <platform/web/PageSession.h>

#include <platform/com/DispatchTable.h>

using namespace win;
using namespace webtest;

namespace {

// The host's window.external: Echo(text, n) gives "text:2n"; Same(element) gives the element back;
// Reenter() tries to run script in the calling page and gives the HRESULT; the properties Name
// and Self (the host again) can only be read.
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
        }};
        return table;
    }

    int calls = 0;
    int gets = 0;
    bool element_arrived = false;
    WebBrowser* browser = nullptr;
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

} // namespace
