/*
 * Builds brush masks, where a clear bit marks a pixel the dab touches and a set bit one it leaves
 * alone. Load cuts a rectangle out of a strip bitmap resource, and LoadRows reads text rows. Both
 * start from an all-set mask and release any earlier mask first, so a failed load leaves no mask.
 */
#include <QvImgZunt/document/CBrushMask.h>

namespace {

// Bits are packed high bit first, eight pixels a byte. For example, x = 10 lands in byte 1 under
// bit 0x80 >> 2 = 0x20.
void SetBit(MaskSurface& m, int x, int y, bool set)
{
    win::BYTE* row = m.GetRow(y);
    const win::BYTE bit = static_cast<win::BYTE>(0x80 >> (x & 7));
    row[x >> 3] = static_cast<win::BYTE>(set ? row[x >> 3] | bit : row[x >> 3] & ~bit);
}

} // namespace

bool CBrushMask::Load(const char* strip_name, int cursor, int kind, const win::RECT& rect, bool step)
{
    Release();
    MaskSurface strip;
    if (!strip.LoadResource(strip_name))
        return false;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    auto mask = std::make_unique<MaskSurface>();
    // An empty or inverted rectangle fails here with mask_ already released.
    if (w <= 0 || h <= 0 || !mask->Create(w, h))
        return false;
    mask->Fill(true);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const int sx = rect.left + x, sy = rect.top + y;
            // Pixels of the rectangle that lie outside the strip keep their set bit, so the dab
            // leaves them alone.
            if (sx >= 0 && sy >= 0 && sx < strip.Width() && sy < strip.Height())
                SetBit(*mask, x, y, strip.GetBit(sx, sy) != 0);
        }
    mask_ = std::move(mask);
    kind_ = kind;
    cursor_ = cursor;
    step_ = step;
    return true;
}

bool CBrushMask::LoadRows(const char* const* rows, int size, int kind)
{
    Release();
    auto mask = std::make_unique<MaskSurface>();
    if (size <= 0 || !mask->Create(size, size))
        return false;
    mask->Fill(true);
    for (int y = 0; y < size; y++)
        for (int x = 0; rows[y][x] && x < size; x++)
            SetBit(*mask, x, y, rows[y][x] != '#');
    mask_ = std::move(mask);
    kind_ = kind;
    // The eraser gets cursor 201 and every other kind 200; step_ is left as it was.
    cursor_ = kind == BRUSH_ERASER ? 201 : 200;
    return true;
}
