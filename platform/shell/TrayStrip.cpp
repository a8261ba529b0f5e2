// The taskbar strip as the desktop draws it into its pictures of the screen: a dark slate band
// with a lit top edge, the notification area sunk into its right end, and each icon blended
// over it by its alpha.

#include <platform/shell/Shell.h>

#include <algorithm>

namespace win::shell {

namespace {

struct Rgb {
    int r, g, b;
};

constexpr Rgb kBandTop{0x44, 0x55, 0x78};
constexpr Rgb kBandBottom{0x26, 0x30, 0x4A};
constexpr Rgb kBandLight{0x7A, 0x8C, 0xB4};
constexpr Rgb kAreaFace{0x1E, 0x27, 0x3E};
constexpr Rgb kAreaShadow{0x14, 0x1A, 0x2A};
constexpr Rgb kAreaLight{0x55, 0x66, 0x8E};

// Packs a colour with full alpha into the 0xAARRGGBB layout the pictures use.
std::uint32_t Opaque(Rgb c)
{
    return 0xFF000000u | (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) |
           static_cast<std::uint32_t>(c.b);
}

// t = 0 gives a and t = 1 gives b; each channel is rounded to nearest.
Rgb Mix(Rgb a, Rgb b, double t)
{
    return Rgb{static_cast<int>(a.r + (b.r - a.r) * t + 0.5), static_cast<int>(a.g + (b.g - a.g) * t + 0.5),
               static_cast<int>(a.b + (b.b - a.b) * t + 0.5)};
}

struct Canvas {
    int width;
    int height;
    std::uint32_t* pixels;

    // Clips the rectangle to the canvas, so callers may pass rectangles that extend past its
    // edges.
    void Fill(RECT r, std::uint32_t colour)
    {
        for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, height); ++y)
            for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, width); ++x)
                pixels[static_cast<size_t>(y) * width + x] = colour;
    }

    // Source-over blending with rounding: alpha 255 replaces the pixel, alpha 0 leaves it, and the
    // result is always opaque.
    void Blend(int x, int y, std::uint32_t argb)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        std::uint32_t& under = pixels[static_cast<size_t>(y) * width + x];
        unsigned a = argb >> 24;
        auto channel = [&](int shift) {
            unsigned s = (argb >> shift) & 0xFF, d = (under >> shift) & 0xFF;
            // For example, s = 255, d = 0 and a = 128 give (32640 + 127) / 255 = 128.
            return ((s * a + d * (255 - a) + 127) / 255) << shift;
        };
        under = 0xFF000000u | channel(16) | channel(8) | channel(0);
    }
};

void DrawBand(Canvas& canvas, RECT bar)
{
    int h = bar.bottom - bar.top;
    for (int y = 0; y < h; ++y) {
        // Row 0 is the lit edge. Rows 1 to h - 1 run from kBandTop to kBandBottom with t = (y - 1)
        // / (h - 2); bands two rows high or less use t = 0.
        Rgb c = y == 0 ? kBandLight : Mix(kBandTop, kBandBottom, h > 2 ? (y - 1) / double(h - 2) : 0);
        canvas.Fill(RECT{bar.left, bar.top + y, bar.right, bar.top + y + 1}, Opaque(c));
    }
}

void DrawArea(Canvas& canvas, RECT area)
{
    canvas.Fill(area, Opaque(kAreaFace));
    // Shadow on the top and left and light on the bottom and right make the area look sunk; the
    // later light fills take the bottom-left and top-right corner pixels.
    canvas.Fill(RECT{area.left, area.top, area.right, area.top + 1}, Opaque(kAreaShadow));
    canvas.Fill(RECT{area.left, area.top, area.left + 1, area.bottom}, Opaque(kAreaShadow));
    canvas.Fill(RECT{area.left, area.bottom - 1, area.right, area.bottom}, Opaque(kAreaLight));
    canvas.Fill(RECT{area.right - 1, area.top, area.right, area.bottom}, Opaque(kAreaLight));
}

void DrawIcon(Canvas& canvas, const TrayIcon& icon)
{
    if (icon.pixels.empty())
        return;
    // A larger icon is shown in its top-left 16 x 16 corner scaled down by whole steps.
    int step = std::max(1, std::max(icon.width, icon.height) / kTrayIconSide);
    for (int y = 0; y < kTrayIconSide; ++y)
        for (int x = 0; x < kTrayIconSide; ++x) {
            int sx = x * step, sy = y * step;
            if (sx >= icon.width || sy >= icon.height)
                continue;
            canvas.Blend(icon.rect.left + x, icon.rect.top + y, icon.pixels[static_cast<size_t>(sy) * icon.width + sx]);
        }
}

} // namespace

void DrawTaskbar(int width, int height, std::uint32_t* pixels)
{
    RECT bar = TaskbarRect();
    if (!pixels || bar.bottom - bar.top <= 0)
        return;
    Canvas canvas{width, height, pixels};
    DrawBand(canvas, bar);
    // Icons are read before the area rectangle, and both reads go through LiveRows separately.
    std::vector<TrayIcon> icons = TrayIcons();
    // The area is drawn over the band and the icons after it, so they blend over the area's face.
    DrawArea(canvas, TrayNotifyRect());
    for (const TrayIcon& icon : icons)
        DrawIcon(canvas, icon);
}

void DrawTrayIcon(const TrayIcon& icon, int width, int height, std::uint32_t* pixels)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    Canvas canvas{width, height, pixels};
    canvas.Fill(RECT{0, 0, width, height}, Opaque(kAreaFace));
    // Works on a copy so the caller's rect is untouched; a 24 x 24 picture puts the icon at (4,
    // 4).
    TrayIcon centred = icon;
    centred.rect.left = (width - kTrayIconSide) / 2;
    centred.rect.top = (height - kTrayIconSide) / 2;
    DrawIcon(canvas, centred);
}

} // namespace win::shell
