// The document model over a fixture page with a frame, a scrolling box, a selection and a style
// sheet.

#include "WebTestFixture.h"

#include <platform/web/HtmlDocument.h>
#include <platform/web/PageSession.h>
#include <platform/web/WebPicture.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

// Ranges of every shape: inside text, across elements and list items, at element boundaries, in a
// table, and in shadow trees.
constexpr char kRangesPage[] = R"HTML(<!doctype html><title>Ranges</title><body>
<div id=a><p id=p1>First <b>bold <i>deep</i></b> end</p><p id=p2>Second <a href=#x>link</a> tail</p>
<ul id=list><li>one<li>two<li>three</ul></div>
<table id=t><tr><td>c1<td>c2</tr><tr><td>c3<td>c4</tr></table><div id=host></div>
<script>
const root = host.attachShadow({mode: 'open'});
root.innerHTML = '<p id=s1>Shadow <b>bold</b> text</p><p id=s2>second <i>part</i></p>';
</script></body>)HTML";

// The same two paragraphs, alone or among many (made by the page's script, which is quicker than
// a browser parsing the same markup): a selection of them costs what they are.
constexpr char kParagraphsPage[] = R"HTML(<!doctype html><title>Paragraphs</title><body><script>
const count = Number(location.search.slice(3));
let markup = '';
for (let i = 0; i < count; ++i)
  markup += '<p id=p' + i + '>Paragraph <b>number</b> <i>' + i + '</i> with <a href=#' + i + '>a link</a></p>';
document.body.innerHTML = markup;
</script></body>)HTML";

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
        server_->Get("/ranges", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kRangesPage, "text/html");
        });
        server_->Get("/paragraphs", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kParagraphsPage, "text/html");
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

// An element the page hands over in a call is numbered by the page's bridge; the host reads
// documents elsewhere, where it is found all the same: its picture is the element's, in the top
// document and in a frame.
TEST_F(Document, AnElementThePageHandedOverIsPicturedWhereItIs)
{
    ASSERT_TRUE(Load(Url("/doc")));
    const auto frames = HtmlDocument::Frames(browser_.get());
    ASSERT_EQ(frames.size(), 2u);
    struct Case {
        std::string frame;
        const char* element;
        RECT on_page;
    };
    const Case cases[] = {{frames[0].id, "#box", {10, 20, 116, 76}}, {frames[1].id, "#s", {300, 0, 500, 40}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        nlohmann::json id;
        ASSERT_EQ(browser_->ExecScript(std::string("__zunt.ref(document.querySelector('") + c.element + "'))", &id, c.frame),
                  S_OK);
        IDispatch* element = web::NewElementDispatch({c.frame, id.get<long>(), std::nullopt});
        WebPicture handed, expected;
        EXPECT_EQ(CaptureElementObject(browser_.get(), element, &handed), S_OK);
        element->Release();
        ASSERT_EQ(CapturePageRect(browser_.get(), c.on_page, &expected), S_OK);
        EXPECT_EQ(handed.width, expected.width);
        EXPECT_EQ(handed.height, expected.height);
        EXPECT_EQ(handed.pixels, expected.pixels);
    }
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

// The markup of a selection is the markup of what it covers, whatever its ends are.
TEST_F(Document, ASelectionsMarkupIsWhatItsRangeCovers)
{
    ASSERT_TRUE(Load(Url("/ranges")));
    Eval("window.shadow = host.shadowRoot; 0");
    struct Case {
        const char* what;
        const char* select; // anchor node, offset, focus node, offset
        const char* html;
    };
    const Case cases[] = {
        {"inside one text node", "p1.firstChild, 1, p1.firstChild, 4", "irs"},
        {"across elements", "p1.querySelector('b').firstChild, 2, p2.querySelector('a').firstChild, 2",
         "<p id=\"p1\"><b>ld <i>deep</i></b> end</p><p id=\"p2\">Second <a href=\"#x\">li</a></p>"},
        {"backwards across elements", "p2.firstChild, 3, p1.lastChild, 2",
         "<p id=\"p1\">nd</p><p id=\"p2\">Sec</p>"},
        {"from an element's start", "a, 0, p2, 1",
         "<p id=\"p1\">First <b>bold <i>deep</i></b> end</p><p id=\"p2\">Second </p>"},
        {"to an element's end", "p1.querySelector('i').firstChild, 2, list, 2",
         "<p id=\"p1\"><b><i>ep</i></b> end</p><p id=\"p2\">Second <a href=\"#x\">link</a> tail</p>\n"
         "<ul id=\"list\"><li>one</li><li>two</li></ul>"},
        {"between element boundaries", "list, 1, list, 3", "<li>two</li><li>three</li>"},
        {"across table rows", "t.rows[0].cells[1].firstChild, 1, t.rows[1].cells[0].firstChild, 1",
         "<tr><td>2</td></tr><tr><td>c</td></tr>"},
        {"across the body", "p2.lastChild, 1, t.rows[0].cells[0].firstChild, 1",
         "<div id=\"a\"><p id=\"p2\">tail</p>\n<ul id=\"list\"><li>one</li><li>two</li><li>three</li></ul></div>\n"
         "<table id=\"t\"><tbody><tr><td>c</td></tr></tbody></table>"},
        {"across a shadow root's children", "shadow.getElementById('s1').firstChild, 2, "
         "shadow.querySelector('i').firstChild, 2", "<p id=\"s1\">adow <b>bold</b> text</p><p id=\"s2\">second <i>pa</i></p>"},
        {"inside a shadow tree's element", "shadow.getElementById('s1').firstChild, 1, shadow.getElementById('s1'), 2",
         "hadow <b>bold</b>"},
    };
    HtmlDocument top(browser_.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Eval(std::string("getSelection().setBaseAndExtent(") + c.select + "); 0");
        HtmlSelection selection;
        ASSERT_EQ(top.Selection(&selection), S_OK);
        EXPECT_EQ(selection.html, c.html);
    }
}

// Two paragraphs selected among 60,000 cost about what they cost alone: the copy a selection is
// read from holds what the range covers, not the whole page.
TEST_F(Document, ASelectionsCostIsTheSelectionsNotThePages)
{
    const auto cost = [&](int paragraphs) {
        // A large page takes its time to be made on a busy machine.
        log_.top_done = log_.failed = false;
        EXPECT_EQ(browser_->Navigate2(Url("/paragraphs?n=" + std::to_string(paragraphs))), S_OK);
        EXPECT_TRUE(PumpUntil([&] { return log_.top_done || log_.failed; }, 120000) && log_.top_done);
        const int first = paragraphs / 2;
        Eval("getSelection().setBaseAndExtent(document.getElementById('p" + std::to_string(first) +
             "').firstChild, 3, document.getElementById('p" + std::to_string(first + 1) + "').firstChild, 1); 0");
        HtmlDocument top(browser_.get());
        HtmlSelection selection;
        // The fastest of a few reads: what the read costs, not what a busy machine adds to it.
        auto fastest = std::chrono::steady_clock::duration::max();
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(top.Selection(&selection), S_OK);
            fastest = std::min(fastest, std::chrono::steady_clock::now() - start);
        }
        const std::string n = std::to_string(first);
        EXPECT_EQ(selection.html, "<p id=\"p" + n + "\">agraph <b>number</b> <i>" + n + "</i> with <a href=\"#" + n +
                                      "\">a link</a></p><p id=\"p" +
                                      std::to_string(first + 1) + "\">P</p>");
        return std::chrono::duration<double, std::milli>(fastest).count();
    };
    const double small = cost(4);
    const double large = cost(60000);
    EXPECT_LT(large, 4 * small + 20) << "two paragraphs alone " << small << " ms, among 60,000 " << large << " ms";
}

} // namespace
