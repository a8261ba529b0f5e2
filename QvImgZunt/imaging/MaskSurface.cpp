#include <QvImgZunt/imaging/MaskSurface.h>

#include <QvImgZunt/imaging/ImagingLimits.h>

#include <platform/gdi/Gdi.h>
#include <platform/resources/Resource.h>

#include <cstring>

using namespace win;
using namespace imaging;

namespace {

// The info header and the two colour entries of a 1-bit section.
struct MaskInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
};
static_assert(sizeof(MaskInfo) == 48);

// Bits of a bitmap resource begin after its 40-byte header and two colour entries.
constexpr std::size_t kResourceBitsOffset = sizeof(MaskInfo);

} // namespace

MaskSurface::MaskSurface(HWND owner) : owner_(owner) {}

MaskSurface::~MaskSurface() { Release(); }

void MaskSurface::Release()
{
    if (dc_) {
        if (previous_)
            SelectObject(dc_, previous_);
        DeleteDC(dc_);
    }
    if (bitmap_)
        DeleteObject(bitmap_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    previous_ = nullptr;
    bits_ = nullptr;
    width_ = height_ = stride_ = 0;
}

bool MaskSurface::Create(int width, int height)
{
    Release();
    if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
        return false;
    MaskInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    info.colours[1] = {255, 255, 255, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = dc ? CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!bitmap) {
        if (dc)
            DeleteDC(dc);
        return false;
    }
    dc_ = dc;
    bitmap_ = bitmap;
    previous_ = SelectObject(dc_, bitmap_);
    bits_ = static_cast<BYTE*>(bits);
    width_ = width;
    height_ = height;
    stride_ = StrideFor(width);
    return true;
}

void MaskSurface::Fill(bool set)
{
    if (bits_)
        std::memset(bits_, set ? 0xFF : 0, static_cast<std::size_t>(stride_) * height_);
}

bool MaskSurface::LoadResource(const char* name)
{
    HMODULE module = ModuleOfAddress(reinterpret_cast<const void*>(&StrideFor));
    HRSRC found = FindResource(module, name, RT_BITMAP);
    HGLOBAL loaded = found ? win::LoadResource(module, found) : nullptr;
    const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    const std::size_t size = found ? SizeofResource(module, found) : 0;
    if (!data || size < kResourceBitsOffset)
        return false;
    BITMAPINFOHEADER header;
    std::memcpy(&header, data, sizeof header);
    if (header.biBitCount != 1 || !Create(header.biWidth, header.biHeight))
        return false;
    const std::size_t bytes = static_cast<std::size_t>(stride_) * height_;
    if (size - kResourceBitsOffset < bytes) {
        Release();
        return false;
    }
    for (std::size_t i = 0; i < bytes; i++)
        bits_[i] = static_cast<BYTE>(~data[kResourceBitsOffset + i]);
    FreeResource(loaded);
    return true;
}

BYTE* MaskSurface::GetRow(int y) const
{
    if (!bits_ || y < 0 || y >= height_)
        return nullptr;
    return bits_ + static_cast<std::ptrdiff_t>(height_ - 1 - y) * stride_;
}

int MaskSurface::GetRowBit(const BYTE* row, int x) const
{
    if (!row || x < 0 || x >= width_)
        return 1;
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

int MaskSurface::GetBit(int x, int y) const
{
    const BYTE* row = bits_ + static_cast<std::ptrdiff_t>(height_ - 1 - y) * stride_;
    return (row[x / 8] >> (7 - x % 8)) & 1;
}
