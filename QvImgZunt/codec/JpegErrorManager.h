#pragma once

// libjpeg's error handling for our call sequences: the standard handler with its error exit
// replaced by a jump back to the function that owns `jump`, and warnings kept quiet. The message
// is formatted into `message` for a debugger; nothing shows it. A decode also stops with an error
// at a scan that repeats bits already read (which the library only warns of) and past
// imgcodec::kJpegMaxScans scans.

#include <QvImgZunt/codec/ImgLimits.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

struct JpegErrorManager {
    jpeg_error_mgr pub;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[imgcodec::kJpegMessageBytes];
};

jpeg_error_mgr* JpegUseErrorManager(JpegErrorManager* err);
// After jpeg_create_decompress: the decode's progress is watched for its scan count.
void JpegLimitScans(j_decompress_ptr cinfo, JpegErrorManager* err);
