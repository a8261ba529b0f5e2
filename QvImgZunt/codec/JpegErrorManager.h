#pragma once

// libjpeg's error handling for our call sequences: the standard handler with its error exit
// replaced by a jump back to the function that owns `jump`, and warnings kept quiet. The message
// is formatted into `message` for a debugger; nothing shows it.

#include <QvImgZunt/codec/ImgLimits.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[imgcodec::kJpegMessageBytes];
};

jpeg_error_mgr* JpegUseErrorManager(JpegErrorManager* err);
