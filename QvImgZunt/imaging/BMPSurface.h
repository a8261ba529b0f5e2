#pragma once

// A picture of the image editor: a bottom-up 32-bit DIB section selected into a memory device
// context of its own, so that its pixels can be addressed directly and drawn with blits. Pixels
// are 0xAARRGGBB (bytes blue, green, red, alpha); every operation names rows from the top.
//
// Operations that change the size build a temporary surface, swap contents with it and delete
// it, so the object keeps its identity while its section is replaced.

#include <QvImgZunt/imaging/RenderDesc.h>

#include <platform/base/Types.h>

#include <cstddef>

class BMPSurface {
public:
    explicit BMPSurface(win::HWND owner = nullptr);
    virtual ~BMPSurface();
    BMPSurface(const BMPSurface&) = delete;
    BMPSurface& operator=(const BMPSurface&) = delete;

    // A new section of width x height. With a buffer (top-down rows, pitch rounded down to a
    // multiple of 4), its pixels are copied in and the buffer is freed with ImgFreePixels
    // whether or not the section could be made. False leaves the surface empty.
    bool Create(win::BYTE* buffer, int width, int height, int pitch);
    // Create without a buffer, then every pixel the colour. 0, or imaging::kLoadFailed when the
    // section cannot be made.
    int CreateFilled(win::DWORD colour, int width, int height);
    void Release();

    void Fill(win::DWORD value);
    void Clear(win::DWORD value) { Fill(value); }
    void FillRect(int x, int y, int width, int height, win::DWORD value);
    void SetPixel(int x, int y, win::DWORD value);
    void SetAlpha(int x, int y, win::BYTE alpha);
    // Vertical: rows i and height-1-i exchanged; else each row mirrored.
    void Flip(bool vertical);

    bool CopyFrom(const BMPSurface& source);
    // Exchanges everything but the owner.
    void Swap(BMPSurface& other);
    // False only when the new section cannot be made; the surface is then unchanged.
    bool Resize(int width, int height);
    void Crop(int left, int top, int right, int bottom);
    // Quarter turns: 1 clockwise, 2 half turn, 3 counter-clockwise; other values do nothing.
    void Rotate(int turn);
    // This surface becomes the source turned (0: a copy); no source: Rotate in place.
    void RotateFrom(int turn, const BMPSurface* source);
    // The scaling operations below return false when the size they arrive at cannot be made (a
    // side not positive or above imaging::kMaxSurfaceSide, a section that cannot be made) or the
    // surface is empty; the surface is then unchanged. True when it holds the result, including
    // when the rule leaves it as it is (already that size; smaller and not forced).
    bool MakeThumbnail(int width, int height, win::DWORD background, bool enlarge);
    bool ScaleToWidth(int width, bool force);
    bool ScaleToHeight(int height, bool force);
    bool FitWithin(int width, int height, bool force);

    // A path, or "color://r g b width height". 0 on success, else imaging::kLoad* codes; the
    // format text ("jpg", "bmp", "gif") is written only on success from a file. A picture is
    // decoded straight into the surface's own section, never into a buffer copied over after.
    int LoadFile(const char* text, const char** format = nullptr);
    // As LoadFile, with the picture's shorter side brought down to `shorter_side` (never up; 0
    // or less keeps it whole) as ScaleToWidth or ScaleToHeight would, and a JPEG decoded at the
    // smallest DCT scale that still covers that size. `original` gets the size the file holds.
    int LoadFileShorterSide(const char* text, int shorter_side, win::SIZE* original, const char** format = nullptr);
    // As LoadFile, but a JPEG comes at the smallest of 1/8, 1/4 and 1/2 of its size that still
    // covers min_width x min_height: for thumbnails of camera-size photos.
    int LoadFileAtLeast(const char* text, int min_width, int min_height, const char** format = nullptr);
    int LoadMemory(const win::BYTE* data, std::size_t length, const char** format = nullptr);
    bool SaveJpeg(const char* path, int quality) const;

    bool IsEmpty() const { return bitmap_ == nullptr; }
    int Width() const { return desc_.width; }
    int Height() const { return desc_.height; }
    const RenderDesc& Desc() const { return desc_; }
    win::BYTE* Bits() const { return bits_; }
    win::HDC DC() const { return dc_; }
    win::HBITMAP Bitmap() const { return bitmap_; }
    win::HWND Owner() const { return owner_; }
    win::DWORD* Row(int y) const { return desc_.Row(y); }
    win::DWORD Pixel(int x, int y) const { return Row(y)[x]; }

private:
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < desc_.width && y < desc_.height; }
    int LoadColorText(const char* text);
    void TakeFrom(BMPSurface& temporary) { Swap(temporary); }
    int LoadDecoded(const char* text, int min_width, int min_height, const char** format);
    // The size the shorter-side rule of LoadFileShorterSide keeps of a width x height picture.
    static win::SIZE ShorterSideKept(int width, int height, int shorter_side);
    void ResampleInto(BMPSurface& target, int x0, int y0, int x1, int y1) const;
    void PlaceUnscaled(BMPSurface& target, int column, int stored_row) const;

    win::HWND owner_ = nullptr;
    RenderDesc desc_;
    win::BYTE* bits_ = nullptr;
    win::HDC dc_ = nullptr;
    win::HBITMAP bitmap_ = nullptr;
    win::HGDIOBJ previous_ = nullptr;
};

// The output code's way to the codec's file sniffing.
const char* SurfaceDetectFileType(const char* path, int* sub_kind, int* error);
