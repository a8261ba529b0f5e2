// Mouse input of the canvas: hit testing, the cursor, a press in each tool mode, drags and
// the right button's menu.

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/canvas/CanvasGeometry.h>
#include <QvImgZunt/document/CBrushMask.h>
#include <QvImgZunt/document/CClipart.h>
#include <QvImgZunt/document/CFrame.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/document/CTextBox.h>
#include <QvImgZunt/document/EditCommands.h>
#include <QvImgZunt/pool/CImagePoolUI.h>

#include <platform/gdi/Gdi.h>
#include <platform/user/Menu.h>
#include <platform/user/User.h>

#include <algorithm>
#include <cstring>

using namespace win;
using namespace canvas_geometry;

// Input.

bool CCanvas::HitTestComponents(POINT p, Hit& hit)
{
    // Points are in content coordinates, meaning the client point plus scroll. With no document,
    // nothing can be hit.
    if (!document_)
        return false;
    // Converts the content point to picture-local coordinates by subtracting the picture
    // rectangle's top-left corner.
    auto local = [&](CImageDocument* d) {
        const RECT r = GetPictureRect(*d);
        return POINT{p.x - r.left, p.y - r.top};
    };
    // The selected component's handles are tested before any component body, so its handles win
    // even under a component drawn over it.
    if (selected_) {
        // A component of no document is the sheet's shared stamp, placed on the sheet itself.
        CImageDocument* d = ComponentDocument(selected_);
        const POINT q = d ? local(d) : p;
        HitRecord record;
        if (selected_->HitTestHandles(q.x, q.y, record)) {
            hit = {d, selected_, record.kind, record.handle};
            return true;
        }
    }
    // Components are walked from last to first, and ComposeDocument draws in list order, so the
    // topmost drawn component is the one hit.
    auto test = [&](CImageDocument* d) {
        const POINT q = local(d);
        const auto& components = d->Components();
        for (auto it = components.rbegin(); it != components.rend(); ++it) {
            HitRecord record;
            if ((*it)->HitTest(q.x, q.y, record)) {
                hit = {d, it->get(), record.kind, record.handle};
                return true;
            }
        }
        return false;
    };
    // In the merged view the documents are tried in pool order, and the first hit wins.
    if (IsMergeView()) {
        for (int i = 0; i < DocumentCount(); i++)
            if (CImageDocument* d = DocumentAt(i); d && test(d))
                return true;
        return false;
    }
    return test(document_);
}

// Corner handles count only for the current document. After them, the body grown by 4 pixels on
// each side is a move hit. For example, a picture at (10,10,110,60) pressed at (7,30) lies inside
// (6,6,114,64) and gives HIT_MOVE.
bool CCanvas::HitTestImageHandles(CImageDocument& d, POINT p, Hit& hit)
{
    const RECT r = GetPictureRect(d);
    if (&d == document_)
        for (int h = 0; h < 4; h++)
            if (Contains(PictureHandleRect(r, h), p)) {
                hit = {&d, nullptr, HIT_RESIZE, h};
                return true;
            }
    RECT body = r;
    InflateRect(&body, 4, 4);
    if (Contains(body, p)) {
        hit = {&d, nullptr, HIT_MOVE, 0};
        return true;
    }
    return false;
}

// Returns false to leave the cursor to default handling: outside client_, or when no shape
// applies. Returns true once it has set one.
bool CCanvas::OnSetCursor()
{
    POINT screen;
    GetCursorPos(&screen);
    POINT c = screen;
    ScreenToClient(m_hWnd, &c);
    if (!Contains(client_, c))
        return false;
    UINT_PTR id = 0;
    // The area tools and the eyedropper always show a crosshair. Paint shows one only while the
    // palette has a brush mask.
    if (mode_ >= TOOL_CROP && mode_ <= TOOL_MOSAIC)
        id = IDC_CROSS;
    else if (mode_ == TOOL_PAINT)
        id = palette_ && palette_->GetBrushMask() ? IDC_CROSS : 0;
    else if (mode_ == TOOL_EYEDROPPER)
        id = IDC_CROSS;
    else {
        // The remaining modes choose from what lies under the pointer, in content coordinates.
        const POINT s = ScrollPosition();
        const POINT p{c.x + s.x, c.y + s.y};
        Hit hit;
        if (HitTestComponents(p, hit)) {
            // From the opposite corners in PressPicture, handle 0 is top-left and 3 is
            // bottom-right, so they get the NW–SE arrow. Handles 1 and 2 get NE–SW.
            if (hit.kind == HIT_MOVE)
                id = IDC_SIZEALL;
            else if (hit.kind == HIT_RESIZE)
                id = hit.handle == 0 || hit.handle == 3 ? IDC_SIZENWSE : IDC_SIZENESW;
            else if (hit.component && hit.component->IsEditable())
                id = IDC_IBEAM;
        } else if (IsMergeView() && document_ && HitTestImageHandles(*document_, p, hit)) {
            id = hit.kind == HIT_MOVE ? IDC_SIZEALL : hit.handle == 0 || hit.handle == 3 ? IDC_SIZENWSE : IDC_SIZENESW;
        } else if (CComponent* stamp = GetStampBox()) {
            HitRecord record;
            POINT q = p;
            if (!IsMergeView() && document_) {
                const RECT r = GetPictureRect(*document_);
                q = {p.x - r.left, p.y - r.top};
            }
            if (stamp->HitTest(q.x, q.y, record))
                id = IDC_SIZEALL;
        }
    }
    if (!id)
        return false;
    SetCursor(LoadCursor(nullptr, id));
    return true;
}

// A scroll bar press is handled first. Otherwise press_ is stored in content coordinates and the
// canvas takes focus so keys arrive. Capture makes moves and the release reach the canvas even
// outside the window.
void CCanvas::OnLButtonDown(POINT client, UINT)
{
    if (OnScrollBarPress(client))
        return;
    const POINT s = ScrollPosition();
    press_ = {client.x + s.x, client.y + s.y};
    ::SetFocus(m_hWnd);
    SetCapture(m_hWnd);
    switch (mode_) {
    case TOOL_CROP:
    case TOOL_DRILL:
    case TOOL_MOSAIC:
        PressAreaTool();
        return;
    case TOOL_PAINT:
        PressPaint();
        return;
    case TOOL_EYEDROPPER:
        PressEyedropper(client);
        return;
    default:
        PressSelect();
        return;
    }
}

// The first press spans the area (in the merged view, on the picture pressed); the second
// makes the edit on the area within the current picture and goes back to selecting.
void CCanvas::PressAreaTool()
{
    if (area_state_ == AREA_NONE) {
        // In the merged view, a first press outside the current picture but on another picture
        // makes that picture current. mode_ is saved before the switch and set again after it, so
        // the area tool stays active.
        if (IsMergeView() && document_ && !Contains(GetPictureRect(*document_), press_)) {
            for (int i = 0; i < DocumentCount(); i++) {
                CImageDocument* d = DocumentAt(i);
                if (d && Contains(GetPictureRect(*d), press_)) {
                    const int mode = mode_;
                    // Kind 0 is the same kind OnCommand uses for ID_PICTURE_TOP.
                    pool_->SetCurrent(i);
                    pool_->MovePicture(d, 0);
                    if (document_ != d)
                        SetDocument(d);
                    SetToolMode(mode);
                    break;
                }
            }
        }
        // The first press starts spanning from anchor_. OnMouseMove then grows area_rect_, and
        // OnLButtonUp marks it spanned and captures again for this second press.
        anchor_ = press_;
        area_state_ = AREA_SPANNING;
        area_rect_ = {};
        TipShow(true);
        return;
    }
    // The second press clips the area to the content and makes it picture-local. For example, area
    // (120,80,220,180) on a picture at (100,50) becomes (20,30,120,130).
    RECT a = Intersection(area_rect_, GetContentRect());
    if (!Empty(a) && document_) {
        const RECT p = GetPictureRect(*document_);
        a = Moved(a, -p.left, -p.top);
        const int mode = mode_;
        // The area is cleared before the edit so its mark is not drawn over the result.
        area_rect_ = {};
        if (mode == TOOL_CROP)
            DoCrop(a);
        else if (mode == TOOL_DRILL)
            DrillArea(a);
        else
            DoMosaic(a);
    }
    // Even when the area was empty or there is no document, the second press ends the tool and
    // returns to selecting.
    ReleaseCapture();
    SetToolMode(TOOL_SELECT);
    TipShow(false);
}

// The stroke begins with a dab; the overlay as it was is kept for the stroke's undo.
void CCanvas::PressPaint()
{
    CBrushMask* brush = palette_ ? palette_->GetBrushMask() : nullptr;
    // Painting needs a document, a brush and the brush's mask. Otherwise the press does nothing
    // more than the capture taken in OnLButtonDown.
    if (!document_ || !brush || !brush->mask_)
        return;
    anchor_ = press_;
    document_->Paint().SaveSurface();
    const RECT p = GetPictureRect(*document_);
    // Dab is given the picture's origin and returns the touched rectangle in content coordinates.
    // Shifting it by the scroll gives the client area to invalidate. points_ restarts at the press
    // so OnMouseMove strokes from the last point.
    const RECT touched = document_->Paint().Dab(press_, *brush, palette_->GetPaintColor(), {p.left, p.top});
    points_.assign(1, press_);
    const POINT s = ScrollPosition();
    const RECT dirty = Moved(touched, -s.x, -s.y);
    InvalidateRect(m_hWnd, &dirty, FALSE);
}

// The colour under the pointer, as the member sees it, goes to the palette.
void CCanvas::PressEyedropper(POINT client)
{
    COLORREF colour = 0;
    // Outside the client, or with no off-screen frame, the colour stays black. A pixel read as
    // 0x00RRGGBB is repacked with RGB. For example, 0x00112233 becomes the COLORREF 0x00332211.
    if (Contains(client_, client) && !offscreen_.IsEmpty()) {
        const DWORD px = offscreen_.Pixel(client.x, client.y);
        colour = RGB(px >> 16 & 0xFF, px >> 8 & 0xFF, px & 0xFF);
    }
    if (palette_)
        palette_->SetCurrentColor(colour);
    ReleaseCapture();
    SetToolMode(TOOL_SELECT);
}

// Modes 1 to 5: a component, else the stamp, else (in the merged view) a picture or one of the
// current picture's corner handles.
void CCanvas::PressSelect()
{
    if (PressComponent() || PressStamp())
        return;
    hit_ = {};
    // A press on empty space clears the selection only in the modes up to TOOL_TEXT_EDIT.
    if (mode_ <= TOOL_TEXT_EDIT)
        Select(nullptr);
    if (IsMergeView())
        PressPicture();
}

bool CCanvas::PressComponent()
{
    Hit hit;
    if (!HitTestComponents(press_, hit))
        return false;
    hit_ = hit;
    // A component on another picture of the merged view makes that picture current before the
    // component is selected.
    if (IsMergeView() && hit.document && hit.document != document_) {
        for (int i = 0; i < DocumentCount(); i++)
            if (DocumentAt(i) == hit.document)
                pool_->SetCurrent(i);
        if (document_ != hit.document)
            SetDocument(hit.document);
    }
    Select(hit.component);
    drag_rect_ = {};
    // A press on the text of an editable component passes the click in the component's own
    // coordinates and starts typing, which switches to text editing.
    if (hit.kind == HIT_TEXT && hit.component->IsEditable()) {
        const RECT p = hit.document ? GetPictureRect(*hit.document) : RECT{};
        const RECT r = hit.component->GetRect();
        hit.component->OnClick(press_.x - p.left - r.left, press_.y - p.top - r.top);
        if (auto* box = dynamic_cast<CTextBox*>(hit.component))
            box->BeginTyping();
        mode_ = TOOL_TEXT_EDIT;
    }
    // In component mode, the drag band starts as the component's rectangle in content coordinates.
    // OnMouseMove moves it, and OnLButtonUp commits it.
    if (mode_ == TOOL_COMPONENT) {
        const RECT p = hit.document ? GetPictureRect(*hit.document) : RECT{};
        drag_rect_ = Moved(hit.component->GetRect(), p.left, p.top);
        RedrawMarks();
    }
    return true;
}

bool CCanvas::PressStamp()
{
    CComponent* stamp = GetStampBox();
    if (!stamp)
        return false;
    POINT q = press_;
    CImageDocument* owner = nullptr;
    if (!IsMergeView() && document_) {
        const RECT r = GetPictureRect(*document_);
        q = {press_.x - r.left, press_.y - r.top};
        owner = document_;
    }
    HitRecord record;
    if (!stamp->HitTest(q.x, q.y, record))
        return false;
    // Resize hits on the stamp are treated as moves, so the stamp can only be dragged, never
    // resized.
    hit_ = {owner, stamp, record.kind == HIT_RESIZE ? HIT_MOVE : record.kind, 0};
    Select(stamp);
    drag_rect_ = {};
    return true;
}

// The topmost picture under the press: the current one is moved, or resized from the corner
// handle pressed (the opposite corner anchors it); another becomes current and is moved.
void CCanvas::PressPicture()
{
    Hit hit;
    for (int i = DocumentCount() - 1; i >= 0; i--) {
        CImageDocument* d = DocumentAt(i);
        if (!d || !HitTestImageHandles(*d, press_, hit))
            continue;
        if (d == document_) {
            SetToolMode(TOOL_SELECT, false);
            drag_rect_ = GetPictureRect(*d);
            if (hit.kind == HIT_RESIZE) {
                const RECT r = drag_rect_;
                // The corners are stored as the last pixel inside the rectangle (right - 1, bottom
                // - 1), indexed by the handle pressed. press_ becomes the anchor that
                // ResizeByCorner keeps fixed.
                const POINT opposite[4] = {{r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}, {r.right - 1, r.top},
                                           {r.left, r.top}};
                press_ = opposite[hit.handle];
                hit_ = hit;
                mode_ = TOOL_RESIZE_PICTURE;
            } else {
                mode_ = TOOL_MOVE_PICTURE;
            }
        } else {
            // Pressing another picture makes it current and starts moving it, with the move cursor
            // set at once.
            pool_->SetCurrent(i);
            if (document_ != d)
                SetDocument(d);
            SetToolMode(TOOL_SELECT, false);
            mode_ = TOOL_MOVE_PICTURE;
            drag_rect_ = GetPictureRect(*d);
            SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
        }
        Invalidate(false);
        return;
    }
}

// The dragged corner follows p; the anchor (the opposite corner, in press_) stays, and the
// rectangle keeps the picture's aspect ratio, the recomputed side growing away from the anchor.
RECT CCanvas::ResizeByCorner(POINT p)
{
    const RECT picture = GetPictureRect(*document_);
    const POINT a = press_;
    // Corners as pixels: the anchor is a pixel of the picture, so is the point under the mouse.
    RECT r{std::min(a.x, p.x), std::min(a.y, p.y), std::max(a.x, p.x) + 1, std::max(a.y, p.y) + 1};
    const float W = static_cast<float>(picture.right - picture.left);
    const float H = static_cast<float>(picture.bottom - picture.top);
    int nw = r.right - r.left, nh = r.bottom - r.top;
    const float aspect = W / H;
    // The smaller of the two implied sizes wins, and never drops below 1. For a 200x100 picture
    // with the anchor at (0,0): p at (99,99) gives 100x100, and 2 < 1 fails, so nh = 100*100/200 =
    // 50. p at (299,49) gives 300x50, and 2 < 6 holds, so nw = 100. Both give (0,0,100,50).
    if (aspect < static_cast<float>(nw) / static_cast<float>(nh))
        nw = std::max(static_cast<int>(static_cast<float>(nh) * aspect), 1);
    else
        nh = std::max(static_cast<int>(static_cast<float>(nw) * H / W), 1);
    // When the pointer is left of the anchor, the rectangle ends one past the anchor pixel and
    // extends left by nw. The same rule applies to rows.
    if (p.x >= a.x)
        r.left = a.x, r.right = a.x + nw;
    else
        r.right = a.x + 1, r.left = r.right - nw;
    if (p.y >= a.y)
        r.top = a.y, r.bottom = a.y + nh;
    else
        r.bottom = a.y + 1, r.top = r.bottom - nh;
    return r;
}

void CCanvas::OnMouseMove(POINT client, UINT flags)
{
    const POINT s = ScrollPosition();
    const POINT p{client.x + s.x, client.y + s.y};
    switch (mode_) {
    case TOOL_COMPONENT:
        // The drag band is the component's rectangle plus the offset from the press. Handles 0 and
        // 2 move the left edge, and 0 and 1 move the top.
        if ((flags & MK_LBUTTON) && selected_ && hit_.component) {
            const RECT pr = hit_.document ? GetPictureRect(*hit_.document) : RECT{};
            RECT r = Moved(hit_.component->GetRect(), pr.left, pr.top);
            const int dx = p.x - press_.x, dy = p.y - press_.y;
            // Normalising below lets an edge dragged past its opposite edge flip the band. For
            // example, handle 3 on a 20-wide box with dx = -30 puts right 10 left of left, and
            // min/max swap them.
            if (hit_.kind == HIT_MOVE || hit_.kind == HIT_TEXT) {
                r = Moved(r, dx, dy);
            } else {
                (hit_.handle == 0 || hit_.handle == 2 ? r.left : r.right) += dx;
                (hit_.handle < 2 ? r.top : r.bottom) += dy;
            }
            drag_rect_ = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                          std::max(r.top, r.bottom)};
            RedrawMarks();
        }
        break;
    case TOOL_MOVE_PICTURE:
        if (document_) {
            // Snapping applies unless Shift is held, and scrolling the picture into view applies
            // unless Ctrl is held. Guides are suppressed while EnsureVisible runs, so any repaint
            // it causes does not draw them.
            RECT r = Moved(GetPictureRect(*document_), p.x - press_.x, p.y - press_.y);
            if (!(flags & MK_SHIFT))
                SnapPicture(r);
            drag_rect_ = r;
            if (!(flags & MK_CONTROL)) {
                suppress_guides_ = true;
                EnsureVisible(Moved(r, -s.x, -s.y));
                suppress_guides_ = false;
            }
            RedrawMarks();
        }
        break;
    case TOOL_RESIZE_PICTURE:
        if (document_) {
            drag_rect_ = ResizeByCorner(p);
            RedrawMarks();
        }
        break;
    case TOOL_CROP:
    case TOOL_DRILL:
    case TOOL_MOSAIC:
        // The area is normalised from the anchor. A pointer above or below the client scrolls by
        // kEdgeStep.
        if (area_state_ != AREA_NONE) {
            area_rect_ = Normalised(anchor_, p);
            RedrawMarks();
            if (client.y < 0)
                OnScroll(kVertical, SB_DRAG_UP, kEdgeStep);
            else if (client.y > client_.bottom)
                OnScroll(kVertical, SB_DRAG_DOWN, kEdgeStep);
        }
        break;
    case TOOL_PAINT:
        // Each move strokes from the last stored point to the pointer, and only the part it
        // touched is invalidated.
        if (document_ && !points_.empty() && (flags & MK_LBUTTON)) {
            CBrushMask* brush = palette_ ? palette_->GetBrushMask() : nullptr;
            if (!brush)
                break;
            const RECT pr = GetPictureRect(*document_);
            const RECT touched =
                document_->Paint().Stroke(points_.back(), p, *brush, palette_->GetPaintColor(), {pr.left, pr.top});
            points_.push_back(p);
            if (!Empty(touched)) {
                const RECT dirty = Moved(touched, -s.x, -s.y);
                InvalidateRect(m_hWnd, &dirty, FALSE);
            }
        }
        break;
    default:
        break;
    }
    TipMove();
}

void CCanvas::OnLButtonUp(POINT, UINT)
{
    // Capture is released first, and the area tool takes it again below.
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    switch (mode_) {
    case TOOL_COMPONENT:
        if (!Empty(drag_rect_) && hit_.component) {
            CComponent* c = hit_.component;
            const RECT pr = hit_.document ? GetPictureRect(*hit_.document) : RECT{};
            RECT target = Moved(drag_rect_, -pr.left, -pr.top);
            if (!Same(target, c->GetRect())) {
                auto* sticker = dynamic_cast<CClipart*>(c);
                // A clipart with the bit of value 2 set in kind_ keeps its height-to-width ratio
                // on resize. For example, a 40x20 sticker resized to width 100 gets height 50.
                if (hit_.kind == HIT_RESIZE && sticker && (sticker->kind_ & 2)) {
                    const RECT before = sticker->GetRect();
                    const int w = before.right - before.left, h = before.bottom - before.top;
                    target.bottom = target.top + (target.right - target.left) * h / std::max(w, 1);
                }
                // Either kind of stamp is set directly. Other components go through
                // CMoveComponentCmd, and nothing is done if the target did not change.
                const bool stamp = c == GetStampBox() || (hit_.document && c == hit_.document->Stamp().get());
                if (stamp) {
                    c->SetRect(target);
                } else if (hit_.document) {
                    if (ComponentPtr shared = FindComponent(*hit_.document, c))
                        ExecuteOn(*hit_.document, std::make_unique<CMoveComponentCmd>(*hit_.document, target, shared));
                }
            }
            drag_rect_ = {};
            // Clearing hit_.component stops later moves from dragging without a new press.
            hit_.component = nullptr;
            Invalidate(false);
        }
        // Returning keeps component mode, skipping the reset at the end.
        return;
    case TOOL_MOVE_PICTURE:
        if (document_ && !Empty(drag_rect_)) {
            RECT r = drag_rect_;
            CFrame* frame = palette_ ? palette_->GetSelectedFrame() : nullptr;
            // The selected frame's top border is a floor for the picture. For example, with top_
            // 20, a picture dropped at top 5 is moved down by 15.
            const int top = frame ? frame->top_ : 0;
            if (r.top < top)
                r = Moved(r, 0, top - r.top);
            if (r.left != document_->Origin().x || r.top != document_->Origin().y)
                ExecuteOn(*document_, std::make_unique<CMoveImageCmd>(*document_, r.left, r.top));
        }
        break;
    case TOOL_RESIZE_PICTURE:
        if (document_ && !Empty(drag_rect_)) {
            // The new width is capped at the client width. The command also gets the band's offset
            // from the old origin.
            const int width = std::min<int>(drag_rect_.right - drag_rect_.left, client_.right);
            if (width != document_->GetImageWidth())
                ExecuteOn(*document_,
                          std::make_unique<CImageResizeCmd>(*document_, width, drag_rect_.left - document_->Origin().x,
                                                            drag_rect_.top - document_->Origin().y));
        }
        break;
    case TOOL_CROP:
    case TOOL_DRILL:
    case TOOL_MOSAIC:
        // Releasing the first press marks the area spanned and captures again, so the second
        // press, handled in PressAreaTool, still comes here.
        if (area_state_ == AREA_SPANNING) {
            area_state_ = AREA_SPANNED;
            SetCapture(m_hWnd);
        }
        return;
    case TOOL_PAINT:
        // The stroke's dabs have already changed the surface, so the command is recorded with Push
        // rather than run through ExecuteOn.
        if (document_ && !points_.empty()) {
            if (palette_ && palette_->GetBrushMask())
                document_->Commands().Push(std::make_unique<CPaintLineCmd>(*document_));
            points_.clear();
        }
        return;
    default:
        return;
    }
    // Only picture moves and resizes reach this point. They end with no band, select mode and
    // scroll bars refreshed for the sheet's new extent.
    drag_rect_ = {};
    mode_ = TOOL_SELECT;
    UpdateScrollBars(false);
    Invalidate(false);
}

// The menu exists only in the merged view. Its choice arrives as a command to m_hWnd, which
// OnCommand handles.
void CCanvas::OnRButtonDown(POINT client)
{
    if (!IsMergeView())
        return;
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, ID_PICTURE_TOP, "제일 위로");
    AppendMenu(menu, MF_STRING, ID_PICTURE_UP, "한단계 위로");
    AppendMenu(menu, MF_STRING, ID_PICTURE_DOWN, "한단계 아래로");
    AppendMenu(menu, MF_STRING, ID_PICTURE_BOTTOM, "제일 아래로");
    POINT screen = client;
    ClientToScreen(m_hWnd, &screen);
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
}

// The four menu ids map to MovePicture kinds 0 to 3, and other ids are ignored. The canvas is
// repainted only when MovePicture reports true.
void CCanvas::OnCommand(UINT id)
{
    int kind = -1;
    switch (id) {
    case ID_PICTURE_TOP: kind = 0; break;
    case ID_PICTURE_UP: kind = 1; break;
    case ID_PICTURE_DOWN: kind = 2; break;
    case ID_PICTURE_BOTTOM: kind = 3; break;
    default: return;
    }
    if (document_ && pool_ && pool_->MovePicture(document_, kind))
        Invalidate(true);
}
