// Icon objects of pixels, the module icons that LoadIcon reads from icon files embedded as
// resources, and the icons a window keeps for its caption.

#include <platform/user/Icon.h>

#include "UserInternal.h"

#include <platform/base/Errors.h>
#include <platform/gdi/Gdi.h>
#include <platform/resources/Resource.h>
#include <platform/user/Controls.h>
#include <platform/user/User.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace win {

namespace {

// An icon object: CreateIconFromPixels gives it one image and LoadModuleIcon one per usable image
// of the file, so images is never empty and Nearest may start from front().
struct Icon {
    std::vector<IconImage> images; // at least one
    // Set only by LoadModuleIcon; DestroyIcon then answers TRUE but keeps the entry, because
    // g_module_icons hands the same handle out again.
    bool shared = false;           // from LoadIcon: DestroyIcon leaves it
};

// A handle is the address of its entry.
std::mutex g_lock;
// Owns every icon, so a handle is valid exactly while its key is here and erasing the entry frees
// the icon. All three maps are read and written only under g_lock.
std::map<HICON, std::unique_ptr<Icon>> g_icons;
// Keyed by module and resource name, so a second LoadIcon of the same pair returns the same
// handle.
std::map<std::pair<HINSTANCE, UINT_PTR>, HICON> g_module_icons;
// The icons set on this process's windows: (small, big).
std::map<HWND, std::pair<HICON, HICON>> g_window_icons;

// The caller holds g_lock. The handle is the Icon's own address, which stays put while the
// unique_ptr owns it, so no two live icons share a handle.
HICON Keep(std::unique_ptr<Icon> icon)
{
    HICON handle = reinterpret_cast<HICON>(icon.get());
    g_icons.emplace(handle, std::move(icon));
    return handle;
}

// Little-endian reads; p[3] is widened before its shift so a top byte of 0x80 or more does not
// shift into the sign bit of an int.
std::uint32_t Read32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24); }
std::uint16_t Read16(const BYTE* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The images of an icon file: its directory, then each 32-bit DIB image (header, bottom-up
// BGRA rows, AND mask). Entries of another kind are passed over; a file with none is refused.
std::vector<IconImage> ParseIconFile(const BYTE* bytes, std::size_t size)
{
    std::vector<IconImage> images;
    // The directory header is a reserved word 0, type 1 for icons, then the entry count.
    if (size < 6 || Read16(bytes) != 0 || Read16(bytes + 2) != 1)
        return images;
    const std::size_t count = Read16(bytes + 4);
    // Each directory entry is 16 bytes after the 6-byte header; 3 entries need 54 bytes.
    if (6 + count * 16 > size)
        return images;
    for (std::size_t i = 0; i < count; ++i) {
        const BYTE* entry = bytes + 6 + i * 16;
        // Bytes 8 and 12 of an entry give the image's length and its offset in the file; 40 bytes
        // is the least a BITMAPINFOHEADER takes.
        const std::size_t length = Read32(entry + 8), offset = Read32(entry + 12);
        if (offset > size || length > size - offset || length < 40)
            continue;
        const BYTE* dib = bytes + offset;
        const auto width = static_cast<std::int32_t>(Read32(dib + 4));
        // An icon DIB counts its colour and mask rows together, so a 32x32 image says 64 here.
        const auto height = static_cast<std::int32_t>(Read32(dib + 8)) / 2; // colour rows and mask rows
        const std::uint16_t bits = Read16(dib + 14);
        const std::uint32_t compression = Read32(dib + 16);
        const std::size_t header = Read32(dib);
        // Only uncompressed 32-bit images whose colour rows fit after their header are kept: 32x32
        // needs 4096 bytes there. The AND mask after them is never read.
        if (bits != 32 || compression != 0 || width <= 0 || height <= 0 || width > kMaxIconSide ||
            height > kMaxIconSide || header < 40 || header > length ||
            static_cast<std::size_t>(width) * height * 4 > length - header)
            continue;
        IconImage image;
        image.width = width;
        image.height = height;
        image.argb.resize(static_cast<std::size_t>(width) * height);
        const BYTE* rows = dib + header;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // DIB rows run bottom-up, so target row y reads source row height-1-y; the bytes
                // B, G, R, A are repacked as 0xAARRGGBB.
                const BYTE* p = rows + (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
                image.argb[static_cast<std::size_t>(y) * width + x] =
                    (static_cast<std::uint32_t>(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
            }
        images.push_back(std::move(image));
    }
    return images;
}

// Picks the image whose width is nearest to side, a tie going to the larger; with side 0 or less,
// simply the widest. With widths 16, 32 and 48 and side 24, 16 and 32 tie at 8 and 32 wins.
const IconImage* Nearest(const Icon& icon, int side)
{
    const IconImage* best = &icon.images.front();
    for (const IconImage& image : icon.images) {
        if (side <= 0 ? image.width > best->width : std::abs(image.width - side) < std::abs(best->width - side) ||
                                                        (std::abs(image.width - side) == std::abs(best->width - side) &&
                                                         image.width > best->width))
            best = &image;
    }
    return best;
}

} // namespace

HICON CreateIconFromPixels(int width, int height, const std::uint32_t* argb)
{
    // Sizes are checked before width*height pixels are copied from argb, which must hold that
    // many.
    if (!argb || width <= 0 || height <= 0 || width > kMaxIconSide || height > kMaxIconSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto icon = std::make_unique<Icon>();
    IconImage image;
    image.width = width;
    image.height = height;
    image.argb.assign(argb, argb + static_cast<std::size_t>(width) * height);
    icon->images.push_back(std::move(image));
    std::lock_guard<std::mutex> guard(g_lock);
    return Keep(std::move(icon));
}

BOOL DestroyIcon(HICON icon)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_icons.find(icon);
    if (it == g_icons.end())
        return FALSE;
    // A shared icon is a known handle, so it still answers TRUE.
    if (!it->second->shared)
        g_icons.erase(it);
    return TRUE;
}

bool GetIconImage(HICON handle, int side, IconImage* image)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_icons.find(handle);
    if (it == g_icons.end())
        return false;
    // A null image only asks whether the handle is an icon of pixels.
    if (image)
        *image = *Nearest(*it->second, side);
    return true;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT)
{
    IconImage image;
    // Handles not in g_icons, such as the system's icon ids, go to DrawIcon, which ignores cx and
    // cy. For the others cx also chooses the nearest image.
    if (!hdc || !GetIconImage(icon, cx, &image))
        return DrawIcon(hdc, x, y, icon);
    if (cx <= 0)
        cx = image.width;
    if (cy <= 0)
        cy = image.height;
    // Each target pixel averages the source pixels it covers (premultiplied), so a larger image
    // comes down smooth; a smaller one is repeated.
    for (int ty = 0; ty < cy; ++ty)
        for (int tx = 0; tx < cx; ++tx) {
            // Source span of target column tx: a 32-wide image drawn at 16 gives tx 3 columns 6
            // and 7; a 16-wide image drawn at 32 gives tx 3 x0 1 and x1 forced up to 2, so each
            // source pixel is used twice.
            const int x0 = tx * image.width / cx, x1 = std::max(x0 + 1, (tx + 1) * image.width / cx);
            const int y0 = ty * image.height / cy, y1 = std::max(y0 + 1, (ty + 1) * image.height / cy);
            double a = 0, r = 0, g = 0, b = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint32_t p = image.argb[static_cast<std::size_t>(sy) * image.width + sx];
                    const double pa = (p >> 24) / 255.0;
                    a += pa;
                    r += pa * ((p >> 16) & 0xFF);
                    g += pa * ((p >> 8) & 0xFF);
                    b += pa * (p & 0xFF);
                }
            // a becomes the mean alpha; the colour sums stay alpha-weighted and are divided by n
            // inside mix.
            const double n = static_cast<double>((x1 - x0) * (y1 - y0));
            a /= n;
            // Fully transparent target pixels leave the device as it is, as do pixels off the
            // device, whose GetPixel fails.
            if (a <= 0)
                continue;
            const COLORREF under = GetPixel(hdc, x + tx, y + ty);
            if (under == CLR_INVALID)
                continue;
            // Source-over blending: one source pixel of red 200 at alpha 0.5 gives r 100, and over
            // a red of 200 the result is 100 + 100 = 200.
            auto mix = [&](double premultiplied, BYTE below) {
                return static_cast<BYTE>(std::clamp(premultiplied / n + below * (1 - a) + 0.5, 0.0, 255.0));
            };
            SetPixel(hdc, x + tx, y + ty, RGB(mix(r, GetRValue(under)), mix(g, GetGValue(under)), mix(b, GetBValue(under))));
        }
    return TRUE;
}

namespace user {

// The cache is checked under the lock, then the resource is read and parsed with the lock free, so
// parsing does not hold up other icon calls.
HICON LoadModuleIcon(HINSTANCE module, UINT_PTR name)
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (auto it = g_module_icons.find({module, name}); it != g_module_icons.end())
            return it->second;
    }
    auto hmodule = reinterpret_cast<HMODULE>(module);
    LPCSTR resource_name = reinterpret_cast<LPCSTR>(name);
    // The name goes to FindResource as it takes it: a string pointer or an integer id cast to one.
    HRSRC found = FindResource(hmodule, resource_name, RT_GROUP_ICON);
    HGLOBAL loaded = found ? LoadResource(hmodule, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto icon = std::make_unique<Icon>();
    // Entries that are not 32-bit images are dropped; a file with none left is refused.
    icon->images = ParseIconFile(static_cast<const BYTE*>(bytes), SizeofResource(hmodule, found));
    if (icon->images.empty()) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    icon->shared = true;
    std::lock_guard<std::mutex> guard(g_lock);
    // Another thread may have loaded the same pair while the lock was free; its handle is returned
    // and this copy is freed when icon goes out of scope.
    if (auto it = g_module_icons.find({module, name}); it != g_module_icons.end())
        return it->second;
    HICON handle = Keep(std::move(icon));
    g_module_icons[{module, name}] = handle;
    return handle;
}

LRESULT DefaultIcon(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Only this process's windows are answered; any other gets 0.
    if (!OwnWindow(hwnd))
        return 0;
    HICON changed = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // operator[] makes an empty pair for a window not seen yet, so both slots read as NULL.
        auto& [small, big] = g_window_icons[hwnd];
        if (message == WM_GETICON) {
            if (wparam == ICON_BIG)
                return reinterpret_cast<LRESULT>(big);
            if (wparam == ICON_SMALL)
                return reinterpret_cast<LRESULT>(small);
            // ICON_SMALL2 falls back to the big icon when no small one is set.
            return reinterpret_cast<LRESULT>(small ? small : big); // ICON_SMALL2
        }
        if (message != WM_SETICON || (wparam != ICON_SMALL && wparam != ICON_BIG))
            return 0;
        HICON& slot = wparam == ICON_BIG ? big : small;
        // WM_SETICON returns the icon it replaces; an lparam of NULL empties the slot.
        changed = slot;
        slot = reinterpret_cast<HICON>(lparam);
    }
    // g_lock is released before this, because a caption repaint that asks CaptionIcon takes it
    // again and std::mutex is not recursive. Only a window with a full caption is repainted.
    if ((GetWindowLong(hwnd, GWL_STYLE) & WS_CAPTION) == WS_CAPTION)
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
    return reinterpret_cast<LRESULT>(changed);
}

HICON CaptionIcon(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_window_icons.find(hwnd);
    if (it == g_window_icons.end())
        return nullptr;
    // Same choice as ICON_SMALL2: the small icon, else the big one.
    return it->second.first ? it->second.first : it->second.second;
}

// A window later given the same HWND value would otherwise find these icons still set.
void ForgetWindowIcons(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_window_icons.erase(hwnd);
}

} // namespace user

} // namespace win
