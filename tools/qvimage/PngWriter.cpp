#include "PngWriter.h"

#include <QvImgZunt/imaging/BMPSurface.h>

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

// libpng reports errors by longjmp; this frame holds nothing with a destructor.
bool WriteRows(std::FILE* file, png_bytep* rows, int width, int height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png); // our pixels are blue, green, red, alpha in memory
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WritePng(const BMPSurface& surface, const char* path)
{
    if (surface.IsEmpty())
        return false;
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    std::vector<png_bytep> rows(static_cast<std::size_t>(surface.Height()));
    for (int y = 0; y < surface.Height(); y++)
        rows[static_cast<std::size_t>(y)] = reinterpret_cast<png_bytep>(surface.Row(y));
    const bool written = WriteRows(file, rows.data(), surface.Width(), surface.Height());
    return std::fclose(file) == 0 && written;
}
