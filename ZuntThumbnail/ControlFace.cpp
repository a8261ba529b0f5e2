/*
 * Loads the face bitmap once from this module's resources, widens its 24-bit pixels into an opaque
 * 32-bit DIB section, and blits it centred into a rectangle. Load must succeed before Draw paints
 * anything; the destructor frees the section.
 */
#include <ZuntThumbnail/ControlFace.h>

#include <platform/resources/Resource.h>

#include <cstring>

namespace zunt {
using namespace win;
namespace {

constexpr int kSourceBitCount = 24;
constexpr int kSourceBytesPerPixel = 3;
constexpr BYTE kOpaque = 0xFF;

// Bytes in one 24-bit row, rounded up to a multiple of four as DIB rows are: width 5 gives 15,
// rounded to 16.
std::size_t stride_24(int width)
{
    return (static_cast<std::size_t>(width) * kSourceBytesPerPixel + 3) & ~std::size_t{3};
}

} // namespace

ControlFace::~ControlFace()
{
    if (bitmap_)
        DeleteObject(bitmap_);
}

bool ControlFace::Load()
{
    // A second Load keeps the bitmap already made.
    if (bitmap_)
        return true;
    // Any address in this code names the module that holds the resource.
    HMODULE module = ModuleOfAddress(reinterpret_cast<const void*>(&stride_24));
    HRSRC found = FindResource(module, MAKEINTRESOURCE(kFaceBitmapId), RT_BITMAP);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const auto* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    return data && copy_pixels(data, SizeofResource(module, found));
}

// The resource is a packed 24-bit DIB; the face is kept as a 32-bit one, opaque, rows in the
// same bottom-up order.
bool ControlFace::copy_pixels(const BYTE* dib, DWORD size)
{
    BITMAPINFOHEADER header{};
    if (size < sizeof header)
        return false;
    std::memcpy(&header, dib, sizeof header);
    if (header.biSize < sizeof header || header.biSize > size || header.biBitCount != kSourceBitCount ||
        header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight <= 0 ||
        header.biWidth > kFaceMaxSide || header.biHeight > kFaceMaxSide)
        return false;
    const std::size_t stride = stride_24(header.biWidth);
    // The header size check above keeps this subtraction from wrapping; every pixel row must fit
    // in what follows the header.
    if (size - header.biSize < stride * static_cast<std::size_t>(header.biHeight))
        return false;
    BITMAPINFO info{};
    info.bmiHeader = header;
    // The copy describes a plain header, whatever extra fields the resource's larger header had.
    info.bmiHeader.biSize = sizeof header;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biSizeImage = 0;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    if (!bitmap_)
        return false;
    const BYTE* rows = dib + header.biSize;
    auto* out = static_cast<BYTE*>(bits_);
    for (int y = 0; y < header.biHeight; ++y)
        for (int x = 0; x < header.biWidth; ++x) {
            const BYTE* in = rows + y * stride + x * kSourceBytesPerPixel;
            // The 32-bit rows need no padding, so the output advances by width times four per row.
            BYTE* px = out + (static_cast<std::size_t>(y) * header.biWidth + x) * 4;
            px[0] = in[0], px[1] = in[1], px[2] = in[2], px[3] = kOpaque;
        }
    size_ = {header.biWidth, header.biHeight};
    return true;
}

RECT ControlFace::PlaceIn(const RECT& bounds) const
{
    // A face larger than bounds gets a negative offset and overhangs both sides equally.
    const int left = bounds.left + (bounds.right - bounds.left - size_.cx) / 2;
    const int top = bounds.top + (bounds.bottom - bounds.top - size_.cy) / 2;
    return {left, top, left + size_.cx, top + size_.cy};
}

void ControlFace::Draw(HDC dc, const RECT& bounds) const
{
    if (!bitmap_)
        return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return;
    HGDIOBJ previous = SelectObject(memory, bitmap_);
    RECT at = PlaceIn(bounds);
    BitBlt(dc, at.left, at.top, size_.cx, size_.cy, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

} // namespace zunt
