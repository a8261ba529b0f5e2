// Image lists keep their pictures as premultiplied 32-bit pixels (the mask is alpha 0), so every
// kind of list is drawn with one AlphaBlend from a strip the list keeps ready between changes.

#include <platform/user/Controls.h>
#include <platform/user/ImageList.h>

#include <platform/base/Errors.h>
#include <platform/resources/Resource.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace win {

// One image list; its handle is its address, which counts as live while it is in g_lists.
struct ImageListObject {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    COLORREF background = CLR_NONE;
    // Alpha 0 marks what a mask removed; colours are already multiplied by alpha, as AlphaBlend
    // with AC_SRC_ALPHA expects.
    std::vector<std::vector<PIXEL>> images; // cx * cy premultiplied pixels each, top row first
    // The strip drawn from: every picture side by side, rebuilt after a change.
    HDC strip_dc = nullptr;
    // A DIB section kept selected into strip_dc; strip_old is what the DC held before and is put
    // back before the DC is deleted.
    HBITMAP strip = nullptr;
    HGDIOBJ strip_old = nullptr;
    PIXEL* strip_bits = nullptr;
    // Set by every change to images; ReadyStrip rebuilds only while it is set.
    bool strip_stale = true;
};

namespace {

std::mutex g_lists_mutex;
std::set<HIMAGELIST> g_lists;

// Checks that a handle names a list not yet destroyed; an unknown handle sets
// ERROR_INVALID_HANDLE.
bool Live(HIMAGELIST list)
{
    std::lock_guard lock(g_lists_mutex);
    if (g_lists.count(list))
        return true;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

HBITMAP TopDownSection(int width, int height, PIXEL** bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes a top-down section, so row 0 is the top row and bits index as y *
    // width + x.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* raw = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
    *bits = static_cast<PIXEL*>(raw);
    return bitmap;
}

// The bitmap's pixels as 32-bit rows, whatever its own depth; empty when it is not a bitmap.
std::vector<PIXEL> ReadPixels(HBITMAP bitmap, int* width, int* height)
{
    BITMAP info{};
    if (!bitmap || !GetObject(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight == 0)
        return {};
    *width = info.bmWidth;
    *height = std::abs(info.bmHeight);
    PIXEL* bits = nullptr;
    // Blitting into a 32-bit section turns a bitmap of any depth into the same 32-bit rows.
    HBITMAP copy = TopDownSection(*width, *height, &bits);
    if (!copy)
        return {};
    HDC from = CreateCompatibleDC(nullptr);
    HDC to = CreateCompatibleDC(nullptr);
    HGDIOBJ old_from = SelectObject(from, bitmap);
    HGDIOBJ old_to = SelectObject(to, copy);
    std::vector<PIXEL> pixels;
    // SelectObject returns NULL when the bitmap cannot be selected, and the result is then empty.
    if (old_from && BitBlt(to, 0, 0, *width, *height, from, 0, 0, SRCCOPY))
        pixels.assign(bits, bits + static_cast<size_t>(*width) * *height);
    if (old_from)
        SelectObject(from, old_from);
    SelectObject(to, old_to);
    DeleteDC(from);
    DeleteDC(to);
    DeleteObject(copy);
    return pixels;
}

PIXEL Premultiplied(PIXEL p, unsigned alpha)
{
    // Rounds to nearest: channel 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    auto channel = [&](int shift) { return (((p >> shift) & 0xFF) * alpha + 127) / 255 << shift; };
    return alpha << 24 | channel(16) | channel(8) | channel(0);
}

// Cuts rows of pixels into pictures; `transparent` tells which pixels the mask takes away.
template <class Transparent>
int AddPictures(HIMAGELIST list, const std::vector<PIXEL>& pixels, int width, int height, Transparent transparent,
                int replace = -1)
{
    // Pictures are cut left to right, cx wide each: a 100-wide bitmap with cx 16 gives 6 pictures
    // and its last 4 columns are dropped. Rows past cy are dropped, and rows the bitmap lacks stay
    // transparent.
    int count = width / list->cx;
    if (count <= 0 || height <= 0)
        return -1;
    // A 32-bit list takes the picture's own alpha, unless it has none at all.
    bool own_alpha = (list->flags & 0xFE) == ILC_COLOR32 &&
                     std::any_of(pixels.begin(), pixels.end(), [](PIXEL p) { return p >> 24; });
    // The index returned: the replaced slot, or where the first new picture lands.
    int first = replace >= 0 ? replace : static_cast<int>(list->images.size());
    for (int n = 0; n < count; ++n) {
        std::vector<PIXEL> image(static_cast<size_t>(list->cx) * list->cy, 0);
        for (int y = 0; y < std::min(height, list->cy); ++y)
            for (int x = 0; x < list->cx; ++x) {
                size_t at = static_cast<size_t>(y) * width + n * list->cx + x;
                PIXEL p = pixels[at];
                unsigned alpha = own_alpha ? p >> 24 : 255;
                // transparent is asked only for lists made with ILC_MASK; it gets the pixel's
                // index in the source rows, which is also its index in a mask of the same size.
                if ((list->flags & ILC_MASK) && transparent(at, p))
                    alpha = 0;
                image[static_cast<size_t>(y) * list->cx + x] = Premultiplied(p & 0xFFFFFF, alpha);
            }
        if (replace >= 0)
            list->images[replace] = std::move(image);
        else
            list->images.push_back(std::move(image));
        // A replacement takes only the bitmap's first picture.
        if (replace >= 0)
            break;
    }
    // Any change marks the strip stale; the next plain draw rebuilds it.
    list->strip_stale = true;
    return first;
}

void DropStrip(HIMAGELIST list)
{
    if (list->strip_dc) {
        SelectObject(list->strip_dc, list->strip_old);
        DeleteDC(list->strip_dc);
        DeleteObject(list->strip);
    }
    list->strip_dc = nullptr;
    list->strip = nullptr;
    list->strip_bits = nullptr;
    list->strip_stale = true;
}

bool ReadyStrip(HIMAGELIST list)
{
    if (!list->strip_stale && list->strip_dc)
        return true;
    DropStrip(list);
    int count = static_cast<int>(list->images.size());
    // At least one picture wide, so an empty list still gets a bitmap.
    list->strip = TopDownSection(list->cx * std::max(1, count), list->cy, &list->strip_bits);
    if (!list->strip)
        return false;
    list->strip_dc = CreateCompatibleDC(nullptr);
    list->strip_old = SelectObject(list->strip_dc, list->strip);
    int row = list->cx * std::max(1, count);
    // Picture n goes at x = n * cx in every row, which is where ImageList_DrawEx reads it.
    for (int n = 0; n < count; ++n)
        for (int y = 0; y < list->cy; ++y)
            std::memcpy(list->strip_bits + static_cast<size_t>(y) * row + n * list->cx,
                        list->images[n].data() + static_cast<size_t>(y) * list->cx, sizeof(PIXEL) * list->cx);
    list->strip_stale = false;
    return true;
}

// A COLORREF holds red in its lowest byte; this swaps it to 0xFFRRGGBB, opaque.
PIXEL ColourPixel(COLORREF c) { return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// Draws an altered copy of one picture (mask, background or blend), for the styles that are not
// a plain blend of the stored pixels.
BOOL DrawAltered(HIMAGELIST list, int index, HDC hdc, int x, int y, int dx, int dy, COLORREF background,
                 COLORREF foreground, UINT style)
{
    PIXEL* bits = nullptr;
    // A one-picture bitmap made and freed within this call; the strip is left as it is.
    HBITMAP bitmap = TopDownSection(list->cx, list->cy, &bits);
    if (!bitmap)
        return FALSE;
    const std::vector<PIXEL>& image = list->images[index];
    // A CLR_DEFAULT foreground means the highlight colour.
    PIXEL tint = ColourPixel(foreground == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : foreground);
    PIXEL back = background == CLR_DEFAULT ? ColourPixel(list->background) : ColourPixel(background);
    // The background is painted in only without ILD_TRANSPARENT and when a colour is actually
    // given, either directly or through the list's own.
    bool fill = !(style & ILD_TRANSPARENT) && background != CLR_NONE &&
                !(background == CLR_DEFAULT && list->background == CLR_NONE);
    for (size_t i = 0; i < image.size(); ++i) {
        PIXEL p = image[i];
        unsigned alpha = p >> 24;
        if (style & ILD_MASK) {
            // ILD_MASK draws opaque black where the picture shows and opaque white where it is
            // transparent.
            bits[i] = alpha ? 0xFF000000u : 0xFFFFFFFFu;
            continue;
        }
        if (style & (ILD_BLEND50 | ILD_BLEND25)) {
            // The tint is scaled by the pixel's alpha so the result stays premultiplied: red 200
            // with a tint red of 0 at alpha 255 and share 128 gives (200 * 128) >> 8 = 100.
            unsigned share = (style & ILD_BLEND50) ? 128 : 64; // of 256, the tint's part
            auto mix = [&](int shift) {
                unsigned own = p >> shift & 0xFF, with = (tint >> shift & 0xFF) * alpha / 255;
                return ((own * (256 - share) + with * share) >> 8) << shift;
            };
            p = alpha << 24 | mix(16) | mix(8) | mix(0);
        }
        if (fill) {
            auto over = [&](int shift) {
                // Premultiplied source over the background: colour plus background times (255 -
                // alpha) / 255, giving an opaque pixel.
                return ((p >> shift & 0xFF) + (back >> shift & 0xFF) * (255 - alpha) / 255) << shift;
            };
            p = 0xFF000000u | over(16) | over(8) | over(0);
        }
        bits[i] = p;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Only the top-left dx by dy part is drawn; the caller has already clipped both to the
    // picture.
    BOOL ok = AlphaBlend(hdc, x, y, dx, dy, dc, 0, 0, dx, dy, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return ok;
}

// A BMP resource (with or without its file header) as 32-bit top-down rows.
bool DecodeBmp(const BYTE* data, size_t size, std::vector<PIXEL>* pixels, int* width, int* height)
{
    // A resource normally lacks the 14-byte file header; data that starts with "BM" has it
    // skipped.
    if (size >= 14 && data[0] == 'B' && data[1] == 'M') {
        data += 14;
        size -= 14;
    }
    BITMAPINFOHEADER header{};
    if (size < sizeof header)
        return false;
    std::memcpy(&header, data, sizeof header);
    // Only uncompressed pictures of at most 32768 a side are taken.
    if (header.biSize < sizeof header || header.biSize > size || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biWidth > 32768 || std::abs(header.biHeight) > 32768 || header.biCompression != BI_RGB)
        return false;
    int bpp = header.biBitCount;
    if (bpp != 8 && bpp != 24 && bpp != 32)
        return false;
    // An 8-bit image with biClrUsed 0 has the full 256-entry palette, which follows the header.
    size_t palette_entries = bpp == 8 ? (header.biClrUsed ? header.biClrUsed : 256) : 0;
    if (palette_entries > 256)
        return false;
    size_t palette_at = header.biSize;
    size_t bits_at = palette_at + palette_entries * 4;
    *width = header.biWidth;
    *height = std::abs(header.biHeight);
    // Rows are padded to 4 bytes: 10 pixels at 24 bits are 30 bytes, stored as 32.
    size_t stride = ((static_cast<size_t>(*width) * bpp + 31) / 32) * 4;
    // Dividing instead of multiplying keeps the size check from overflowing.
    if (bits_at > size || (size - bits_at) / stride < static_cast<size_t>(*height))
        return false;
    pixels->assign(static_cast<size_t>(*width) * *height, 0);
    for (int y = 0; y < *height; ++y) {
        // A positive biHeight means bottom-up rows, so output row y reads row height-1-y.
        int source_row = header.biHeight > 0 ? *height - 1 - y : y;
        const BYTE* row = data + bits_at + stride * source_row;
        for (int x = 0; x < *width; ++x) {
            PIXEL p;
            if (bpp == 8) {
                // An index past the palette is clamped to its last entry.
                const BYTE* q = data + palette_at + 4 * std::min<size_t>(row[x], palette_entries - 1);
                p = static_cast<PIXEL>(q[2]) << 16 | q[1] << 8 | q[0];
            } else if (bpp == 24) {
                p = static_cast<PIXEL>(row[3 * x + 2]) << 16 | row[3 * x + 1] << 8 | row[3 * x];
            } else {
                // 32-bit pixels keep their fourth byte; ImageList_LoadImage decides whether it is
                // alpha.
                std::memcpy(&p, row + 4 * x, 4);
            }
            (*pixels)[static_cast<size_t>(y) * *width + x] = p;
        }
    }
    return true;
}

// The key as a pixel colour without alpha, matched against p & 0xFFFFFF.
PIXEL KeyPixel(COLORREF key) { return (key & 0xFF) << 16 | (key & 0xFF00) | (key >> 16 & 0xFF); }

} // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int)
{
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096 || initial < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* list = new ImageListObject();
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    // initial only reserves room; the list starts empty, and the last argument is not used.
    list->images.reserve(static_cast<size_t>(initial));
    std::lock_guard lock(g_lists_mutex);
    g_lists.insert(list);
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    {
        std::lock_guard lock(g_lists_mutex);
        // The handle leaves the set before the object is freed, so later calls with it fail in
        // Live.
        if (!g_lists.erase(list)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    DropStrip(list);
    delete list;
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask)
{
    if (!Live(list))
        return -1;
    int width = 0, height = 0;
    std::vector<PIXEL> pixels = ReadPixels(image, &width, &height);
    if (pixels.empty())
        return -1;
    std::vector<PIXEL> mask_pixels;
    if (mask) {
        int mw = 0, mh = 0;
        mask_pixels = ReadPixels(mask, &mw, &mh);
        // A mask of another size is ignored, and then no pixel becomes transparent.
        if (mw != width || mh != height)
            mask_pixels.clear();
    }
    return AddPictures(list, pixels, width, height, [&](size_t at, PIXEL) {
        // White mask pixels are the transparent ones.
        return !mask_pixels.empty() && (mask_pixels[at] & 0xFFFFFF) == 0xFFFFFF;
    });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF key)
{
    if (!Live(list))
        return -1;
    int width = 0, height = 0;
    std::vector<PIXEL> pixels = ReadPixels(image, &width, &height);
    if (pixels.empty())
        return -1;
    PIXEL want = KeyPixel(key);
    return AddPictures(list, pixels, width, height,
                       [&](size_t, PIXEL p) { return key != CLR_NONE && (p & 0xFFFFFF) == want; });
}

BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask)
{
    if (!Live(list) || index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    int width = 0, height = 0;
    std::vector<PIXEL> pixels = ReadPixels(image, &width, &height);
    // The bitmap must be at least one picture wide.
    if (pixels.empty() || width < list->cx)
        return FALSE;
    std::vector<PIXEL> mask_pixels;
    if (mask) {
        int mw = 0, mh = 0;
        mask_pixels = ReadPixels(mask, &mw, &mh);
        if (mw != width || mh != height)
            mask_pixels.clear();
    }
    return AddPictures(
               list, pixels, width, height,
               [&](size_t at, PIXEL) { return !mask_pixels.empty() && (mask_pixels[at] & 0xFFFFFF) == 0xFFFFFF; },
               index) >= 0;
}

BOOL ImageList_Remove(HIMAGELIST list, int index)
{
    if (!Live(list))
        return FALSE;
    // -1 removes every picture; otherwise later pictures move down one index.
    if (index == -1) {
        list->images.clear();
    } else {
        if (index < 0 || index >= static_cast<int>(list->images.size()))
            return FALSE;
        list->images.erase(list->images.begin() + index);
    }
    list->strip_stale = true;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) { return Live(list) ? static_cast<int>(list->images.size()) : 0; }

BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count)
{
    if (!Live(list) || count > 1u << 20)
        return FALSE;
    // New slots are fully transparent pictures; shrinking drops the last ones.
    list->images.resize(count, std::vector<PIXEL>(static_cast<size_t>(list->cx) * list->cy, 0));
    list->strip_stale = true;
    return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    if (!Live(list) || !cx || !cy)
        return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour)
{
    if (!Live(list))
        return CLR_NONE;
    COLORREF old = list->background;
    list->background = colour;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list) { return Live(list) ? list->background : CLR_NONE; }

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC hdc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style)
{
    if (!Live(list) || index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    // Zero or less means the whole picture; larger sizes are cut down to it.
    dx = dx <= 0 ? list->cx : std::min(dx, list->cx);
    dy = dy <= 0 ? list->cy : std::min(dy, list->cy);
    // A plain draw needs no mask, blend or background fill and is one AlphaBlend from the strip;
    // everything else goes through DrawAltered.
    bool plain = !(style & (ILD_MASK | ILD_BLEND50 | ILD_BLEND25)) &&
                 ((style & ILD_TRANSPARENT) || background == CLR_NONE ||
                  (background == CLR_DEFAULT && list->background == CLR_NONE));
    if (!plain)
        return DrawAltered(list, index, hdc, x, y, dx, dy, background, foreground, style);
    if (!ReadyStrip(list))
        return FALSE;
    // Picture index sits at x = index * cx in the strip.
    return AlphaBlend(hdc, x, y, dx, dy, list->strip_dc, index * list->cx, 0, dx, dy,
                      {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style)
{
    // Full size, with the list's own background and the highlight colour as tint.
    return ImageList_DrawEx(list, index, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

HIMAGELIST ImageList_LoadImage(HINSTANCE instance, LPCSTR name, int cx, int, COLORREF key, UINT type, UINT)
{
    if (type != IMAGE_BITMAP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HRSRC found = FindResource(reinterpret_cast<HMODULE>(instance), name, RT_BITMAP);
    HGLOBAL loaded = found ? LoadResource(reinterpret_cast<HMODULE>(instance), found) : nullptr;
    const auto* data = static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
    if (!data)
        return nullptr;
    std::vector<PIXEL> pixels;
    int width = 0, height = 0;
    if (!DecodeBmp(data, SizeofResource(reinterpret_cast<HMODULE>(instance), found), &pixels, &width, &height)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    if (cx <= 0)
        cx = height; // square pictures, as Windows takes a zero width
    // ILC_MASK is set only when a key is given, so with CLR_NONE AddPictures never asks the key
    // test.
    HIMAGELIST list = ImageList_Create(cx, height, ILC_COLOR32 | (key != CLR_NONE ? ILC_MASK : 0), 0, 1);
    if (!list)
        return nullptr;
    // A 32-bit resource without alpha is opaque; its fourth byte is then padding.
    bool has_alpha = std::any_of(pixels.begin(), pixels.end(), [](PIXEL p) { return p >> 24; });
    if (!has_alpha)
        for (PIXEL& p : pixels)
            p |= 0xFF000000u;
    PIXEL want = KeyPixel(key);
    // Every pixel is opaque by now, so AddPictures keeps alpha 255 except where the key colour
    // matches.
    AddPictures(list, pixels, width, height, [&](size_t, PIXEL p) { return (p & 0xFFFFFF) == want; });
    return list;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST list)
{
    if (!Live(list))
        return nullptr;
    HIMAGELIST copy = ImageList_Create(list->cx, list->cy, list->flags, 0, 1);
    // Pictures, flags and background are copied; the copy's strip starts stale and is built on its
    // first plain draw.
    copy->images = list->images;
    copy->background = list->background;
    return copy;
}

} // namespace win
