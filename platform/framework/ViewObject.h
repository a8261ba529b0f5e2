#pragma once

// IViewObject: a container that prints, or shows an object where it has no window for it, asks
// the object to draw itself into a device context of its own at a rectangle of its choosing.
// Kept to Draw; the colour set, freezing and view advises answer E_NOTIMPL.

#include <platform/com/Guid.h>
#include <platform/com/Unknown.h>
#include <platform/gdi/GdiTypes.h>

namespace fw {

// {0000010D-0000-0000-C000-000000000046}
inline constexpr win::IID IID_IViewObject = {0x0000010D, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

inline constexpr win::DWORD DVASPECT_CONTENT = 1;

struct RECTL {
    win::LONG left, top, right, bottom;
};

class IViewObject : public win::IUnknown {
public:
    // Draws the aspect (DVASPECT_CONTENT only) into draw_dc, scaled to bounds (draw_dc's
    // coordinates). The target device, window bounds and the continue callback are accepted
    // and not used: drawing is quick enough not to be broken off.
    virtual win::HRESULT Draw(win::DWORD aspect, win::LONG index, void* aspect_info, void* target_device,
                              win::HDC target_dc, win::HDC draw_dc, const RECTL* bounds, const RECTL* window_bounds,
                              win::BOOL (*keep_going)(win::ULONG_PTR), win::ULONG_PTR keep_going_arg) = 0;
    virtual win::HRESULT GetColorSet(win::DWORD, win::LONG, void*, void*, win::HDC, void**) { return win::E_NOTIMPL; }
    virtual win::HRESULT Freeze(win::DWORD, win::LONG, void*, win::DWORD*) { return win::E_NOTIMPL; }
    virtual win::HRESULT Unfreeze(win::DWORD) { return win::E_NOTIMPL; }
    virtual win::HRESULT SetAdvise(win::DWORD, win::DWORD, win::IUnknown*) { return win::E_NOTIMPL; }
    virtual win::HRESULT GetAdvise(win::DWORD*, win::DWORD*, win::IUnknown**) { return win::E_NOTIMPL; }

protected:
    ~IViewObject() = default;
};

} // namespace fw
