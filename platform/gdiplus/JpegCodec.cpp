// JPEG through libjpeg (API 62). libjpeg reports errors by calling an exit routine, which
// here jumps back into the one function that set it up. Those functions own their jmp_buf and
// hold nothing with a destructor, so the jump skips no cleanup; buffers are sized outside them.

#include <platform/gdiplus/ImageCodecs.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace win::Gdiplus::codec {

namespace {

struct ErrorJump {
    jpeg_error_mgr mgr;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1); }

// Warnings stay quiet, except that a file cut short is an error rather than a grey picture, and
// so is a scan asking again for bits an earlier one gave: no encoder writes that, and it is how
// a scan is repeated to make a decode cost without end.
void EmitMessage(j_common_ptr info, int level)
{
    if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_BOGUS_PROGRESSION))
        ErrorExit(info);
}

void Quiet(j_common_ptr) {}

void CheckScans(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans)
        ErrorExit(info);
}

void InstallErrors(ErrorJump& err)
{
    jpeg_std_error(&err.mgr);
    err.mgr.error_exit = ErrorExit;
    err.mgr.emit_message = EmitMessage;
    err.mgr.output_message = Quiet;
    err.progress = {};
    err.progress.progress_monitor = CheckScans;
}

// Reads the header only: the size the caller must allocate. True on success.
bool ReadHeader(const BYTE* data, std::size_t size, UINT* width, UINT* height)
{
    jpeg_decompress_struct info;
    ErrorJump err;
    info.err = &err.mgr;
    InstallErrors(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    *width = info.image_width;
    *height = info.image_height;
    jpeg_destroy_decompress(&info);
    return true;
}

// Decodes into a buffer of width * height BGRA pixels. True on success.
bool ReadPixels(const BYTE* data, std::size_t size, BYTE* pixels, UINT width, UINT height)
{
    jpeg_decompress_struct info;
    ErrorJump err;
    info.err = &err.mgr;
    InstallErrors(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &err.progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    if (info.output_width != width || info.output_height != height || info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + static_cast<std::size_t>(info.output_scanline) * width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Compresses BGRA pixels into a buffer that libjpeg allocates with malloc; the caller frees it.
bool Compress(const BYTE* pixels, UINT width, UINT height, int quality, unsigned char** out, unsigned long* out_size)
{
    jpeg_compress_struct info;
    ErrorJump err;
    info.err = &err.mgr;
    InstallErrors(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, out_size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<BYTE*>(pixels) + static_cast<std::size_t>(info.next_scanline) * width * 4;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

Status DecodeJpeg(std::span<const BYTE> data, Picture& out)
{
    UINT width = 0, height = 0;
    if (!ReadHeader(data.data(), data.size(), &width, &height))
        return InvalidParameter;
    const Status s = Allocate(out, width, height);
    if (s != Ok)
        return s;
    if (!ReadPixels(data.data(), data.size(), reinterpret_cast<BYTE*>(out.pixels.data()), width, height)) {
        out.pixels.clear();
        return InvalidParameter;
    }
    out.format = PixelFormat24bppRGB;
    out.raw_format = ImageFormatJPEG;
    return Ok;
}

Status EncodeJpeg(const Picture& p, int quality, std::vector<BYTE>& out)
{
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = Compress(reinterpret_cast<const BYTE*>(p.pixels.data()), p.width, p.height, quality, &buffer, &size);
    if (ok && buffer)
        out.assign(buffer, buffer + size);
    std::free(buffer);
    return ok ? Ok : GenericError;
}

} // namespace win::Gdiplus::codec
