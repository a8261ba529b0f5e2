#pragma once

// Helpers for code that uses GDI+ without owning the program's start-up: a start-up held for a
// scope, the encoder for a MIME type looked up in the encoder list, and a picture saved as a JPEG
// file of a given quality.

#include <platform/gdiplus/GdiplusTypes.h>

#include <optional>
#include <string_view>

namespace win::Gdiplus {

// GDI+ started while the object lives, and shut down with it when the start-up worked. Start-ups
// are counted, so one inside a program that already started GDI+ changes nothing for it.
class GdiplusSession {
public:
    GdiplusSession();
    ~GdiplusSession();
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    bool Ok() const { return ok_; }

private:
    ULONG_PTR token_ = 0;
    bool ok_ = false;
};

// The class id of the encoder for mime_type ("image/jpeg"); none when no encoder has it or the
// list cannot be read.
std::optional<CLSID> FindEncoder(std::u16string_view mime_type);

class Image;

// Saves the picture through the "image/jpeg" encoder with the quality (0-100) as its one
// parameter, or with no parameter for the encoder's own default. UnknownImageFormat when there is
// no JPEG encoder, else what Save answers.
Status SaveJpeg(Image& picture, const char* path, std::optional<ULONG> quality);

} // namespace win::Gdiplus
