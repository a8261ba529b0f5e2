/*
 * Gives every component its selection handles: four 7 x 7 squares at the rectangle's corners. They
 * are drawn only while the component is selected, and they are hit only while it is selected and
 * resizable. Show and Hide flip the selection and ask the host to redraw.
 */
#include <QvImgZunt/document/CComponent.h>

#include <QvImgZunt/document/IDocumentHost.h>

#include <platform/gdi/Gdi.h>

using namespace win;

void CComponent::DrawFrame(HDC dc, POINT o)
{
    if (!deselected_)
        DrawHandles(dc, o, GetRect());
}

void CComponent::DrawHandles(HDC dc, POINT o, const RECT& around)
{
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    // The stock pen and brush selected above give black outlines filled white; the old objects are
    // put back afterwards.
    for (int i = 0; i < 4; i++) {
        const RECT h = HandleRect(around, i);
        Rectangle(dc, h.left + o.x, h.top + o.y, h.right + o.x, h.bottom + o.y);
    }
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
}

bool CComponent::HitTestHandles(int x, int y, HitRecord& hit)
{
    if (deselected_ || !resizable_)
        return false;
    // Handles are tried in order 0 to 3, so where the squares of a small component overlap, the
    // lower number wins.
    for (int i = 0; i < 4; i++) {
        const RECT h = HandleRect(GetRect(), i);
        if (x >= h.left && x < h.right && y >= h.top && y < h.bottom) {
            hit = {this, HIT_RESIZE, i};
            return true;
        }
    }
    return false;
}

// A 7 x 7 square over each corner pixel, reaching 6 pixels out; Rectangle fills exactly these
// pixels, so what is drawn is what is hit.
RECT CComponent::HandleRect(const RECT& r, int handle)
{
    const int x = handle == 0 || handle == 2 ? r.left : r.right - 1;
    const int y = handle < 2 ? r.top : r.bottom - 1;
    // For r = {10,20,110,70}: handle 0 gives {4,14,11,21}, and handle 3 has corner (109,69),
    // giving {109,69,116,76}.
    const int dx = handle == 0 || handle == 2 ? -6 : 0, dy = handle < 2 ? -6 : 0;
    return {x + dx, y + dy, x + dx + 7, y + dy + 7};
}

void CComponent::Show()
{
    deselected_ = false;
    Invalidate();
}

void CComponent::Hide()
{
    deselected_ = true;
    Invalidate();
}

void CComponent::Invalidate() const
{
    // Without a host nothing is redrawn.
    if (host_)
        host_->Invalidate(false);
}
