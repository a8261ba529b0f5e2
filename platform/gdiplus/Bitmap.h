#pragma once

// A picture whose pixels can be read and written: from a file or stream, or new and blank.
// Pixels are kept as 32-bit ARGB whatever the format reported; a 24-bit bitmap keeps every
// alpha byte at 255.

#include <platform/gdi/GdiTypes.h>
#include <platform/gdiplus/Image.h>

#include <vector>

namespace win::Gdiplus {

class Bitmap : public Image {
public:
    explicit Bitmap(const WCHAR* filename, BOOL use_icm = FALSE) : Image(filename, use_icm) {}
    explicit Bitmap(const char* filename, BOOL use_icm = FALSE) : Image(filename, use_icm) {}
    explicit Bitmap(IStream* stream, BOOL use_icm = FALSE) : Image(stream, use_icm) {}
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
    // A copy of a GDI bitmap's pixels, taken as 32-bit RGB without alpha.
    Bitmap(HBITMAP bitmap, void* palette);

    static Bitmap* FromFile(const WCHAR* filename, BOOL use_icm = FALSE) { return new Bitmap(filename, use_icm); }
    static Bitmap* FromStream(IStream* stream, BOOL use_icm = FALSE) { return new Bitmap(stream, use_icm); }
    static Bitmap* FromHBITMAP(HBITMAP bitmap, void* palette) { return new Bitmap(bitmap, palette); }

    // One lock at a time. Formats: 24bppRGB, 32bppRGB, 32bppARGB and 32bppPARGB; the pixels
    // given out are a converted copy, written back by UnlockBits when the lock was for writing.
    Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data);
    Status UnlockBits(BitmapData* data);
    Status GetPixel(INT x, INT y, Color* colour);
    Status SetPixel(INT x, INT y, const Color& colour);
    // A new 32-bit top-down DIB section: the picture composed over the background colour and
    // premultiplied, so that a transparent background gives a bitmap ready for AlphaBlend.
    Status GetHBITMAP(const Color& background, HBITMAP* out);

private:
    struct Lock {
        Rect rect;
        UINT flags = 0;
        PixelFormat format = 0;
        std::vector<BYTE> buffer;
    };
    Lock lock_;
};

} // namespace win::Gdiplus
