// Region handles and the clip region of a DC.

#include <platform/gdi/DeviceContext.h>
#include <platform/gdi/Gdi.h>

#include <platform/base/Errors.h>

#include <cstring>
#include <vector>

namespace win {

using namespace gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    auto r = std::make_unique<RegionObject>();
    r->region = Region(RECT{left, top, right, bottom});
    return static_cast<HRGN>(Register(std::move(r)));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode)
{
    RegionObject* d = FindRegion(dst);
    RegionObject* ra = FindRegion(a);
    if (!d || !ra || mode < RGN_AND || mode > RGN_COPY)
        return RGN_ERROR;
    if (mode == RGN_COPY) {
        d->region = ra->region;
        return d->region.Kind();
    }
    RegionObject* rb = FindRegion(b);
    if (!rb)
        return RGN_ERROR;
    d->region = Region::Combine(ra->region, rb->region, mode);
    return d->region.Kind();
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom)
{
    RegionObject* r = FindRegion(rgn);
    if (!r)
        return FALSE;
    r->region = Region(RECT{left, top, right, bottom});
    return TRUE;
}

BOOL PtInRegion(HRGN rgn, int x, int y)
{
    RegionObject* r = FindRegion(rgn);
    return r && r->region.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN rgn, const RECT* rect)
{
    RegionObject* r = FindRegion(rgn);
    return r && rect && r->region.Overlaps(*rect) ? TRUE : FALSE;
}

int GetRgnBox(HRGN rgn, RECT* box)
{
    RegionObject* r = FindRegion(rgn);
    if (!r || !box)
        return RGN_ERROR;
    *box = r->region.Box();
    return r->region.Kind();
}

int OffsetRgn(HRGN rgn, int dx, int dy)
{
    RegionObject* r = FindRegion(rgn);
    if (!r)
        return RGN_ERROR;
    r->region.Offset(dx, dy);
    return r->region.Kind();
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    RegionObject* ra = FindRegion(a);
    RegionObject* rb = FindRegion(b);
    return ra && rb && ra->region == rb->region ? TRUE : FALSE;
}

DWORD GetRegionData(HRGN rgn, DWORD size, RGNDATA* data)
{
    RegionObject* r = FindRegion(rgn);
    if (!r)
        return 0;
    const auto& rects = r->region.Rects();
    const DWORD rect_bytes = static_cast<DWORD>(rects.size() * sizeof(RECT));
    const DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER)) + rect_bytes;
    if (!data)
        return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    data->rdh = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(rects.size()), rect_bytes, r->region.Box()};
    // An empty region has no rectangles to copy, and no storage behind them.
    if (rect_bytes)
        std::memcpy(reinterpret_cast<char*>(data) + sizeof(RGNDATAHEADER), rects.data(), rect_bytes);
    return needed;
}

HRGN ExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data)
{
    if (xform || !data || size < sizeof(RGNDATAHEADER) || data->rdh.iType != RDH_RECTANGLES ||
        data->rdh.nCount > (size - sizeof(RGNDATAHEADER)) / sizeof(RECT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<RECT> rects(data->rdh.nCount);
    if (!rects.empty())
        std::memcpy(rects.data(), reinterpret_cast<const char*>(data) + sizeof(RGNDATAHEADER),
                    rects.size() * sizeof(RECT));
    auto r = std::make_unique<RegionObject>();
    r->region = Region::FromRects(std::move(rects));
    return static_cast<HRGN>(Register(std::move(r)));
}

int SelectClipRgn(HDC hdc, HRGN rgn)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (!dc)
        return RGN_ERROR;
    if (!rgn) {
        dc->SetMetaClip(std::nullopt);
        return SIMPLEREGION;
    }
    RegionObject* r = FindRegion(rgn);
    if (!r)
        return RGN_ERROR;
    dc->SetMetaClip(r->region);
    return r->region.Kind();
}

int GetClipBox(HDC hdc, RECT* box)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (!dc || !box)
        return RGN_ERROR;
    const Region& clip = dc->Clip();
    *box = clip.Box();
    // The box is reported in logical units.
    const POINT o = dc->Origin();
    if (!clip.IsEmpty())
        OffsetRect(box, -o.x, -o.y);
    return clip.Kind();
}

namespace {

// Applies a rectangle, given in logical units, to the DC's clip region.
int ChangeClip(HDC hdc, int left, int top, int right, int bottom, int mode)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (!dc)
        return RGN_ERROR;
    // Without a clip region of its own the DC may draw anywhere on its surface.
    constexpr LONG kUnbounded = 1 << 24;
    const Region current = dc->MetaClip() ? *dc->MetaClip() : Region(RECT{-kUnbounded, -kUnbounded, kUnbounded, kUnbounded});
    const POINT vp = dc->viewport;
    const Region rect(RECT{left + vp.x, top + vp.y, right + vp.x, bottom + vp.y});
    dc->SetMetaClip(Region::Combine(current, rect, mode));
    return dc->Clip().Kind();
}

} // namespace

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    return ChangeClip(hdc, left, top, right, bottom, RGN_AND);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    return ChangeClip(hdc, left, top, right, bottom, RGN_DIFF);
}

} // namespace win
