// JPEG writing through libjpeg for the control's output files: RGB rows in, baseline JPEG out,
// optionally with one APPn marker, into a file or into memory.

#include <QvImgZunt/codec/ImageDecoders.h>
#include <QvImgZunt/codec/ImgLimits.h>
#include <QvImgZunt/codec/JpegErrorManager.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

using win::BYTE;

namespace {

// The library's destination over a vector, which gives up once the output has passed `limit` and
// more is to come: what was written can only grow, so the whole would not be within it either.
struct VectorDestination {
    jpeg_destination_mgr pub; // first: the library's pointer is this object's
    std::vector<BYTE>* out;
    std::size_t limit;
    bool over;
};

struct EncodeJob {
    std::FILE* file; // or, when null, into memory
    VectorDestination* memory;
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

// The vector grows by doubling, except that it fills exactly at limit + 1 bytes, so that an
// output past the limit is noticed at its first byte too many.
bool GrowOutput(VectorDestination* dest, std::size_t used)
{
    std::size_t size = used + std::max(used, imgcodec::kJpegOutputChunkBytes);
    if (used <= dest->limit && size - used > dest->limit - used)
        size = dest->limit + 1;
    try {
        dest->out->resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    dest->pub.next_output_byte = dest->out->data() + used;
    dest->pub.free_in_buffer = dest->out->size() - used;
    return true;
}

void InitVector(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    dest->out->clear();
    if (!GrowOutput(dest, 0))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
}

boolean EmptyVector(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    const std::size_t used = dest->out->size(); // the library hands the buffer back full
    dest->over = used > dest->limit;
    if (dest->over)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    if (!GrowOutput(dest, used))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    return TRUE;
}

void TermVector(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    dest->out->resize(dest->out->size() - dest->pub.free_in_buffer);
}

void EncodeSteps(j_compress_ptr cinfo, const EncodeJob* job)
{
    if (job->file) {
        jpeg_stdio_dest(cinfo, job->file);
    } else {
        job->memory->pub.init_destination = InitVector;
        job->memory->pub.empty_output_buffer = EmptyVector;
        job->memory->pub.term_destination = TermVector;
        cinfo->dest = &job->memory->pub;
    }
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
    const EncodeJob job{file, nullptr, quality, pixels, width, height, stride, bytesPerPixel, markerData, markerLength,
                        markerNumber};
    const bool ok = EncodeGuarded(&job);
    const bool closed = std::fclose(file) == 0;
    return ok && closed ? 1 : 0;
}

win::BOOL JpegEncodeMemory(std::vector<BYTE>& out, int quality, const BYTE* pixels, int width, int height, int stride,
                           int bytesPerPixel)
{
    return JpegEncodeMemoryWithin(out, std::numeric_limits<std::size_t>::max(), nullptr, quality, pixels, width,
                                  height, stride, bytesPerPixel);
}

win::BOOL JpegEncodeMemoryWithin(std::vector<BYTE>& out, std::size_t limit, bool* over, int quality, const BYTE* pixels,
                                 int width, int height, int stride, int bytesPerPixel)
{
    out.clear();
    if (over)
        *over = false;
    if (!ArgumentsValid(pixels, width, height, stride, bytesPerPixel, 0, 0))
        return 0;
    quality = quality < 0 ? 0 : (quality > 100 ? 100 : quality);
    VectorDestination dest{{}, &out, limit, false};
    const EncodeJob job{nullptr, &dest, quality, pixels, width, height, stride, bytesPerPixel, nullptr, 0, 0};
    const bool ok = EncodeGuarded(&job) && !dest.over;
    if (over)
        *over = dest.over;
    if (!ok)
        out.clear();
    return ok && !out.empty() ? 1 : 0;
}
