// PNG through libpng's simplified interface, which reports errors as results instead of
// jumping out of our frames.

#include <platform/gdiplus/ImageCodecs.h>

#include <png.h>

namespace win::Gdiplus::codec {

Status DecodePng(std::span<const BYTE> data, Picture& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return InvalidParameter;
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0 || (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    const Status s = Allocate(out, image.width, image.height);
    if (s != Ok) {
        png_image_free(&image);
        return s;
    }
    image.format = PNG_FORMAT_BGRA;
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        out.pixels.clear();
        return InvalidParameter;
    }
    out.format = alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
    out.raw_format = ImageFormatPNG;
    return Ok;
}

Status EncodePng(const Picture& p, std::vector<BYTE>& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = p.width;
    image.height = p.height;
    // Pictures without alpha hold opaque alpha bytes, so one format serves every picture.
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, p.pixels.data(), 0, nullptr))
        return GenericError;
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, p.pixels.data(), 0, nullptr))
        return GenericError;
    out.resize(size);
    return Ok;
}

} // namespace win::Gdiplus::codec
