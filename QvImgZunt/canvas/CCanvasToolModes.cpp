// The canvas's tool modes, and the tooltip of the area tools.

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/canvas/CanvasGeometry.h>

#include <platform/user/User.h>

using namespace win;
using namespace canvas_geometry;

void CCanvas::LeaveAreaTools()
{
    area_rect_ = {};
    area_state_ = AREA_NONE;
    TipShow(false);
}

void CCanvas::SetToolMode(int mode, bool redraw)
{
    // While the palette's paint tool is on, select means paint.
    if (mode == TOOL_SELECT && palette_ && palette_->IsPaintTool())
        mode = TOOL_PAINT;
    if (mode_ == TOOL_EYEDROPPER && mode != TOOL_EYEDROPPER && palette_)
        palette_->ReleaseEyedropper();
    // Leaving an area tool drops its rectangle and tooltip, and lets go of the mouse if the canvas
    // holds it.
    if (mode_ >= TOOL_CROP && mode_ <= TOOL_MOSAIC) {
        LeaveAreaTools();
        if (GetCapture() == m_hWnd)
            ReleaseCapture();
    }
    mode_ = mode;
    bool deselected = false;
    if (mode == TOOL_PAINT)
        points_.clear();
    if (mode == TOOL_COMPONENT && m_hWnd)
        ::SetFocus(m_hWnd);
    // Select and paint drop the selected component: it loses focus and is hidden, and the drag
    // rectangle is cleared, which always forces a redraw.
    if (mode == TOOL_SELECT || mode == TOOL_PAINT) {
        if (selected_) {
            selected_->SetFocus(false);
            selected_->Hide();
            selected_ = nullptr;
        }
        drag_rect_ = {};
        deselected = true;
    }
    if (redraw || deselected)
        Invalidate(false);
}

void CCanvas::SetSelectMode() { SetToolMode(TOOL_SELECT); }
void CCanvas::SetPaintMode() { SetToolMode(TOOL_PAINT); }
void CCanvas::SetEyedropperMode() { SetToolMode(TOOL_EYEDROPPER); }

void CCanvas::SetCropMode()
{
    if (!document_)
        return;
    SetToolMode(TOOL_CROP);
    // SetToolMode resets the area state only when leaving an area tool, so when coming from
    // another tool it is reset here.
    area_state_ = AREA_NONE;
}

void CCanvas::SetDrillMode()
{
    if (!document_)
        return;
    SetToolMode(TOOL_DRILL);
    area_state_ = AREA_NONE;
}

void CCanvas::SetMosaicMode()
{
    if (!document_)
        return;
    SetToolMode(TOOL_MOSAIC);
    area_state_ = AREA_NONE;
}

void CCanvas::TipShow(bool track)
{
    // tip_state_ is 0 while the tip follows the cursor and −1 while it is hidden; TipMove acts
    // only at 0.
    tip_state_ = track ? 0 : -1;
    if (!tip_)
        return;
    if (track)
        TipMove();
    ShowWindow(tip_, track ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void CCanvas::TipMove()
{
    if (!tip_ || tip_state_ != 0)
        return;
    POINT p;
    GetCursorPos(&p);
    // These are screen coordinates: the tip sits 10 pixels right of and 5 below the cursor.
    SetWindowPos(tip_, nullptr, p.x + 10, p.y + 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
