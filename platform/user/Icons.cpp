// The system's icons, drawn with coverage so that their edges are smooth: a red disc with a white
// cross, a blue disc with a question mark or an "i", a yellow triangle with an exclamation mark.

#include "ControlsInternal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace win {

namespace {

// 4 x 4 = 16 samples per pixel, so coverage moves in steps of 1/16.
constexpr int kSamples = 4; // per side, per pixel

using Shape = std::function<bool(double x, double y)>;

// One shape and its colour; a layer list is painted first to last, so later layers lie on top.
struct Layer {
    Shape inside;
    std::uint32_t colour; // 0xRRGGBB
};

bool Disc(double x, double y, double cx, double cy, double r) { return std::hypot(x - cx, y - cy) <= r; }

// Distance from a point to a segment, for strokes with round ends.
double ToSegment(double x, double y, double ax, double ay, double bx, double by)
{
    double dx = bx - ax, dy = by - ay;
    // t is the point's projection onto the segment, clamped to its ends, so beyond an end the
    // distance is to that endpoint and a stroke of radius r gets round caps.
    double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

bool Triangle(double x, double y)
{
    // Apex at (16, 2), base from (1, 29) to (31, 29), corners rounded by the coverage.
    if (y > 29 || y < 2)
        return false;
    // The half width grows linearly from 0 at the apex to 15 at the base: at y 15.5 it is 7.5.
    double half = (y - 2) * 15.0 / 27.0;
    return x >= 16 - half && x <= 16 + half;
}

std::vector<Layer> LayersOf(UINT_PTR icon)
{
    constexpr std::uint32_t kWhite = 0xFFFFFF, kShadow = 0x808080;
    // The shadow disc sits 1.5 pixels below and right of the radius-14 disc painted over it, so
    // only a grey crescent shows.
    auto shadow = [](double x, double y) { return Disc(x, y, 17.5, 17.5, 14); };
    switch (icon) {
    case IDI_HAND:
        return {{shadow, kShadow},
                {[](double x, double y) { return Disc(x, y, 16, 16, 14); }, 0xD42020},
                {[](double x, double y) {
                     // Two strokes of radius 2 along the diagonals make the cross.
                     return ToSegment(x, y, 10.5, 10.5, 21.5, 21.5) <= 2 || ToSegment(x, y, 21.5, 10.5, 10.5, 21.5) <= 2;
                 },
                 kWhite}};
    case IDI_QUESTION:
        return {{shadow, kShadow},
                {[](double x, double y) { return Disc(x, y, 16, 16, 14); }, 0x2A62C8},
                {[](double x, double y) {
                     double r = std::hypot(x - 16, y - 12.5);
                     // A ring of radii 3 to 6.5 around (16, 12.5), with its lower-left quarter cut
                     // away, makes the hook; a bar and a dot below finish the question mark.
                     bool arc = r >= 3 && r <= 6.5 && !(x < 16 && y > 12.5);
                     return arc || (x >= 14.2 && x <= 17.8 && y >= 16 && y <= 20.5) || Disc(x, y, 16, 24.5, 2.2);
                 },
                 kWhite}};
    case IDI_EXCLAMATION:
        // The shadow is the same triangle moved one pixel right and down.
        return {{[](double x, double y) { return Triangle(x - 1, y - 1); }, kShadow},
                {Triangle, 0xF2C40C},
                {[](double x, double y) {
                     return ToSegment(x, y, 16, 10, 16, 19.5) <= 1.9 || Disc(x, y, 16, 24.5, 2.1);
                 },
                 0x000000}};
    case IDI_ASTERISK:
        return {{shadow, kShadow},
                {[](double x, double y) { return Disc(x, y, 16, 16, 14); }, 0x2A62C8},
                {[](double x, double y) {
                     // A dot over a bar makes the "i".
                     return Disc(x, y, 16, 9.5, 2.3) || (x >= 14.1 && x <= 17.9 && y >= 13.5 && y <= 24);
                 },
                 kWhite}};
    case IDI_APPLICATION:
        // A dark frame, a white page and a blue title strip.
        return {{[](double x, double y) { return x >= 3 && x <= 29 && y >= 5 && y <= 27; }, 0x404040},
                {[](double x, double y) { return x >= 4 && x <= 28 && y >= 6 && y <= 26; }, 0xFFFFFF},
                {[](double x, double y) { return x >= 4 && x <= 28 && y >= 6 && y <= 10; }, 0x2A62C8}};
    default:
        // Any other value gives no layers, and DrawIcon then returns FALSE.
        return {};
    }
}

// One pixel's colour over the background: each layer painted over the ones below it with its
// coverage of the pixel.
std::uint32_t Pixel(const std::vector<Layer>& layers, int px, int py, COLORREF under)
{
    double c[3] = {static_cast<double>(GetRValue(under)), static_cast<double>(GetGValue(under)),
                   static_cast<double>(GetBValue(under))};
    for (const Layer& layer : layers) {
        int hits = 0;
        for (int sy = 0; sy < kSamples; ++sy)
            for (int sx = 0; sx < kSamples; ++sx)
                hits += layer.inside(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples);
        // With 8 hits of 16, a is 0.5 and the layer colour is mixed half and half with what lies
        // below.
        double a = static_cast<double>(hits) / (kSamples * kSamples);
        double lc[3] = {static_cast<double>((layer.colour >> 16) & 0xFF), static_cast<double>((layer.colour >> 8) & 0xFF),
                        static_cast<double>(layer.colour & 0xFF)};
        for (int i = 0; i < 3; ++i)
            c[i] = c[i] * (1 - a) + lc[i] * a;
    }
    // Adding 0.5 rounds to nearest; each channel is a weighted mean of values within 0..255, so it
    // stays in range.
    return RGB(static_cast<BYTE>(c[0] + 0.5), static_cast<BYTE>(c[1] + 0.5), static_cast<BYTE>(c[2] + 0.5));
}

} // namespace

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon)
{
    auto layers = LayersOf(reinterpret_cast<UINT_PTR>(icon));
    if (layers.empty() || !hdc)
        return FALSE;
    // Shapes are laid out in pixel units from the icon's top-left corner and sampled over the
    // kIconSize square without scaling.
    for (int py = 0; py < kIconSize; ++py)
        for (int px = 0; px < kIconSize; ++px) {
            COLORREF under = GetPixel(hdc, x + px, y + py);
            // Pixels off the device are skipped.
            if (under == CLR_INVALID)
                continue;
            SetPixel(hdc, x + px, y + py, Pixel(layers, px, py, under));
        }
    return TRUE;
}

} // namespace win
