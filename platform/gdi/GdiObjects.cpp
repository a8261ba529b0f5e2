// Creation, selection and deletion of GDI objects, stock objects, device capabilities and the
// window layer's surface DCs.

#include <platform/gdi/DeviceContext.h>
#include <platform/gdi/FontCache.h>
#include <platform/gdi/Gdi.h>
#include <platform/gdi/SurfaceDC.h>

#include <platform/base/Errors.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace win {

using namespace gdi;

namespace {

constexpr int kStockCount = DEFAULT_GUI_FONT + 1;
constexpr int kDefaultScreenWidth = 1024;
constexpr int kDefaultScreenHeight = 768;
constexpr int kLogPixels = 96;

std::atomic<int> g_screen_width{kDefaultScreenWidth};
std::atomic<int> g_screen_height{kDefaultScreenHeight};

std::unique_ptr<GdiObject> MakeStock(int index)
{
    static constexpr COLORREF kBrushColours[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    if (index <= BLACK_BRUSH || index == NULL_BRUSH) {
        auto b = std::make_unique<BrushObject>();
        b->style = index == NULL_BRUSH ? BS_NULL : BS_SOLID;
        b->colour = index == NULL_BRUSH ? 0 : kBrushColours[index];
        return b;
    }
    if (index >= WHITE_PEN && index <= NULL_PEN) {
        auto p = std::make_unique<PenObject>();
        p->style = index == NULL_PEN ? PS_NULL : PS_SOLID;
        p->colour = index == WHITE_PEN ? 0xFFFFFF : 0x000000;
        return p;
    }
    if (index >= OEM_FIXED_FONT && index <= DEFAULT_GUI_FONT && index != 15) {
        auto f = std::make_unique<FontObject>();
        const bool fixed = index == OEM_FIXED_FONT || index == ANSI_FIXED_FONT || index == SYSTEM_FIXED_FONT;
        f->logfont.lfHeight = index == DEFAULT_GUI_FONT ? -11 : -12;
        f->logfont.lfWeight = FW_NORMAL;
        f->logfont.lfCharSet = DEFAULT_CHARSET;
        std::strcpy(f->logfont.lfFaceName, fixed ? "Courier New" : "MS Shell Dlg");
        return f;
    }
    return nullptr;
}

struct StockTable {
    std::once_flag once;
    std::array<void*, kStockCount> handles{};
    BitmapObject* bitmap = nullptr;
};

StockTable& Stock()
{
    static StockTable table;
    std::call_once(table.once, [] {
        for (int i = 0; i < kStockCount; ++i) {
            if (auto o = MakeStock(i)) {
                o->stock = true;
                table.handles[static_cast<std::size_t>(i)] = Register(std::move(o));
            }
        }
        auto bm = std::make_unique<BitmapObject>();
        bm->stock = true;
        bm->surface = Surface::Create(1, 1, 1, true, false, nullptr);
        table.bitmap = bm.get();
        Register(std::move(bm));
    });
    return table;
}

HBITMAP Adopt(std::unique_ptr<Surface> surface)
{
    if (!surface) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto bm = std::make_unique<BitmapObject>();
    bm->surface = std::move(surface);
    return static_cast<HBITMAP>(Register(std::move(bm)));
}

} // namespace

namespace gdi {

void* StockObject(int index)
{
    if (index < 0 || index >= kStockCount)
        return nullptr;
    return Stock().handles[static_cast<std::size_t>(index)];
}

BitmapObject* StockBitmap() { return Stock().bitmap; }

HDC CreateSurfaceDC(const SurfaceView& view, POINT origin, HRGN visible)
{
    if (!view.pixels || view.width <= 0 || view.height <= 0 || view.pitch < view.width) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto dc = std::make_unique<DeviceContext>();
    HDC hdc = static_cast<HDC>(Register(std::move(dc)));
    if (!UpdateSurfaceDC(hdc, view, origin, visible)) {
        DeleteDC(hdc);
        return nullptr;
    }
    return hdc;
}

BOOL UpdateSurfaceDC(HDC hdc, const SurfaceView& view, POINT origin, HRGN visible)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    RegionObject* rgn = visible ? FindRegion(visible) : nullptr;
    if (!dc || (visible && !rgn))
        return FALSE;
    auto surface = Surface::Borrow(view.pixels, view.width, view.height, view.pitch);
    if (!surface) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    dc->Lend(std::move(surface), origin, rgn ? &rgn->region : nullptr);
    return TRUE;
}

} // namespace gdi

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
        info->bmiHeader.biPlanes != 1 ||
        (info->bmiHeader.biCompression != BI_RGB && info->bmiHeader.biCompression != BI_BITFIELDS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    auto surface = Surface::Create(h.biWidth, height, h.biBitCount, h.biHeight < 0, true, info->bmiColors);
    if (!surface) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    BYTE* pixels = surface->Bits();
    HBITMAP bm = Adopt(std::move(surface));
    if (bm && bits)
        *bits = pixels;
    return bm;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    int bpp = 32;
    if (hdc) {
        DeviceContext* dc = DeviceContext::FromHandle(hdc);
        if (!dc)
            return nullptr;
        Surface* target = dc->Target();
        bpp = target && dc->IsMemory() ? target->Bpp() : 32;
    }
    // Windows gives a zero-sized request a 1 x 1 monochrome bitmap.
    if (width == 0 || height == 0)
        return Adopt(Surface::Create(1, 1, 1, true, false, nullptr));
    return Adopt(Surface::Create(width, height, bpp, true, false, nullptr));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits)
{
    if (planes != 1 || (bpp != 1 && bpp != 24 && bpp != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto surface = Surface::Create(width, height, static_cast<int>(bpp), true, false, nullptr);
    if (surface && bits)
        std::memcpy(surface->Bits(), bits, static_cast<std::size_t>(surface->Stride()) * surface->Height());
    return Adopt(std::move(surface));
}

HDC CreateCompatibleDC(HDC hdc)
{
    if (hdc && !DeviceContext::FromHandle(hdc))
        return nullptr;
    return static_cast<HDC>(Register(std::make_unique<DeviceContext>()));
}

BOOL DeleteDC(HDC hdc)
{
    if (!DeviceContext::FromHandle(hdc))
        return FALSE;
    return Destroy(hdc) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    GdiObject* o = dc ? Find(object) : nullptr;
    if (!o)
        return nullptr;
    HGDIOBJ old = nullptr;
    switch (o->kind) {
    case ObjectKind::Pen: old = dc->pen; dc->Select(dc->pen, static_cast<PenObject*>(o)); return old;
    case ObjectKind::Brush: old = dc->brush; dc->Select(dc->brush, static_cast<BrushObject*>(o)); return old;
    case ObjectKind::Font: old = dc->font; dc->Select(dc->font, static_cast<FontObject*>(o)); return old;
    case ObjectKind::Bitmap:
        // Only memory DCs hold bitmaps.
        old = dc->Bitmap();
        if (!dc->IsMemory() || !dc->SelectBitmap(static_cast<BitmapObject*>(o)))
            return nullptr;
        return old;
    case ObjectKind::Region:
        return reinterpret_cast<HGDIOBJ>(static_cast<INT_PTR>(SelectClipRgn(hdc, static_cast<HRGN>(object))));
    default: return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_PEN: return dc->pen;
    case OBJ_BRUSH: return dc->brush;
    case OBJ_FONT: return dc->font;
    case OBJ_BITMAP: return dc->Bitmap();
    default: return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ object)
{
    GdiObject* o = Find(object);
    if (!o || o->kind == ObjectKind::DC)
        return FALSE;
    if (o->stock)
        return TRUE;
    // Freeing an object that a DC still uses would leave the DC pointing at nothing; Windows
    // refuses it too.
    if (o->selections > 0)
        return FALSE;
    return Destroy(object) ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int index) { return StockObject(index); }

DWORD GetObjectType(HGDIOBJ object)
{
    GdiObject* o = Find(object);
    if (!o)
        return 0;
    switch (o->kind) {
    case ObjectKind::Pen: return OBJ_PEN;
    case ObjectKind::Brush: return OBJ_BRUSH;
    case ObjectKind::Font: return OBJ_FONT;
    case ObjectKind::Bitmap: return OBJ_BITMAP;
    case ObjectKind::Region: return OBJ_REGION;
    case ObjectKind::DC: return static_cast<DeviceContext*>(o)->IsMemory() ? OBJ_MEMDC : OBJ_DC;
    }
    return 0;
}

namespace {

template <class T> int CopyOut(const T& value, int size, void* out)
{
    if (!out)
        return sizeof(T);
    if (size < static_cast<int>(sizeof(T)))
        return 0;
    std::memcpy(out, &value, sizeof(T));
    return sizeof(T);
}

int BitmapInfo(BitmapObject* bm, int size, void* out)
{
    Surface& s = *bm->surface;
    BITMAP b{0, s.Width(), s.Height(), s.Stride(), 1, static_cast<WORD>(s.Bpp()), s.IsDib() ? s.Bits() : nullptr};
    if (!s.IsDib() || size < static_cast<int>(sizeof(DIBSECTION)) || !out)
        return CopyOut(b, size, out);
    DIBSECTION ds{};
    ds.dsBm = b;
    ds.dsBmih = {sizeof(BITMAPINFOHEADER), s.Width(), s.TopDown() ? -s.Height() : s.Height(), 1,
                 static_cast<WORD>(s.Bpp()), BI_RGB, static_cast<DWORD>(s.Stride() * s.Height()), 0, 0, 0, 0};
    return CopyOut(ds, size, out);
}

} // namespace

int GetObject(HGDIOBJ object, int size, void* out)
{
    GdiObject* o = Find(object);
    if (!o)
        return 0;
    switch (o->kind) {
    case ObjectKind::Bitmap: return BitmapInfo(static_cast<BitmapObject*>(o), size, out);
    case ObjectKind::Pen: {
        auto* p = static_cast<PenObject*>(o);
        return CopyOut(LOGPEN{static_cast<UINT>(p->style), {p->width, 0}, p->colour}, size, out);
    }
    case ObjectKind::Brush: {
        auto* b = static_cast<BrushObject*>(o);
        return CopyOut(LOGBRUSH{b->style, b->colour, 0}, size, out);
    }
    case ObjectKind::Font: return CopyOut(static_cast<FontObject*>(o)->logfont, size, out);
    default: SetLastError(ERROR_INVALID_HANDLE); return 0;
    }
}

void SetScreenSize(int width, int height)
{
    g_screen_width = width;
    g_screen_height = height;
}

int GetDeviceCaps(HDC hdc, int index)
{
    if (!DeviceContext::FromHandle(hdc))
        return 0;
    switch (index) {
    case HORZRES: return g_screen_width;
    case VERTRES: return g_screen_height;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return kLogPixels;
    default: return 0;
    }
}

} // namespace win
