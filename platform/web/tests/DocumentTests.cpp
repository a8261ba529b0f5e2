// The document model over a fixture page with a frame, a scrolling box, a selection and a style
// sheet.

#include "WebTestFixture.h"

#include <platform/web/HtmlDocument.h>
#include <platform/web/WebPicture.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

using namespace win;
using namespace webtest;

namespace {

std::atomic<int> tracker_hits{0};
std::atomic<int> picture_hits{0};
std::mutex heard_lock;
std::vector<std::string> heard; // what the page's handlers reported, in order

std::vector<std::string> Heard()
{
    std::lock_guard guard(heard_lock);
    return heard;
}

// Every picture in the part to be selected calls back when it loads or fails.
constexpr char kHandlerPage[] = R"HTML(<!doctype html><title>Handlers</title>
<p id=clip>Before <img src="/picture.png" onload="fetch('/heard?load')"> middle <img src="/missing.png" onerror="fetch('/heard?error')"> after</p>)HTML";

constexpr char kPage[] = R"(<!doctype html><html><head><title>Doc</title>
<style>body { margin: 0 } #box { position: absolute; left: 10px; top: 20px; width: 100px; height: 50px;
  overflow: scroll; border: 3px solid red } #inner { height: 400px }</style></head>
<body><div id=box data-x=1><div id=inner>in<b>side</b></div></div>
<p id=text style='position:absolute; top: 200px'>Hello <i>rich</i> world</p>
<iframe name=child src='/child' style='position:absolute; left: 300px; top: 0; width: 200px; height: 100px; border: 0'></iframe>
</body></html>)";

// Text inside open shadow roots, one of them inside another, beside text of the page itself.
constexpr char kShadowPage[] = R"HTML(<!doctype html><title>Shadow</title>
<p id=light>Light text</p><div id=host></div>
<script>
const root = host.attachShadow({mode: 'open'});
root.innerHTML = '<p id=one>Shadow <b>bold</b> text</p><p id=two>second</p><span id=deep></span>';
root.getElementById('deep').attachShadow({mode: 'open'}).innerHTML = '<i>deeper words</i>';
</script>)HTML";

class Document : public WebTest {
protected:
    static void SetUpTestSuite()
    {
        WebTest::SetUpTestSuite();
        server_->Get("/doc", [](const httplib::Request&, httplib::Response& res) { res.set_content(kPage, "text/html"); });
        server_->Get("/child", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<body style='margin:0'><span id=s style='display:block;height:40px'>child</span></body>",
                            "text/html");
        });
        server_->Get("/shadow", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kShadowPage, "text/html");
        });
        server_->Get("/handlers", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kHandlerPage, "text/html");
        });
        server_->Get("/picture.png", [](const httplib::Request&, httplib::Response& res) {
            ++picture_hits;
            // 1 x 1, grey
            static const unsigned char png[] = {
                0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
                0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3A, 0x7E, 0x9B,
                0x55, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x68, 0x00, 0x00, 0x00,
                0x82, 0x00, 0x81, 0x77, 0xCD, 0x72, 0xB6, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE,
                0x42, 0x60, 0x82};
            res.set_header("Cache-Control", "no-store");
            res.set_content(std::string(reinterpret_cast<const char*>(png), sizeof png), "image/png");
        });
        server_->Get("/heard", [](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard guard(heard_lock);
            heard.push_back(req.target.substr(req.target.find('?') + 1));
            res.set_content("", "text/plain");
        });
        server_->Get("/tracker.png", [](const httplib::Request&, httplib::Response& res) {
            ++tracker_hits;
            res.set_content("", "image/png");
        });
    }

    HtmlElement ById(const HtmlDocument& document, const std::string& id)
    {
        std::vector<HtmlElement> found;
        EXPECT_EQ(document.QueryAll("#" + id, &found), S_OK);
        return found.empty() ? HtmlElement() : found[0];
    }
};

TEST_F(Document, ElementsTheirMarkupAttributesAndRectangles)
{
    ASSERT_TRUE(Load(Url("/doc")));
    HtmlDocument top(browser_.get());
    std::string text;
    ASSERT_EQ(top.Title(&text), S_OK);
    EXPECT_EQ(text, "Doc");
    ASSERT_EQ(top.Url(&text), S_OK);
    EXPECT_EQ(text, Url("/doc"));

    HtmlElement hit;
    ASSERT_EQ(top.ElementFromPoint({50, 62}, &hit), S_OK);
    ASSERT_EQ(hit.TagName(&text), S_OK);
    EXPECT_EQ(text, "DIV");
    HtmlElement parent;
    ASSERT_EQ(hit.Parent(&parent), S_OK);
    std::optional<std::string> attr;
    EXPECT_EQ(parent.GetAttribute("data-x", &attr), S_OK);
    EXPECT_EQ(attr, "1");
    EXPECT_EQ(parent.SetAttribute("data-y", "가"), S_OK);
    EXPECT_EQ(parent.RemoveAttribute("data-x"), S_OK);
    EXPECT_EQ(parent.RemoveAttribute("data-x"), S_FALSE);
    EXPECT_EQ(parent.GetAttribute("data-x", &attr), S_FALSE);
    ASSERT_EQ(parent.OuterHtml(&text), S_OK);
    EXPECT_EQ(text, "<div id=\"box\" data-y=\"가\"><div id=\"inner\">in<b>side</b></div></div>");
    ASSERT_EQ(parent.InnerHtml(&text), S_OK);
    EXPECT_EQ(text, "<div id=\"inner\">in<b>side</b></div>");

    HtmlMetrics metrics;
    ASSERT_EQ(parent.Metrics(&metrics), S_OK);
    EXPECT_EQ(metrics.bounding.left, 10);
    EXPECT_EQ(metrics.bounding.top, 20);
    EXPECT_EQ(metrics.bounding.right, 116);
    EXPECT_EQ(metrics.bounding.bottom, 76);
    EXPECT_EQ(metrics.client_left, 3);
    EXPECT_EQ(metrics.scroll_height, 400);
    ASSERT_EQ(parent.SetScroll(0, 30, &metrics), S_OK);
    EXPECT_EQ(metrics.scroll_top, 30);
    ASSERT_EQ(parent.SetScroll(0, 100000, &metrics), S_OK);
    EXPECT_EQ(metrics.scroll_top, 400 - metrics.client_height);

    EXPECT_EQ(top.ElementFromPoint({5, 1000}, &hit), S_FALSE);
    EXPECT_TRUE(hit.IsNull());
}

TEST_F(Document, FramesSelectionStyleSheetsAndInertParsing)
{
    ASSERT_TRUE(Load(Url("/doc")));
    auto frames = HtmlDocument::Frames(browser_.get());
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[0].top);
    EXPECT_EQ(frames[1].name, "child");
    HtmlDocument child(browser_.get(), frames[1].id);
    HtmlElement hit;
    std::string text;
    ASSERT_EQ(child.ElementFromPoint({5, 5}, &hit), S_OK);
    ASSERT_EQ(hit.InnerText(&text), S_OK);
    EXPECT_EQ(text, "child");

    // A picture of the frame's element is the page's picture at the frame's place.
    WebPicture in_frame, on_page;
    ASSERT_EQ(CaptureElement(browser_.get(), hit, &in_frame), S_OK);
    ASSERT_EQ(CapturePageRect(browser_.get(), RECT{300, 0, 500, 40}, &on_page), S_OK);
    EXPECT_EQ(in_frame.width, 200);
    EXPECT_EQ(in_frame.height, 40);
    EXPECT_EQ(in_frame.pixels, on_page.pixels);

    HtmlDocument top(browser_.get());
    Eval("getSelection().selectAllChildren(document.getElementById('text')); 1");
    HtmlSelection selection;
    ASSERT_EQ(top.Selection(&selection), S_OK);
    EXPECT_EQ(selection.text, "Hello rich world");
    EXPECT_EQ(selection.html, "Hello <i>rich</i> world");
    ASSERT_EQ(top.EmptySelection(), S_OK);
    EXPECT_EQ(Eval("getSelection().toString()"), "");
    ASSERT_EQ(top.RestoreSelection(selection), S_OK);
    EXPECT_EQ(Eval("getSelection().toString()"), "Hello rich world");

    std::vector<std::string> sheets;
    ASSERT_EQ(top.StyleSheets(&sheets), S_OK);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_NE(sheets[0].find("#box {"), std::string::npos);

    tracker_hits = 0;
    HtmlElement root;
    ASSERT_EQ(top.ParseInert("<p><img src='/tracker.png'><script>window.ran = 1</script>"
                             "<img src=x onerror='window.ran = 2'></p>",
                             &root),
              S_OK);
    std::vector<HtmlElement> images;
    ASSERT_EQ(root.QueryAll("img", &images), S_OK);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].SetAttribute("src", "file:///C:/x.jpg"), S_OK);
    ASSERT_EQ(images[0].OuterHtml(&text), S_OK);
    EXPECT_EQ(text, "<img src=\"file:///C:/x.jpg\">");
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Eval("window.ran === undefined"), true);
    EXPECT_EQ(tracker_hits, 0);
}

} // namespace

namespace {

// Reading a selection's markup runs nothing of the page: its pictures are neither fetched again
// nor do their onload and onerror handlers run, so the page cannot tell it was clipped. The
// markup is the range's, cut inside its first and last text.
TEST_F(Document, ASelectionsMarkupRunsNoHandlerOfThePageAndFetchesNothing)
{
    ASSERT_TRUE(Load(Url("/handlers")));
    ASSERT_TRUE(PumpUntil([] { return Heard().size() == 2; })) << "the page's own load reports both pictures";
    const int pictures = picture_hits;
    Eval("const clip = document.getElementById('clip'), r = document.createRange();"
         "r.setStart(clip.firstChild, 2); r.setEnd(clip.lastChild, 3);"
         "getSelection().removeAllRanges(); getSelection().addRange(r); 1");
    HtmlDocument top(browser_.get());
    HtmlSelection selection;
    ASSERT_EQ(top.Selection(&selection), S_OK);
    EXPECT_EQ(selection.html, "fore <img src=\"/picture.png\" onload=\"fetch('/heard?load')\"> middle "
                              "<img src=\"/missing.png\" onerror=\"fetch('/heard?error')\"> af");
    EXPECT_EQ(selection.text, "fore  middle  af");
    // Whatever the copies would set off takes a moment: the page gets the time and a round trip.
    PumpUntil([] { return Heard().size() > 2; }, 1500);
    EXPECT_EQ(Eval("getSelection().toString()"), "fore  middle  af");
    std::vector<std::string> got = Heard();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"error", "load"}));
    EXPECT_EQ(picture_hits, pictures);
}

// A selection the member makes inside a shadow tree is the page's selection, not an empty one:
// its text and markup are those of the shadow tree's nodes, and it can be put back.
TEST_F(Document, ASelectionInsideAShadowTreeIsRead)
{
    ASSERT_TRUE(Load(Url("/shadow")));
    Eval("window.shadow = host.shadowRoot; window.deep = shadow.getElementById('deep').shadowRoot; 0");
    struct Case {
        const char* what;
        const char* select; // anchor node, offset, focus node, offset
        const char* text;
        const char* html;
    };
    const Case cases[] = {
        {"in one element", "shadow.querySelector('b').firstChild, 1, shadow.querySelector('b').firstChild, 4",
         "old", "old"},
        {"across the shadow root's children", "shadow.getElementById('one').lastChild, 1, "
         "shadow.getElementById('two').firstChild, 3", "text\n\nsec", "<p id=\"one\">text</p><p id=\"two\">sec</p>"},
        {"in a shadow tree inside another", "deep.querySelector('i').firstChild, 0, "
         "deep.querySelector('i').firstChild, 6", "deeper", "deeper"},
        {"in the page itself", "light.firstChild, 0, light.firstChild, 5", "Light", "Light"},
    };
    HtmlDocument top(browser_.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Eval(std::string("getSelection().setBaseAndExtent(") + c.select + "); 0");
        HtmlSelection selection;
        ASSERT_EQ(top.Selection(&selection), S_OK);
        EXPECT_EQ(selection.text, c.text);
        EXPECT_EQ(selection.html, c.html);
        EXPECT_NE(selection.saved, 0);
        ASSERT_EQ(top.EmptySelection(), S_OK);
        ASSERT_EQ(top.RestoreSelection(selection), S_OK);
        HtmlSelection again;
        ASSERT_EQ(top.Selection(&again), S_OK);
        EXPECT_EQ(again.text, c.text);
    }
}

} // namespace
