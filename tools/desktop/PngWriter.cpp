/*
 * Turns a session picture of packed 32-bit pixels into byte-ordered RGBA rows and hands them to
 * libpng, which writes them to a file opened in binary mode. WritePng checks the picture's size,
 * builds the byte buffer and opens the file. It leaves encoding to Encode, whose libpng error path
 * lands back at its setjmp and returns false. The file is closed either way, and the message says
 * whether encoding or writing failed.
 */
#include "PngWriter.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace {

// libpng's error exit returns here: the frame holds nothing with a destructor, which a longjmp
// would skip.
bool Encode(FILE* file, int width, int height, const png_byte* rgba)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // setjmp returns zero here on the first pass; if libpng later fails inside any call below,
    // control comes back here with a nonzero value and the structs are freed.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba + static_cast<size_t>(y) * static_cast<size_t>(width) * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WritePng(const std::string& path, const win::desktop::Image& image, std::string* error)
{
    // The pixel count must equal width × height, so a 4 × 2 picture needs exactly 8 pixels;
    // otherwise no file is opened.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
        *error = "the picture is empty";
        return false;
    }
    std::vector<png_byte> rgba(image.pixels.size() * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        // Alpha is in the top byte and red, green and blue follow it, so 0x80FF4020 becomes the
        // bytes FF 40 20 80.
        std::uint32_t p = image.pixels[i];
        rgba[i * 4 + 0] = static_cast<png_byte>(p >> 16);
        rgba[i * 4 + 1] = static_cast<png_byte>(p >> 8);
        rgba[i * 4 + 2] = static_cast<png_byte>(p);
        rgba[i * 4 + 3] = static_cast<png_byte>(p >> 24);
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = "cannot write " + path;
        return false;
    }
    bool encoded = Encode(file, image.width, image.height, rgba.data());
    // fclose runs even after a failed encode, and its own failure counts too, since buffered bytes
    // reach the file only then.
    bool closed = std::fclose(file) == 0;
    if (!encoded || !closed)
        *error = (encoded ? "cannot write " : "cannot encode ") + path;
    return encoded && closed;
}
