#pragma once

// Icon objects and a window's own icons.
//
// Chosen here:
// - An icon is its pixels (32-bit ARGB, straight alpha), in one or more sizes. HICONs are
//   handles of this process; whoever shows an icon elsewhere (the notification area) copies its
//   pixels.
// - LoadIcon with a module reads the module's GROUP_ICON resource of that name, which holds a
//   whole icon file (directory and images) rather than a directory that names ICON resources;
//   images must be 32-bit DIBs (their alpha is used, the AND mask is not). The icon is loaded once
//   per module and name and shared, as Windows shares icons from LoadIcon; DestroyIcon leaves it.
//   LoadIcon without a module names the system's icons (Controls.h).
// - WM_SETICON and WM_GETICON keep a small and a big icon per window; a caption with a system
//   menu shows the small one (else the big one, scaled) at its left.

#include <platform/base/Types.h>

#include <cstdint>
#include <vector>

namespace win {

inline constexpr UINT WM_GETICON = 0x007F;
inline constexpr UINT WM_SETICON = 0x0080;
inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;
inline constexpr WPARAM ICON_SMALL2 = 2;

inline constexpr int kMaxIconSide = 256;
inline constexpr int kSmallIconSide = 16;

// An icon of width x height pixels (at most kMaxIconSide each) from top-down ARGB rows; NULL
// for a size out of range or no pixels.
HICON CreateIconFromPixels(int width, int height, const std::uint32_t* argb);
// FALSE for a handle that is no icon made by CreateIconFromPixels (a shared one stays).
BOOL DestroyIcon(HICON icon);

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb; // top-down rows
};
// The image of the icon whose width is nearest to side (0: its largest); false for a handle that
// is no icon of pixels (the system's icons are drawn, not held).
bool GetIconImage(HICON icon, int side, IconImage* image);

// Draws the icon at (x, y) in cx x cy pixels (0: the image's own size), blended by its alpha,
// from its image nearest in size, averaged down when larger. The system's icons are drawn at
// their one size.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags);

namespace user {
// For the frame: the icon a caption shows for the window, or NULL.
HICON CaptionIcon(HWND hwnd);
// WM_SETICON and WM_GETICON's default handling.
LRESULT DefaultIcon(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Drops the icons of a window that is gone.
void ForgetWindowIcons(HWND hwnd);
// LoadIcon's road for a module's own icon.
HICON LoadModuleIcon(HINSTANCE module, UINT_PTR name);
} // namespace user

} // namespace win
