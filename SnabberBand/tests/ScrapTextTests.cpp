// The scrap's text rules that need no page: escaping, style filtering, table wrapping, the file
// list, the call shapes, the address-only list and the guide tip's placement.

#include <SnabberBand/band/BandSettings.h>
#include <SnabberBand/band/SnabberBandIds.h>
#include <SnabberBand/capture/CCaptureTipWnd.h>
#include <SnabberBand/capture/ClippingList.h>
#include <SnabberBand/capture/ScrapText.h>

#include <platform/gdi/Gdi.h>
#include <platform/gdiplus/Bitmap.h>
#include <platform/gdiplus/GdiplusSession.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>
#include <shared/skin/SkinImage.h>

#include <tests/support/FreshSession.h>
#include <tests/support/SlowHost.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using namespace zunt;
using win::RECT;

namespace {

TEST(EscapeScriptString, KeepsEveryTextInsideItsQuotes)
{
    struct Case {
        std::string text;
        const char* escaped;
    } cases[] = {
        {"It's", "It\\'s"},
        {"a\\b", "a\\\\b"},
        {"x\r\ny", "x\\r\\ny"},
        {"\\'", "\\\\\\'"},                       // the backslash first, so the quote's stays single
        {"say \"hi\"\tnow", "say \"hi\"\tnow"}, // double quotes and tabs stay
        {"</script>", "\\x3C/script>"},
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "a\\u2028b\\u2029"},
        {"한글", "한글"},
        {std::string("cut\0here", 8), "cut"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeScriptString(c.text), c.escaped) << c.text;
}

// A removed declaration takes its semicolon but not the spaces around it, so "BODY { BACKGROUND:
// url(a.gif); COLOR: red }" keeps both spaces and becomes "BODY {  COLOR: red }". P and p keep
// their backgrounds, both upper and lower case are handled, and a sheet ending in an unclosed
// comment is left untouched.
TEST(FilterStyleSheet, TakesBackgroundsOffBoxSelectorsOnly)
{
    struct Case {
        const char* sheet;
        const char* filtered;
    } cases[] = {
        {"BODY { BACKGROUND: url(a.gif); COLOR: red }", "BODY {  COLOR: red }"},
        {"TD { COLOR: red; BACKGROUND-COLOR: blue }", "TD { COLOR: red;  }"},
        {"P { BACKGROUND: red }", "P { BACKGROUND: red }"},
        // The engine's own writing: lower case, every declaration ended.
        {"body { background: red; color: blue; }", "body {  color: blue; }"},
        {".mydiv { background-image: url(x); }\np { background: red; }", ".mydiv {  }\np { background: red; }"},
        {"thead { background: red; background: red; }", "thead {   }"},
        {"table { color: red; } /* tail", "table { color: red; } /* tail"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterStyleSheet(c.sheet), c.filtered) << c.sheet;
    // StyleArgument joins the filtered sheets inside one STYLE element with no separator, and an
    // empty list still gives the empty element.
    EXPECT_EQ(StyleArgument({}), "<STYLE></STYLE>");
    EXPECT_EQ(StyleArgument({"td { background: red; }", "b { color: red; }"}), "<STYLE>td {  }b { color: red; }</STYLE>");
}

// Markup opening with a row or a cell, in either case and after any leading spaces, gets the table
// tag put before it, and a cell also an opening tr. Nothing is closed, and header cells, other
// markup and empty text pass unchanged.
TEST(WrapTableMarkup, PutsRowsAndCellsIntoATable)
{
    struct Case {
        const char* markup;
        const char* wrapped;
    } cases[] = {
        {"<tr><td>a</td></tr>", "<table cellpadding=0 cellspacing=0 border=0><tr><td>a</td></tr>"},
        {"<TD>a</TD>", "<table cellpadding=0 cellspacing=0 border=0><tr><TD>a</TD>"},
        {"  <td class=x>a</td>", "<table cellpadding=0 cellspacing=0 border=0><tr>  <td class=x>a</td>"},
        {"<th>a</th>", "<th>a</th>"},
        {"<div>a</div>", "<div>a</div>"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapTableMarkup(c.markup), c.wrapped) << c.markup;
}

// Every argument goes through the script escaping, so '<' in the style and content becomes \x3C
// and the quote in "It's" becomes \'. The styled call always ends with the arguments 'text' and
// ''.
TEST(ScrapCalls, HaveTheirFixedShapes)
{
    EXPECT_EQ(StyledContentCall("<STYLE></STYLE>", "<b>x</b>", "http://a/", "T", ""),
              "AddStyledContent( '\\x3CSTYLE>\\x3C/STYLE>', '\\x3Cb>x\\x3C/b>', 'http://a/', 'T', '', 'text', '');");
    EXPECT_EQ(PictureCall("C:/t/img.jpg", "http://a/", "It's"), "AddScrappedPhoto('C:/t/img.jpg', 'http://a/', 'It\\'s');");
    EXPECT_EQ(PageAddressCall("http://a/?q='", "T"), "AddScrappedUrl( 'http://a/?q=\\'' , 'T');");
    EXPECT_EQ(BlogAddressCall("http://a/"), "SetRssUrl( 'http://a/');");
    // A local path becomes a file URL with its backslashes turned to slashes. Joining keeps the
    // first of any repeated reference, in order, separated by '|'.
    EXPECT_EQ(LocalFileReference("C:\\users\\m\\img1.jpg"), "file:///C:/users/m/img1.jpg");
    EXPECT_EQ(JoinFileReferences({"file:///a.jpg", "file:///b.jpg", "file:///a.jpg"}), "file:///a.jpg|file:///b.jpg");
}

// Each line of the list is looked for inside the address, case-sensitive. Lines split on LF only,
// so a CR stays in the line and "news.example\r" matches nothing. Empty lines match nothing rather
// than every address.
TEST(ClippingList, MatchesAnyLineAsAFragment)
{
    struct Case {
        const char* list;
        const char* address;
        bool listed;
    } cases[] = {
        {"news.example\nphoto.example", "http://photo.example/a", true},
        {"news.example\nphoto.example", "http://news.example/", true},
        {"news.example\nphoto.example", "http://other.example/", false},
        {"news.example\r\nphoto.example", "http://news.example/", false}, // the CR stays in the line
        {"\n\n", "http://news.example/", false},
        {"", "anything", false},
        {"News.example", "http://news.example/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClippingListMatches(c.list, c.address), c.listed) << c.list << " / " << c.address;
}

// A local server on a free port serves 50,000 filler bytes before the listed line, so a match
// shows the fetch was not cut short. A 404 fails even with a body, an unreachable port fails too,
// and failures leave the list empty.
TEST(ClippingList, IsReadWholeAndAnUnreadableListListsNothing)
{
    httplib::Server server;
    const std::string big = std::string(50000, 'x') + "\nlisted.example\n";
    server.Get("/big", [&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "text/plain"); });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("listed.example", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks, so the server runs on its own thread until stop lets it be joined.
    std::thread thread([&] { server.listen_after_bind(); });
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::string list;
    ASSERT_TRUE(FetchClippingList(base + "/big", &list));
    EXPECT_EQ(list, big);
    EXPECT_TRUE(ClippingListMatches(list, "http://listed.example/")); // past the first 40 KB
    list.clear();
    EXPECT_FALSE(FetchClippingList(base + "/missing", &list));
    EXPECT_FALSE(FetchClippingList("http://127.0.0.1:1/none", &list));
    EXPECT_TRUE(list.empty());
    server.stop();
    thread.join();
}

// A list that does not come holds the checks up no longer than the fetch's deadline, and the
// checks of other threads meanwhile wait for that one fetch instead of each making its own.
TEST(ClippingList, AFetchThatHangsHoldsChecksUpNoLongerThanItsDeadline)
{
    testsupport::SessionRoot();
    // The silent host takes the connection and never answers. Pointing ServiceBase at it and
    // clearing the cached list makes the next check fetch from it.
    testsupport::SlowHost silent(testsupport::SlowHost::Kind::Silent);
    WriteString(win::HKEY_CURRENT_USER, kTivaroSettingsKey, "ServiceBase", silent.Base());
    ResetClippingList();
    const auto start = std::chrono::steady_clock::now();
    std::atomic<int> listed{0};
    std::vector<std::thread> checks;
    for (int i = 0; i < 3; ++i)
        checks.emplace_back([&] { listed += IsClippingListedUrl("http://listed.example/") ? 1 : 0; });
    for (std::thread& check : checks)
        check.join();
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(listed, 0);
    // Three waits in a row would take about three deadlines. Staying under one deadline plus 3 s,
    // with a single connection, shows the other checks shared the first fetch.
    EXPECT_LT(spent, std::chrono::milliseconds(kClippingListDeadlineMs + 3000));
    EXPECT_EQ(silent.Connections(), 1);
    // Cleared again so later tests do not start from this failed fetch.
    ResetClippingList();
}

// Placement takes the anchor point and the tip's width and height. At y 47 the 40-high tip goes
// below, top 47 + 23 = 70. At y 48 it goes above, bottom 48 - 3 = 45 and top 5. Left is x - 45 =
// 55 for both widths.
TEST(CaptureTip, GoesBelowAnAnchorNearTheTop)
{
    bool above = true;
    RECT r = CCaptureTipWnd::Placement(100, 47, 120, 40, &above);
    EXPECT_FALSE(above);
    EXPECT_EQ(r.left, 100 - 60 + 15);
    EXPECT_EQ(r.top, 47 + 23);
    EXPECT_EQ(r.bottom, 47 + 40 + 23);
    r = CCaptureTipWnd::Placement(100, 48, 121, 40, &above);
    EXPECT_TRUE(above);
    EXPECT_EQ(r.left, 100 - 60 + 15);
    EXPECT_EQ(r.right, r.left + 121);
    EXPECT_EQ(r.top, 48 - 40 - 3);
    EXPECT_EQ(r.bottom, 48 - 3);
}

// The tip as it should look: the bubble, and the instruction over it at `at`, both through their
// own alpha, over a ground of `ground` (0xRRGGBB pixels, top-down).
std::vector<std::uint32_t> TipPicture(win::UINT bubble_id, win::UINT text_id, win::POINT at, win::COLORREF ground,
                                      win::SIZE* size)
{
    using namespace win;
    namespace G = win::Gdiplus;
    G::GdiplusSession gdiplus;
    std::unique_ptr<G::Bitmap> bubble(LoadPngResource(bubble_id)), text(LoadPngResource(text_id));
    // An empty result means GDI+ did not start or a picture resource failed to load; size is
    // written only past this point.
    if (!gdiplus.Ok() || !bubble || !text)
        return {};
    HBITMAP bubble_bitmap = nullptr, text_bitmap = nullptr;
    bubble->GetHBITMAP(G::Color(0, 0, 0, 0), &bubble_bitmap);
    text->GetHBITMAP(G::Color(0, 0, 0, 0), &text_bitmap);
    *size = {static_cast<LONG>(bubble->GetWidth()), static_cast<LONG>(bubble->GetHeight())};
    const SIZE text_size{static_cast<LONG>(text->GetWidth()), static_cast<LONG>(text->GetHeight())};
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    // The negative height makes the section top-down, so pixel i is row i / width, column i %
    // width.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), size->cx, -size->cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP sheet = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, sheet);
    HBRUSH brush = CreateSolidBrush(ground);
    RECT all{0, 0, size->cx, size->cy};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    BlendBitmap(dc, bubble_bitmap, *size, {0, 0});
    // The text is blended after the bubble so it lies over it; anything past the bubble's size
    // falls outside the section.
    BlendBitmap(dc, text_bitmap, text_size, at);
    std::vector<std::uint32_t> pixels(static_cast<const std::uint32_t*>(bits),
                                      static_cast<const std::uint32_t*>(bits) + size->cx * size->cy);
    // Only colour is compared, so each pixel's alpha byte is masked off.
    for (std::uint32_t& p : pixels)
        p &= 0xFFFFFF;
    // The old bitmap goes back into the DC before the section is deleted, since GDI does not
    // delete a selected bitmap.
    SelectObject(dc, old);
    DeleteObject(sheet);
    DeleteObject(bubble_bitmap);
    DeleteObject(text_bitmap);
    DeleteDC(dc);
    return pixels;
}

// The instruction sits 6 pixels in and 6 down in a bubble above its anchor, and 16 down in one
// below it, whose pointer takes the top. The shown tip is compared with the pictures laid at
// those places, wherever the ground does not show through.
TEST(CaptureTip, DrawsItsInstructionSixteenPixelsDownWhenBelowTheAnchorAndSixWhenAbove)
{
    testsupport::SessionRoot();
    struct Case {
        int anchor_y;
        win::UINT bubble;
        win::POINT text_at;
    } cases[] = {
        {kTipBelowLimit - 1, kTipBubbleBelow, {6, 16}},
        {kTipBelowLimit, kTipBubbleAbove, {6, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor_y);
        win::SIZE size{};
        // Drawing the same picture over white and over black shows where the ground shows through.
        // Only pixels equal in both are fully covered.
        const std::vector<std::uint32_t> on_white = TipPicture(c.bubble, kTipPictureText, c.text_at, win::RGB(255, 255, 255), &size);
        const std::vector<std::uint32_t> on_black = TipPicture(c.bubble, kTipPictureText, c.text_at, win::RGB(0, 0, 0), &size);
        ASSERT_FALSE(on_white.empty());
        ASSERT_TRUE(CCaptureTipWnd::ShowTip(nullptr, 300, c.anchor_y, 1));
        win::HWND tip = win::FindWindow(kCaptureTipClass, nullptr);
        ASSERT_NE(tip, nullptr);
        // Paints the tip before it is captured.
        win::UpdateWindow(tip);
        win::desktop::Image shown;
        ASSERT_TRUE(win::desktop::CaptureWindow(tip, &shown));
        // The tip is closed before the next case so that FindWindow finds the new one.
        CloseGuideTips();
        ASSERT_EQ(shown.width, size.cx);
        ASSERT_EQ(shown.height, size.cy);
        int compared = 0, different = 0;
        for (std::size_t i = 0; i < on_white.size(); ++i) {
            // Pixels the shown window leaves less than opaque, or where the ground shows through,
            // are skipped. The rest must match within 3 in every colour channel.
            if ((shown.pixels[i] >> 24) != 0xFF || on_white[i] != on_black[i])
                continue;
            ++compared;
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>((shown.pixels[i] >> shift) & 0xFF) -
                             static_cast<int>((on_white[i] >> shift) & 0xFF)) > 3) {
                    ++different;
                    break;
                }
        }
        // At least half the bubble must be compared, so a tip shown almost fully transparent
        // cannot pass.
        EXPECT_GT(compared, size.cx * size.cy / 2);
        EXPECT_EQ(different, 0);
    }
}

} // namespace
