#include "MemoryCanvas.h"
#include <tests/support/PictureFolder.h>

#include <platform/gdi/FontCache.h>
#include <platform/gdi/TextLayout.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

using namespace win;
using win::gdi::TextLayout;
using win::test::MemoryCanvas;

namespace {

// Ten pixels a byte: widths that the layout rules can be checked against by hand.
int TenPerByte(std::string_view s) { return static_cast<int>(s.size()) * 10; }

struct LayoutCase {
    const char* name;
    const char* text;
    UINT format;
    int width;
    std::vector<std::string> lines;
};

TEST(TextLayout, LineRules)
{
    const LayoutCase cases[] = {
        {"single line keeps everything", "one two\nthree", DT_SINGLELINE, 30, {"one two\nthree"}},
        {"line breaks split", "one\r\ntwo\nthree", DT_LEFT, 100, {"one", "two", "three"}},
        {"words wrap", "aaa bbb ccc", DT_WORDBREAK, 70, {"aaa bbb", "ccc"}},
        {"trailing spaces do not count", "aaa    bbb", DT_WORDBREAK, 30, {"aaa", "bbb"}},
        {"a long word breaks between characters", "abcdefgh", DT_WORDBREAK, 30, {"abc", "def", "gh"}},
        {"end ellipsis", "abcdefghij", DT_SINGLELINE | DT_END_ELLIPSIS, 80, {"abcde..."}},
        {"word ellipsis cuts at a word", "aaa bbb ccc", DT_SINGLELINE | DT_WORD_ELLIPSIS, 90, {"aaa..."}},
        {"word ellipsis keeps words that fit", "aa bb cc dd", DT_SINGLELINE | DT_WORD_ELLIPSIS, 80, {"aa bb..."}},
        {"word ellipsis on one long word", "abcdefghij", DT_SINGLELINE | DT_WORD_ELLIPSIS, 60, {"abc..."}},
        {"text that fits is left alone", "abc", DT_SINGLELINE | DT_END_ELLIPSIS, 30, {"abc"}},
        {"korean characters are never split", "가나다라", DT_SINGLELINE | DT_END_ELLIPSIS, 80, {"가..."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = TextLayout::Lines(c.text, c.format, c.width, TenPerByte);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i]);
            EXPECT_EQ(lines[i].width, TenPerByte(c.lines[i]));
        }
    }
}

TEST(TextLayout, PrefixCharacters)
{
    EXPECT_EQ(TextLayout::StripPrefix("&File"), "File");
    EXPECT_EQ(TextLayout::StripPrefix("Fish && Chips"), "Fish & Chips");
    EXPECT_EQ(TextLayout::StripPrefix("end&"), "end");
}

struct FaceCase {
    const char* face;
    const char* file_part;
};

TEST(Fonts, WindowsFacesMapToInstalledFiles)
{
    const FaceCase cases[] = {
        {"굴림", "NanumGothic"}, {"돋움", "NanumGothic"}, {"Gulim", "NanumGothic"}, {"Dotum", "NanumGothic"},
        {"Verdana", "DejaVuSans"}, {"MS Shell Dlg", "DejaVuSans"},
    };
    for (const auto& c : cases)
        EXPECT_NE(gdi::FontCache::FileFor(c.face, FW_NORMAL, false).find(c.file_part), std::string::npos) << c.face;
    EXPECT_NE(gdi::FontCache::FileFor("돋움", FW_BOLD, false).find("NanumGothicBold"), std::string::npos);
}

// A face that only the cache of recent ones still keeps is closed when a font asked for again
// pushes it out of them; the closing takes the library's lock, which the open held, and the open
// then waited for good.
TEST(Fonts, AFontAskedForAgainClosesWhatItPushesOutOfTheRecentOnes)
{
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> finished = done->get_future();
    std::thread([done] {
        const auto font = [](int height) {
            LOGFONT f{};
            f.lfHeight = -height;
            std::strcpy(f.lfFaceName, "굴림");
            return f;
        };
        // Held here, then pushed out of the recent ones by more sizes than they keep, each
        // held by them alone.
        const auto held = gdi::FontCache::Open(font(10));
        for (int height = 11; height < 11 + 40; ++height)
            gdi::FontCache::Open(font(height));
        const auto again = gdi::FontCache::Open(font(10));
        done->set_value(held && again == held);
    }).detach();
    if (finished.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the font asked for again waited for good";
        std::_Exit(1);
    }
    EXPECT_TRUE(finished.get());
}

// Selects a font into a DC for the life of the object.
class FontScope {
public:
    FontScope(HDC dc, int height, const char* face, int weight = FW_NORMAL, int width = 0)
        : dc_(dc), font_(CreateFont(height, width, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, face))
    {
        old_ = SelectObject(dc_, font_);
    }
    ~FontScope()
    {
        SelectObject(dc_, old_);
        DeleteObject(font_);
    }
    HFONT font() const { return font_; }

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

TEST(Fonts, HeightsFollowTheSignRule)
{
    MemoryCanvas c(4, 4);
    for (int h : {12, 16, 24}) {
        TEXTMETRIC tm{};
        {
            FontScope f(c.dc(), -h, "Dotum");
            ASSERT_TRUE(GetTextMetrics(c.dc(), &tm));
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, h); // negative: the em height
        }
        {
            FontScope f(c.dc(), h, "Verdana");
            ASSERT_TRUE(GetTextMetrics(c.dc(), &tm));
            EXPECT_NEAR(tm.tmHeight, h, 1); // positive: the cell height
        }
    }
    // A width narrows the characters; bold widens them.
    SIZE normal{}, narrow{}, bold{};
    {
        FontScope f(c.dc(), -12, "Verdana");
        GetTextExtentPoint32(c.dc(), "Hello world mmm", -1, &normal);
    }
    {
        FontScope f(c.dc(), -12, "Verdana", FW_NORMAL, 4);
        GetTextExtentPoint32(c.dc(), "Hello world mmm", -1, &narrow);
    }
    {
        FontScope f(c.dc(), -12, "Verdana", FW_BOLD);
        GetTextExtentPoint32(c.dc(), "Hello world mmm", -1, &bold);
    }
    EXPECT_LT(narrow.cx, normal.cx);
    EXPECT_GT(bold.cx, normal.cx);
    LOGFONT lf{};
    FontScope f(c.dc(), -13, "굴림");
    ASSERT_EQ(GetObject(f.font(), sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_STREQ(lf.lfFaceName, "굴림");
    char face[LF_FACESIZE];
    EXPECT_GT(GetTextFace(c.dc(), sizeof face, face), 0);
    EXPECT_STREQ(face, "굴림");
}

bool WritePng(const std::string& path, MemoryCanvas& c)
{
    std::vector<PIXEL> opaque(static_cast<std::size_t>(c.width() * c.height()));
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            opaque[static_cast<std::size_t>(y * c.width() + x)] = c.at(x, y) | 0xFF000000;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(c.width());
    image.height = static_cast<png_uint_32>(c.height());
    image.format = PNG_FORMAT_BGRA;
    return png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), 0, nullptr) != 0;
}

// FreeType's own rendering of a line of text, as coverage on a grid of the canvas's size: the pen
// starts at x on the given baseline. With `boxes`, every character is drawn as the face's missing
// glyph instead, which is what a drawing without the right glyphs would show.
std::vector<BYTE> FreeTypeLine(const std::string& file, int em, const std::u32string& text, int x, int baseline,
                               int width, int height, bool boxes = false)
{
    std::vector<BYTE> mask(static_cast<std::size_t>(width * height));
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0)
        return mask;
    if (FT_New_Face(lib, file.c_str(), 0, &face) == 0 && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) == 0) {
        for (char32_t c : text) {
            FT_UInt index = boxes ? 0 : FT_Get_Char_Index(face, c);
            if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
                continue;
            const FT_GlyphSlot g = face->glyph;
            for (unsigned row = 0; row < g->bitmap.rows; ++row)
                for (unsigned col = 0; col < g->bitmap.width; ++col) {
                    int px = x + g->bitmap_left + static_cast<int>(col);
                    int py = baseline - g->bitmap_top + static_cast<int>(row);
                    if (px >= 0 && px < width && py >= 0 && py < height)
                        mask[static_cast<std::size_t>(py * width + px)] =
                            g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + col];
                }
            x += static_cast<int>((g->advance.x + 32) >> 6);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return mask;
}

// The share of inked pixels (coverage of half or more, in either picture) that the other picture
// leaves blank within one pixel: antialiasing and rounding differ a little, shapes do not.
double InkMismatch(const std::vector<BYTE>& a, const std::vector<BYTE>& b, int width, int height)
{
    auto near_ink = [&](const std::vector<BYTE>& m, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int nx = x + dx, ny = y + dy;
                if (nx >= 0 && nx < width && ny >= 0 && ny < height && m[static_cast<std::size_t>(ny * width + nx)] >= 64)
                    return true;
            }
        return false;
    };
    int inked = 0, missed = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * width + x);
            if (a[i] >= 128) {
                ++inked;
                missed += near_ink(b, x, y) ? 0 : 1;
            }
            if (b[i] >= 128) {
                ++inked;
                missed += near_ink(a, x, y) ? 0 : 1;
            }
        }
    return inked ? static_cast<double>(missed) / inked : 1.0;
}

TEST(Text, KoreanTextIsDrawnWithTheFacesOwnGlyphsAndIsSavedForALook)
{
    constexpr int kWidth = 320, kHeight = 60, kEm = 20;
    const std::u32string line = U"안녕하세요, 준트 알리미";
    MemoryCanvas c(kWidth, kHeight, false, 0x00FFFFFF);
    TEXTMETRIC tm{};
    {
        FontScope f(c.dc(), -kEm, "돋움");
        ASSERT_TRUE(GetTextMetrics(c.dc(), &tm));
        SetBkMode(c.dc(), TRANSPARENT);
        SetTextColor(c.dc(), RGB(0, 0, 0));
        ASSERT_TRUE(TextOut(c.dc(), 10, 5, "안녕하세요, 준트 알리미", -1));
    }
    std::vector<BYTE> drawn(static_cast<std::size_t>(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            drawn[static_cast<std::size_t>(y * kWidth + x)] = static_cast<BYTE>(0xFF - (c.at(x, y) & 0xFF));
    const std::string file = gdi::FontCache::FileFor("돋움", FW_NORMAL, false);
    const int baseline = 5 + tm.tmAscent;
    EXPECT_LT(InkMismatch(drawn, FreeTypeLine(file, kEm, line, 10, baseline, kWidth, kHeight), kWidth, kHeight), 0.05);
    // The comparison tells glyphs from the boxes a face shows for characters it lacks.
    EXPECT_GT(InkMismatch(drawn, FreeTypeLine(file, kEm, line, 10, baseline, kWidth, kHeight, true), kWidth, kHeight),
              0.2);

    SetTextColor(c.dc(), RGB(0xFF, 0x4E, 0x00));
    FontScope bold(c.dc(), -16, "굴림", FW_BOLD);
    ASSERT_TRUE(TextOut(c.dc(), 10, 34, "새 쪽지 10개 · Verdana 123", -1));
    EXPECT_TRUE(WritePng(testsupport::PictureFolder() + "/gdi-korean-text.png", c));
}

TEST(Text, ExtentMatchesDrawnWidth)
{
    MemoryCanvas c(200, 30, true, 0x00FFFFFF);
    FontScope f(c.dc(), -14, "Verdana");
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32(c.dc(), "Hello", 5, &size));
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc(), &tm);
    EXPECT_EQ(size.cy, tm.tmHeight);
    EXPECT_GT(size.cx, 0);
    // Opaque mode paints exactly the text cell.
    SetBkColor(c.dc(), RGB(0, 0, 255));
    SetTextColor(c.dc(), RGB(0, 0, 255));
    TextOut(c.dc(), 3, 2, "Hello", 5);
    EXPECT_EQ(c.Count(0x000000FF), size.cx * size.cy);
    EXPECT_EQ(c.at(3, 2), 0x000000FFu);
    EXPECT_EQ(c.at(3 + size.cx, 2), 0x00FFFFFFu);
}

// One pass gives what measuring every prefix would: the width up to the end of each byte's
// character, and the whole characters that fit a width.
TEST(Text, ExtentsOfEveryPrefixInOnePass)
{
    MemoryCanvas c(10, 10, true, 0x00FFFFFF);
    FontScope f(c.dc(), -13, "굴림");
    const std::string text = "Ab 가나 c";
    const int n = static_cast<int>(text.size());
    // The width of the text up to the end of the character that byte i belongs to.
    std::vector<int> expected(text.size());
    for (std::size_t end = 0; end < text.size();) {
        std::size_t next = end + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        SIZE prefix{};
        GetTextExtentPoint32(c.dc(), text.c_str(), static_cast<int>(next), &prefix);
        std::fill(expected.begin() + static_cast<std::ptrdiff_t>(end), expected.begin() + static_cast<std::ptrdiff_t>(next), prefix.cx);
        end = next;
    }
    std::vector<int> dx(text.size(), -1);
    SIZE whole{}, reference{};
    ASSERT_TRUE(GetTextExtentExPoint(c.dc(), text.c_str(), n, 0, nullptr, dx.data(), &whole));
    GetTextExtentPoint32(c.dc(), text.c_str(), n, &reference);
    EXPECT_EQ(dx, expected);
    EXPECT_EQ(whole.cx, reference.cx);
    EXPECT_EQ(whole.cy, reference.cy);

    const int after_ga = expected[5]; // "Ab 가": the Korean syllable is bytes 3 to 5
    struct Case {
        const char* what;
        int max_extent;
        int fit;
    } cases[] = {
        {"nothing fits no width", 0, 0},
        {"up to a character's end", after_ga, 6},
        {"a pixel short leaves the character out whole", after_ga - 1, 3},
        {"a pixel past it takes no part of the next", after_ga + 1, 6},
        {"all of it", whole.cx, n},
        {"more room than text", whole.cx + 100, n},
    };
    for (const Case& k : cases) {
        int fit = -1;
        SIZE size{};
        ASSERT_TRUE(GetTextExtentExPoint(c.dc(), text.c_str(), n, k.max_extent, &fit, nullptr, &size)) << k.what;
        EXPECT_EQ(fit, k.fit) << k.what;
        EXPECT_EQ(size.cx, whole.cx) << k.what;
    }
    SIZE size{};
    EXPECT_FALSE(GetTextExtentExPoint(nullptr, text.c_str(), n, 0, nullptr, nullptr, &size));
    EXPECT_FALSE(GetTextExtentExPoint(c.dc(), nullptr, 3, 0, nullptr, nullptr, &size));
}

// The columns that drawing touched, or {-1, -1}.
std::pair<int, int> InkColumns(MemoryCanvas& c)
{
    int first = -1, last = -1;
    for (int x = 0; x < c.width(); ++x)
        for (int y = 0; y < c.height(); ++y)
            if (c.at(x, y) != 0x00FFFFFF) {
                if (first < 0)
                    first = x;
                last = x;
            }
    return {first, last};
}

std::pair<int, int> InkRows(MemoryCanvas& c)
{
    int first = -1, last = -1;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.at(x, y) != 0x00FFFFFF) {
                if (first < 0)
                    first = y;
                last = y;
            }
    return {first, last};
}

class DrawTextTest : public ::testing::Test {
protected:
    DrawTextTest() : canvas_(200, 100, true, 0x00FFFFFF), font_(canvas_.dc(), -14, "Verdana")
    {
        SetBkMode(canvas_.dc(), OPAQUE);
        SetBkColor(canvas_.dc(), RGB(0, 0, 0));
        GetTextMetrics(canvas_.dc(), &tm_);
    }
    int Width(const char* s)
    {
        SIZE size{};
        GetTextExtentPoint32(canvas_.dc(), s, -1, &size);
        return size.cx;
    }
    MemoryCanvas canvas_;
    FontScope font_;
    TEXTMETRIC tm_{};
};

TEST_F(DrawTextTest, CalcRectMeasuresWithoutDrawing)
{
    RECT r{10, 10, 10, 10};
    EXPECT_EQ(DrawText(canvas_.dc(), "Zunt notifier", -1, &r, DT_SINGLELINE | DT_CALCRECT), tm_.tmHeight);
    EXPECT_EQ(r, (RECT{10, 10, 10 + Width("Zunt notifier"), 10 + tm_.tmHeight}));
    EXPECT_EQ(canvas_.Count(0x00FFFFFF), 200 * 100);
    // Wrapped text grows downwards, one line height per line.
    RECT w{0, 0, Width("aaaa bbbb") + 2, 0};
    EXPECT_EQ(DrawText(canvas_.dc(), "aaaa bbbb cccc dddd", -1, &w, DT_WORDBREAK | DT_CALCRECT), 2 * tm_.tmHeight);
    EXPECT_EQ(w.bottom, 2 * tm_.tmHeight);
    EXPECT_EQ(w.right, std::max(Width("aaaa bbbb"), Width("cccc dddd")));
}

TEST_F(DrawTextTest, AlignmentPlacesTheTextCell)
{
    struct Case {
        UINT format;
        int left;
        int top;
    };
    const int w = Width("Centre"), h = tm_.tmHeight;
    const Case cases[] = {
        {DT_SINGLELINE | DT_LEFT, 0, 0},
        {DT_SINGLELINE | DT_CENTER, (200 - w) / 2, 0},
        {DT_SINGLELINE | DT_RIGHT, 200 - w, 0},
        {DT_SINGLELINE | DT_VCENTER | DT_CENTER, (200 - w) / 2, (100 - h) / 2},
        {DT_SINGLELINE | DT_BOTTOM, 0, 100 - h},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        canvas_.Fill(0x00FFFFFF);
        RECT r{0, 0, 200, 100};
        const int result = DrawText(canvas_.dc(), "Centre", -1, &r, c.format);
        EXPECT_EQ(InkColumns(canvas_), std::make_pair(c.left, c.left + w - 1));
        EXPECT_EQ(InkRows(canvas_), std::make_pair(c.top, c.top + h - 1));
        EXPECT_EQ(result, (c.format & (DT_VCENTER | DT_BOTTOM)) ? c.top + h : h);
    }
}

TEST_F(DrawTextTest, EllipsisWithModifyStringRewritesTheBuffer)
{
    const int limit = Width("Long long") + Width("...") / 2;
    struct Case {
        UINT kind;
        const char* expect;
    };
    for (const Case& c : {Case{DT_WORD_ELLIPSIS, "Long..."}, Case{DT_END_ELLIPSIS, nullptr}}) {
        char buffer[64] = "Long long title here";
        RECT r{0, 0, limit, 20};
        DrawText(canvas_.dc(), buffer, -1, &r, DT_SINGLELINE | DT_MODIFYSTRING | c.kind);
        const std::string out = buffer;
        ASSERT_GE(out.size(), 3u);
        EXPECT_EQ(out.substr(out.size() - 3), "...");
        EXPECT_LE(Width(buffer), limit);
        if (c.expect) {
            EXPECT_EQ(out, c.expect);
        } else {
            // Cut inside a word: the kept part is a longer prefix than the word cut keeps.
            EXPECT_EQ(std::string("Long long title here").rfind(out.substr(0, out.size() - 3), 0), 0u);
            EXPECT_GT(out.size(), std::string("Long...").size());
        }
        EXPECT_LE(InkColumns(canvas_).second, limit - 1);
    }
    // Without DT_MODIFYSTRING the caller's text stays as it was.
    char kept[64] = "Long long title here";
    RECT r{0, 0, limit, 20};
    DrawText(canvas_.dc(), kept, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_STREQ(kept, "Long long title here");
}

TEST_F(DrawTextTest, PrefixAndClipping)
{
    RECT r{0, 0, 0, 0};
    DrawText(canvas_.dc(), "&File", -1, &r, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(r.right, Width("File"));
    DrawText(canvas_.dc(), "&File", -1, &r, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(r.right, Width("&File"));
    // Text is clipped to its rectangle unless DT_NOCLIP is given.
    RECT small{0, 0, 5, 5};
    DrawText(canvas_.dc(), "Clipped", -1, &small, DT_SINGLELINE);
    EXPECT_EQ(InkColumns(canvas_).second, 4);
    EXPECT_EQ(InkRows(canvas_).second, 4);
    DrawText(canvas_.dc(), "Clipped", -1, &small, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(InkColumns(canvas_).second, 4);
}

} // namespace
