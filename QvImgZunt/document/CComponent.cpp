#include <QvImgZunt/document/CComponent.h>

#include <QvImgZunt/document/IDocumentHost.h>

#include <platform/gdi/Gdi.h>

using namespace win;

void CComponent::DrawFrame(HDC dc, POINT o)
{
    if (deselected_)
        return;
    const RECT r = GetRect();
    const int l = r.left + o.x, t = r.top + o.y, rr = r.right + o.x, b = r.bottom + o.y;
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, l - 6, t - 6, l + 1, t + 1);
    Rectangle(dc, rr - 2, t - 6, rr + 5, t + 1);
    Rectangle(dc, l - 6, b - 1, l + 1, b + 6);
    Rectangle(dc, rr - 2, b - 1, rr + 5, b + 6);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
}

bool CComponent::HitTestHandles(int x, int y, HitRecord& hit)
{
    if (deselected_ || !resizable_)
        return false;
    const RECT r = GetRect();
    const RECT handles[4] = {{r.left - 6, r.top - 6, r.left + 1, r.top + 1},
                             {r.right - 1, r.top - 6, r.right + 5, r.top + 1},
                             {r.left - 6, r.bottom - 1, r.left + 1, r.bottom + 6},
                             {r.right - 2, r.bottom - 1, r.right + 5, r.bottom + 6}};
    for (int i = 0; i < 4; i++)
        if (x >= handles[i].left && x < handles[i].right && y >= handles[i].top && y < handles[i].bottom) {
            hit = {this, HIT_RESIZE, i};
            return true;
        }
    return false;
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
    if (host_)
        host_->Invalidate(false);
}
