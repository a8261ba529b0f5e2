/*
 * Each SWF record writer is checked here against bytes assembled by hand with the ExpectedBytes
 * builder, from single bit fields up to a whole file. The records covered are the bit writer,
 * RECT, MATRIX, colour transform, tag headers, placement, actions, buttons, shapes and the file
 * header. Serialised gives a record's own bytes, and AsTag gives the tag header followed by the
 * body. Each expectation spells out field widths and values, so a change in any one field shows up
 * as a byte mismatch.
 */
#include <QvImgZunt/swf/SWFAction.h>
#include <QvImgZunt/swf/SWFBitWriter.h>
#include <QvImgZunt/swf/SWFCXFormA.h>
#include <QvImgZunt/swf/SWFDefineBitsJPEG2.h>
#include <QvImgZunt/swf/SWFDefineButton2.h>
#include <QvImgZunt/swf/SWFDefineShape2_Image.h>
#include <QvImgZunt/swf/SWFDefineShape2_Rect.h>
#include <QvImgZunt/swf/SWFDoAction.h>
#include <QvImgZunt/swf/SWFFile.h>
#include <QvImgZunt/swf/SWFMatrix.h>
#include <QvImgZunt/swf/SWFPlaceObject2.h>
#include <QvImgZunt/swf/SWFRect.h>
#include <QvImgZunt/swf/SWFShape.h>
#include <QvImgZunt/swf/tests/ExpectedBytes.h>
#include <QvImgZunt/swf/tests/SwfTestSupport.h>

#include <gtest/gtest.h>

using namespace win;
using swftest::Bin;
using swftest::ExpectedBytes;

namespace {

// Passes true to WriteTo and returns the body alone, without a tag header, so the tests compare
// field layouts directly.
std::vector<BYTE> Serialised(SWFBase& record)
{
    std::vector<BYTE> bytes;
    record.WriteTo(bytes, true);
    return bytes;
}

// Writes the tag into a file that has no header set and then passes false to WriteTo; the
// expectations below show that the result is only the tag header and body.
std::vector<BYTE> AsTag(SWFTag& tag)
{
    SWFFile file;
    file.WriteTag(tag);
    std::vector<BYTE> bytes;
    file.WriteTo(bytes, false);
    return bytes;
}

TEST(SWFBitWriter, PacksMostSignificantFirstAndPadsTheLastByte)
{
    // Traced: 101, then nine 1s, then 110 make 15 bits, so 10111111 11111100 carries one zero pad
    // bit at the end.
    SWFBitWriter bits;
    bits.WriteBits(0b101, 3);
    bits.WriteBits(0x1FF, 9);
    bits.WriteBits(static_cast<DWORD>(-2), 3); // two's complement 110
    // Flush completes the partial second byte before WriteTo copies the bytes out.
    bits.Flush();
    std::vector<BYTE> out;
    bits.WriteTo(out);
    EXPECT_EQ(out, (std::vector<BYTE>{0b10111111, 0b11111100}));

    // A record of whole bytes gets no trailing empty byte.
    bits.Reset();
    bits.WriteBits(0xAB, 8);
    bits.Flush();
    out.clear();
    bits.WriteTo(out);
    EXPECT_EQ(out, (std::vector<BYTE>{0xAB}));
}

TEST(SWFBitWriter, SignedBitsAreTheFewestThatHoldTheValue)
{
    // The count includes the sign bit: 1 needs 2 bits (01), 16383 = 2^14-1 fits in 15, -16384 =
    // -2^14 also fits in 15, 65535 needs 17, and 0 still takes one bit.
    struct Case {
        LONG value;
        int bits;
    } cases[] = {{0, 1}, {1, 2}, {-1, 1}, {16383, 15}, {16384, 16}, {-16384, 15}, {-16385, 16}, {65535, 17}};
    for (const Case& c : cases)
        EXPECT_EQ(SWFBitWriter::SignedBits(c.value), c.bits) << c.value;
}

TEST(SWFRect, StageOf400By300IsNineBytesOf15BitFields)
{
    // 400 by 300 pixels is 8000 by 6000 twips; the 5-bit count (0x78 starts 01111, so 15) plus
    // four 15-bit fields make 65 bits, padded to 9 bytes.
    SWFRect rect(0, 8000, 0, 6000);
    EXPECT_EQ(Serialised(rect), (std::vector<BYTE>{0x78, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x0B, 0xB8, 0x00}));
}

TEST(SWFRect, ValuesBeyond15BitsWidenEveryField)
{
    struct Case {
        LONG xmax, ymax;
        int bits;
    } cases[] = {{16383, 100, 15}, {16400, 100, 16}, {20000, 14000, 16}, {1310700, 20, 22}};
    // The largest value sets the width shared by all four fields; 1310700 lies between 2^20 and
    // 2^21, so it takes 21 bits plus the sign bit, 22 in all.
    for (const Case& c : cases) {
        SWFRect rect(0, c.xmax, 0, c.ymax);
        EXPECT_EQ(rect.FieldBits(), c.bits);
        EXPECT_EQ(Serialised(rect), ExpectedBytes().Bits({swftest::RectBits(c.xmax, c.ymax, c.bits)}).Get())
            << c.xmax;
    }
}

TEST(SWFMatrix, FieldsAre31BitsWhateverTheirValues)
{
    SWFMatrix plain;
    // 0x3E reads as no scale, no rotate and NTranslateBits 31; 7 + 62 bits make 69, padded to 9
    // bytes.
    EXPECT_EQ(Serialised(plain), (std::vector<BYTE>{0x3E, 0, 0, 0, 0, 0, 0, 0, 0}));

    SWFMatrix scaled;
    scaled.SetScale(1310620, 65536);
    scaled.SetTranslate(-20, 40);
    auto expected = ExpectedBytes().Bits({
        "1", Bin(31, 5), Bin(1310620, 31), Bin(65536, 31), // HasScale, NScaleBits, ScaleX, ScaleY
        "0",                                                // HasRotate
        Bin(31, 5), Bin(-20, 31), Bin(40, 31),              // NTranslateBits, TranslateX, TranslateY
    });
    // Scale and translate make 1+5+62+1+5+62 = 136 bits, which is exactly 17 bytes.
    EXPECT_EQ(expected.Size(), 17u);
    EXPECT_EQ(Serialised(scaled), expected.Get());

    SWFMatrix both;
    both.SetScale(65536, 65536);
    both.SetRotate(-1, 1);
    // Adding rotation with its own 5-bit count and two 31-bit fields brings the total to 203 bits,
    // padded to 26 bytes.
    EXPECT_EQ(Serialised(both).size(), 26u);
}

TEST(SWFCXFormA, TermsAre12BitsMultiplyBeforeAdd)
{
    SWFCXFormA none;
    // 0x30 is two clear flags and a 4-bit count of 12, 6 bits padded to one byte; the count is
    // written as 12 even with no terms.
    EXPECT_EQ(Serialised(none), (std::vector<BYTE>{0x30}));

    SWFCXFormA alpha;
    alpha.SetAddTerms(0, 0, 0, 128);
    alpha.SetMultTerms(256, 256, 256, 0);
    auto expected = ExpectedBytes().Bits({
        "1", "1", Bin(12, 4),                                    // HasAddTerms, HasMultTerms, Nbits
        Bin(256, 12), Bin(256, 12), Bin(256, 12), Bin(0, 12),    // multiply R, G, B, A
        Bin(0, 12), Bin(0, 12), Bin(0, 12), Bin(128, 12),        // add R, G, B, A
    });
    // 6 flag bits plus eight 12-bit terms give 102 bits, so 13 bytes, with the four multiply terms
    // before the four add terms.
    EXPECT_EQ(Serialised(alpha), expected.Get());
}

TEST(SWFTag, BodiesUpTo62BytesTakeTheShortHeader)
{
    struct Case {
        size_t jpegBytes;
        std::vector<BYTE> header;
    } cases[] = {
        {60, {0x7E, 0x05}},                         // 21 << 6 | 62
        {61, {0x7F, 0x05, 0x3F, 0x00, 0x00, 0x00}}, // 21 << 6 | 0x3F, then length 63
    };
    // The body is a 2-byte id plus the JPEG bytes, so 60 gives 62 and 61 gives 63; 0x3F in the six
    // low bits marks the long form, which adds a 32-bit length.
    for (const Case& c : cases) {
        SWFDefineBitsJPEG2 tag;
        tag.SetBytes(std::vector<BYTE>(c.jpegBytes, 0xAA));
        std::vector<BYTE> bytes = AsTag(tag);
        ASSERT_EQ(bytes.size(), c.header.size() + 2 + c.jpegBytes);
        EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(c.header.size())), c.header);
    }
}

TEST(SWFPlaceObject2, MoveWithOnlyAColourTransformHasNoCharacter)
{
    SWFPlaceObject2 move;
    move.SetMode(SWFPlaceObject2::kMove);
    move.SetDepth(3);
    move.SetCharacterId(7);
    move.SetColorTransform(SWFCXFormA());
    // The character id set above is not written in move mode: the flags 0x09 are move (0x01) and
    // colour transform (0x08), and the length is 1 + 2 + 1 = 4.
    EXPECT_EQ(AsTag(move), ExpectedBytes()
                               .UI16(26 << 6 | 4) // PlaceObject2, length 4
                               .UI8(0x09)         // move, has colour transform
                               .UI16(3)           // depth
                               .UI8(0x30)         // CXFORMWITHALPHA without terms
                               .Get());

    // In replace mode the flags 0x07 are move, has character and has matrix together, so the id
    // and matrix follow the depth.
    SWFPlaceObject2 replace;
    replace.SetMode(SWFPlaceObject2::kReplace);
    replace.SetDepth(1);
    replace.SetCharacterId(7);
    replace.SetMatrix(SWFMatrix());
    EXPECT_EQ(Serialised(replace), ExpectedBytes()
                                       .UI8(0x07)  // move, has character, has matrix
                                       .UI16(1)    // depth
                                       .UI16(7)    // character id
                                       .Bits({swftest::TranslateBits(0, 0)})
                                       .Get());
}

TEST(SWFActions, StopGotoFrameAndDoAction)
{
    SWFActionStop stop;
    SWFActionGotoFrame go(5);
    SWFDoAction doAction;
    doAction.AddAction(&go);
    doAction.AddAction(&stop);
    doAction.AddAction(&go); // shared actions are written each time they are listed
    // Length 12: two GotoFrame actions of 5 bytes each (code, 2-byte length, 2-byte frame), the
    // 1-byte Stop and the 1-byte end marker.
    EXPECT_EQ(AsTag(doAction), ExpectedBytes()
                                   .UI16(12 << 6 | 12)      // DoAction, length 12
                                   .Raw({0x81}).UI16(2).UI16(5) // GotoFrame, length 2, frame 5
                                   .UI8(0x07)               // Stop
                                   .Raw({0x81}).UI16(2).UI16(5)
                                   .UI8(0)                  // end of actions
                                   .Get());
}

class SWFDefineButton2Test : public ::testing::Test {
protected:
    // Builds one button record: the state flags, the character id, the depth, an identity matrix
    // and an empty colour transform (0x30).
    static std::vector<BYTE> Record(BYTE flags, WORD id, WORD depth)
    {
        return ExpectedBytes().UI8(flags).UI16(id).UI16(depth).Bits({swftest::TranslateBits(0, 0)}).UI8(0x30).Get();
    }

    SWFActionStop stop;
    SWFActionGotoFrame go{1};
    SWFDefineButton2 button;
};

TEST_F(SWFDefineButton2Test, OffsetsAndSizesCountThemselves)
{
    button.SetId(4);
    // A flags value of 15 sets all four state bits (up, over, down, hit test), and 8 sets only the
    // hit-test bit.
    button.AddRecord(2, 0, 15);
    button.AddRecord(3, 0, 8);
    button.AddCondAction(1, &go);
    button.AddCondAction(2, &stop);
    button.AddCondAction(1, &stop);
    // The second action given for condition 1 joins the first action under it, so three calls
    // leave two conditions, and condition 1 is written first with goto then stop.
    ASSERT_EQ(button.GetCondActionCount(), 2u);
    std::vector<BYTE> record1 = Record(15, 2, 0), record2 = Record(8, 3, 0);
    // ActionOffset counts its own 2 bytes, the records and the 1-byte end marker, hence 3 + the
    // records. The first size 2 + 9 likewise counts itself: 2 condition bytes, the 5-byte goto,
    // Stop and End.
    auto expected = ExpectedBytes()
                        .UI16(4)                                       // button id
                        .UI8(0)                                        // track as a normal button
                        .UI16(static_cast<unsigned>(3 + record1.size() + record2.size())) // ActionOffset
                        .Raw(record1)
                        .Raw(record2)
                        .UI8(0)                                        // end of records
                        .UI16(2 + 9)                                   // first condition's size
                        .UI16(1).Raw({0x81}).UI16(2).UI16(1).UI8(0x07).UI8(0) // enter: goto 1, stop
                        .UI16(0)                                       // the last condition
                        .UI16(2).UI8(0x07).UI8(0);                     // leave: stop
    EXPECT_EQ(Serialised(button), expected.Get());
}

TEST(SWFDefineShape2, PictureOf580By400)
{
    SWFDefineShape2_Image shape;
    // Shape 2 fills 11600 by 8000 twips (580 by 400 pixels) with bitmap 1; the scale 1310620 in
    // 16.16 maps each pixel to about 20 twips.
    shape.Set(2, 1, 11600, 8000);
    auto expected = ExpectedBytes()
                        .UI16(2)                                        // shape id
                        .Bits({swftest::RectBits(11600, 8000)})         // bounds
                        .UI8(1)                                         // one fill style
                        .UI8(0x41)                                      // clipped bitmap
                        .UI16(1)                                        // bitmap id
                        .Bits({"1", Bin(31, 5), Bin(1310620, 31), Bin(1310620, 31), // scale 19.998
                               "0", Bin(31, 5), Bin(0, 31), Bin(0, 31)})            // no rotation, at (0,0)
                        .UI8(0)                                         // no line styles
                        .UI8(0x22)                                      // 2 fill bits, 2 line bits
                        .Bits({swftest::OutlineBits(11600, 8000)});
    EXPECT_EQ(Serialised(shape), expected.Get());
}

TEST(SWFDefineShape2, RectangleWithFillAndLine)
{
    SWFDefineShape2_Rect shape;
    shape.SetId(9);
    // The fill alpha 0x80 is dropped, so only 11 22 33 is written; the line colour goes out as 44
    // 55 66 with a width of 20 twips.
    shape.Set(200, 100, true, 0x80112233, true, 0xFF445566);
    auto expected = ExpectedBytes()
                        .UI16(9)                                   // shape id
                        .Bits({swftest::RectBits(200, 100)})       // bounds
                        .UI8(1).UI8(0x00).Raw({0x11, 0x22, 0x33})  // one solid fill, alpha dropped
                        .UI8(1).UI16(20).Raw({0x44, 0x55, 0x66})   // one line of 20 twips
                        .UI8(0x22)
                        .Bits({swftest::OutlineBits(200, 100)});
    EXPECT_EQ(Serialised(shape), expected.Get());

    SWFDefineShape2_Rect plain;
    plain.Set(200, 100, true, 0xFFFFFFFF, false, 0);
    std::vector<BYTE> bytes = Serialised(plain);
    // Offset 11 is past the 2-byte id and the 9-byte bounds; skipping the fill count, the fill
    // type and three colour bytes lands on the line-style count.
    EXPECT_EQ(bytes[11 + 1 + 1 + 3], 0); // no line styles
}

TEST(SWFShape, EdgesTooLongFor17BitsAreSplit)
{
    // 1,310,700 twips (a 65535-pixel side) is exactly 20 pieces of 65535; one twip more takes 21.
    SWFShape shape;
    shape.MoveTo(0, 0);
    shape.LineToX(1310700);
    shape.MoveTo(0, 40000);
    shape.LineToX(1310701);
    std::vector<BYTE> bytes = Serialised(shape);
    std::string bits = "001101" + Bin(16, 5) + Bin(0, 16) + Bin(0, 16) + "01" "00";
    for (long i = 1; i <= 20; ++i)
        bits += "11" + Bin(15, 4) + "0" "0" + Bin(65535, 17); // straight, 17 bits, horizontal
    // 40000 exceeds 32767, so this move needs 17 signed bits where the first needed 16.
    bits += "001101" + Bin(17, 5) + Bin(0, 17) + Bin(40000, 17) + "01" "00"; // a move widened to 17 bits
    for (long i = 1; i <= 21; ++i) {
        // The differences of truncated running totals sum to exactly 1310701, and each piece is
        // 62414 or 62415.
        long piece = 1310701 * i / 21 - 1310701 * (i - 1) / 21;
        bits += "11" + Bin(15, 4) + "0" "0" + Bin(piece, 17); // straight, 17 bits, horizontal
    }
    // Six zero bits end the shape: a non-edge record with no flags set.
    bits += "000000";
    EXPECT_EQ(bytes, ExpectedBytes().Bits({bits}).Get());
}

TEST(SWFFile, HeaderLengthRateAndFrameCount)
{
    SWFFile file;
    file.SetHeader(9, 8000, 6000, 12);
    file.ShowFrame();
    file.End();
    // The header is 21 bytes: 8 for signature, version and length, 9 for the RECT, and 4 for rate
    // and count. ShowFrame and End add 2 each, giving 25.
    auto expected = ExpectedBytes()
                        .Raw({'F', 'W', 'S'})
                        .UI8(6)                                // version 6 whatever was stored
                        .UI32(21 + 4)                          // file length
                        .Raw({0x78, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x0B, 0xB8, 0x00}) // frame RECT
                        .Raw({0x00, 0x0C})                     // 12 frames per second, 8.8
                        .UI16(1)                               // frame count
                        .UI16(0x0040)                          // ShowFrame
                        .UI16(0x0000);                         // End
    EXPECT_EQ(file.GetFileBytes(), expected.Get());

    swftest::TempFolder folder;
    ASSERT_TRUE(file.Save(folder.File("a.swf")));
    EXPECT_EQ(swftest::ReadBytes(folder.File("a.swf")), expected.Get());
    // Saving into a folder that does not exist returns false.
    EXPECT_FALSE(file.Save(folder.File("missing/a.swf")));
}

// A 70000-byte picture makes both 32-bit lengths, the file's and the tag's, use three bytes.
TEST(SWFFile, WideStageWidensTheFrameRectAndTheLength)
{
    constexpr size_t kJpegBytes = 70000;
    SWFFile file;
    file.SetHeader(6, 20000, 14000, 12);
    SWFDefineBitsJPEG2 tag;
    tag.SetBytes(std::vector<BYTE>(kJpegBytes, 0xAA));
    tag.SetId(1);
    file.WriteTag(tag);
    file.End();
    std::vector<BYTE> bytes = file.GetFileBytes();
    std::vector<BYTE> rect = ExpectedBytes().Bits({swftest::RectBits(20000, 14000, 16)}).Get();
    // The tag begins after the 8-byte file start, the RECT and the 4 bytes of rate and frame
    // count; the total adds a 6-byte long header, the 2-byte id, the JPEG bytes and the 2-byte
    // End.
    const size_t tagAt = 8 + rect.size() + 4;
    ASSERT_EQ(bytes.size(), tagAt + 6 + 2 + kJpegBytes + 2);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 8, bytes.begin() + 8 + static_cast<long>(rect.size())), rect);
    const auto at = [&bytes](size_t from, size_t count) {
        return std::vector<BYTE>(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + count));
    };
    EXPECT_EQ(at(4, 4), ExpectedBytes().UI32(static_cast<unsigned long>(bytes.size())).Get()) << "file length";
    // The body of 70002 bytes exceeds 65535, so its 32-bit length needs a third byte.
    EXPECT_EQ(at(tagAt, 6), ExpectedBytes().UI16(21 << 6 | 0x3F).UI32(2 + kJpegBytes).Get()) << "long tag header";
}

TEST(SWFDefineBitsJPEG2, UnreadableFileLeavesAnEmptyBitmap)
{
    swftest::TempFolder folder;
    SWFDefineBitsJPEG2 tag;
    EXPECT_FALSE(tag.LoadFile(folder.File("none.jpg")));
    EXPECT_TRUE(tag.GetBytes().empty());
    ASSERT_TRUE(swftest::WriteBytes(folder.File("a.jpg"), {0xFF, 0xD8, 0xFF, 0xD9}));
    EXPECT_TRUE(tag.LoadFile(folder.File("a.jpg")));
    tag.SetId(3);
    // The tag length of 6 is the 2-byte id plus the four loaded bytes.
    EXPECT_EQ(AsTag(tag), ExpectedBytes().UI16(21 << 6 | 6).UI16(3).Raw({0xFF, 0xD8, 0xFF, 0xD9}).Get());
}

} // namespace
