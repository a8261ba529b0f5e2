// The canvas window: its creation, the pool, palette and documents it shows, the geometry of
// its views, and its window procedure.

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/canvas/CanvasGeometry.h>
#include <QvImgZunt/canvas/RichEditText.h>
#include <QvImgZunt/document/CFrame.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/document/CTextBox.h>
#include <QvImgZunt/document/EditCommands.h>
#include <QvImgZunt/pool/CImagePoolUI.h>

#include <platform/gdi/Gdi.h>
#include <platform/user/RichEdit.h>
#include <platform/user/User.h>

#include <algorithm>

using namespace win;
using namespace canvas_geometry;

// Window class name, registered once in Create and passed to CreateEx; the tip window uses a class
// of its own.
const char* const CCanvas::kClassName = "QvImgZuntCanvas";
// The tip's only text: OnCreate measures it to size the tip window, and CanvasTip paints it.
const char* const CCanvas::kAreaTip = "마우스 왼쪽 버튼을 누르세요";

namespace {

// A soft two-tone check, the canvas outside the pictures; and a finer one for the sheet
// background choice 3.
HBITMAP MakeCheckBitmap(int cell, COLORREF a, COLORREF b)
{
    // Two cells per side, so the pattern repeats every 2 × cell pixels; cell 8 gives a 16 × 16
    // bitmap.
    const int size = cell * 2;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = size;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits per pixel each pixel is one DWORD, so the loop below writes the pixel memory
    // directly.
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, 0, &bits, nullptr, 0);
    // Without pixel memory the bitmap goes back unfilled.
    if (!bitmap || !bits)
        return bitmap;
    auto* px = static_cast<DWORD*>(bits);
    // Repacks a COLORREF (red in the low byte) into the DIB's 0x00RRGGBB order; RGB(226, 228, 233)
    // becomes 0x00E2E4E9.
    auto pixel = [](COLORREF c) { return DWORD{GetRValue(c)} << 16 | DWORD{GetGValue(c)} << 8 | GetBValue(c); };
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            px[y * size + x] = ((x / cell) ^ (y / cell)) & 1 ? pixel(b) : pixel(a);
    return bitmap;
}

// The tooltip that follows the pointer while an area tool waits for its second click.
class CanvasTip : public fw::Wnd {
public:
    // The function-local static registers the class on the first call only; later calls just
    // return the name for CreateEx.
    static const char* ClassName()
    {
        static const ATOM atom = fw::Wnd::RegisterClass("QvImgZuntCanvasTip");
        (void)atom;
        return "QvImgZuntCanvasTip";
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override
    {
        // Background erasing is skipped because WM_PAINT fills the whole client itself.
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
        // Same height as the font OnCreate measures the text with, so the text fits the window
        // sized there; every GDI object made for this paint is deleted before it returns.
        HFONT font = CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "NanumGothic");
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(32, 32, 32));
        // Drawn at (6, 4) in a window OnCreate sized to the text plus 12 by 8, which leaves
        // margins of 6 at the sides and 4 above and below.
        TextOut(dc, 6, 4, CCanvas::kAreaTip, -1);
        SelectObject(dc, old);
        DeleteObject(font);
        EndPaint(m_hWnd, &ps);
        return 0;
    }
    // The tip owns itself: once its window is gone the object is deleted, so OnDestroy only
    // destroys the window.
    void PostNcDestroy() override { delete this; }
};

} // namespace

// The default prompt: a message box owned by the given window, returning the button the member
// chose.
int CCanvas::Prompts::Ask(HWND owner, const char* text, UINT flags) { return MessageBox(owner, text, "Image Tool", flags); }

// Either pointer may be null; every use of them here checks first.
CCanvas::CCanvas(CImageEditorUI* palette, CImagePoolUI* pool) : palette_(palette), pool_(pool) {}

CCanvas::~CCanvas()
{
    // The window is destroyed while the object is still whole, so OnDestroy runs and frees the GDI
    // objects; the shared stamp goes after the window.
    if (m_hWnd)
        DestroyWindow();
    shared_stamp_.reset();
}

bool CCanvas::Create(HWND parent, const RECT& rect)
{
    // Registered once per process, with the arrow as the class cursor that WM_SETCURSOR falls back
    // to.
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
    // The surface is at least 1 × 1 because the client may still be empty at creation; a nonzero
    // result is a failure, and returning -1 makes CreateEx fail.
    if (offscreen_.CreateFilled(0xFFFFFFFF, std::max<int>(client_.right, 1), std::max<int>(client_.bottom, 1)) != 0)
        return -1;
    // The tip is measured with the same font it paints with, and owned by the root window so the
    // topmost popup floats over the whole top-level window.
    auto* tip = new CanvasTip;
    HDC dc = GetDC(m_hWnd);
    HFONT font = CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "NanumGothic");
    HGDIOBJ old = SelectObject(dc, font);
    SIZE text{};
    GetTextExtentPoint32(dc, kAreaTip, -1, &text);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(m_hWnd, dc);
    // On success only the handle is kept, since the object deletes itself; on failure it is
    // deleted here.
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
    // IsWindow guards against a tip already destroyed with its owner.
    if (tip_ && IsWindow(tip_))
        ::DestroyWindow(tip_);
    tip_ = nullptr;
    // The brushes come before the bitmaps they were made from; null handles are skipped, and all
    // are reset below so nothing freed is used again.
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

// The pool, the palette and the views.

int CCanvas::DocumentCount() const { return pool_ ? pool_->GetCount() : 0; }
// Without a pool there are no documents, so loops over the pool do not run.
CImageDocument* CCanvas::DocumentAt(int index) const { return pool_ ? pool_->GetDocument(index) : nullptr; }
// Without a palette the canvas is always in the single view.
bool CCanvas::IsMergeView() const { return palette_ && palette_->IsMergeView(); }
CFrame* CCanvas::DefaultFrame() { return palette_ ? palette_->GetDefaultFrame() : nullptr; }
void CCanvas::SyncFrame(CFrame* frame)
{
    // Only the single view passes a frame on to the palette.
    if (palette_ && !IsMergeView())
        palette_->SyncFrame(frame);
}
void CCanvas::Beep() { MessageBeep(0); }

void CCanvas::SetDefaultSize(int load_bound, int composition_width)
{
    // load_bound_ feeds LoadDocument, composition_width_ feeds GetCompositionRect and the
    // narrowing in LoadDocument.
    load_bound_ = load_bound;
    composition_width_ = composition_width;
}

// Changes only the load bound, not the sheet width.
void CCanvas::CenterRange(int width) { load_bound_ = width; }

std::unique_ptr<CImageDocument> CCanvas::LoadDocument(const std::string& path)
{
    CFrame* frame = DefaultFrame();
    // The document is loaded with the load bound and the default frame, and hosted by this canvas;
    // on failure nothing else changes.
    auto document = CImageDocument::Load(path, load_bound_, frame, this);
    if (!document)
        return nullptr;
    // A batch being opened, or a pool already holding more than one picture, counts as spreading
    // pictures on the sheet.
    const bool spread = pool_ && (pool_->IsBatchOpen() || pool_->GetCount() > 1);
    // For example, a sheet width of 400 gives 300, and a 640-wide picture is resized to 300 by a
    // command on its own stack.
    const int narrow = std::min(composition_width_, 300);
    if (IsMergeView() && spread && document->GetImageWidth() > narrow) {
        document->Execute(std::make_unique<CImageResizeCmd>(*document, narrow, 0, 0));
        // Cascade by batch index: index 2 puts the origin at (104, 52).
        const int step = 52 * pool_->GetBatchIndex();
        document->SetOrigin(step, step / 2);
    } else if (palette_) {
        palette_->NotifyBalloonPanel();
        if (!IsMergeView())
            palette_->SyncFrame(frame);
    }
    // Scroll bars are recomputed with positions reset; the caller takes ownership of the returned
    // document.
    UpdateScrollBars(true);
    return document;
}

void CCanvas::SetDocument(CImageDocument* document)
{
    // Clearing the selection first unfocuses and hides the old document's component before
    // document_ changes.
    Select(nullptr);
    document_ = document;
    if (document) {
        // Positions reset only in the single view; the merged sheet keeps its scroll positions.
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
        // Without a document both bars lose their range and position before ShowScrollBars applies
        // that.
        scroll_[0] = scroll_[1] = Scroll{};
        ShowScrollBars();
        if (palette_)
            palette_->ClearToolState();
    }
    if (palette_) {
        palette_->RedrawImageInfo();
        palette_->ResetSizeCombo();
    }
    // No erase is needed: WM_ERASEBKGND does nothing and the paint covers the client.
    Invalidate(false);
}

void CCanvas::Relayout()
{
    // Unlike Repaint, this always resets positions and asks for an erase.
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
    // Does nothing while the canvas has no window.
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, erase ? TRUE : FALSE);
}

void CCanvas::ShowComponents(bool show, CImageDocument* document)
{
    // A null argument means the current document; with neither, nothing happens. The stamp is
    // shown or hidden along with the components.
    CImageDocument* d = document ? document : document_;
    if (!d)
        return;
    for (const ComponentPtr& c : d->Components())
        show ? c->Show() : c->Hide();
    if (d->Stamp())
        show ? d->Stamp()->Show() : d->Stamp()->Hide();
}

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
    // The cast is needed because the accessors used are called on a non-const document.
    auto& d = const_cast<CImageDocument&>(document);
    if (IsMergeView())
        return d.GetImageRect();
    const SIZE c = ClientSize();
    // Centred in the client with no margin.
    return d.Image().GetCenteredImageRect(c.cx, c.cy, 0);
}

RECT CCanvas::GetCompositionRect()
{
    RECT u{};
    // Union of every pool picture on the sheet; no pictures give an empty rectangle.
    for (int i = 0; i < DocumentCount(); i++)
        if (CImageDocument* d = DocumentAt(i))
            u = UnionOf(u, d->GetImageRect());
    if (Empty(u))
        return {};
    const SIZE c = ClientSize();
    // The sheet is centred when the client is wider: client 1000 and width 400 give left 300;
    // client 350 gives left 0.
    const int left = c.cx < composition_width_ ? 0 : (c.cx - composition_width_) / 2;
    CFrame* frame = palette_ ? palette_->GetSelectedFrame() : nullptr;
    // The bottom is the lowest picture's bottom plus the selected frame's bottom_ thickness.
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
    // Any empty framed rectangle is normalised to all zeros.
    return Empty(framed) ? RECT{} : framed;
}

// 6 x 6 squares over each corner pixel, reaching 5 pixels out; drawn with Rectangle, which
// fills exactly these pixels, and hit by the same rectangles.
RECT CCanvas::PictureHandleRect(const RECT& p, int handle)
{
    // Handles 0 and 2 are left, 1 and 3 right; 0 and 1 top. For p = {10, 20, 110, 70}, handle 3
    // gives {109, 69, 115, 75}, covering corner pixel (109, 69) and 5 pixels beyond it.
    const int x = handle == 0 || handle == 2 ? p.left - 5 : p.right - 1;
    const int y = handle < 2 ? p.top - 5 : p.bottom - 1;
    return {x, y, x + 6, y + 6};
}

LRESULT CCanvas::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // Sign-extended so that points left of or above the client come out negative.
    const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        // The paint blits the whole offscreen, so erasing would only flicker.
        return 1;
    case WM_SETCURSOR:
        if (OnSetCursor())
            return TRUE;
        // When OnSetCursor sets nothing, default handling shows the class arrow.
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
        // The high word read as signed is the thumb position for the thumb codes.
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
        // Only the sign of the wheel delta counts: 120 gives one line up, and a negative or zero
        // delta gives one line down.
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
        // Only EN_REQUESTRESIZE is handled, and only for a window RichEditText recognises;
        // REQRESIZE starts with the NMHDR, so the same lParam is reread.
        if (header && header->code == EN_REQUESTRESIZE)
            if (RichEditText* text = RichEditText::FromWindow(header->hwndFrom))
                text->OnRequestResize(reinterpret_cast<const REQRESIZE*>(lparam)->rc);
        return 0;
    }
    default:
        return Wnd::WindowProc(message, wparam, lparam);
    }
}
