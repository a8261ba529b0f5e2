// Element pictures against Chromium's own screenshot, and one cookie jar for pages and our HTTP
// client.

#include "WebTestFixture.h"

#include <platform/web/CacheFile.h>
#include <platform/web/WebPicture.h>

#include <platform/kernel/Path.h>

#include <platform/gdiplus/ImageCodecs.h>
#include <platform/net/Internet.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <atomic>
#include <mutex>

using namespace win;
using namespace webtest;

namespace {

// The element lies below the 480-pixel viewport.
constexpr char kPicturePage[] = R"(<!doctype html><html><body style='margin:0; height: 1000px'>
<div id=art style='position:absolute; left: 21px; top: 600px; width: 150px; height: 70px; border: 4px solid #0a3;
  background: linear-gradient(90deg, #f00, #00f); color: white; font: 20px NanumGothic'>가나 abc</div>
</body></html>)";

// Counts requests for /pixel.png; the cache test expects it to stay at 1. It is atomic because the
// server's thread increments it while the test thread reads it.
std::atomic<int> pixel_hits{0};
// Guards both cookie strings below: server threads write them and the test reads them afterwards.
std::mutex cookie_mutex;
// The Cookie header of the last request to /page, and below it of the last request to /client-see.
// Each is empty if no such request was made or it carried no cookie.
std::string page_request_cookies;
std::string client_request_cookies;

// Adds this suite's routes to the shared loopback server once, after the base fixture has set it
// up.
class PictureCookie : public WebTest {
protected:
    static void SetUpTestSuite()
    {
        WebTest::SetUpTestSuite();
        server_->Get("/plain-with-pixel", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<img src='/pixel.png'>", "text/html");
        });
        server_->Get("/tall", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<!DOCTYPE html><body style='margin:0'><div style='height:3000px;"
                            "background:linear-gradient(#000000,#ffffff)'></div></body>",
                            "text/html");
        });
        server_->Get("/picture", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kPicturePage, "text/html");
        });
        server_->Get("/pixel.png", [](const httplib::Request&, httplib::Response& res) {
            ++pixel_hits;
            res.set_header("Cache-Control", "max-age=3600");
            // The explicit length of 16 keeps the embedded NUL and the byte after it; without it
            // the string would end at the NUL. The cache test compares the file against these same
            // 16 bytes.
            res.set_content(std::string("\x89PNG\r\n\x1a\nbytes\0\xff", 16), "image/png");
        });
        server_->Get("/client-set", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "fromclient=1; Path=/");
            res.set_content("ok", "text/plain");
        });
        server_->Get("/page", [](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(cookie_mutex);
            page_request_cookies = req.get_header_value("Cookie");
            // The page's own script sets this cookie, so the later client request to /client-see
            // can only carry it if the browser and the client share one jar.
            res.set_content("<script>document.cookie = 'frompage=2; path=/'</script>", "text/html");
        });
        server_->Get("/client-see", [](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(cookie_mutex);
            client_request_cookies = req.get_header_value("Cookie");
            res.set_content("ok", "text/plain");
        });
    }

    // A GET by our HTTP client, cookies on.
    bool ClientGet(const std::string& url)
    {
        // Each call opens and closes its own session. The body is read to its end and discarded.
        // The result says only whether the address could be opened, not what status came back.
        HINTERNET session = InternetOpen("web-tests", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        HINTERNET file = InternetOpenUrl(session, url.c_str(), nullptr, 0, 0, 0);
        char buffer[256];
        DWORD read = 0;
        while (file && InternetReadFile(file, buffer, sizeof buffer, &read) && read > 0) {
        }
        if (file)
            InternetCloseHandle(file);
        InternetCloseHandle(session);
        return file != nullptr;
    }
};

// Reads the whole file into memory. A file that cannot be opened gives no bytes, which is left to
// DecodePng to reject.
bool ReadPng(const std::string& path, Gdiplus::codec::Picture* picture)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Gdiplus::codec::DecodePng({reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()}, *picture) ==
           Gdiplus::Ok;
}

TEST_F(PictureCookie, ElementPictureMatchesChromiumsOwnScreenshot)
{
    ASSERT_TRUE(Load(Url("/picture")));
    HtmlDocument top(browser_.get());
    std::vector<HtmlElement> found;
    ASSERT_EQ(top.QueryAll("#art", &found), S_OK);
    ASSERT_EQ(found.size(), 1u);
    WebPicture picture;
    ASSERT_EQ(CaptureElement(browser_.get(), found[0], &picture), S_OK);
    // 158 is the 150-pixel width plus a 4-pixel border on each side; likewise 78 is 70 plus 8.
    ASSERT_EQ(picture.width, 158);
    ASSERT_EQ(picture.height, 78);

    // Chromium's own command-line screenshot of the whole 1000-pixel page.
    const std::string folder = std::filesystem::temp_directory_path() / ("zunt-web-shot-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string shot = folder + "/shot.png";
    // The 1000-pixel window height lets the shot reach the element, which runs from y 600 to 678
    // and lies beyond our own 480-pixel viewport. timeout kills the run after 60 s.
    const std::string command = "timeout 60 /usr/lib/chromium/chromium --headless --no-sandbox --disable-gpu "
                                "--disable-quic --no-first-run --disable-background-networking "
                                "--disable-component-update --disable-sync --hide-scrollbars "
                                "--font-render-hinting=none --force-color-profile=srgb --user-data-dir=" +
                                folder + "/profile --window-size=640,1000 --screenshot=" + shot + " " +
                                Url("/picture") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Gdiplus::codec::Picture reference;
    ASSERT_TRUE(ReadPng(shot, &reference));
    std::filesystem::remove_all(folder);
    // 678 is 600 plus the element's 78 rows, the lowest row the comparison reads.
    ASSERT_GE(reference.height, 678u);

    int differing = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t ours = picture.pixels[y * picture.width + x];
            // With a zero margin the element sits at left 21, top 600 in page coordinates, so our
            // pixel (x, y) is the screenshot's (21 + x, 600 + y).
            const std::uint32_t theirs = reference.pixels[(600 + y) * reference.width + 21 + x];
            // Compares the three low bytes separately with a tolerance of 2 and ignores the top
            // byte. A pixel counts once, however many of its channels differ.
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(static_cast<int>((ours >> shift) & 0xFF) - static_cast<int>((theirs >> shift) & 0xFF)) > 2) {
                    ++differing;
                    break;
                }
        }
    EXPECT_EQ(differing, 0);
    // The border is the page's green, the gradient runs red to blue.
    EXPECT_EQ(picture.pixels[1] & 0xFFFFFF, 0x00AA33u);
    // Row 10 at column 6 is just inside the left border, where the gradient is nearly pure red
    // (bits 16 to 23). Column 150 is just inside the right border, where the low byte, blue,
    // should be high.
    EXPECT_GT((picture.pixels[10 * 158 + 6] >> 16) & 0xFF, 0xE0u);
    EXPECT_GT(picture.pixels[10 * 158 + 150] & 0xFF, 0xE0u);
}

TEST_F(PictureCookie, CacheFileHoldsTheBytesTheBrowserCached)
{
    ASSERT_TRUE(Load(Url("/plain-with-pixel")));
    ASSERT_TRUE(PumpUntil([] { return pixel_hits > 0; }, 3000));
    std::string path;
    ASSERT_EQ(GetCacheFileForUrl(browser_.get(), Url("/pixel.png"), &path), S_OK);
    // The count left by the earlier wait must still be 1, so looking up the cache file did not
    // fetch the image again.
    EXPECT_EQ(pixel_hits, 1); // from the cache, not fetched again
    EXPECT_NE(path.find("\\Temporary Internet Files\\"), std::string::npos) << path;
    // 12 is the length of "pixel[1].png".
    EXPECT_EQ(path.substr(path.size() - 12), "pixel[1].png");
    // The cache path comes back in Windows form and is turned into a local path before opening.
    std::ifstream in(*ToLinuxPath(path), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string("\x89PNG\r\n\x1a\nbytes\0\xff", 16));
    EXPECT_EQ(GetCacheFileForUrl(browser_.get(), Url("/missing.png"), &path), INET_E_RESOURCE_NOT_FOUND);
}

TEST_F(PictureCookie, CookiesCrossBetweenPagesAndOurClient)
{
    // First the client sets a cookie, then the page must see it both in its request header and
    // through document.cookie. Last, the client must see the cookie the page set.
    ASSERT_TRUE(ClientGet(Url("/client-set")));
    ASSERT_TRUE(Load(Url("/page")));
    {
        std::lock_guard lock(cookie_mutex);
        EXPECT_NE(page_request_cookies.find("fromclient=1"), std::string::npos) << page_request_cookies;
    }
    EXPECT_NE(Eval("document.cookie").get<std::string>().find("fromclient=1"), std::string::npos);
    ASSERT_TRUE(ClientGet(Url("/client-see")));
    std::lock_guard lock(cookie_mutex);
    EXPECT_NE(client_request_cookies.find("frompage=2"), std::string::npos) << client_request_cookies;
}

// A rectangle wholly on the screen is taken as it is shown; one reaching beyond the viewport has
// the page laid out further. Both must be the same place of a scrolled page.
TEST_F(PictureCookie, APictureOnTheScreenMatchesOneReachingBeyondIt)
{
    ASSERT_TRUE(Load(Url("/tall")));
    // The trailing ", 1" gives the expression a plain result.
    Eval("scrollTo(0, 1000), 1");
    WebPicture shown, beyond;
    // After scrolling, the viewport covers page rows 1000 to 1480, so rows 1100 to 1200 are on the
    // screen. The second rectangle runs to 1900, beyond it.
    ASSERT_EQ(CapturePageRect(browser_.get(), RECT{100, 1100, 300, 1200}, &shown), S_OK);
    ASSERT_EQ(CapturePageRect(browser_.get(), RECT{100, 1100, 300, 1900}, &beyond), S_OK);
    ASSERT_EQ(shown.height, 100);
    for (int y : {0, 50, 99}) {
        // The rectangle is 200 pixels wide (300 − 100), so the index is row y, column 10. The
        // gradient is grey, so the low byte stands for every channel.
        const int ours = static_cast<int>(shown.pixels[static_cast<size_t>(y) * 200 + 10] & 0xFF);
        const int theirs = static_cast<int>(beyond.pixels[static_cast<size_t>(y) * 200 + 10] & 0xFF);
        EXPECT_NEAR(ours, theirs, 2) << y;
        // The gradient runs black to white over 3000 rows. For y = 50 the page row is 1150, and
        // 1150 × 255 / 3000 = 97 in integer arithmetic.
        EXPECT_NEAR(ours, (1100 + y) * 255 / 3000, 3) << y;
    }
}

} // namespace

