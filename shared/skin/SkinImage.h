#pragma once

// What the skinned windows share: their PNG pictures from the module's own resources, window
// regions cut from a picture's alpha, the band's capture window inside a browser window, and
// where the notification area is. None of them keeps state; all run on the caller's UI thread.
// GDI+ must have been started by the calling process.

#include <platform/gdiplus/Gdiplus.h>
#include <platform/user/User.h>

// A pixel belongs to a picture's shape when its alpha is above this.
inline constexpr win::BYTE kSkinShapeAlphaThreshold = 192;

// A taskbar without its notification area gives its own bottom-right square of this side.
inline constexpr int kTaskbarCornerSide = 20;

inline constexpr const char* kTaskbarClass = "Shell_TrayWnd";
inline constexpr const char* kTrayNotifyClass = "TrayNotifyWnd";

// The RCDATA resource `name` of the module that holds the caller (this library is linked into
// each module that uses it, so each finds its own pictures) decoded into a new bitmap that the
// caller deletes. NULL when the resource is missing or its bytes are not a picture that decodes:
// a bitmap is only handed out with pixels in it.
win::Gdiplus::Bitmap* LoadPngResource(win::LPCSTR name);
win::Gdiplus::Bitmap* LoadPngResource(win::UINT id);

// The union of one rectangle per run of pixels whose alpha is above kSkinShapeAlphaThreshold, row
// by row, in the picture's pixel coordinates; the caller owns the region (SetWindowRgn takes it
// over). NULL for a null bitmap or one whose pixels cannot be read, so a missing picture leaves
// a window unshaped instead of shaped to nothing.
win::HRGN CreateRegionFromBitmap(win::Gdiplus::Bitmap* bitmap);

// Draws the whole of a bitmap of the given size with its top-left corner at `at`, through the
// bitmap's own alpha: the premultiplied 32-bit section GetHBITMAP makes of a picture. A null
// bitmap draws nothing.
void BlendBitmap(win::HDC hdc, win::HBITMAP bitmap, win::SIZE size, win::POINT at);

// The first window of the capture window's class below `parent`: its direct children first,
// then each child's tree in z-order, depth first. NULL when there is none.
win::HWND FindCaptureWindow(win::HWND parent);

// The screen rectangle of the notification area: the taskbar's notification window when both
// exist, the taskbar's bottom-right kTaskbarCornerSide square when only the taskbar does, and
// the notification area of the desktop's own taskbar strip (win::shell::TrayNotifyRect) without
// a taskbar window, the usual answer here. Always TRUE.
win::BOOL GetTrayNotifyRect(win::RECT* rect);

// The module this library is linked into; its resources are the ones the skin loads.
win::HMODULE SkinModule();
