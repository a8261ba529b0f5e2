#pragma once

// Picture files made for the tests with the reference libraries, a start-up of GDI+ per test
// and a temporary folder that is removed afterwards.

#include <platform/gdiplus/Gdiplus.h>
#include <tests/support/FreshSession.h>

#include <png.h>

#include <cstdio>
#include <jpeglib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace win::test {

// Straight-alpha BGRA pixels as a PNG file in memory.
inline std::vector<BYTE> MakePng(const std::vector<DWORD>& pixels, UINT width, UINT height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr);
    std::vector<BYTE> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// One colour as a JPEG file in memory.
inline std::vector<BYTE> MakeJpeg(UINT width, UINT height, BYTE r, BYTE g, BYTE b, int quality)
{
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<BYTE> row(static_cast<std::size_t>(width) * 3);
    for (UINT x = 0; x < width; ++x) {
        row[x * 3] = r;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = b;
    }
    while (info.next_scanline < height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<BYTE> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Starts GDI+ for each test and gives it a fresh prefix and a scratch folder.
class GdiplusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/gdiplus-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("ZUNT_PREFIX", (dir_ / "prefix").c_str(), 1);
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override
    {
        Gdiplus::GdiplusShutdown(token_);
        std::filesystem::remove_all(dir_);
        testsupport::ReturnToSessionPrefix();
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
    ULONG_PTR token_ = 0;
};

// A bitmap read from bytes in memory through a stream, as pictures from resources are.
inline Gdiplus::Bitmap* FromBytes(const std::vector<BYTE>& bytes)
{
    IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
    auto* bitmap = new Gdiplus::Bitmap(stream);
    stream->Release();
    return bitmap;
}

} // namespace win::test
