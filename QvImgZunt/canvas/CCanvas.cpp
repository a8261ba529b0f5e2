#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/canvas/RichEditText.h>
#include <platform/user/RichEdit.h>

#include <QvImgZunt/document/CBrushMask.h>
#include <QvImgZunt/document/CClipart.h>
#include <QvImgZunt/document/CFrame.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/document/CQvBalloonItem.h>
#include <QvImgZunt/document/CTextBox.h>
#include <QvImgZunt/document/EditCommands.h>
#include <QvImgZunt/imaging/ImageBlend.h>
#include <QvImgZunt/pool/CImagePoolUI.h>

#include <platform/gdi/Gdi.h>
#include <platform/user/Controls.h>
#include <platform/user/Menu.h>
#include <platform/user/User.h>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

using namespace win;

const char* const CCanvas::kClassName = "QvImgZuntCanvas";
const char* const CCanvas::kAreaTip = "마우스 왼쪽 버튼을 누르세요";

namespace {

// Scroll requests are the scroll bar's own codes (SB_LINEUP...); these two are the drag's own
// steps up and down.
enum : int { SB_DRAG_UP = 100, SB_DRAG_DOWN = 101 };
constexpr int kLineStep = 10;
constexpr int kPageStep = 80;
constexpr int kEdgeStep = 5;
constexpr int kBarWidth = 14;
constexpr int kHorizontal = 0, kVertical = 1;
constexpr COLORREF kBarTrack = RGB(236, 236, 240), kBarThumb = RGB(176, 180, 190);

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
RECT Moved(const RECT& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
RECT Intersection(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return Empty(r) ? RECT{} : r;
}
bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
RECT Normalised(POINT a, POINT b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// A soft two-tone check, the canvas outside the pictures; and a finer one for the sheet
// background choice 3.
HBITMAP MakeCheckBitmap(int cell, COLORREF a, COLORREF b)
{
    const int size = cell * 2;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, 0, &bits, nullptr, 0);
    if (!bitmap || !bits)
        return bitmap;
    auto* px = static_cast<DWORD*>(bits);
    auto pixel = [](COLORREF c) { return DWORD{GetRValue(c)} << 16 | DWORD{GetGValue(c)} << 8 | GetBValue(c); };
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            px[y * size + x] = ((x / cell) ^ (y / cell)) & 1 ? pixel(b) : pixel(a);
    return bitmap;
}

std::shared_ptr<const CBrushMask> CopyBrush(const CBrushMask& brush)
{
    auto copy = std::make_shared<CBrushMask>();
    copy->kind_ = brush.kind_;
    copy->cursor_ = brush.cursor_;
    copy->step_ = brush.step_;
    if (brush.mask_) {
        auto mask = std::make_unique<MaskSurface>();
        if (mask->Create(brush.mask_->Width(), brush.mask_->Height()))
            std::memcpy(mask->Bits(), brush.mask_->Bits(),
                        static_cast<std::size_t>(brush.mask_->Stride()) * brush.mask_->Height());
        copy->mask_ = std::move(mask);
    }
    return copy;
}

// The tooltip that follows the pointer while an area tool waits for its second click.
class CanvasTip : public fw::Wnd {
public:
    static const char* ClassName()
    {
        static const ATOM atom = fw::Wnd::RegisterClass("QvImgZuntCanvasTip");
        (void)atom;
        return "QvImgZuntCanvasTip";
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override
    {
        if (message == WM_ERASEBKGND)
            return 1;
        if (message != WM_PAINT)
            return Wnd::WindowProc(message, wparam, lparam);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        RECT r;
        GetClientRect(m_hWnd, &r);
        HBRUSH back = CreateSolidBrush(RGB(255, 255, 225));
        FillRect(dc, &r, back);
        DeleteObject(back);
        HBRUSH edge = CreateSolidBrush(RGB(118, 118, 118));
        FrameRect(dc, &r, edge);
        DeleteObject(edge);
        HFONT font = CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "NanumGothic");
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(32, 32, 32));
        TextOut(dc, 6, 4, CCanvas::kAreaTip, -1);
        SelectObject(dc, old);
        DeleteObject(font);
        EndPaint(m_hWnd, &ps);
        return 0;
    }
    void PostNcDestroy() override { delete this; }
};

} // namespace

int CCanvas::Prompts::Ask(HWND owner, const char* text, UINT flags) { return MessageBox(owner, text, "Image Tool", flags); }

CCanvas::CCanvas(CImageEditorUI* palette, CImagePoolUI* pool) : palette_(palette), pool_(pool) {}

CCanvas::~CCanvas()
{
    if (m_hWnd)
        DestroyWindow();
    shared_stamp_.reset();
}

bool CCanvas::Create(HWND parent, const RECT& rect)
{
    static const ATOM atom = fw::Wnd::RegisterClass(kClassName, 0, LoadCursor(nullptr, IDC_ARROW));
    (void)atom;
    return CreateEx(0, kClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, parent) != FALSE;
}

int CCanvas::OnCreate(CREATESTRUCT*)
{
    dot_pen_ = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    white_pen_ = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    canvas_bitmap_ = MakeCheckBitmap(8, RGB(226, 228, 233), RGB(234, 236, 240));
    sheet_bitmap_ = MakeCheckBitmap(4, RGB(255, 255, 255), RGB(222, 222, 222));
    canvas_brush_ = CreatePatternBrush(canvas_bitmap_);
    sheet_brush_ = CreatePatternBrush(sheet_bitmap_);
    GetClientRect(m_hWnd, &client_);
    if (offscreen_.CreateFilled(0xFFFFFFFF, std::max<int>(client_.right, 1), std::max<int>(client_.bottom, 1)) != 0)
        return -1;
    auto* tip = new CanvasTip;
    HDC dc = GetDC(m_hWnd);
    HFONT font = CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "NanumGothic");
    HGDIOBJ old = SelectObject(dc, font);
    SIZE text{};
    GetTextExtentPoint32(dc, kAreaTip, -1, &text);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(m_hWnd, dc);
    if (tip->CreateEx(WS_EX_TOPMOST, CanvasTip::ClassName(), kAreaTip, WS_POPUP, 0, 0, text.cx + 12, text.cy + 8,
                      GetAncestor(m_hWnd, GA_ROOT)))
        tip_ = tip->m_hWnd;
    else
        delete tip;
    tip_state_ = -1;
    return 0;
}

void CCanvas::OnDestroy()
{
    if (tip_ && IsWindow(tip_))
        ::DestroyWindow(tip_);
    tip_ = nullptr;
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(canvas_brush_), static_cast<HGDIOBJ>(sheet_brush_),
                      static_cast<HGDIOBJ>(canvas_bitmap_), static_cast<HGDIOBJ>(sheet_bitmap_),
                      static_cast<HGDIOBJ>(dot_pen_), static_cast<HGDIOBJ>(white_pen_)})
        if (o)
            DeleteObject(o);
    canvas_brush_ = sheet_brush_ = nullptr;
    canvas_bitmap_ = sheet_bitmap_ = nullptr;
    dot_pen_ = white_pen_ = nullptr;
    offscreen_.Release();
    points_.clear();
}

// ---------------------------------------------------------------------------------------------
// The pool, the palette and the views.

int CCanvas::DocumentCount() const { return pool_ ? pool_->GetCount() : 0; }
CImageDocument* CCanvas::DocumentAt(int index) const { return pool_ ? pool_->GetDocument(index) : nullptr; }
bool CCanvas::IsMergeView() const { return palette_ && palette_->IsMergeView(); }
CFrame* CCanvas::DefaultFrame() { return palette_ ? palette_->GetDefaultFrame() : nullptr; }
void CCanvas::SyncFrame(CFrame* frame)
{
    if (palette_ && !IsMergeView())
        palette_->SyncFrame(frame);
}
void CCanvas::Beep() { MessageBeep(0); }

void CCanvas::SetDefaultSize(int load_bound, int composition_width)
{
    load_bound_ = load_bound;
    composition_width_ = composition_width;
}

void CCanvas::CenterRange(int width) { load_bound_ = width; }

std::unique_ptr<CImageDocument> CCanvas::LoadDocument(const std::string& path)
{
    CFrame* frame = DefaultFrame();
    auto document = CImageDocument::Load(path, load_bound_, frame, this);
    if (!document)
        return nullptr;
    const bool spread = pool_ && (pool_->IsBatchOpen() || pool_->GetCount() > 1);
    const int narrow = std::min(composition_width_, 300);
    if (IsMergeView() && spread && document->GetImageWidth() > narrow) {
        document->Execute(std::make_unique<CImageResizeCmd>(*document, narrow, 0, 0));
        const int step = 52 * pool_->GetBatchIndex();
        document->SetOrigin(step, step / 2);
    } else if (palette_) {
        palette_->NotifyBalloonPanel();
        if (!IsMergeView())
            palette_->SyncFrame(frame);
    }
    UpdateScrollBars(true);
    return document;
}

void CCanvas::SetDocument(CImageDocument* document)
{
    Select(nullptr);
    document_ = document;
    if (document) {
        UpdateScrollBars(!IsMergeView());
        if (palette_) {
            palette_->ShowImageWidth(document->GetImageWidth());
            if (!IsMergeView()) {
                palette_->SyncFrame(document->Image().Frame());
                palette_->NotifyBalloonPanel();
            }
            palette_->SyncEffects(document->Image().Effects());
        }
    } else {
        scroll_[0] = scroll_[1] = Scroll{};
        ShowScrollBars();
        if (palette_)
            palette_->ClearToolState();
    }
    if (palette_) {
        palette_->RedrawImageInfo();
        palette_->ResetSizeCombo();
    }
    Invalidate(false);
}

void CCanvas::Relayout()
{
    UpdateScrollBars(true);
    Invalidate(true);
}

void CCanvas::Repaint(bool reset_scroll)
{
    UpdateScrollBars(reset_scroll);
    if (palette_)
        palette_->RedrawImageInfo();
    Invalidate(false);
}

void CCanvas::Invalidate(bool erase)
{
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, erase ? TRUE : FALSE);
}

void CCanvas::ShowComponents(bool show, CImageDocument* document)
{
    CImageDocument* d = document ? document : document_;
    if (!d)
        return;
    for (const ComponentPtr& c : d->Components())
        show ? c->Show() : c->Hide();
    if (d->Stamp())
        show ? d->Stamp()->Show() : d->Stamp()->Hide();
}

// ---------------------------------------------------------------------------------------------
// Geometry.

POINT CCanvas::GetDocumentOrigin(const CImageDocument& document)
{
    const RECT r = GetPictureRect(document);
    return {r.left, r.top};
}

// In the single view the whole picture, centred while it fits and at the corner (shifted by the
// scroll positions) when it does not, so that an area or a handle below the fold still lands on
// the right pixel.
RECT CCanvas::GetPictureRect(const CImageDocument& document)
{
    auto& d = const_cast<CImageDocument&>(document);
    if (IsMergeView())
        return d.GetImageRect();
    const SIZE c = ClientSize();
    return d.Image().GetCenteredImageRect(c.cx, c.cy, 0);
}

RECT CCanvas::GetCompositionRect()
{
    RECT u{};
    for (int i = 0; i < DocumentCount(); i++)
        if (CImageDocument* d = DocumentAt(i))
            u = UnionOf(u, d->GetImageRect());
    if (Empty(u))
        return {};
    const SIZE c = ClientSize();
    const int left = c.cx < composition_width_ ? 0 : (c.cx - composition_width_) / 2;
    CFrame* frame = palette_ ? palette_->GetSelectedFrame() : nullptr;
    return {left, 0, left + composition_width_, u.bottom + (frame ? frame->bottom_ : 0)};
}

RECT CCanvas::GetContentRect()
{
    if (!document_)
        return {};
    if (IsMergeView())
        return GetPictureRect(*document_);
    const SIZE c = ClientSize();
    const RECT framed = document_->Image().GetFramedRect(c.cx, c.cy, 0);
    return Empty(framed) ? RECT{} : framed;
}

// 6 x 6 squares over each corner pixel, reaching 5 pixels out; drawn with Rectangle, which
// fills exactly these pixels, and hit by the same rectangles.
RECT CCanvas::PictureHandleRect(const RECT& p, int handle)
{
    const int x = handle == 0 || handle == 2 ? p.left - 5 : p.right - 1;
    const int y = handle < 2 ? p.top - 5 : p.bottom - 1;
    return {x, y, x + 6, y + 6};
}

// ---------------------------------------------------------------------------------------------
// Scrolling. The content keeps the client size it had at creation; a bar that is needed widens
// the window by its own width, and is drawn and pressed by the canvas itself.

void CCanvas::UpdateScrollBars(bool reset)
{
    if (!document_) {
        ShowScrollBars();
        return;
    }
    const SIZE c = ClientSize();
    int total_height = 0, total_width = 0;
    if (IsMergeView()) {
        RECT u{};
        for (int i = 0; i < DocumentCount(); i++)
            if (CImageDocument* d = DocumentAt(i))
                u = UnionOf(u, d->GetImageRect());
        CFrame* frame = palette_ ? palette_->GetSelectedFrame() : nullptr;
        const int top = frame ? frame->top_ : 0, bottom = frame ? frame->bottom_ : 0;
        if (!Empty(u) && u.top != top) {
            for (int i = 0; i < DocumentCount(); i++)
                if (CImageDocument* d = DocumentAt(i))
                    d->SetOrigin(d->Origin().x, d->Origin().y + top - u.top);
            u = Moved(u, 0, top - u.top);
        }
        total_height = Empty(u) ? 0 : top + (u.bottom - u.top) + bottom;
        total_width = composition_width_;
    } else {
        total_height = document_->GetImageHeight();
        total_width = document_->GetImageWidth();
    }
    Scroll& v = scroll_[kVertical];
    if (c.cy < total_height) {
        v.shown = true;
        v.max = total_height;
        v.page = c.cy;
        v.pos = reset ? 0 : std::clamp(v.pos, 0, total_height - c.cy);
    } else {
        v = Scroll{};
    }
    Scroll& h = scroll_[kHorizontal];
    if (c.cx < total_width) {
        h.shown = true;
        h.max = total_width;
        h.page = c.cx;
        h.pos = reset ? 0 : std::clamp(h.pos, 0, total_width - c.cx);
    } else {
        h = Scroll{};
    }
    ShowScrollBars();
}

void CCanvas::ShowScrollBars()
{
    if (!m_hWnd)
        return;
    if (!document_)
        scroll_[0] = scroll_[1] = Scroll{};
    RECT w;
    GetWindowRect(m_hWnd, &w);
    POINT corner{w.left, w.top};
    ScreenToClient(GetParent(m_hWnd), &corner);
    const int width = client_.right + (scroll_[kVertical].shown ? kBarWidth : 0);
    const int height = client_.bottom + (scroll_[kHorizontal].shown ? kBarWidth : 0);
    if (w.right - w.left != width || w.bottom - w.top != height)
        SetWindowPos(m_hWnd, nullptr, corner.x, corner.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CCanvas::ScrollTo(int bar, int pos)
{
    Scroll& s = scroll_[bar];
    if (!s.shown)
        return;
    pos = std::clamp(pos, 0, std::max(s.max - s.page, 0));
    if (pos == s.pos)
        return;
    s.pos = pos;
    Invalidate(false);
    if (m_hWnd)
        UpdateWindow(m_hWnd);
}

void CCanvas::OnScroll(int bar, int code, int amount)
{
    const Scroll& s = scroll_[bar];
    if (!s.shown)
        return;
    int pos = s.pos;
    switch (code) {
    case SB_LINEUP: pos -= kLineStep; break;
    case SB_LINEDOWN: pos += kLineStep; break;
    case SB_PAGEUP: pos -= kPageStep; break;
    case SB_PAGEDOWN: pos += kPageStep; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = amount; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = s.max - s.page; break;
    case SB_DRAG_UP: pos -= amount; break;
    case SB_DRAG_DOWN: pos += amount; break;
    default: return;
    }
    ScrollTo(bar, pos);
}

// A press on a drawn bar pages toward it.
bool CCanvas::OnScrollBarPress(POINT client)
{
    for (int bar : {kVertical, kHorizontal}) {
        const Scroll& s = scroll_[bar];
        if (!s.shown)
            continue;
        const bool vertical = bar == kVertical;
        if (vertical ? client.x < client_.right : client.y < client_.bottom)
            continue;
        if (vertical ? client.y >= client_.bottom : client.x >= client_.right)
            return true;
        const int length = vertical ? client_.bottom : client_.right;
        const int at = vertical ? client.y : client.x;
        const int thumb = s.pos * length / std::max(s.max, 1);
        OnScroll(bar, at < thumb ? SB_PAGEUP : SB_PAGEDOWN, 0);
        return true;
    }
    return false;
}

void CCanvas::EnsureVisible(const RECT& r)
{
    if (r.left < 0)
        OnScroll(kHorizontal, SB_DRAG_UP, kEdgeStep);
    else if (r.right > client_.right)
        OnScroll(kHorizontal, SB_DRAG_DOWN, kEdgeStep);
    if (r.top < 0)
        OnScroll(kVertical, SB_DRAG_UP, kEdgeStep);
    else if (r.bottom > client_.bottom)
        OnScroll(kVertical, SB_DRAG_DOWN, kEdgeStep);
}

void CCanvas::DrawScrollBars(HDC dc)
{
    for (int bar : {kVertical, kHorizontal}) {
        const Scroll& s = scroll_[bar];
        if (!s.shown)
            continue;
        const bool vertical = bar == kVertical;
        const RECT track = vertical ? RECT{client_.right, 0, client_.right + kBarWidth, client_.bottom}
                                    : RECT{0, client_.bottom, client_.right, client_.bottom + kBarWidth};
        HBRUSH back = CreateSolidBrush(kBarTrack);
        FillRect(dc, &track, back);
        DeleteObject(back);
        const int length = vertical ? client_.bottom : client_.right;
        const int a = s.pos * length / std::max(s.max, 1);
        const int b = std::max(a + 12, (s.pos + s.page) * length / std::max(s.max, 1));
        const RECT thumb = vertical ? RECT{track.left + 3, a + 2, track.right - 3, b - 2}
                                    : RECT{a + 2, track.top + 3, b - 2, track.bottom - 3};
        HBRUSH fill = CreateSolidBrush(kBarThumb);
        HGDIOBJ old_brush = SelectObject(dc, fill);
        HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
        Ellipse(dc, thumb.left, thumb.top, thumb.left + (thumb.right - thumb.left), thumb.top + kBarWidth - 6);
        FillRect(dc, &thumb, fill);
        SelectObject(dc, old_pen);
        SelectObject(dc, old_brush);
        DeleteObject(fill);
    }
    if (scroll_[0].shown && scroll_[1].shown) {
        const RECT corner{client_.right, client_.bottom, client_.right + kBarWidth, client_.bottom + kBarWidth};
        HBRUSH back = CreateSolidBrush(kBarTrack);
        FillRect(dc, &corner, back);
        DeleteObject(back);
    }
}

// ---------------------------------------------------------------------------------------------
// Painting.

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

void CCanvas::DrawCompositionBackground(HDC dc, const RECT& r, bool outside)
{
    const SIZE c = ClientSize();
    if (outside && Empty(r)) {
        const RECT all{0, 0, c.cx, c.cy};
        FillRect(dc, &all, canvas_brush_);
        return;
    }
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
    const int x0 = std::max<int>(r.left, 0) + o.x, y0 = std::max<int>(r.top, 0) + o.y;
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
        CImageDocument* d = ComponentDocument(selected_);
        const POINT s = ScrollPosition();
        POINT at{-s.x, -s.y};
        if (d) {
            const RECT p = GetPictureRect(*d);
            at = {p.left - s.x, p.top - s.y};
        }
        selected_->DrawFrame(dc, at);
    }
    guides_drawn_ = false;
    if (IsMergeView() && mode_ == TOOL_MOVE_PICTURE && !suppress_guides_ && !Empty(drag_rect_))
        DrawGuideLines(dc);
    DrawAreaRect(dc);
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
    const RECT a = Intersection(area_rect_, GetContentRect());
    if (!Empty(a))
        DrawMarkRect(dc, a);
}

// A white XOR outline under a dotted one stays visible over any picture.
void CCanvas::DrawMarkRect(HDC dc, const RECT& content_rect)
{
    const POINT s = ScrollPosition();
    const RECT r = Moved(content_rect, -s.x, -s.y);
    const int rop = SetROP2(dc, R2_XORPEN);
    HGDIOBJ old_pen = SelectObject(dc, white_pen_);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, dot_pen_);
    SetROP2(dc, R2_COPYPEN);
    SetBkMode(dc, OPAQUE);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    SetROP2(dc, rop);
}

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

// ---------------------------------------------------------------------------------------------
// Tool modes.

void CCanvas::LeaveAreaTools()
{
    area_rect_ = {};
    area_state_ = AREA_NONE;
    TipShow(false);
}

void CCanvas::SetToolMode(int mode, bool redraw)
{
    if (mode == TOOL_SELECT && palette_ && palette_->IsPaintTool())
        mode = TOOL_PAINT;
    if (mode_ == TOOL_EYEDROPPER && mode != TOOL_EYEDROPPER && palette_)
        palette_->ReleaseEyedropper();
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
    SetWindowPos(tip_, nullptr, p.x + 10, p.y + 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------------------------
// Components.

CImageDocument* CCanvas::ComponentDocument(const CComponent* component)
{
    if (!component)
        return nullptr;
    auto holds = [&](CImageDocument* d) {
        if (!d)
            return false;
        if (d->Stamp().get() == component)
            return true;
        for (const ComponentPtr& c : d->Components())
            if (c.get() == component)
                return true;
        return false;
    };
    if (holds(document_))
        return document_;
    for (int i = 0; i < DocumentCount(); i++)
        if (holds(DocumentAt(i)))
            return DocumentAt(i);
    return nullptr;
}

ComponentPtr CCanvas::FindComponent(CImageDocument& d, const CComponent* component)
{
    for (const ComponentPtr& c : d.Components())
        if (c.get() == component)
            return c;
    return nullptr;
}

void CCanvas::Select(CComponent* component)
{
    if (component != selected_) {
        if (selected_) {
            selected_->SetFocus(false);
            selected_->Hide();
        }
        selected_ = component;
        if (selected_) {
            selected_->SetFocus(true);
            selected_->Show();
        }
        Invalidate(false);
    }
    if (selected_) {
        mode_ = TOOL_COMPONENT;
        if (m_hWnd && !entering_text_)
            ::SetFocus(m_hWnd);
    } else {
        drag_rect_ = {};
        if (!(palette_ && palette_->IsPaintTool()))
            mode_ = mode_ >= TOOL_CROP && mode_ <= TOOL_EYEDROPPER ? mode_ : TOOL_SELECT;
    }
    if (palette_) {
        palette_->NotifyBalloonPanel();
        palette_->SyncPanelToSelection();
    }
}

CComponent* CCanvas::GetStampBox() const
{
    if (IsMergeView())
        return shared_stamp_.get();
    return document_ ? document_->Stamp().get() : nullptr;
}

void CCanvas::DeleteSharedStamp()
{
    if (selected_ && selected_ == shared_stamp_.get())
        Select(nullptr);
    shared_stamp_.reset();
    Invalidate(false);
}

void CCanvas::AddComponent(const ComponentPtr& component)
{
    if (document_)
        document_->AddComponent(component);
}

void CCanvas::RemoveComponent(const ComponentPtr& component)
{
    if (document_)
        document_->RemoveComponent(component);
}

void CCanvas::ExecuteOn(CImageDocument& d, std::unique_ptr<CQvCommand> command) { d.Execute(std::move(command)); }

void CCanvas::DoAddComponent(const ComponentPtr& component)
{
    if (document_)
        ExecuteOn(*document_, std::make_unique<CAddComponentCmd>(*document_, component));
}

CharFormat CCanvas::PaletteFormat()
{
    std::string face = "NanumGothic";
    int size = 12;
    bool bold = false, italic = false;
    COLORREF colour = 0;
    if (palette_)
        palette_->GetTextFormat(face, size, bold, italic, colour);
    HDC dc = GetDC(m_hWnd);
    const CharFormat format = CharFormatFromPixels(dc, face, size, bold, italic, false, colour);
    ReleaseDC(m_hWnd, dc);
    return format;
}

// The next insert position of the document, as a point of its picture. In the merged view the
// picture first comes to the top of the sheet. The position is relative to the picture already,
// so neither the picture's place nor the scroll positions are added: the box lands where the
// member sees the insert position, whatever is scrolled.
POINT CCanvas::InsertPoint(CImageDocument& d)
{
    if (IsMergeView() && pool_)
        pool_->MovePicture(&d, 0);
    return d.NextInsertPosition();
}

CTextBox* CCanvas::InsertTextBox()
{
    if (!document_)
        return nullptr;
    CImageDocument& d = *document_;
    const POINT p = InsertPoint(d);
    const CharFormat format = PaletteFormat();
    std::shared_ptr<CTextBox> box;
    if (palette_ && palette_->IsBalloonTool()) {
        std::string name;
        int tail = 0;
        BYTE alpha = 255;
        RECT r{};
        palette_->GetBalloonSettings(name, tail, alpha, r);
        r = Moved(r, p.x - 3, p.y - 8);
        box = std::make_shared<CTextBox>(r, format, false, MakeBoxText(false, r));
        box->SetBalloon(std::make_unique<CQvBalloonItem>(name, tail, alpha));
    } else {
        const RECT r{p.x - 3, p.y - 8, p.x - 3 + 110, p.y - 8 + 40};
        box = std::make_shared<CTextBox>(r, format, false, MakeBoxText(false, r));
    }
    if (m_hWnd)
        ::SetFocus(m_hWnd);
    DoAddComponent(box);
    if (m_hWnd) {
        HDC dc = GetDC(m_hWnd);
        box->RequestResize(dc);
        ReleaseDC(m_hWnd, dc);
    }
    if (selected_ == box.get())
        box->FocusText();
    mode_ = TOOL_TEXT_EDIT;
    return box.get();
}

CComponent* CCanvas::InsertClipart()
{
    if (!document_)
        return nullptr;
    CImageDocument& d = *document_;
    std::string name;
    if (palette_)
        palette_->GetClipartName(name);
    auto sticker = std::make_shared<CClipart>();
    const POINT p = InsertPoint(d);
    if (!sticker->Create(name.c_str(), {p.x, p.y, p.x + 100, p.y + 100}, palette_ ? palette_->GetClipartKind() : 0))
        return nullptr;
    const RECT pr = GetPictureRect(d);
    drag_rect_ = Moved(sticker->GetRect(), pr.left, pr.top);
    DoAddComponent(sticker);
    if (m_hWnd)
        ::SetFocus(m_hWnd);
    return sticker.get();
}

CTextBox* CCanvas::CreateStampBox(const RECT& r)
{
    const CharFormat format = PaletteFormat();
    HDC dc = GetDC(m_hWnd);
    const int size = format.twips * GetDeviceCaps(dc, LOGPIXELSY) / 1440;
    const RECT at{r.left + 20, r.bottom - size - 10, r.left + 30, r.bottom - size};
    auto* box = new CTextBox(at, format, true, MakeBoxText(true, at));
    box->SetText(palette_ ? palette_->GetSign() : std::string());
    box->RequestResize(dc);
    ReleaseDC(m_hWnd, dc);
    box->SetHost(this);
    return box;
}

std::unique_ptr<IRichText> CCanvas::MakeBoxText(bool stamp, const RECT& r)
{
    if (!m_hWnd)
        return std::make_unique<GdiRichText>();
    const RECT p = document_ ? GetPictureRect(*document_) : RECT{};
    auto text = std::make_unique<RichEditText>(m_hWnd, next_text_id_++, stamp, Moved(r, p.left, p.top));
    if (!text->HasWindow())
        return std::make_unique<GdiRichText>();
    return text;
}

// A text box's window took the keyboard: the box is selected and typed in, and the keyboard
// stays with it.
void CCanvas::OnEditTextBox(CComponent* component)
{
    entering_text_ = true;
    Select(component);
    entering_text_ = false;
    if (auto* box = dynamic_cast<CTextBox*>(selected_))
        box->BeginTyping();
    if (selected_)
        mode_ = TOOL_TEXT_EDIT;
}

CTextBox* CCanvas::InsertStamp()
{
    if (!document_)
        return nullptr;
    CTextBox* box = nullptr;
    if (IsMergeView()) {
        if (shared_stamp_)
            return nullptr;
        shared_stamp_.reset(box = CreateStampBox(GetCompositionRect()));
    } else {
        if (document_->Stamp())
            return nullptr;
        const SIZE c = ClientSize();
        const RECT framed = document_->Image().GetFramedRect(c.cx, c.cy, 0);
        const RECT p = GetPictureRect(*document_);
        box = CreateStampBox(Moved(framed, -p.left, -p.top));
        document_->Stamp().reset(box);
    }
    box->Show();
    Select(box);
    const SIZE c = ClientSize();
    Scroll& v = scroll_[kVertical];
    if (v.shown)
        v.pos = std::clamp(document_->GetImageHeight() - c.cy, 0, std::max(v.max - v.page, 0));
    Invalidate(false);
    return box;
}

// ---------------------------------------------------------------------------------------------
// Picture operations.

void CCanvas::ResizeImage(int width, CImageDocument* document)
{
    if (mode_ >= TOOL_CROP && mode_ <= TOOL_MOSAIC)
        SetToolMode(TOOL_SELECT);
    if (IsMergeView() && !document) {
        if (width == composition_width_ || width <= 0 || composition_width_ <= 0)
            return;
        const float s = static_cast<float>(width) / static_cast<float>(composition_width_);
        composition_width_ = width;
        const int half = ClientSize().cx / 2;
        for (int i = 0; i < DocumentCount(); i++) {
            CImageDocument* d = DocumentAt(i);
            if (!d)
                continue;
            const POINT o = d->Origin();
            ExecuteOn(*d, std::make_unique<CImageResizeCmd>(
                              *d, static_cast<int>(static_cast<float>(d->GetImageWidth()) * s), 0, 0));
            d->SetOrigin(static_cast<int>(s * static_cast<float>(o.x - half) + static_cast<float>(half)),
                         static_cast<int>(s * static_cast<float>(o.y)));
        }
        Repaint(false);
        return;
    }
    CImageDocument* d = document ? document : document_;
    if (!d)
        return;
    if (width != 0 && d->GetImageWidth() == width)
        return;
    if (width == 0 && d->Image().Rect().right - d->Image().Rect().left == d->Image().Source().Width() &&
        d->Image().Rotation() == 0 && d->GetImageWidth() == d->Image().Source().Width())
        return;
    ExecuteOn(*d, std::make_unique<CImageResizeCmd>(*d, width, 0, 0));
}

void CCanvas::Rotate(bool clockwise)
{
    if (mode_ >= TOOL_CROP && mode_ <= TOOL_MOSAIC)
        SetToolMode(TOOL_SELECT);
    if (!document_)
        return;
    if (selected_ && selected_->GetTypeName() == "CLIPART") {
        auto sticker = std::dynamic_pointer_cast<CClipart>(FindComponent(*document_, selected_));
        if (!sticker)
            return;
        if (sticker->kind_ & 1) {
            Beep();
            return;
        }
        ExecuteOn(*document_, std::make_unique<CClipartRotateCmd>(sticker, clockwise));
        Invalidate(false);
        return;
    }
    ExecuteOn(*document_, std::make_unique<CImageRotateCmd>(*document_, clockwise));
}

void CCanvas::Undo()
{
    if (mode_ >= TOOL_CROP && mode_ <= TOOL_MOSAIC)
        SetToolMode(TOOL_SELECT);
    if (!document_)
        return;
    document_->Undo(selected_);
    Invalidate(false);
}

void CCanvas::Redo()
{
    if (mode_ >= TOOL_CROP && mode_ <= TOOL_MOSAIC)
        SetToolMode(TOOL_SELECT);
    if (!document_)
        return;
    document_->Redo(selected_);
    Invalidate(false);
}

void CCanvas::Reset()
{
    if (!document_)
        return;
    CImageDocument& d = *document_;
    // The edits are dropped only once the picture is known to load again: a file that went away
    // leaves the picture as it is, with its edits.
    CImageLayer probe;
    if (!probe.Load(d.Path().c_str(), load_bound_, DefaultFrame(), nullptr)) {
        Beep();
        return;
    }
    Select(nullptr);
    d.Commands().Clear();
    while (!d.Components().empty())
        d.RemoveComponent(d.Components().back());
    Select(nullptr);
    CFrame* frame = DefaultFrame();
    d.Image().Load(d.Path().c_str(), load_bound_, frame, nullptr);
    CFrame* selected = palette_ ? palette_->GetSelectedFrame() : frame;
    d.Paint().Create(d.GetImageWidth(), d.GetImageHeight(), selected ? selected : frame);
    d.Paint().SetRect(d.Image().PictureRect());
    d.DeleteStamp();
    if (palette_)
        palette_->ClearToolState();
    drag_rect_ = {};
    UpdateScrollBars(true);
    if (palette_) {
        palette_->SyncFrame(d.Image().Frame());
        palette_->SyncEffects(d.Image().Effects());
        palette_->RedrawImageInfo();
    }
    Invalidate(true);
}

void CCanvas::SetEffect(unsigned flags, bool all)
{
    auto apply = [&](CImageDocument* d) {
        if (d && d->Image().Effects() != flags)
            d->Image().SetEffects(flags);
    };
    if (all)
        for (int i = 0; i < DocumentCount(); i++)
            apply(DocumentAt(i));
    else
        apply(document_);
    Repaint(false);
}

void CCanvas::SetFrame(CFrame* frame, bool all)
{
    if (!IsMergeView()) {
        scroll_[kVertical].pos = 0;
        auto apply = [&](CImageDocument* d) {
            if (!d || d->Image().Frame() == frame)
                return;
            d->Image().SetFrame(frame, true);
            d->Paint().SetFrame(frame);
            d->Paint().Rebuild(d->GetImageWidth(), d->GetImageHeight(), d->Image().PictureRect());
        };
        if (all)
            for (int i = 0; i < DocumentCount(); i++)
                apply(DocumentAt(i));
        else
            apply(document_);
    }
    UpdateScrollBars(true);
    if (palette_)
        palette_->RedrawImageInfo();
    Invalidate(false);
}

void CCanvas::OnFrameChanged()
{
    if (palette_ && palette_->GetMergeState())
        Invalidate(true);
}

void CCanvas::DoCrop(const RECT& area)
{
    if (document_)
        ExecuteOn(*document_, std::make_unique<CImageClipCmd>(*document_, area));
}

void CCanvas::DoMosaic(const RECT& area)
{
    if (document_)
        ExecuteOn(*document_, std::make_unique<CImageMosaicCmd>(*document_, area));
}

void CCanvas::DrillArea(const RECT& a)
{
    if (!document_)
        return;
    const RECT p{0, 0, document_->GetImageWidth(), document_->GetImageHeight()};
    RECT rest = p;
    const bool full_width = a.left <= p.left && a.right >= p.right;
    const bool full_height = a.top <= p.top && a.bottom >= p.bottom;
    if (full_width && a.top <= p.top && a.bottom < p.bottom)
        rest.top = a.bottom;
    else if (full_width && a.bottom >= p.bottom && a.top > p.top)
        rest.bottom = a.top;
    else if (full_height && a.left <= p.left && a.right < p.right)
        rest.left = a.right;
    else if (full_height && a.right >= p.right && a.left > p.left)
        rest.right = a.left;
    if (Same(rest, p))
        ExecuteOn(*document_, std::make_unique<CImageDrillCmd>(*document_, a));
    else if (!Empty(rest))
        DoCrop(rest);
}

void CCanvas::PaintLine(const std::vector<POINT>& points, const CBrushMask& brush, COLORREF colour, POINT offset)
{
    if (document_)
        ::PaintLine(*document_, points, brush, colour, offset);
}

// ---------------------------------------------------------------------------------------------
// The composite.

std::unique_ptr<ImageSurface> CCanvas::RenderComposite(int index)
{
    auto surface = std::make_unique<ImageSurface>(m_hWnd);
    if (index < 0) {
        const RECT c = GetCompositionRect();
        if (Empty(c) || surface->CreateFilled(0x00FFFFFF, c.right - c.left, c.bottom - c.top) != 0)
            return nullptr;
        HDC dc = surface->DC();
        const RECT all{0, 0, c.right - c.left, c.bottom - c.top};
        DrawCompositionBackground(dc, all, false);
        for (int i = 0; i < DocumentCount(); i++)
            if (CImageDocument* d = DocumentAt(i))
                ComposeDocument(dc, *d, {d->Origin().x - c.left, d->Origin().y - c.top}, true);
        DrawFrameAround(dc, palette_ ? palette_->GetSelectedFrame() : nullptr, all, {0, 0});
        if (shared_stamp_)
            shared_stamp_->DrawText(dc, {-c.left, -c.top});
        return surface;
    }
    CImageDocument* d = DocumentAt(index);
    if (!d || surface->CreateFilled(0x00FFFFFF, d->GetImageWidth(), d->GetImageHeight()) != 0)
        return nullptr;
    ComposeDocument(surface->DC(), *d, {0, 0}, true);
    return surface;
}

bool CCanvas::SaveImage(CImageDocument* document, const std::string& path, int quality, int* width, int* height,
                        long* file_size)
{
    if (file_size)
        *file_size = 0;
    std::unique_ptr<ImageSurface> surface;
    if (!document) {
        surface = RenderComposite(-1);
    } else {
        for (int i = 0; i < DocumentCount() && !surface; i++)
            if (DocumentAt(i) == document)
                surface = RenderComposite(i);
        if (!surface) {
            surface = std::make_unique<ImageSurface>(m_hWnd);
            if (surface->CreateFilled(0x00FFFFFF, document->GetImageWidth(), document->GetImageHeight()) != 0)
                return false;
            ComposeDocument(surface->DC(), *document, {0, 0}, true);
        }
    }
    if (!surface)
        return false;
    if (width)
        *width = surface->Width();
    if (height)
        *height = surface->Height();
    const bool saved = surface->SaveJpeg(path.c_str(), quality);
    if (saved && file_size) {
        struct stat st {};
        if (stat(path.c_str(), &st) == 0)
            *file_size = static_cast<long>(st.st_size);
    }
    return saved;
}

// ---------------------------------------------------------------------------------------------
// Input.

bool CCanvas::HitTestComponents(POINT p, Hit& hit)
{
    if (!document_)
        return false;
    auto local = [&](CImageDocument* d) {
        const RECT r = GetPictureRect(*d);
        return POINT{p.x - r.left, p.y - r.top};
    };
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
    if (IsMergeView()) {
        for (int i = 0; i < DocumentCount(); i++)
            if (CImageDocument* d = DocumentAt(i); d && test(d))
                return true;
        return false;
    }
    return test(document_);
}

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

bool CCanvas::OnSetCursor()
{
    POINT screen;
    GetCursorPos(&screen);
    POINT c = screen;
    ScreenToClient(m_hWnd, &c);
    if (!Contains(client_, c))
        return false;
    UINT_PTR id = 0;
    if (mode_ >= TOOL_CROP && mode_ <= TOOL_MOSAIC)
        id = IDC_CROSS;
    else if (mode_ == TOOL_PAINT)
        id = palette_ && palette_->GetBrushMask() ? IDC_CROSS : 0;
    else if (mode_ == TOOL_EYEDROPPER)
        id = IDC_CROSS;
    else {
        const POINT s = ScrollPosition();
        const POINT p{c.x + s.x, c.y + s.y};
        Hit hit;
        if (HitTestComponents(p, hit)) {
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
        if (area_state_ == AREA_NONE) {
            if (IsMergeView() && document_ && !Contains(GetPictureRect(*document_), press_)) {
                for (int i = 0; i < DocumentCount(); i++) {
                    CImageDocument* d = DocumentAt(i);
                    if (d && Contains(GetPictureRect(*d), press_)) {
                        const int mode = mode_;
                        pool_->SetCurrent(i);
                        pool_->MovePicture(d, 0);
                        if (document_ != d)
                            SetDocument(d);
                        SetToolMode(mode);
                        break;
                    }
                }
            }
            anchor_ = press_;
            area_state_ = AREA_SPANNING;
            area_rect_ = {};
            TipShow(true);
        } else {
            RECT a = Intersection(area_rect_, GetContentRect());
            if (!Empty(a) && document_) {
                const RECT p = GetPictureRect(*document_);
                a = Moved(a, -p.left, -p.top);
                const int mode = mode_;
                area_rect_ = {};
                if (mode == TOOL_CROP)
                    DoCrop(a);
                else if (mode == TOOL_DRILL)
                    DrillArea(a);
                else
                    DoMosaic(a);
            }
            ReleaseCapture();
            SetToolMode(TOOL_SELECT);
            TipShow(false);
        }
        return;
    case TOOL_PAINT: {
        CBrushMask* brush = palette_ ? palette_->GetBrushMask() : nullptr;
        if (!document_ || !brush || !brush->mask_)
            return;
        anchor_ = press_;
        document_->Paint().SaveSurface();
        const RECT p = GetPictureRect(*document_);
        const RECT touched = document_->Paint().Dab(press_, *brush, palette_->GetPaintColor(), {p.left, p.top});
        points_.assign(1, press_);
        const RECT dirty = Moved(touched, -s.x, -s.y);
        InvalidateRect(m_hWnd, &dirty, FALSE);
        return;
    }
    case TOOL_EYEDROPPER: {
        COLORREF colour = 0;
        if (Contains(client_, client) && !offscreen_.IsEmpty()) {
            const DWORD px = offscreen_.Pixel(client.x, client.y);
            colour = RGB(px >> 16 & 0xFF, px >> 8 & 0xFF, px & 0xFF);
        }
        if (palette_)
            palette_->SetCurrentColor(colour);
        ReleaseCapture();
        SetToolMode(TOOL_SELECT);
        return;
    }
    default:
        break;
    }
    // Modes 1 to 5.
    Hit hit;
    if (HitTestComponents(press_, hit)) {
        hit_ = hit;
        if (IsMergeView() && hit.document && hit.document != document_) {
            for (int i = 0; i < DocumentCount(); i++)
                if (DocumentAt(i) == hit.document)
                    pool_->SetCurrent(i);
            if (document_ != hit.document)
                SetDocument(hit.document);
        }
        Select(hit.component);
        drag_rect_ = {};
        if (hit.kind == HIT_TEXT && hit.component->IsEditable()) {
            const RECT p = hit.document ? GetPictureRect(*hit.document) : RECT{};
            const RECT r = hit.component->GetRect();
            hit.component->OnClick(press_.x - p.left - r.left, press_.y - p.top - r.top);
            if (auto* box = dynamic_cast<CTextBox*>(hit.component))
                box->BeginTyping();
            mode_ = TOOL_TEXT_EDIT;
        }
        if (mode_ == TOOL_COMPONENT) {
            const RECT p = hit.document ? GetPictureRect(*hit.document) : RECT{};
            drag_rect_ = Moved(hit.component->GetRect(), p.left, p.top);
            RedrawMarks();
        }
        return;
    }
    if (CComponent* stamp = GetStampBox()) {
        POINT q = press_;
        CImageDocument* owner = nullptr;
        if (!IsMergeView() && document_) {
            const RECT r = GetPictureRect(*document_);
            q = {press_.x - r.left, press_.y - r.top};
            owner = document_;
        }
        HitRecord record;
        if (stamp->HitTest(q.x, q.y, record)) {
            hit_ = {owner, stamp, record.kind == HIT_RESIZE ? HIT_MOVE : record.kind, 0};
            Select(stamp);
            drag_rect_ = {};
            return;
        }
    }
    hit_ = {};
    if (mode_ <= TOOL_TEXT_EDIT)
        Select(nullptr);
    if (!IsMergeView())
        return;
    for (int i = DocumentCount() - 1; i >= 0; i--) {
        CImageDocument* d = DocumentAt(i);
        if (!d || !HitTestImageHandles(*d, press_, hit))
            continue;
        if (d == document_) {
            SetToolMode(TOOL_SELECT, false);
            drag_rect_ = GetPictureRect(*d);
            if (hit.kind == HIT_RESIZE) {
                const RECT r = drag_rect_;
                const POINT opposite[4] = {{r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}, {r.right - 1, r.top},
                                           {r.left, r.top}};
                press_ = opposite[hit.handle];
                hit_ = hit;
                mode_ = TOOL_RESIZE_PICTURE;
            } else {
                mode_ = TOOL_MOVE_PICTURE;
            }
        } else {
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

bool CCanvas::SnapHorizontal(RECT& m, const RECT& target, bool opposite)
{
    RECT t = target;
    InflateRect(&t, 12, 12);
    if (Empty(Intersection(t, m)))
        return false;
    int d = m.left - target.left;
    if (std::abs(d) > kSnapDistance)
        d = m.right - target.right;
    if (std::abs(d) > kSnapDistance && opposite) {
        d = m.right - target.left;
        if (std::abs(d) > kSnapDistance)
            d = m.left - target.right;
    }
    if (std::abs(d) > kSnapDistance)
        return false;
    m = Moved(m, -d, 0);
    return true;
}

bool CCanvas::SnapVertical(RECT& m, const RECT& target, bool opposite)
{
    RECT t = target;
    InflateRect(&t, 12, 12);
    if (Empty(Intersection(t, m)))
        return false;
    int d = m.top - target.top;
    if (std::abs(d) > kSnapDistance)
        d = m.bottom - target.bottom;
    if (std::abs(d) > kSnapDistance && opposite) {
        d = m.bottom - target.top;
        if (std::abs(d) > kSnapDistance)
            d = m.top - target.bottom;
    }
    if (std::abs(d) > kSnapDistance)
        return false;
    m = Moved(m, 0, -d);
    return true;
}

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
    if (aspect < static_cast<float>(nw) / static_cast<float>(nh))
        nw = std::max(static_cast<int>(static_cast<float>(nh) * aspect), 1);
    else
        nh = std::max(static_cast<int>(static_cast<float>(nw) * H / W), 1);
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
        if ((flags & MK_LBUTTON) && selected_ && hit_.component) {
            const RECT pr = hit_.document ? GetPictureRect(*hit_.document) : RECT{};
            RECT r = Moved(hit_.component->GetRect(), pr.left, pr.top);
            const int dx = p.x - press_.x, dy = p.y - press_.y;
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
                if (hit_.kind == HIT_RESIZE && sticker && (sticker->kind_ & 2)) {
                    const RECT before = sticker->GetRect();
                    const int w = before.right - before.left, h = before.bottom - before.top;
                    target.bottom = target.top + (target.right - target.left) * h / std::max(w, 1);
                }
                const bool stamp = c == GetStampBox() || (hit_.document && c == hit_.document->Stamp().get());
                if (stamp) {
                    c->SetRect(target);
                } else if (hit_.document) {
                    if (ComponentPtr shared = FindComponent(*hit_.document, c))
                        ExecuteOn(*hit_.document, std::make_unique<CMoveComponentCmd>(*hit_.document, target, shared));
                }
            }
            drag_rect_ = {};
            hit_.component = nullptr;
            Invalidate(false);
        }
        return;
    case TOOL_MOVE_PICTURE:
        if (document_ && !Empty(drag_rect_)) {
            RECT r = drag_rect_;
            CFrame* frame = palette_ ? palette_->GetSelectedFrame() : nullptr;
            const int top = frame ? frame->top_ : 0;
            if (r.top < top)
                r = Moved(r, 0, top - r.top);
            if (r.left != document_->Origin().x || r.top != document_->Origin().y)
                ExecuteOn(*document_, std::make_unique<CMoveImageCmd>(*document_, r.left, r.top));
        }
        break;
    case TOOL_RESIZE_PICTURE:
        if (document_ && !Empty(drag_rect_)) {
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
        if (area_state_ == AREA_SPANNING) {
            area_state_ = AREA_SPANNED;
            SetCapture(m_hWnd);
        }
        return;
    case TOOL_PAINT:
        if (document_ && !points_.empty()) {
            CBrushMask* brush = palette_ ? palette_->GetBrushMask() : nullptr;
            if (brush)
                document_->Commands().Push(std::make_unique<CPaintLineCmd>(*document_, points_, CopyBrush(*brush),
                                                                           palette_->GetPaintColor()));
            points_.clear();
        }
        return;
    default:
        return;
    }
    drag_rect_ = {};
    mode_ = TOOL_SELECT;
    UpdateScrollBars(false);
    Invalidate(false);
}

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

void CCanvas::MoveSelection(int dx, int dy)
{
    if (selected_) {
        CImageDocument* d = ComponentDocument(selected_);
        const RECT target = Moved(selected_->GetRect(), dx, dy);
        const bool stamp = selected_ == GetStampBox() || (d && selected_ == d->Stamp().get());
        if (stamp || !d)
            selected_->SetRect(target);
        else if (ComponentPtr shared = FindComponent(*d, selected_))
            ExecuteOn(*d, std::make_unique<CMoveComponentCmd>(*d, target, shared));
        if (!Empty(drag_rect_))
            drag_rect_ = Moved(drag_rect_, dx, dy);
        Invalidate(false);
        return;
    }
    if (IsMergeView() && document_) {
        const POINT o = document_->Origin();
        ExecuteOn(*document_, std::make_unique<CMoveImageCmd>(*document_, o.x + dx, o.y + dy));
        Invalidate(false);
    }
}

void CCanvas::OnKeyDown(UINT key)
{
    // While typing, the keys belong to the text.
    if (mode_ == TOOL_TEXT_EDIT) {
        if (auto* box = dynamic_cast<CTextBox*>(selected_); box && box->Text().HasWindow()) {
            box->FocusText();
            if (HWND focus = GetFocus(); focus && focus != m_hWnd)
                SendMessage(focus, WM_KEYDOWN, key, 0);
        }
        return;
    }
    switch (key) {
    case VK_LEFT: MoveSelection(-1, 0); return;
    case VK_UP: MoveSelection(0, -1); return;
    case VK_RIGHT: MoveSelection(1, 0); return;
    case VK_DOWN: MoveSelection(0, 1); return;
    case VK_DELETE: break;
    default: return;
    }
    const UINT ask = MB_YESNO | MB_ICONINFORMATION;
    if (mode_ == TOOL_COMPONENT && selected_) {
        CComponent* c = selected_;
        const bool stamp = c == GetStampBox();
        const std::string type = c->GetTypeName();
        const char* text = stamp                  ? "도메인을 삭제하시겠습니까?"
                           : type == "TEXTBOX"    ? "글상자를 삭제하시겠습니까?"
                           : type == "CLIPART"    ? "스티커를 삭제하시겠습니까?"
                           : type == "BALLOONBOX" ? "말풍선을 삭제하시겠습니까?"
                                                  : nullptr;
        if (!text || prompts_->Ask(m_hWnd, text, ask) != IDYES)
            return;
        if (stamp) {
            Select(nullptr);
            if (IsMergeView())
                shared_stamp_.reset();
            else if (document_)
                document_->DeleteStamp();
        } else if (CImageDocument* d = ComponentDocument(c)) {
            if (ComponentPtr shared = FindComponent(*d, c))
                ExecuteOn(*d, std::make_unique<CDelComponentCmd>(*d, shared));
            Select(nullptr);
        }
        Invalidate(false);
        return;
    }
    if ((!palette_ || palette_->GetMode() != 3) && DocumentCount() > 0 &&
        prompts_->Ask(m_hWnd, "이미지를 삭제하시겠습니까?", ask) == IDYES && pool_)
        pool_->DeleteCurrentPicture();
}

// Typing into the text box being edited. A box with a window gets the character there; one
// without grows at its end, Backspace takes the last character back, Enter starts a line.
void CCanvas::OnChar(UINT code)
{
    auto* box = mode_ == TOOL_TEXT_EDIT ? dynamic_cast<CTextBox*>(selected_) : nullptr;
    if (!box || !box->IsEditable())
        return;
    if (box->Text().HasWindow()) {
        // The box's own window types; the keyboard goes back to it.
        box->FocusText();
        if (HWND focus = GetFocus(); focus && focus != m_hWnd)
            SendMessage(focus, WM_CHAR, code, 0);
        return;
    }
    std::string text;
    for (const TextRun& run : box->Text().Runs())
        text += run.text;
    if (code == VK_BACK) {
        if (text.empty())
            return;
        std::size_t cut = text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            cut--;
        text.erase(cut);
    } else if (code == VK_RETURN) {
        text += '\n';
    } else if (code >= 0x20) {
        char utf8[4];
        int n = 0;
        if (code < 0x80)
            utf8[n++] = static_cast<char>(code);
        else if (code < 0x800)
            utf8[n++] = static_cast<char>(0xC0 | code >> 6), utf8[n++] = static_cast<char>(0x80 | (code & 0x3F));
        else
            utf8[n++] = static_cast<char>(0xE0 | code >> 12), utf8[n++] = static_cast<char>(0x80 | (code >> 6 & 0x3F)),
            utf8[n++] = static_cast<char>(0x80 | (code & 0x3F));
        text.append(utf8, static_cast<std::size_t>(n));
    } else {
        return;
    }
    box->Type(text);
    HDC dc = GetDC(m_hWnd);
    box->RequestResize(dc);
    ReleaseDC(m_hWnd, dc);
    Invalidate(false);
}

LRESULT CCanvas::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR:
        if (OnSetCursor())
            return TRUE;
        return Default(message, wparam, lparam);
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wparam));
        return 0;
    case WM_CHAR:
        OnChar(static_cast<UINT>(wparam));
        return 0;
    case WM_COMMAND:
        OnCommand(LOWORD(wparam));
        return 0;
    case WM_HSCROLL:
        OnScroll(kHorizontal, LOWORD(wparam), static_cast<short>(HIWORD(wparam)));
        return 0;
    case WM_VSCROLL:
        OnScroll(kVertical, LOWORD(wparam), static_cast<short>(HIWORD(wparam)));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(at, static_cast<UINT>(wparam));
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(at, static_cast<UINT>(wparam));
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(at, static_cast<UINT>(wparam));
        return 0;
    case WM_RBUTTONDOWN:
        OnRButtonDown(at);
        return 0;
    case WM_MOUSEWHEEL:
        OnScroll(kVertical, static_cast<short>(HIWORD(wparam)) > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        return 0;
    case WM_MOUSELEAVE:
        return 0;
    case WM_TEXTBOX_EDIT:
        // The box comes as a number, from anyone who sends it: only one of our own is taken.
        if (ComponentDocument(reinterpret_cast<const CComponent*>(wparam)))
            OnEditTextBox(reinterpret_cast<CComponent*>(wparam));
        return 0;
    case WM_NOTIFY: {
        // The text boxes' windows ask here for the size their text needs.
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        if (header && header->code == EN_REQUESTRESIZE)
            if (RichEditText* text = RichEditText::FromWindow(header->hwndFrom))
                text->OnRequestResize(reinterpret_cast<const REQRESIZE*>(lparam)->rc);
        return 0;
    }
    default:
        return Wnd::WindowProc(message, wparam, lparam);
    }
}
