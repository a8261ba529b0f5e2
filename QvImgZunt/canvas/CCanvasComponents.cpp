// Components on the canvas: their documents, selection, insertion and the stamp boxes.

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/canvas/CanvasGeometry.h>
#include <QvImgZunt/canvas/RichEditText.h>
#include <QvImgZunt/document/CClipart.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/document/CTextBox.h>
#include <QvImgZunt/document/EditCommands.h>
#include <QvImgZunt/pool/CImagePoolUI.h>

#include <platform/user/User.h>

#include <algorithm>

using namespace win;
using namespace canvas_geometry;

// Finds the document that holds the component, as its stamp or as one of its components: the
// current document first, then each pool document. Null when none holds it, which is how
// WM_TEXTBOX_EDIT rejects a foreign pointer; the shared stamp belongs to no document and is never
// found here.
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

// Returns the owning pointer among the document's components only, not its stamp; null when
// absent.
ComponentPtr CCanvas::FindComponent(CImageDocument& d, const CComponent* component)
{
    for (const ComponentPtr& c : d.Components())
        if (c.get() == component)
            return c;
    return nullptr;
}

void CCanvas::Select(CComponent* component)
{
    // Only a real change unfocuses and hides the old selection, focuses and shows the new one, and
    // invalidates.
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
        // Any call with a selection sets TOOL_COMPONENT, even for the same component; the keyboard
        // comes to the canvas unless OnEditTextBox has marked that a text box's window is taking
        // it.
        if (m_hWnd && !entering_text_)
            ::SetFocus(m_hWnd);
    } else {
        drag_rect_ = {};
        // With nothing selected, a palette paint tool keeps the mode, as do modes 6 to 10;
        // anything else falls back to select, so text edit (3) becomes 1 while mosaic (8) stays 8.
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
    // In the merged view this is the shared stamp even when the current document has one of its
    // own.
    if (IsMergeView())
        return shared_stamp_.get();
    return document_ ? document_->Stamp().get() : nullptr;
}

void CCanvas::DeleteSharedStamp()
{
    // Deselecting first keeps selected_ from pointing at the freed box.
    if (selected_ && selected_ == shared_stamp_.get())
        Select(nullptr);
    shared_stamp_.reset();
    Invalidate(false);
}

void CCanvas::AddComponent(const ComponentPtr& component)
{
    // Added directly, with no command; DoAddComponent goes through the undo stack. Both do nothing
    // without a current document.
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
    // Defaults used without a palette: 12 pixels, plain, black; they are converted with the
    // window's DC.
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
        // The balloon's rectangle from the palette is moved to the insert point less (3, 8).
        r = Moved(r, p.x - 3, p.y - 8);
        box = std::make_shared<CTextBox>(r, format, false, MakeBoxText(false, r));
        box->SetBalloon(std::make_unique<CQvBalloonItem>(name, tail, alpha));
    } else {
        // A plain box is 110 × 40 at the same offset: insert point (50, 60) gives {47, 52, 157,
        // 92}.
        const RECT r{p.x - 3, p.y - 8, p.x - 3 + 110, p.y - 8 + 40};
        box = std::make_shared<CTextBox>(r, format, false, MakeBoxText(false, r));
    }
    if (m_hWnd)
        ::SetFocus(m_hWnd);
    DoAddComponent(box);
    if (m_hWnd) {
        HDC dc = GetDC(m_hWnd);
        // Once added, the box is fitted to its text using the window's DC.
        box->RequestResize(dc);
        ReleaseDC(m_hWnd, dc);
    }
    // Typing starts only if adding made the box the selection; the mode becomes text edit either
    // way.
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
    // A 100 × 100 sticker at the insert point; if Create fails, nothing is added and null is
    // returned.
    if (!sticker->Create(name.c_str(), {p.x, p.y, p.x + 100, p.y + 100}, palette_ ? palette_->GetClipartKind() : 0))
        return nullptr;
    const RECT pr = GetPictureRect(d);
    // The drag rectangle is in canvas space: the sticker's picture-relative rectangle moved by the
    // picture's origin.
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
    // Converts the format's twips to pixels: 240 twips at 96 dpi gives 16.
    const int size = format.twips * GetDeviceCaps(dc, LOGPIXELSY) / 1440;
    // The box starts 20 pixels in from the left and ends size above the bottom; with r.bottom 500
    // and size 16 it spans y 474 to 484 before being fitted to its text.
    const RECT at{r.left + 20, r.bottom - size - 10, r.left + 30, r.bottom - size};
    auto* box = new CTextBox(at, format, true, MakeBoxText(true, at));
    box->SetText(palette_ ? palette_->GetSign() : std::string());
    box->RequestResize(dc);
    ReleaseDC(m_hWnd, dc);
    box->SetHost(this);
    // Returned raw; InsertStamp hands ownership to the shared stamp or to the document's stamp.
    return box;
}

std::unique_ptr<IRichText> CCanvas::MakeBoxText(bool stamp, const RECT& r)
{
    // Without a window, or when the rich-edit window cannot be made, the box gets GDI text
    // instead; each attempt takes a fresh control identifier.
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
    // The flag makes Select leave the keyboard with the box's window.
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
        // Only one stamp is allowed: an existing one makes this return null. A current document is
        // required even in the merged view.
        if (shared_stamp_)
            return nullptr;
        shared_stamp_.reset(box = CreateStampBox(GetCompositionRect()));
    } else {
        if (document_->Stamp())
            return nullptr;
        const SIZE c = ClientSize();
        const RECT framed = document_->Image().GetFramedRect(c.cx, c.cy, 0);
        const RECT p = GetPictureRect(*document_);
        // The single view's framed rectangle is made picture-relative by subtracting the picture's
        // origin.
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
