// The canvas's painting: the views composed off screen, and the marks drawn over them.

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/canvas/CanvasGeometry.h>
#include <QvImgZunt/document/CFrame.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/document/CTextBox.h>
#include <QvImgZunt/imaging/ImageBlend.h>

#include <platform/gdi/Gdi.h>
#include <platform/user/User.h>

#include <algorithm>

using namespace win;
using namespace canvas_geometry;

// Layers go in this order: the display image, the paint overlay blended by its alpha, the
// components in list order, and the stamp last. For output, text boxes use DrawText instead of
// DrawContent.
void CCanvas::ComposeDocument(HDC dc, CImageDocument& d, POINT at, bool for_output)
{
    const ImageSurface& display = d.Image().Display();
    BitBlt(dc, at.x, at.y, display.Width(), display.Height(), display.DC(), 0, 0, SRCCOPY);
    const ImageSurface& paint = d.Paint().Surface();
    BlendBlt(dc, at.x, at.y, paint.Width(), paint.Height(), paint.DC(), 0, 0, BLEND_SOURCE_ALPHA, 255);
    for (const ComponentPtr& c : d.Components()) {
        auto* box = for_output ? dynamic_cast<CTextBox*>(c.get()) : nullptr;
        box ? box->DrawText(dc, at) : c->DrawContent(dc, at);
    }
    if (CComponent* stamp = d.Stamp().get()) {
        auto* box = for_output ? dynamic_cast<CTextBox*>(stamp) : nullptr;
        box ? box->DrawText(dc, at) : stamp->DrawContent(dc, at);
    }
}

// The four bands around the centred picture are filled with the canvas brush, and the visible part
// of the display image is copied from the scroll offset. For client 800x600 and r
// (100,50,700,550), the bands are y 0–50, x 0–100, x 700–800 and y 550–600.
void CCanvas::PaintBackground(HDC dc)
{
    const SIZE c = ClientSize();
    const RECT all{0, 0, c.cx, c.cy};
    if (!document_) {
        FillRect(dc, &all, canvas_brush_);
        return;
    }
    const RECT r = document_->Image().GetCenteredRect(c.cx, c.cy, 0);
    const RECT bands[4] = {{0, 0, c.cx, r.top}, {0, r.top, r.left, r.bottom}, {r.right, r.top, c.cx, r.bottom},
                           {0, r.bottom, c.cx, c.cy}};
    for (const RECT& band : bands)
        if (!Empty(band))
            FillRect(dc, &band, canvas_brush_);
    const POINT s = ScrollPosition();
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, document_->Image().Display().DC(), s.x, s.y,
           SRCCOPY);
}

// The overlay is blended from the same scroll offset as the image. Components are drawn at the
// picture's origin minus the scroll.
void CCanvas::PaintSingleView(HDC dc)
{
    PaintBackground(dc);
    if (!document_)
        return;
    const SIZE c = ClientSize();
    const POINT s = ScrollPosition();
    const RECT r = document_->Image().GetCenteredRect(c.cx, c.cy, 0);
    BlendBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, document_->Paint().Surface().DC(), s.x, s.y,
             BLEND_SOURCE_ALPHA, 255);
    const RECT p = GetPictureRect(*document_);
    const POINT at{p.left - s.x, p.top - s.y};
    for (const ComponentPtr& comp : document_->Components())
        comp->DrawContent(dc, at);
    if (CComponent* stamp = document_->Stamp().get())
        stamp->DrawContent(dc, at);
}

// With outside set, r is the composition in client coordinates and an empty r fills the whole
// client with the canvas brush. Otherwise r is filled by the palette's choice and, if outside, the
// client around it with the canvas brush.
void CCanvas::DrawCompositionBackground(HDC dc, const RECT& r, bool outside)
{
    const SIZE c = ClientSize();
    if (outside && Empty(r)) {
        const RECT all{0, 0, c.cx, c.cy};
        FillRect(dc, &all, canvas_brush_);
        return;
    }
    // Brushes made for choices 0 to 2 are deleted after use. Choice 3 uses sheet_brush_, which is
    // kept, and any other value leaves r unfilled.
    const int choice = palette_ ? palette_->GetSelectedBackground() : 0;
    HBRUSH fill = nullptr;
    bool own = true;
    switch (choice) {
    case 0: fill = CreateSolidBrush(RGB(255, 255, 255)); break;
    case 1: fill = CreateSolidBrush(RGB(0, 0, 0)); break;
    case 2: fill = CreateSolidBrush(0xCFCFCF); break;
    case 3: fill = sheet_brush_, own = false; break;
    default: break;
    }
    if (fill) {
        FillRect(dc, &r, fill);
        if (own)
            DeleteObject(fill);
    }
    if (!outside)
        return;
    // Each band is clipped to the client before filling, as r may lie partly off screen.
    const RECT bands[4] = {{0, 0, c.cx, r.top}, {0, r.top, r.left, r.bottom}, {r.right, r.top, c.cx, r.bottom},
                           {0, r.bottom, c.cx, c.cy}};
    for (RECT band : bands) {
        band = Intersection(band, {0, 0, c.cx, c.cy});
        if (!Empty(band))
            FillRect(dc, &band, canvas_brush_);
    }
}

void CCanvas::DrawFrameAround(HDC dc, CFrame* frame, const RECT& r, POINT o)
{
    if (!frame)
        return;
    // The left and top are clamped to 0 before the offset. When r.top is negative, the height runs
    // from 0 to r.bottom.
    const int x0 = std::max<int>(r.left, 0) + o.x, y0 = std::max<int>(r.top, 0) + o.y;
    // The bands are the left, right, top and bottom borders, taking their widths from the frame's
    // fields. The frame then draws itself over W x H from x0, y0.
    const int W = r.right - r.left, H = r.top < 0 ? r.bottom : r.bottom - r.top;
    HBRUSH brush = CreateSolidBrush(frame->colour_);
    const RECT bands[4] = {{x0, y0, x0 + frame->left_, y0 + H},
                           {o.x + r.right - frame->right_, y0, o.x + r.right, y0 + H},
                           {x0, y0, x0 + W, y0 + frame->top_},
                           {x0, o.y + r.bottom - frame->bottom_, x0 + W, o.y + r.bottom}};
    for (const RECT& band : bands)
        if (!Empty(band))
            FillRect(dc, &band, brush);
    DeleteObject(brush);
    frame->Draw(dc, W, H, false, x0, y0);
}

// The composition rectangle is in sheet coordinates and is moved by minus the scroll. Pictures are
// drawn in pool order, so later ones cover earlier ones, matching PressPicture's walk from the
// last.
void CCanvas::PaintMergedView(HDC dc)
{
    const POINT s = ScrollPosition();
    const POINT o{-s.x, -s.y};
    const RECT composition = GetCompositionRect();
    DrawCompositionBackground(dc, Empty(composition) ? RECT{} : Moved(composition, o.x, o.y), true);
    for (int i = 0; i < DocumentCount(); i++) {
        CImageDocument* d = DocumentAt(i);
        if (!d)
            continue;
        const RECT p = Moved(d->GetImageRect(), o.x, o.y);
        ComposeDocument(dc, *d, {p.left, p.top}, false);
        // Only the current picture gets the four corner handles that HitTestImageHandles tests.
        if (d == document_) {
            HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
            HGDIOBJ old_brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
            for (int h = 0; h < 4; h++) {
                const RECT q = PictureHandleRect(p, h);
                Rectangle(dc, q.left, q.top, q.right, q.bottom);
            }
            SelectObject(dc, old_brush);
            SelectObject(dc, old_pen);
        }
    }
    if (!Empty(composition))
        DrawFrameAround(dc, palette_ ? palette_->GetSelectedFrame() : nullptr, composition, o);
    if (shared_stamp_)
        shared_stamp_->DrawContent(dc, o);
}

// The view is composed off screen and copied to the window. Marks and scroll bars go on the window
// only, so RedrawMarks can restore the frame from the off-screen copy. With no off-screen surface,
// nothing is drawn.
void CCanvas::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (!offscreen_.IsEmpty()) {
        IsMergeView() ? PaintMergedView(offscreen_.DC()) : PaintSingleView(offscreen_.DC());
        BitBlt(dc, 0, 0, offscreen_.Width(), offscreen_.Height(), offscreen_.DC(), 0, 0, SRCCOPY);
        DrawMarks(dc);
        DrawScrollBars(dc);
    }
    EndPaint(m_hWnd, &ps);
}

// What is drawn on the window over the composed picture: the selection's frame, the guide lines
// of a dragged picture, the area band and the drag band.
void CCanvas::DrawMarks(HDC dc)
{
    if (selected_) {
        // A component with no document is placed in sheet coordinates, as in HitTestComponents.
        CImageDocument* d = ComponentDocument(selected_);
        const POINT s = ScrollPosition();
        POINT at{-s.x, -s.y};
        if (d) {
            const RECT p = GetPictureRect(*d);
            at = {p.left - s.x, p.top - s.y};
        }
        selected_->DrawFrame(dc, at);
    }
    // guides_drawn_ is reset on each redraw and set again only by DrawGuideLines.
    guides_drawn_ = false;
    if (IsMergeView() && mode_ == TOOL_MOVE_PICTURE && !suppress_guides_ && !Empty(drag_rect_))
        DrawGuideLines(dc);
    DrawAreaRect(dc);
    // While a picture is moved, the guide lines show its place instead of the drag band.
    if (mode_ != TOOL_MOVE_PICTURE)
        DrawDragRect(dc);
}

// The marks are redrawn from the composed frame, which is the same as erasing them in XOR and
// drawing them again, without leaving traces when the window was painted over meanwhile.
void CCanvas::RedrawMarks()
{
    if (!m_hWnd || offscreen_.IsEmpty())
        return;
    HDC dc = GetDC(m_hWnd);
    BitBlt(dc, 0, 0, offscreen_.Width(), offscreen_.Height(), offscreen_.DC(), 0, 0, SRCCOPY);
    DrawMarks(dc);
    ReleaseDC(m_hWnd, dc);
}

void CCanvas::DrawDragRect(HDC dc)
{
    if (!Empty(drag_rect_))
        DrawMarkRect(dc, drag_rect_);
}

void CCanvas::DrawAreaRect(HDC dc)
{
    if (Empty(area_rect_))
        return;
    // The area band is clipped to the content before drawing, as in PressAreaTool.
    const RECT a = Intersection(area_rect_, GetContentRect());
    if (!Empty(a))
        DrawMarkRect(dc, a);
}

// A white XOR outline under a dotted one stays visible over any picture.
void CCanvas::DrawMarkRect(HDC dc, const RECT& content_rect)
{
    const POINT s = ScrollPosition();
    const RECT r = Moved(content_rect, -s.x, -s.y);
    // The old mix mode is saved and restored. NULL_BRUSH leaves the interior untouched.
    const int rop = SetROP2(dc, R2_XORPEN);
    HGDIOBJ old_pen = SelectObject(dc, white_pen_);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, dot_pen_);
    SetROP2(dc, R2_COPYPEN);
    // OPAQUE fills the gaps of the dotted pen with the background colour.
    SetBkMode(dc, OPAQUE);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    SetROP2(dc, rop);
}

// XOR lines run across the whole client through the band's edge pixels, right - 1 and bottom - 1.
void CCanvas::DrawGuideLines(HDC dc)
{
    const POINT s = ScrollPosition();
    const RECT r = Moved(drag_rect_, -s.x, -s.y);
    const int rop = SetROP2(dc, R2_XORPEN);
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(WHITE_PEN));
    const SIZE c = ClientSize();
    for (int y : {r.top, r.bottom - 1}) {
        MoveToEx(dc, 0, y, nullptr);
        LineTo(dc, c.cx, y);
    }
    for (int x : {r.left, r.right - 1}) {
        MoveToEx(dc, x, 0, nullptr);
        LineTo(dc, x, c.cy);
    }
    SelectObject(dc, old_pen);
    SetROP2(dc, rop);
    guides_drawn_ = true;
}
