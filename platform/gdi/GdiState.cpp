// The drawing state of a DC: colours, modes and origins.

#include <platform/gdi/DeviceContext.h>
#include <platform/gdi/Gdi.h>

#include <platform/base/Errors.h>

namespace win {

using namespace gdi;

namespace {

// Swaps one field of a DC's state and gives back the old value, or `failure` for a bad handle.
template <class T, class U> T Exchange(HDC hdc, T DeviceContext::*field, U value, T failure)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (!dc)
        return failure;
    T old = dc->*field;
    dc->*field = static_cast<T>(value);
    return old;
}

template <class T> T Read(HDC hdc, T DeviceContext::*field, T failure)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    return dc ? dc->*field : failure;
}

bool ValidMode(int mode, int low, int high)
{
    if (mode >= low && mode <= high)
        return true;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

} // namespace

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->viewport;
    dc->viewport = {x, y};
    return TRUE;
}

BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* old)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->viewport;
    dc->viewport.x += dx;
    dc->viewport.y += dy;
    return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, POINT* out)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->viewport;
    return TRUE;
}

COLORREF SetTextColor(HDC hdc, COLORREF c) { return Exchange(hdc, &DeviceContext::text_colour, c & 0xFFFFFF, CLR_INVALID); }
COLORREF GetTextColor(HDC hdc) { return Read(hdc, &DeviceContext::text_colour, CLR_INVALID); }
COLORREF SetBkColor(HDC hdc, COLORREF c) { return Exchange(hdc, &DeviceContext::bk_colour, c & 0xFFFFFF, CLR_INVALID); }
COLORREF GetBkColor(HDC hdc) { return Read(hdc, &DeviceContext::bk_colour, CLR_INVALID); }

int SetBkMode(HDC hdc, int mode)
{
    return ValidMode(mode, TRANSPARENT, OPAQUE) ? Exchange(hdc, &DeviceContext::bk_mode, mode, 0) : 0;
}
int GetBkMode(HDC hdc) { return Read(hdc, &DeviceContext::bk_mode, 0); }

int SetROP2(HDC hdc, int mode) { return ValidMode(mode, R2_BLACK, R2_WHITE) ? Exchange(hdc, &DeviceContext::rop2, mode, 0) : 0; }
int GetROP2(HDC hdc) { return Read(hdc, &DeviceContext::rop2, 0); }

int SetStretchBltMode(HDC hdc, int mode)
{
    return ValidMode(mode, BLACKONWHITE, HALFTONE) ? Exchange(hdc, &DeviceContext::stretch_mode, mode, 0) : 0;
}
int GetStretchBltMode(HDC hdc) { return Read(hdc, &DeviceContext::stretch_mode, 0); }

UINT SetTextAlign(HDC hdc, UINT align) { return Exchange(hdc, &DeviceContext::text_align, align, GDI_ERROR); }
UINT GetTextAlign(HDC hdc) { return Read(hdc, &DeviceContext::text_align, GDI_ERROR); }

} // namespace win
