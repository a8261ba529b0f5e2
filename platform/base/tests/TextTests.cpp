#include <platform/base/Errors.h>
#include <platform/base/Text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace win;

namespace {

// "한글" in CP949 and UTF-8; "갂" (0x8141 in CP949) has the ASCII letter 'A' as its trail byte.
const std::string kHangulCp949 = "\xC7\xD1\xB1\xDB";
const std::string kHangulUtf8 = "\xED\x95\x9C\xEA\xB8\x80";
const std::string kTrailA = "\x81\x41";

TEST(Text, ConvertsBetweenUtf8Cp949AndUtf16)
{
    EXPECT_EQ(Utf8ToCp949(kHangulUtf8), kHangulCp949);
    EXPECT_EQ(Cp949ToUtf8(kHangulCp949), kHangulUtf8);
    EXPECT_EQ(ToUtf16(kHangulUtf8), std::u16string(u"\uD55C\uAE00"));
    EXPECT_EQ(ToUtf16(kHangulCp949, CP_949), std::u16string(u"\uD55C\uAE00"));
    EXPECT_EQ(FromUtf16(u"\uD55C\uAE00", CP_949), kHangulCp949);
    EXPECT_EQ(ToUtf16("abc", CP_ACP), std::u16string(u"abc"));
    EXPECT_EQ(FromUtf16(u"\U0001F600"), std::string("\xF0\x9F\x98\x80"));
    EXPECT_EQ(ToUtf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(Text, StrictConversionRefusesWhatCannotBeRepresented)
{
    EXPECT_FALSE(ToUtf16("\xFF\xFE", CP_UTF8));
    EXPECT_FALSE(Cp949ToUtf8("\xC7"));           // a lead byte without its trail
    EXPECT_FALSE(FromUtf16(u"\U0001F600", CP_949)); // no CP949 form
    EXPECT_FALSE(FromUtf16(std::u16string(1, char16_t(0xD800)))); // lone surrogate
    EXPECT_FALSE(ConvertCodePage("x", 1252, CP_UTF8));
}

TEST(Text, LossyConversionKeepsTheRest)
{
    EXPECT_EQ(ToUtf16Lossy("a\xFF" "b"), std::u16string(u"a\uFFFDb"));
    EXPECT_EQ(FromUtf16Lossy(u"a\U0001F600b", CP_949), "a?b");
}

// A text ten times as long costs about ten times as much to convert, both ways: a long page is
// read in one pass, not in pieces that each look again at all the rest. The cheapest of a few
// runs of each, so that a busy machine does not decide the ratio.
TEST(Text, ALongTextCostsItsLength)
{
    auto cheapest = [](const std::string& text) {
        auto best = std::chrono::steady_clock::duration::max();
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const std::string back = FromUtf16Lossy(ToUtf16Lossy(text, CP_949), CP_949);
            best = std::min(best, std::chrono::steady_clock::now() - start);
            EXPECT_EQ(back, text);
        }
        return std::chrono::duration<double>(best).count();
    };
    std::string piece;
    for (int i = 0; i < 1000; ++i)
        piece += i % 3 ? "notice " : kHangulCp949;
    std::string small, large;
    for (int i = 0; i < 40; ++i)
        small += piece;
    for (int i = 0; i < 10; ++i)
        large += small;
    const double small_cost = cheapest(small), large_cost = cheapest(large);
    EXPECT_LT(large_cost, 20 * small_cost) << small.size() << " bytes took " << small_cost << " s, "
                                           << large.size() << " bytes " << large_cost << " s";
}

TEST(Text, WindowsSignaturesAskForSizeAndReportSmallBuffers)
{
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, kHangulUtf8.c_str(), -1, nullptr, 0), 3); // with terminator
    char16_t small[2];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, kHangulUtf8.c_str(), -1, small, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char16_t wide[8];
    ASSERT_EQ(MultiByteToWideChar(CP_949, 0, kHangulCp949.data(), 4, wide, 8), 2);
    EXPECT_EQ(wide[0], 0xD55C);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xFF", 1, wide, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);

    char narrow[8];
    BOOL used = FALSE;
    ASSERT_EQ(WideCharToMultiByte(CP_949, 0, u"a\U0001F600b", 4, narrow, 8, nullptr, &used), 3);
    EXPECT_EQ(std::string(narrow, 3), "a?b");
    EXPECT_TRUE(used);
    EXPECT_EQ(WideCharToMultiByte(CP_949, 0, u"\uD55C", -1, nullptr, 0, nullptr, nullptr), 3);
}

TEST(Text, CaseRulesLeaveMultiByteCharactersAlone)
{
    struct Case {
        std::string text;
        UINT code_page;
        std::string upper;
        std::string lower;
    };
    const Case cases[] = {
        {"Hello, World", CP_ACP, "HELLO, WORLD", "hello, world"},
        {"a" + kHangulUtf8 + "z", CP_UTF8, "A" + kHangulUtf8 + "Z", "a" + kHangulUtf8 + "z"},
        {kTrailA + "a", CP_949, kTrailA + "A", kTrailA + "a"},
        {"\x81" "a" "b", CP_949, "\x81" "a" "B", "\x81" "a" "b"},
        {"x\x81", CP_949, "X\x81", "x\x81"}, // a lead byte at the end stands alone
    };
    for (const auto& c : cases) {
        std::string upper = c.text;
        MakeUpper(upper, c.code_page);
        EXPECT_EQ(upper, c.upper) << c.text;
        std::string lower = c.text;
        MakeLower(lower, c.code_page);
        EXPECT_EQ(lower, c.lower) << c.text;
    }
    std::u16string wide = u"ab\u00E9\uD55C";
    MakeUpper(wide);
    EXPECT_EQ(wide, u"AB\u00E9\uD55C");
}

TEST(Text, CompareNoCase)
{
    EXPECT_EQ(CompareNoCase("Software\\Orvane", "SOFTWARE\\orvane"), 0);
    EXPECT_LT(CompareNoCase("abc", "abd"), 0);
    EXPECT_LT(CompareNoCase("ab", "abc"), 0);
    EXPECT_GT(CompareNoCase("b", "A"), 0);
    EXPECT_EQ(lstrcmpi("ZuntNotiClientClass", "zuntnoticlientclass"), 0);
    // Two different CP949 characters whose trail bytes differ only in case.
    EXPECT_NE(CompareNoCase("\x81\x41", "\x81\x61", CP_949), 0);
    EXPECT_EQ(CompareNoCase("\x81\x41" "A", "\x81\x41" "a", CP_949), 0);
    EXPECT_EQ(CompareNoCase(u"Data", u"DATA"), 0);
    EXPECT_NE(CompareNoCase(u"\u00E9", u"\u00C9"), 0);
}

} // namespace
