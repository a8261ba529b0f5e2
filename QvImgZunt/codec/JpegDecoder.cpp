// JPEG decoding through libjpeg, from memory or from a file, with the APP15 alpha marker of the
// built-in pictures. CMYK and YCCK pictures are turned into RGB here; any other colour space the
// library cannot give as grey or RGB is refused.

#include <QvImgZunt/codec/ImageDecoders.h>
#include <QvImgZunt/codec/ImgFile.h>
#include <QvImgZunt/codec/ImgLimits.h>
#include <QvImgZunt/codec/JpegErrorManager.h>

#include <cstdio>
#include <cstring>

using win::BYTE;
using win::DWORD;

namespace {

constexpr int kAppMarker15 = JPEG_APP0 + 15;
constexpr char kAlphaMarkerId[] = "VRN2ALPA";
constexpr std::size_t kAlphaIdBytes = 8;
constexpr std::size_t kAlphaHeaderBytes = 10;

// A source over one block of memory. Past its end it supplies an end-of-image marker, as the
// library's own sources do, so that nothing beyond the block is ever read.
struct MemorySource {
    jpeg_source_mgr pub;
    const BYTE* data;
    std::size_t length;
    bool handedOut;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    if (!src->handedOut) {
        src->handedOut = true;
        src->pub.next_input_byte = src->data;
        src->pub.bytes_in_buffer = src->length;
        if (src->length > 0)
            return TRUE;
    }
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    while (count > 0) {
        if (static_cast<std::size_t>(count) <= src->pub.bytes_in_buffer) {
            src->pub.next_input_byte += count;
            src->pub.bytes_in_buffer -= static_cast<std::size_t>(count);
            return;
        }
        count -= static_cast<long>(src->pub.bytes_in_buffer);
        FillInput(cinfo);
    }
}

void TermSource(j_decompress_ptr) {}

void UseMemorySource(j_decompress_ptr cinfo, MemorySource* src, const BYTE* data, std::size_t length)
{
    src->pub.init_source = InitSource;
    src->pub.fill_input_buffer = FillInput;
    src->pub.skip_input_data = SkipInput;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermSource;
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
    src->data = data;
    src->length = length;
    src->handedOut = false;
    cinfo->src = &src->pub;
}

// Everything one decode needs and produces, kept out of the frame that owns the jump buffer.
struct DecodeJob {
    const BYTE* data;
    std::size_t length;
    std::FILE* file;
    DWORD flags;
    ImgAllocProc alloc;
    ImgConvertProc convert;
    ImgAlphaProc alpha;
    BYTE* pixels;
    int width;
    int height;
    int stride;
    bool allRowsRead;
    // When set, the picture is decoded at the smallest of libjpeg's scales 1/8 .. 7/8 (its own
    // scaling of the DCT) that still covers this size, and without its alpha.
    int minWidth = 0;
    int minHeight = 0;
};

// libjpeg scales the DCT by eighths; a side of n pixels at m/8 comes out as n * m / 8 rounded up.
constexpr unsigned kScaleDenominator = 8;

// The fewest eighths that keep the picture at least the wanted size; all of them for none.
unsigned EighthsFor(JDIMENSION width, JDIMENSION height, int minWidth, int minHeight)
{
    if (minWidth <= 0 || minHeight <= 0)
        return kScaleDenominator;
    const auto scaled = [](JDIMENSION side, unsigned m) {
        return (static_cast<unsigned long long>(side) * m + kScaleDenominator - 1) / kScaleDenominator;
    };
    for (unsigned m = 1; m < kScaleDenominator; ++m)
        if (scaled(width, m) >= static_cast<unsigned>(minWidth) && scaled(height, m) >= static_cast<unsigned>(minHeight))
            return m;
    return kScaleDenominator;
}

void FindAlphaMarker(j_decompress_ptr cinfo, const BYTE** stream, std::size_t* length)
{
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
        if (m->marker != kAppMarker15 || m->data_length < kAlphaHeaderBytes ||
            std::memcmp(m->data, kAlphaMarkerId, kAlphaIdBytes) != 0)
            continue;
        const std::size_t stated = imgcodec::ReadLe16(m->data + kAlphaIdBytes);
        const std::size_t saved = m->data_length - kAlphaHeaderBytes;
        *stream = m->data + kAlphaHeaderBytes;
        *length = stated < saved ? stated : saved;
        return;
    }
}

// Chooses what the library hands out: grey, RGB, or CMYK that we turn into RGB ourselves.
bool ChooseOutputSpace(j_decompress_ptr cinfo)
{
    switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
        cinfo->out_color_space = JCS_GRAYSCALE;
        return true;
    case JCS_YCbCr:
    case JCS_RGB:
        cinfo->out_color_space = JCS_RGB;
        return true;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo->out_color_space = JCS_CMYK;
        return true;
    default:
        return false;
    }
}

// Pictures written with an Adobe marker store CMYK inverted (0 = full ink), which is what almost
// every CMYK JPEG in the wild is; without it the values are taken as plain ink amounts.
void CmykToRgb(const JSAMPLE* cmyk, JSAMPLE* rgb, JDIMENSION width, bool inverted)
{
    for (JDIMENSION i = 0; i < width; ++i, cmyk += 4, rgb += 3) {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        rgb[0] = static_cast<JSAMPLE>((c * k + 127) / 255);
        rgb[1] = static_cast<JSAMPLE>((m * k + 127) / 255);
        rgb[2] = static_cast<JSAMPLE>((y * k + 127) / 255);
    }
}

void ReadRows(j_decompress_ptr cinfo, DecodeJob* job)
{
    const bool cmyk = cinfo->out_color_space == JCS_CMYK;
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                 cinfo->output_width * cinfo->output_components, 1);
    JSAMPARRAY rgb = cmyk ? (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                        cinfo->output_width * 3, 1)
                          : row;
    const int kind = cinfo->output_components == 1 ? IMG_ROW_GREY8 : IMG_ROW_RGB24;
    while (cinfo->output_scanline < cinfo->output_height) {
        if (jpeg_read_scanlines(cinfo, row, 1) != 1)
            break;
        if (cmyk)
            CmykToRgb(row[0], rgb[0], cinfo->output_width, cinfo->saw_Adobe_marker);
        BYTE* dst = job->pixels + static_cast<std::size_t>(cinfo->output_scanline - 1) * job->stride;
        job->convert(dst, rgb[0], kind, static_cast<int>(cinfo->output_width), job->flags, nullptr, 0);
    }
    job->allRowsRead = cinfo->output_scanline >= cinfo->output_height;
}

// The steps between header and end. Returns false for a picture we do not take.
bool DecodeSteps(j_decompress_ptr cinfo, DecodeJob* job)
{
    jpeg_save_markers(cinfo, kAppMarker15, imgcodec::kJpegMarkerLimit);
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    if (cinfo->image_width > static_cast<JDIMENSION>(imgcodec::kMaxDimension) ||
        cinfo->image_height > static_cast<JDIMENSION>(imgcodec::kMaxDimension) ||
        !win::PictureFits(cinfo->image_width, cinfo->image_height) || !ChooseOutputSpace(cinfo))
        return false;
    const BYTE* stream = nullptr;
    std::size_t streamLength = 0;
    FindAlphaMarker(cinfo, &stream, &streamLength);
    const unsigned eighths = EighthsFor(cinfo->image_width, cinfo->image_height, job->minWidth, job->minHeight);
    if (eighths < kScaleDenominator) {
        cinfo->scale_num = eighths;
        cinfo->scale_denom = kScaleDenominator;
        stream = nullptr;
    }
    jpeg_start_decompress(cinfo);
    job->width = static_cast<int>(cinfo->output_width);
    job->height = static_cast<int>(cinfo->output_height);
    job->pixels = imgcodec::AllocOutput(job->alloc, job->width, job->height, job->flags, &job->stride);
    if (!job->pixels)
        return false;
    ReadRows(cinfo, job);
    if (stream && job->alpha)
        job->alpha(job->pixels, job->width, job->height, job->stride, stream, 0, streamLength);
    jpeg_finish_decompress(cinfo);
    return true;
}

// Owns the jump buffer: nothing with a destructor lives in this frame.
bool DecodeGuarded(DecodeJob* job)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    MemorySource memory;
    cinfo.err = JpegUseErrorManager(&err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return job->pixels && job->allRowsRead;
    }
    jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    cinfo.mem->max_memory_to_use = imgcodec::kJpegMaxLibraryMemory;
    JpegLimitScans(&cinfo, &err);
    if (job->file)
        jpeg_stdio_src(&cinfo, job->file);
    else
        UseMemorySource(&cinfo, &memory, job->data, job->length);
    const bool ok = DecodeSteps(&cinfo, job);
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

BYTE* RunDecode(DecodeJob& job, int* width, int* height, int* stride)
{
    job.pixels = nullptr;
    job.allRowsRead = false;
    if (!DecodeGuarded(&job)) {
        imgcodec::DropOutput(job.pixels, job.flags);
        return nullptr;
    }
    if (width)
        *width = job.width;
    if (height)
        *height = job.height;
    if (stride)
        *stride = job.stride;
    return job.pixels;
}

} // namespace

BYTE* JpegDecode(const BYTE* data, std::size_t length, int* width, int* height, int* stride, DWORD flags,
                 ImgAllocProc alloc, ImgConvertProc convert, ImgAlphaProc alpha)
{
    if (!data || !alloc || !convert)
        return nullptr;
    DecodeJob job{data, length, nullptr, flags, alloc, convert, alpha, nullptr, 0, 0, 0, false};
    return RunDecode(job, width, height, stride);
}

BYTE* JpegLoadFile(const char* path, int* width, int* height, int* stride, DWORD flags, ImgAllocProc alloc,
                   ImgConvertProc convert, ImgAlphaProc alpha)
{
    return JpegLoadFileAtLeast(path, 0, 0, width, height, stride, flags, alloc, convert, alpha);
}

BYTE* JpegLoadFileAtLeast(const char* path, int minWidth, int minHeight, int* width, int* height, int* stride,
                          DWORD flags, ImgAllocProc alloc, ImgConvertProc convert, ImgAlphaProc alpha)
{
    if (!path || !alloc || !convert)
        return nullptr;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return nullptr;
    DecodeJob job{nullptr, 0, file, flags, alloc, convert, alpha, nullptr, 0, 0, 0, false, minWidth, minHeight};
    BYTE* pixels = RunDecode(job, width, height, stride);
    std::fclose(file);
    return pixels;
}

namespace {

bool ReadSizeGuarded(std::FILE* file, int* width, int* height)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = JpegUseErrorManager(&err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    cinfo.mem->max_memory_to_use = imgcodec::kJpegMaxLibraryMemory;
    jpeg_stdio_src(&cinfo, file);
    const bool ok = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
    *width = static_cast<int>(cinfo.image_width);
    *height = static_cast<int>(cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

} // namespace

win::BOOL JpegReadFileSize(const char* path, int* width, int* height)
{
    if (!path || !width || !height)
        return FALSE;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return FALSE;
    int w = 0, h = 0;
    const bool ok = ReadSizeGuarded(file, &w, &h) && win::PictureFits(w, h);
    std::fclose(file);
    if (!ok)
        return FALSE;
    *width = w;
    *height = h;
    return TRUE;
}
