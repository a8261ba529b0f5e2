#include "TestFiles.h"

#include <platform/kernel/Path.h>
#include <tests/support/HostileJpeg.h>
#include <tests/support/HostilePictures.h>
#include <tests/support/PeakMemory.h>

#include <zlib.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>

using namespace win;
using namespace win::Gdiplus;
using win::test::FromBytes;

namespace {

class Codecs : public win::test::GdiplusTest {};

DWORD PixelOf(Bitmap& b, INT x, INT y)
{
    Color c;
    EXPECT_EQ(b.GetPixel(x, y, &c), Ok);
    return c.GetValue();
}

TEST_F(Codecs, PngKeepsEveryPixelAndItsAlpha)
{
    const std::vector<DWORD> pixels = {0xFF102030, 0x80FF0000, 0x00000000, 0xC0123456, 0xFFFFFFFF, 0x01020304};
    std::unique_ptr<Bitmap> b(FromBytes(win::test::MakePng(pixels, 3, 2)));
    ASSERT_EQ(b->GetLastStatus(), Ok);
    EXPECT_EQ(b->GetWidth(), 3u);
    EXPECT_EQ(b->GetHeight(), 2u);
    EXPECT_EQ(b->GetPixelFormat(), PixelFormat32bppARGB);
    GUID format{};
    b->GetRawFormat(&format);
    EXPECT_EQ(format, ImageFormatPNG);
    for (INT i = 0; i < 6; ++i)
        EXPECT_EQ(PixelOf(*b, i % 3, i / 3), pixels[static_cast<std::size_t>(i)]) << i;
}

TEST_F(Codecs, JpegDecodesToItsSizeAndColour)
{
    std::unique_ptr<Bitmap> b(FromBytes(win::test::MakeJpeg(24, 16, 200, 100, 50, 95)));
    ASSERT_EQ(b->GetLastStatus(), Ok);
    EXPECT_EQ(b->GetWidth(), 24u);
    EXPECT_EQ(b->GetHeight(), 16u);
    EXPECT_EQ(b->GetPixelFormat(), PixelFormat24bppRGB);
    const Color c(PixelOf(*b, 5, 5));
    EXPECT_EQ(c.GetA(), 255);
    EXPECT_NEAR(c.GetR(), 200, 3);
    EXPECT_NEAR(c.GetG(), 100, 3);
    EXPECT_NEAR(c.GetB(), 50, 3);
}

// GIF codes for a run of literal indices, least significant bit first, with the code width
// growing as an encoder that never matches a string grows it.
std::vector<BYTE> LzwLiterals(const std::vector<BYTE>& indices, int min_bits)
{
    std::vector<BYTE> out;
    std::size_t bitpos = 0;
    int bits = min_bits + 1, next = (1 << min_bits) + 2;
    auto emit = [&](int code) {
        for (int b = 0; b < bits; ++b, ++bitpos) {
            if (bitpos / 8 >= out.size())
                out.push_back(0);
            out[bitpos / 8] |= static_cast<BYTE>(((code >> b) & 1) << (bitpos % 8));
        }
        if (next >= (1 << bits) && bits < 12)
            ++bits;
    };
    emit(1 << min_bits);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        emit(indices[i]);
        if (i + 1 < indices.size())
            ++next; // the encoder's table gains the string it could not match
    }
    emit((1 << min_bits) + 1);
    return out;
}

std::vector<BYTE> MakeGif(UINT width, UINT height, const std::vector<BYTE>& indices, bool truncated = false)
{
    std::vector<BYTE> g = {'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&](UINT v) { g.push_back(static_cast<BYTE>(v)); g.push_back(static_cast<BYTE>(v >> 8)); };
    u16(width);        // logical screen width
    u16(height);       // logical screen height
    g.push_back(0x81); // global colour table of 2^(1+1) = 4 entries
    g.push_back(0);    // background index
    g.push_back(0);    // aspect ratio
    const BYTE palette[] = {255, 0, 0, /**/ 0, 255, 0, /**/ 0, 0, 255, /**/ 9, 9, 9};
    g.insert(g.end(), palette, palette + sizeof palette);
    const BYTE control[] = {0x21, 0xF9, 4, 0x01, 0, 0, 3, 0}; // graphic control: index 3 transparent
    g.insert(g.end(), control, control + sizeof control);
    g.push_back(0x2C); // image descriptor at (0, 0), full size, no local table
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    g.push_back(0);
    g.push_back(2); // LZW minimum code size
    const std::vector<BYTE> codes = LzwLiterals(indices, 2);
    g.push_back(static_cast<BYTE>(codes.size()));
    g.insert(g.end(), codes.begin(), codes.end());
    if (truncated)
        return g;
    g.push_back(0);    // end of sub-blocks
    g.push_back(0x3B); // trailer
    return g;
}

TEST_F(Codecs, GifFirstFrameWithTransparency)
{
    const std::vector<BYTE> indices = {0, 1, 2, 3, 0, 1, 2, 3, 2, 1, 0, 0};
    std::unique_ptr<Bitmap> b(FromBytes(MakeGif(4, 3, indices)));
    ASSERT_EQ(b->GetLastStatus(), Ok);
    EXPECT_EQ(b->GetWidth(), 4u);
    EXPECT_EQ(b->GetHeight(), 3u);
    const DWORD colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00000000};
    for (std::size_t i = 0; i < indices.size(); ++i)
        EXPECT_EQ(PixelOf(*b, static_cast<INT>(i % 4), static_cast<INT>(i / 4)), colours[indices[i]]) << i;
}

// A bitmap file of 2 x 2 pixels at 24 bits, bottom-up.
std::vector<BYTE> MakeBmp24()
{
    std::vector<BYTE> f;
    auto u16 = [&](DWORD v) { f.push_back(static_cast<BYTE>(v)); f.push_back(static_cast<BYTE>(v >> 8)); };
    auto u32 = [&](DWORD v) { u16(v & 0xFFFF); u16(v >> 16); };
    f.push_back('B');
    f.push_back('M');
    u32(14 + 40 + 16); // file size
    u32(0);            // reserved
    u32(14 + 40);      // offset of the pixels
    u32(40);           // info header size
    u32(2);            // width
    u32(2);            // height, positive: bottom-up
    u16(1);            // planes
    u16(24);           // bits per pixel
    u32(0);            // BI_RGB
    u32(16);           // image size
    u32(0);            // x resolution
    u32(0);            // y resolution
    u32(0);            // colours used
    u32(0);            // important colours
    const BYTE rows[] = {
        0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0, // bottom row: red, green, padding
        0xFF, 0x00, 0x00, 0x10, 0x20, 0x30, 0, 0, // top row: blue, (0x30, 0x20, 0x10), padding
    };
    f.insert(f.end(), rows, rows + sizeof rows);
    return f;
}

TEST_F(Codecs, BmpRowsComeBottomUp)
{
    std::unique_ptr<Bitmap> b(FromBytes(MakeBmp24()));
    ASSERT_EQ(b->GetLastStatus(), Ok);
    EXPECT_EQ(b->GetPixelFormat(), PixelFormat24bppRGB);
    EXPECT_EQ(PixelOf(*b, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(PixelOf(*b, 1, 0), 0xFF302010u);
    EXPECT_EQ(PixelOf(*b, 0, 1), 0xFFFF0000u);
    EXPECT_EQ(PixelOf(*b, 1, 1), 0xFF00FF00u);
}

// A PNG header claiming a size, with its checksum made right so that only the size is wrong.
std::vector<BYTE> PngWithSize(std::vector<BYTE> png, DWORD width, DWORD height)
{
    auto put32 = [&](std::size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i)
            png[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(v >> (24 - 8 * i));
    };
    put32(16, width); // IHDR data starts after the signature (8), length (4) and type (4)
    put32(20, height);
    put32(29, static_cast<DWORD>(crc32(crc32(0, nullptr, 0), png.data() + 12, 17)));
    return png;
}

std::vector<BYTE> Truncated(std::vector<BYTE> v)
{
    v.resize(v.size() / 2);
    return v;
}

struct BadCase {
    const char* name;
    std::vector<BYTE> bytes;
    Status status;
};

TEST_F(Codecs, BadFilesAreRefusedCleanly)
{
    const std::vector<BYTE> png = win::test::MakePng(std::vector<DWORD>(64 * 64, 0xFF00FF00), 64, 64);
    std::vector<BYTE> huge_bmp = MakeBmp24();
    huge_bmp[18] = 0x20; // width 20000 (0x4E20)
    huge_bmp[19] = 0x4E;
    huge_bmp[22] = 0x20; // height 20000
    huge_bmp[23] = 0x4E;
    std::vector<BYTE> huge_gif = MakeGif(4, 3, {0, 1, 2, 3, 0, 1, 2, 3, 2, 1, 0, 0});
    huge_gif[6] = huge_gif[7] = huge_gif[8] = huge_gif[9] = 0xFF; // 65535 x 65535 screen
    // Each side within bounds, but 12000 x 12000 pixels are more than a canvas may hold.
    std::vector<BYTE> wide_gif = MakeGif(4, 3, {0, 1, 2, 3, 0, 1, 2, 3, 2, 1, 0, 0});
    wide_gif[6] = wide_gif[8] = 0xE0;
    wide_gif[7] = wide_gif[9] = 0x2E;
    std::vector<BYTE> huge_frame = MakeGif(4, 3, {0, 1, 2, 3, 0, 1, 2, 3, 2, 1, 0, 0});
    huge_frame[38] = huge_frame[39] = huge_frame[40] = huge_frame[41] = 0xFF; // a 65535 x 65535 frame on a 4 x 3 screen
    std::vector<BYTE> short_bmp = MakeBmp24();
    short_bmp.resize(short_bmp.size() - 4);
    const BadCase cases[] = {
        {"empty", {}, UnknownImageFormat},
        {"text", {'h', 'e', 'l', 'l', 'o'}, UnknownImageFormat},
        {"truncated png", Truncated(png), InvalidParameter},
        {"huge png", PngWithSize(png, 20000, 20000), OutOfMemory},
        {"zero-sized png", PngWithSize(png, 0, 64), InvalidParameter},
        {"truncated jpeg", Truncated(win::test::MakeJpeg(64, 64, 1, 2, 3, 90)), InvalidParameter},
        {"jpeg header only", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16}, InvalidParameter},
        {"truncated gif", MakeGif(4, 3, {0, 1, 2, 3, 0, 1, 2, 3, 2, 1, 0, 0}, true), InvalidParameter},
        {"huge gif", huge_gif, OutOfMemory},
        {"gif of too many pixels", wide_gif, OutOfMemory},
        {"gif frame outside its screen", huge_frame, InvalidParameter},
        {"huge bmp", huge_bmp, OutOfMemory},
        {"bmp short of its rows", short_bmp, InvalidParameter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Bitmap> b(FromBytes(c.bytes));
        EXPECT_EQ(b->GetLastStatus(), c.status);
        EXPECT_EQ(b->GetWidth(), 0u);
        Graphics g(b.get());
        EXPECT_EQ(g.GetLastStatus(), InvalidParameter);
    }
}

// A progressive JPEG whose last scan repeats, dropped on the upload control: a repeat asking again
// for bits already read fails at once, and any file past the scan limit fails there; an honest
// progression, and a few repeats that ask for nothing twice, decode.
TEST_F(Codecs, RepeatedJpegScansFailFast)
{
    using testsupport::ScanScript;
    const struct {
        const char* name;
        ScanScript script;
        int repeats;
        Status status;
    } cases[] = {
        {"libjpeg's progression", ScanScript::Refining, 0, Ok},
        {"full-precision scans", ScanScript::FullPrecision, 0, Ok},
        {"a hundred repeats of a full-precision scan", ScanScript::FullPrecision, 100, Ok},
        {"one repeat of a refining scan", ScanScript::Refining, 1, InvalidParameter},
        {"20000 repeats of a refining scan", ScanScript::Refining, 20000, InvalidParameter},
        {"20000 repeats of a full-precision scan", ScanScript::FullPrecision, 20000, InvalidParameter},
    };
    for (const auto& c : cases) {
        const std::vector<BYTE> jpeg = testsupport::RepeatedScanJpeg(128, 96, c.script, c.repeats);
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<Bitmap> b(FromBytes(jpeg));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.name;
        EXPECT_EQ(b->GetLastStatus(), c.status) << c.name;
        EXPECT_EQ(b->GetWidth(), c.status == Ok ? 128u : 0u) << c.name;
    }
}

// Through the real allocator (the fuzzing build's lower pixel bound would hide this): a header
// claiming a gigabyte of pixels, or a scan repeated until the decode would take minutes, fails at
// once and without the memory it asks for.
TEST_F(Codecs, HostilePicturesFailFastWithinBoundedMemory)
{
    for (const testsupport::HostilePicture& p : testsupport::HostilePictures()) {
        const testsupport::PeakMemory peak;
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<Bitmap> b(FromBytes(p.bytes));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << p.name;
        EXPECT_NE(b->GetLastStatus(), Ok) << p.name;
        EXPECT_EQ(b->GetWidth(), 0u) << p.name;
        EXPECT_LT(peak.GrownKilobytes(), 64L * 1024) << p.name << ": the peak grew in kilobytes";
    }
}

TEST_F(Codecs, FilesLoadByPath)
{
    const auto bytes = win::test::MakePng({0xFF010203, 0xFF040506}, 2, 1);
    const std::string path = Path("two.png");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::string windows_path = win::ToWindowsPath(path);
    Bitmap b(windows_path.c_str());
    EXPECT_EQ(b.GetLastStatus(), Ok);
    EXPECT_EQ(b.GetWidth(), 2u);
    const std::u16string wide(windows_path.begin(), windows_path.end());
    std::unique_ptr<Image> i(Image::FromFile(wide.c_str()));
    EXPECT_EQ(i->GetLastStatus(), Ok);
    EXPECT_EQ(i->GetHeight(), 1u);
    Bitmap missing(win::ToWindowsPath(Path("missing.png")).c_str());
    EXPECT_EQ(missing.GetLastStatus(), FileNotFound);
}

} // namespace
