#pragma once

// The objects behind GDI handles and the table that checks a handle before it is used. A handle
// is the object's address, but it is only ever dereferenced after the table has confirmed that
// it names a live object of the expected kind.

#include <platform/gdi/GdiTypes.h>
#include <platform/gdi/Region.h>
#include <platform/gdi/Surface.h>

#include <memory>
#include <mutex>
#include <vector>

namespace win::gdi {

class DeviceContext;
class FontInstance;

enum class ObjectKind { Bitmap, Pen, Brush, Font, Region, DC };

struct GdiObject {
    explicit GdiObject(ObjectKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    ObjectKind kind;
    bool stock = false;
    int selections = 0; // DCs that have this object selected; it cannot be deleted meanwhile
};

struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(ObjectKind::Bitmap) {}
    std::unique_ptr<Surface> surface;
};

struct PenObject : GdiObject {
    PenObject() : GdiObject(ObjectKind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
};

struct BrushObject : GdiObject {
    BrushObject() : GdiObject(ObjectKind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF colour = 0;
    // A pattern brush keeps its own copy of the bitmap's pixels, tiled from the device origin.
    std::vector<PIXEL> pattern;
    int pattern_width = 0;
    int pattern_height = 0;
};

struct FontObject : GdiObject {
    FontObject() : GdiObject(ObjectKind::Font) {}
    LOGFONT logfont{};
    std::shared_ptr<FontInstance> instance; // opened on first use, by whichever thread draws first
    std::once_flag opened;
};

struct RegionObject : GdiObject {
    RegionObject() : GdiObject(ObjectKind::Region) {}
    Region region;
};

// Puts an object in the table and gives its handle.
void* Register(std::unique_ptr<GdiObject> object);
// The object a handle names when it is live and of the kind asked for; else null with
// ERROR_INVALID_HANDLE set.
GdiObject* Find(const void* handle);
template <class T> T* Find(const void* handle, ObjectKind kind)
{
    GdiObject* o = Find(handle);
    return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
// Removes and frees an object; false when it is unknown.
bool Destroy(const void* handle);

inline BitmapObject* FindBitmap(const void* h) { return Find<BitmapObject>(h, ObjectKind::Bitmap); }
inline PenObject* FindPen(const void* h) { return Find<PenObject>(h, ObjectKind::Pen); }
inline BrushObject* FindBrush(const void* h) { return Find<BrushObject>(h, ObjectKind::Brush); }
inline FontObject* FindFont(const void* h) { return Find<FontObject>(h, ObjectKind::Font); }
inline RegionObject* FindRegion(const void* h) { return Find<RegionObject>(h, ObjectKind::Region); }

// Stock objects, made on first use and never freed.
void* StockObject(int index);
// The default bitmap of memory DCs: 1 x 1, monochrome.
BitmapObject* StockBitmap();
// A pixel as colour drawing writes it: the colour's bytes, alpha 0.
constexpr PIXEL PixelOf(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
constexpr COLORREF ColorOf(PIXEL p) { return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16); }

} // namespace win::gdi
