// A dragged picture snaps to the sheet's edges and to the other pictures.

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/canvas/CanvasGeometry.h>
#include <QvImgZunt/document/CFrame.h>
#include <QvImgZunt/document/CImageDocument.h>

#include <cstdlib>

using namespace win;
using namespace canvas_geometry;

namespace {

// A rectangle's two edges along one axis: left and right, or top and bottom.
struct Edges {
    LONG RECT::*low;
    LONG RECT::*high;
};
constexpr Edges kEdges[2] = {{&RECT::left, &RECT::right}, {&RECT::top, &RECT::bottom}};

// The moving rectangle m snaps to target along one axis when target, inflated by 12 pixels,
// meets it: its low edge to the target's low edge, else its high edge to the high edge, else
// (when opposite edges count) its high edge to the low edge, then its low edge to the high
// edge; the first within the snap distance moves m flush.
bool SnapAlong(int axis, RECT& m, const RECT& target, bool opposite)
{
    RECT t = target;
    InflateRect(&t, 12, 12);
    if (Empty(Intersection(t, m)))
        return false;
    const Edges& e = kEdges[axis];
    int d = m.*e.low - target.*e.low;
    if (std::abs(d) > kSnapDistance)
        d = m.*e.high - target.*e.high;
    if (std::abs(d) > kSnapDistance && opposite) {
        d = m.*e.high - target.*e.low;
        if (std::abs(d) > kSnapDistance)
            d = m.*e.low - target.*e.high;
    }
    if (std::abs(d) > kSnapDistance)
        return false;
    m = axis == kHorizontal ? Moved(m, -d, 0) : Moved(m, 0, -d);
    return true;
}

} // namespace

bool CCanvas::SnapHorizontal(RECT& m, const RECT& target, bool opposite)
{
    return SnapAlong(kHorizontal, m, target, opposite);
}

bool CCanvas::SnapVertical(RECT& m, const RECT& target, bool opposite) { return SnapAlong(kVertical, m, target, opposite); }

void CCanvas::SnapPicture(RECT& m)
{
    RECT inner = GetCompositionRect();
    if (CFrame* frame = palette_ ? palette_->GetSelectedFrame() : nullptr) {
        inner.left += frame->left_;
        inner.top += frame->top_;
        inner.right -= frame->right_;
        inner.bottom -= frame->bottom_;
    }
    auto others = [&](bool (CCanvas::*snap)(RECT&, const RECT&, bool)) {
        for (int i = 0; i < DocumentCount(); i++) {
            CImageDocument* d = DocumentAt(i);
            if (d && d != document_ && (this->*snap)(m, d->GetImageRect(), true))
                return;
        }
    };
    if (!SnapHorizontal(m, inner, false))
        others(&CCanvas::SnapHorizontal);
    if (!SnapVertical(m, inner, false))
        others(&CCanvas::SnapVertical);
}
