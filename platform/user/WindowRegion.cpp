/*
 * Gives a window a region of its own and hands back copies of it. The window keeps the region it
 * is given and deletes the one it replaces, and the desktop table receives the region's
 * rectangles.
 */
#include "UserInternal.h"


namespace win {

using user::LocalWindow;
using user::OwnWindow;

namespace user {

int WindowObject::CopyRegion(HRGN into) const
{
    std::lock_guard guard(lock);
    // With no region set, into is left unchanged.
    if (!region_)
        return 0; // ERROR
    return CombineRgn(into, region_, nullptr, RGN_COPY);
}

} // namespace user

int SetWindowRgn(HWND hwnd, HRGN region, BOOL)
{
    auto w = OwnWindow(hwnd);
    if (!w)
        return 0;
    if (HRGN former = w->SwapRegion(region))
        DeleteObject(former);
    if (!region) {
        desktop::UpdateRegion(hwnd, nullptr);
        return 1;
    }
    std::vector<RECT> rects;
    // The region is read in two calls, its size first and then its data; if either fails the table
    // gets an empty list.
    DWORD size = GetRegionData(region, 0, nullptr);
    if (size) {
        std::vector<BYTE> data(size);
        auto* rd = reinterpret_cast<RGNDATA*>(data.data());
        if (GetRegionData(region, size, rd)) {
            const auto* r = reinterpret_cast<const RECT*>(rd->Buffer);
            rects.assign(r, r + rd->rdh.nCount);
        }
    }
    desktop::UpdateRegion(hwnd, &rects);
    if (w->style & WS_VISIBLE)
        InvalidateRect(hwnd, nullptr, TRUE);
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region)
{
    auto w = LocalWindow(hwnd);
    if (!w || !region)
        return 0; // ERROR
    return w->CopyRegion(region);
}

} // namespace win
