#include "TestFiles.h"

#include <platform/gdiplus/GdiplusSession.h>

#include <platform/kernel/Path.h>

#include <platform/gdi/Gdi.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

using namespace win;
using namespace win::Gdiplus;
using win::test::FromBytes;

namespace {

class Pictures : public win::test::GdiplusTest {};

DWORD PixelOf(Bitmap& b, INT x, INT y)
{
    Color c;
    EXPECT_EQ(b.GetPixel(x, y, &c), Ok);
    return c.GetValue();
}

CLSID EncoderFor(const char16_t* mime)
{
    UINT count = 0, size = 0;
    EXPECT_EQ(GetImageEncodersSize(&count, &size), Ok);
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    EXPECT_EQ(GetImageEncoders(count, size, codecs), Ok);
    for (UINT i = 0; i < count; ++i) {
        if (std::u16string_view(codecs[i].MimeType) == mime)
            return codecs[i].Clsid;
    }
    ADD_FAILURE() << "no encoder";
    return {};
}

TEST(Startup, ObjectsNeedAStartedLibrary)
{
    Bitmap early(4, 4);
    EXPECT_EQ(early.GetLastStatus(), GdiplusNotInitialized);
    GdiplusStartupInput input;
    ULONG_PTR a = 0, b = 0;
    ASSERT_EQ(GdiplusStartup(&a, &input, nullptr), Ok);
    ASSERT_EQ(GdiplusStartup(&b, &input, nullptr), Ok);
    EXPECT_NE(a, b);
    GdiplusShutdown(a);
    Bitmap still(4, 4); // the second start-up is still in force
    EXPECT_EQ(still.GetLastStatus(), Ok);
    GdiplusShutdown(b);
    EXPECT_FALSE(GdiplusStarted());
    input.GdiplusVersion = 9;
    EXPECT_EQ(GdiplusStartup(&a, &input, nullptr), UnsupportedGdiplusVersion);
}

TEST(Startup, SessionHoldsTheLibraryForItsScopeOnly)
{
    ASSERT_FALSE(GdiplusStarted());
    {
        GdiplusSession outer;
        ASSERT_TRUE(outer.Ok());
        {
            GdiplusSession inner;
            EXPECT_TRUE(inner.Ok());
        }
        EXPECT_TRUE(GdiplusStarted()); // the inner session's end leaves the outer start-up
        Bitmap b(2, 2);
        EXPECT_EQ(b.GetLastStatus(), Ok);
    }
    EXPECT_FALSE(GdiplusStarted());
}

TEST(Encoders, FoundByTheirMimeTypeOnly)
{
    const auto jpeg = FindEncoder(u"image/jpeg");
    const auto png = FindEncoder(u"image/png");
    ASSERT_TRUE(jpeg && png);
    const CLSID listed_jpeg = EncoderFor(u"image/jpeg"), listed_png = EncoderFor(u"image/png");
    EXPECT_EQ(std::memcmp(&*jpeg, &listed_jpeg, sizeof(CLSID)), 0);
    EXPECT_EQ(std::memcmp(&*png, &listed_png, sizeof(CLSID)), 0);
    EXPECT_NE(std::memcmp(&*jpeg, &*png, sizeof(CLSID)), 0);
    for (std::u16string_view missing : {u"image/gif", u"image/", u"", u"image/jpegx"})
        EXPECT_FALSE(FindEncoder(missing)) << std::string(missing.begin(), missing.end());
}

TEST_F(Pictures, LockBitsConvertsBetweenFormats)
{
    Bitmap b(3, 2, PixelFormat32bppARGB);
    ASSERT_EQ(b.GetLastStatus(), Ok);
    b.SetPixel(0, 0, Color(0x80, 0xFF, 0x40, 0x00));
    BitmapData data{};
    Rect all(0, 0, 3, 2);
    ASSERT_EQ(b.LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat24bppRGB, &data), Ok);
    EXPECT_EQ(data.Stride, 12); // 9 bytes rounded up to 4
    const BYTE* row = static_cast<const BYTE*>(data.Scan0);
    EXPECT_EQ(row[0], 0x00);
    EXPECT_EQ(row[1], 0x40);
    EXPECT_EQ(row[2], 0xFF);
    static_cast<BYTE*>(data.Scan0)[12 + 3] = 0x77; // blue of (1, 1)
    BitmapData second{};
    EXPECT_EQ(b.LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &second), WrongState);
    ASSERT_EQ(b.UnlockBits(&data), Ok);
    EXPECT_EQ(PixelOf(b, 1, 1), 0xFF000077u); // written through a format without alpha: opaque
    EXPECT_EQ(PixelOf(b, 0, 0), 0xFFFF4000u);
    b.SetPixel(0, 0, Color(0x80, 0xFF, 0x40, 0x00));

    ASSERT_EQ(b.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppPARGB, &data), Ok);
    EXPECT_EQ(static_cast<const DWORD*>(data.Scan0)[0], 0x80802000u);
    b.UnlockBits(&data);
    Rect outside(2, 0, 2, 2);
    EXPECT_EQ(b.LockBits(&outside, ImageLockModeRead, PixelFormat32bppARGB, &data), InvalidParameter);
}

// A bitmap filled by a function of the position.
std::unique_ptr<Bitmap> Pattern(INT w, INT h, DWORD (*f)(INT, INT))
{
    auto b = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
    for (INT y = 0; y < h; ++y)
        for (INT x = 0; x < w; ++x)
            b->SetPixel(x, y, Color(f(x, y)));
    return b;
}

TEST_F(Pictures, DrawImageAtItsSizeCopiesExactly)
{
    auto src = Pattern(5, 4, [](INT x, INT y) { return 0xFF000000u | static_cast<DWORD>(x * 40 + y * 7); });
    Bitmap dst(8, 8, PixelFormat32bppARGB);
    Graphics g(&dst);
    ASSERT_EQ(g.DrawImage(src.get(), 2, 3), Ok);
    for (INT y = 0; y < 4; ++y)
        for (INT x = 0; x < 5; ++x)
            EXPECT_EQ(PixelOf(dst, x + 2, y + 3), PixelOf(*src, x, y));
    EXPECT_EQ(PixelOf(dst, 1, 3), 0u);
    // The middle third of a strip, as skin buttons draw their states.
    Bitmap one(2, 4, PixelFormat32bppARGB);
    Graphics g2(&one);
    ASSERT_EQ(g2.DrawImage(src.get(), Rect(0, 0, 2, 4), 2, 0, 2, 4, UnitPixel), Ok);
    EXPECT_EQ(PixelOf(one, 0, 0), PixelOf(*src, 2, 0));
    EXPECT_EQ(PixelOf(one, 1, 3), PixelOf(*src, 3, 3));
}

TEST_F(Pictures, ScalingInterpolatesBetweenPixels)
{
    // Two columns, black and white: the stretched row ramps between them.
    auto src = Pattern(2, 1, [](INT x, INT) { return x ? 0xFFFFFFFFu : 0xFF000000u; });
    Bitmap dst(8, 1, PixelFormat32bppARGB);
    Graphics g(&dst);
    ASSERT_EQ(g.DrawImage(src.get(), 0, 0, 8, 1), Ok);
    EXPECT_EQ(PixelOf(dst, 0, 0), 0xFF000000u); // edges repeat the edge pixels
    EXPECT_EQ(PixelOf(dst, 7, 0), 0xFFFFFFFFu);
    for (INT x = 1; x < 8; ++x)
        EXPECT_GE(Color(PixelOf(dst, x, 0)).GetR(), Color(PixelOf(dst, x - 1, 0)).GetR());
    EXPECT_GT(Color(PixelOf(dst, 4, 0)).GetR(), 64);
    EXPECT_LT(Color(PixelOf(dst, 3, 0)).GetR(), 192);
    // Nearest neighbour keeps hard edges.
    Bitmap hard(8, 1, PixelFormat32bppARGB);
    Graphics h(&hard);
    h.SetInterpolationMode(InterpolationModeNearestNeighbor);
    h.DrawImage(src.get(), 0, 0, 8, 1);
    EXPECT_EQ(PixelOf(hard, 3, 0), 0xFF000000u);
    EXPECT_EQ(PixelOf(hard, 4, 0), 0xFFFFFFFFu);
}

TEST_F(Pictures, AlphaCompositesOverTheDeviceContext)
{
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, section);
    RECT all{0, 0, 4, 4};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &all, blue);
    auto red = Pattern(2, 2, [](INT, INT) { return 0x80FF0000u; });
    {
        Graphics g(dc);
        SetViewportOrgEx(dc, 1, 1, nullptr);
        ASSERT_EQ(g.DrawImage(red.get(), 0, 0), Ok);
    }
    const auto* p = static_cast<const DWORD*>(bits);
    EXPECT_EQ(p[0], 0x000000FFu);                // untouched
    EXPECT_EQ(p[1 * 4 + 1] & 0xFFFFFF, 0x80007Fu); // half red over blue
    EXPECT_EQ(p[2 * 4 + 2] & 0xFFFFFF, 0x80007Fu);
    EXPECT_EQ(p[3 * 4 + 3], 0x000000FFu);
    SelectObject(dc, old);
    DeleteObject(blue);
    DeleteObject(section);
    DeleteDC(dc);
}

TEST_F(Pictures, HBitmapIsPremultipliedForAlphaBlend)
{
    auto src = Pattern(2, 1, [](INT x, INT) { return x ? 0x80FF0000u : 0xFF00FF00u; });
    HBITMAP hbm = nullptr;
    ASSERT_EQ(src->GetHBITMAP(Color(0, 0, 0, 0), &hbm), Ok);
    BITMAP bm{};
    GetObject(hbm, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    const auto* p = static_cast<const DWORD*>(bm.bmBits);
    EXPECT_EQ(p[0], 0xFF00FF00u);
    EXPECT_EQ(p[1], 0x80800000u);
    // Over an opaque white background the picture is flattened.
    HBITMAP flat = nullptr;
    ASSERT_EQ(src->GetHBITMAP(Color(255, 255, 255, 255), &flat), Ok);
    GetObject(flat, sizeof bm, &bm);
    EXPECT_EQ(static_cast<const DWORD*>(bm.bmBits)[1], 0xFFFF7F7Fu);
    // And back: a GDI bitmap read as a picture.
    Bitmap back(hbm, nullptr);
    EXPECT_EQ(back.GetLastStatus(), Ok);
    EXPECT_EQ(PixelOf(back, 0, 0), 0xFF00FF00u);
    DeleteObject(hbm);
    DeleteObject(flat);
}

TEST_F(Pictures, GraphicsDcDrawsIntoTheBitmap)
{
    Bitmap b(4, 4, PixelFormat24bppRGB);
    Graphics g(&b);
    HDC dc = g.GetHDC();
    ASSERT_NE(dc, nullptr);
    RECT r{1, 1, 3, 3};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(dc, &r, green);
    g.ReleaseHDC(dc);
    DeleteObject(green);
    EXPECT_EQ(PixelOf(b, 1, 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(PixelOf(b, 0, 0), 0xFF000000u);
}

// Mean absolute difference of the colour channels of two pictures of one size.
double Difference(Bitmap& a, Bitmap& b)
{
    double sum = 0;
    for (UINT y = 0; y < a.GetHeight(); ++y)
        for (UINT x = 0; x < a.GetWidth(); ++x) {
            const Color p(PixelOf(a, static_cast<INT>(x), static_cast<INT>(y)));
            const Color q(PixelOf(b, static_cast<INT>(x), static_cast<INT>(y)));
            sum += std::abs(p.GetR() - q.GetR()) + std::abs(p.GetG() - q.GetG()) + std::abs(p.GetB() - q.GetB());
        }
    return sum / (3.0 * a.GetWidth() * a.GetHeight());
}

// Saves as JPEG at a quality into memory and gives the bytes.
std::vector<BYTE> SaveJpeg(Image& image, ULONG quality)
{
    const CLSID jpeg = EncoderFor(u"image/jpeg");
    EncoderParameters params{};
    params.Count = 1;
    params.Parameter[0] = {EncoderQuality, 1, EncoderParameterValueTypeLong, &quality};
    IStream* stream = SHCreateMemStream(nullptr, 0);
    EXPECT_EQ(image.Save(stream, &jpeg, &params), Ok);
    ULONGLONG size = 0;
    stream->Seek(0, STREAM_SEEK_END, &size);
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    std::vector<BYTE> bytes(size);
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(size), &read);
    stream->Release();
    return bytes;
}

TEST_F(Pictures, JpegRoundTripAtAQuality)
{
    auto src = Pattern(64, 48, [](INT x, INT y) { return 0xFF000000u | static_cast<DWORD>((x * 4) << 16 | (y * 5) << 8 | ((x ^ y) & 0x3F)); });
    const auto fine = SaveJpeg(*src, 95);
    const auto coarse = SaveJpeg(*src, 10);
    EXPECT_LT(coarse.size(), fine.size());
    std::unique_ptr<Bitmap> back(FromBytes(fine));
    ASSERT_EQ(back->GetLastStatus(), Ok);
    EXPECT_EQ(back->GetWidth(), 64u);
    EXPECT_EQ(back->GetHeight(), 48u);
    EXPECT_LT(Difference(*src, *back), 3.0);
    std::unique_ptr<Bitmap> rough(FromBytes(coarse));
    EXPECT_GT(Difference(*src, *rough), Difference(*src, *back));

    // And through a file, as thumbnails are written.
    const CLSID jpeg = EncoderFor(u"image/jpeg");
    const std::string path = win::ToWindowsPath(Path("thumb.jpg"));
    ASSERT_EQ(src->Save(path.c_str(), &jpeg), Ok);
    Bitmap file(path.c_str());
    EXPECT_EQ(file.GetWidth(), 64u);
    const CLSID unknown{1, 2, 3, {4}};
    EXPECT_NE(src->Save(path.c_str(), &unknown), Ok);
    EXPECT_EQ(src->Save(win::ToWindowsPath(Path("no/such/folder.jpg")).c_str(), &jpeg), Win32Error);

    // The JPEG helper writes the same bytes: at a quality, and with none at the encoder's default.
    auto bytes_of = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string helped = win::ToWindowsPath(Path("helped.jpg"));
    ASSERT_EQ(win::Gdiplus::SaveJpeg(*src, helped.c_str(), 95), Ok);
    EXPECT_EQ(bytes_of(Path("helped.jpg")), fine);
    ASSERT_EQ(win::Gdiplus::SaveJpeg(*src, helped.c_str(), std::nullopt), Ok);
    EXPECT_EQ(bytes_of(Path("helped.jpg")), bytes_of(Path("thumb.jpg")));
}

} // namespace
