/*
 * Decodes the module's own bitmap resources into surfaces and blits them onto device contexts.
 * FindUiBitmap locates a named bitmap resource in the module that holds this code and decodes it
 * with DecodePackedDib. It caches the result by name in a heap map that lives until
 * ReleaseUiBitmaps deletes it. DrawUiBitmap goes through that cache and clips the source rectangle
 * to the bitmap before copying.
 */
#include <QvImgZunt/ui/UiBitmaps.h>

#include <platform/gdi/Gdi.h>
#include <platform/resources/Resource.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace win;

namespace {

// Little-endian 32-bit read; the top byte is widened before the shift so it cannot overflow a
// signed int.
DWORD Read32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24; }

// A packed DIB (header, palette, rows) of 1, 8, 24 or 32 bits, bottom-up or top-down.
std::unique_ptr<BMPSurface> DecodePackedDib(const BYTE* data, DWORD size)
{
    // At least a 40-byte info header is needed, because the fields read below reach offset 36.
    if (size < 40 || Read32(data) < 40)
        return nullptr;
    const DWORD header = Read32(data);
    const int width = static_cast<int>(Read32(data + 4));
    int height = static_cast<int>(Read32(data + 8));
    const int bits = data[14] | data[15] << 8;
    const DWORD compression = Read32(data + 16);
    DWORD colours = Read32(data + 32);
    const bool top_down = height < 0;
    height = top_down ? -height : height;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || compression != 0 ||
        (bits != 1 && bits != 8 && bits != 24 && bits != 32))
        return nullptr;
    // A colour count of 0 means a full palette, for example 2 entries for 1 bit or 256 for 8 bits.
    if (bits <= 8 && colours == 0)
        colours = 1u << bits;
    if (bits > 8)
        colours = 0;
    // Rows are padded to 4 bytes. For example, 10 pixels at 1 bit give (10+31)/32*4 = 4 bytes, and
    // 3 pixels at 24 bits give 12.
    const std::size_t palette = header, stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    const std::size_t rows = palette + colours * 4;
    if (colours > 256 || rows + stride * height > size)
        return nullptr;
    auto surface = std::make_unique<BMPSurface>();
    if (surface->CreateFilled(0xFF000000, width, height) != 0)
        return nullptr;
    for (int y = 0; y < height; y++) {
        // Bottom-up data stores the last row first, so output row y reads source row height-1-y.
        const BYTE* src = data + rows + stride * (top_down ? y : height - 1 - y);
        DWORD* out = surface->Row(y);
        for (int x = 0; x < width; x++) {
            if (bits == 32 || bits == 24) {
                const BYTE* p = src + x * (bits / 8);
                out[x] = 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
                continue;
            }
            // Bits are packed high bit first. For example, x=10 reads byte 1, shifted right by
            // 7-2=5.
            const unsigned index = bits == 8 ? src[x] : (src[x >> 3] >> (7 - (x & 7))) & 1;
            // An index past the palette falls back to entry 0 and never reads beyond it.
            const BYTE* c = data + palette + 4 * (index < colours ? index : 0);
            out[x] = 0xFF000000u | c[2] << 16 | c[1] << 8 | c[0];
        }
    }
    return surface;
}

} // namespace

namespace {
// Kept until the process ends, or until the module that holds it is unloaded: a section freed
// after the window layer is gone would crash.
std::map<std::string, std::unique_ptr<BMPSurface>>* loaded_bitmaps = nullptr;

// The map is created on demand, so a lookup after ReleaseUiBitmaps starts a fresh cache.
std::map<std::string, std::unique_ptr<BMPSurface>>& Loaded()
{
    if (!loaded_bitmaps)
        loaded_bitmaps = new std::map<std::string, std::unique_ptr<BMPSurface>>;
    return *loaded_bitmaps;
}
} // namespace

void ReleaseUiBitmaps()
{
    delete loaded_bitmaps;
    loaded_bitmaps = nullptr;
}

const BMPSurface* FindUiBitmap(const char* name)
{
    auto& loaded = Loaded();
    auto it = loaded.find(name);
    if (it != loaded.end())
        return it->second.get();
    std::unique_ptr<BMPSurface> surface;
    HMODULE module = ModuleOfAddress(reinterpret_cast<const void*>(&FindUiBitmap));
    if (HRSRC found = FindResource(module, name, RT_BITMAP))
        if (HGLOBAL data = LoadResource(module, found))
            surface = DecodePackedDib(static_cast<const BYTE*>(LockResource(data)), SizeofResource(module, found));
    // A missing or undecodable resource is cached as null, so later lookups return null without
    // searching again.
    return loaded.emplace(name, std::move(surface)).first->second.get();
}

void DrawUiBitmap(HDC dc, const char* name, int x, int y, int width, int height, int sx, int sy)
{
    const BMPSurface* bitmap = FindUiBitmap(name);
    if (!bitmap || sx < 0 || sy < 0)
        return;
    // Clipping example: for a 100-wide bitmap with sx 80 and width 40, width becomes 20.
    if (sx + width > bitmap->Width())
        width = bitmap->Width() - sx;
    if (sy + height > bitmap->Height())
        height = bitmap->Height() - sy;
    if (width > 0 && height > 0)
        BitBlt(dc, x, y, width, height, bitmap->DC(), sx, sy, SRCCOPY);
}
