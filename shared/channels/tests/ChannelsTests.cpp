/*
 * Checks that anchor packing works both ways, including negative coordinates, and that scrap text
 * of even, odd and zero length reads back correctly.
 */
#include <shared/channels/ZuntChannels.h>

#include <gtest/gtest.h>

using namespace win;

TEST(Channels, AnchorsKeepSignedCoordinates)
{
    // In the last case, 300 is 0x012C in the high half and -2 is 0xFFFE in the low half.
    struct Case {
        POINT point;
        LPARAM packed;
    } cases[] = {{{0, 0}, 0}, {{10, 20}, (10 << 16) | 20}, {{-5, 7}, static_cast<LPARAM>(0xFFFB0007u)},
                 {{300, -2}, static_cast<LPARAM>(0x012CFFFEu)}};
    for (const Case& c : cases) {
        EXPECT_EQ(zunt::PackAnchor(c.point), c.packed);
        EXPECT_EQ(zunt::UnpackAnchor(c.packed), c.point);
    }
}

TEST(Channels, ScrapTextAlwaysEndsInAWholeCharacter)
{
    const char16_t text[] = u"AddScrappedUrl('a','b')";
    // cbData leaves out the two-byte terminator, the same way SendScrap sends text.
    COPYDATASTRUCT even{3, static_cast<DWORD>((sizeof text) - 2), const_cast<char16_t*>(text)};
    EXPECT_EQ(zunt::ReadScrapText(even), u"AddScrappedUrl('a','b')");
    // One byte more than the text: the last unit holds the odd byte, and nothing beyond it is read.
    unsigned char odd[5] = {'a', 0, 'b', 0, 'c'};
    COPYDATASTRUCT uneven{1, 5, odd};
    std::u16string read = zunt::ReadScrapText(uneven);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read, std::u16string(u"abc"));
    // A null pointer with zero bytes gives an empty string.
    COPYDATASTRUCT empty{1, 0, nullptr};
    EXPECT_TRUE(zunt::ReadScrapText(empty).empty());
}
