// JPEG writing through libjpeg for the control's output files: RGB rows in, baseline JPEG out,
// optionally with one APPn marker.

#include <QvImgZunt/codec/ImageDecoders.h>
#include <QvImgZunt/codec/ImgLimits.h>
#include <QvImgZunt/codec/JpegErrorManager.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

using win::BYTE;

namespace {

struct EncodeJob {
    std::FILE* file; // or, when null, into memory
    unsigned char** memory;
    unsigned long* memoryLength;
    int quality;
    const BYTE* pixels;
    int width;
    int height;
    int stride;
    int bytesPerPixel;
    const BYTE* markerData;
    std::size_t markerLength;
    int markerNumber;
};

// 32-bit rows hold blue, green, red, unused; the library wants red, green, blue.
void SwapToRgb(const BYTE* src, JSAMPLE* dst, int width)
{
    for (int i = 0; i < width; ++i, src += 4, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
    }
}

void EncodeSteps(j_compress_ptr cinfo, const EncodeJob* job)
{
    if (job->file)
        jpeg_stdio_dest(cinfo, job->file);
    else
        jpeg_mem_dest(cinfo, job->memory, job->memoryLength);
    cinfo->image_width = static_cast<JDIMENSION>(job->width);
    cinfo->image_height = static_cast<JDIMENSION>(job->height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, job->quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    if (job->markerData)
        jpeg_write_marker(cinfo, JPEG_APP0 + job->markerNumber, job->markerData,
                          static_cast<unsigned>(job->markerLength));
    JSAMPARRAY rgb = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                 static_cast<JDIMENSION>(job->width) * 3, 1);
    for (int y = 0; y < job->height; ++y) {
        const BYTE* src = job->pixels + static_cast<std::ptrdiff_t>(y) * job->stride;
        JSAMPROW row = const_cast<JSAMPROW>(src);
        if (job->bytesPerPixel == 4) {
            SwapToRgb(src, rgb[0], job->width);
            row = rgb[0];
        }
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
}

// Owns the jump buffer: nothing with a destructor lives in this frame.
bool EncodeGuarded(const EncodeJob* job)
{
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = JpegUseErrorManager(&err);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    EncodeSteps(&cinfo, job);
    jpeg_destroy_compress(&cinfo);
    return true;
}

bool ArgumentsValid(const BYTE* pixels, int width, int height, int stride, int bytesPerPixel,
                    std::size_t markerLength, int markerNumber)
{
    return pixels && width > 0 && height > 0 && width <= imgcodec::kJpegMaxEncodeDimension &&
           height <= imgcodec::kJpegMaxEncodeDimension && (bytesPerPixel == 3 || bytesPerPixel == 4) &&
           (stride >= width * bytesPerPixel || -stride >= width * bytesPerPixel) && markerLength <= imgcodec::kJpegMaxMarkerBytes && markerNumber >= 0 &&
           markerNumber <= imgcodec::kJpegMaxMarkerNumber;
}

} // namespace

win::BOOL JpegSaveFile(const char* path, int quality, const BYTE* pixels, int width, int height, int stride,
                       int bytesPerPixel, const BYTE* markerData, std::size_t markerLength, int markerNumber)
{
    // jpeglib defines TRUE and FALSE as macros, so results here are plain 0 and 1.
    if (!path || !ArgumentsValid(pixels, width, height, stride, bytesPerPixel, markerLength, markerNumber))
        return 0;
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return 0;
    quality = quality < 0 ? 0 : (quality > 100 ? 100 : quality);
    const EncodeJob job{file, nullptr, nullptr, quality, pixels, width, height, stride, bytesPerPixel, markerData, markerLength,
                        markerNumber};
    const bool ok = EncodeGuarded(&job);
    const bool closed = std::fclose(file) == 0;
    return ok && closed ? 1 : 0;
}

win::BOOL JpegEncodeMemory(std::vector<BYTE>& out, int quality, const BYTE* pixels, int width, int height, int stride,
                           int bytesPerPixel)
{
    out.clear();
    if (!ArgumentsValid(pixels, width, height, stride, bytesPerPixel, 0, 0))
        return 0;
    quality = quality < 0 ? 0 : (quality > 100 ? 100 : quality);
    unsigned char* memory = nullptr;
    unsigned long length = 0;
    const EncodeJob job{nullptr, &memory, &length, quality, pixels, width, height, stride, bytesPerPixel, nullptr, 0, 0};
    const bool ok = EncodeGuarded(&job);
    if (ok && memory)
        out.assign(memory, memory + length);
    // The library's memory destination is malloc'd and left to the caller, whatever happened.
    std::free(memory);
    return ok && !out.empty() ? 1 : 0;
}
