#include <QvImgZunt/codec/JpegErrorManager.h>

#include <cstring>

namespace {

[[noreturn]] void Jump(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    Jump(cinfo);
}

// A scan that asks again for bits an earlier scan gave is no picture any encoder wrote: it is
// how one scan is repeated to make the decode cost without end. Data that ends inside a scan is
// no picture either: the rest would be grey the library made up.
void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && (cinfo->err->msg_code == JWRN_BOGUS_PROGRESSION || cinfo->err->msg_code == JWRN_JPEG_EOF))
        ErrorExit(cinfo);
    if (level < 0)
        cinfo->err->num_warnings++;
}

void OutputMessage(j_common_ptr) {}

void CheckScans(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor ||
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= imgcodec::kJpegMaxScans)
        return;
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    std::strncpy(err->message, "too many scans", sizeof err->message - 1);
    err->message[sizeof err->message - 1] = '\0';
    Jump(cinfo);
}

} // namespace

jpeg_error_mgr* JpegUseErrorManager(JpegErrorManager* err)
{
    jpeg_std_error(&err->pub);
    err->pub.error_exit = ErrorExit;
    err->pub.emit_message = EmitMessage;
    err->pub.output_message = OutputMessage;
    err->message[0] = '\0';
    err->progress = {};
    err->progress.progress_monitor = CheckScans;
    return &err->pub;
}

void JpegLimitScans(j_decompress_ptr cinfo, JpegErrorManager* err)
{
    cinfo->progress = &err->progress;
}
