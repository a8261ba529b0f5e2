/*
 * Keeps a rectangle of text on the picture, drawn either by its rich-text window or, when that
 * window is hidden, straight into a device context, with an optional balloon behind it. Size
 * changes go through SetRect, which resizes the window and re-renders the balloon. A resize
 * requested by the text arrives through a callback installed in the constructor. Typing keeps its
 * own undo and redo snapshots of text runs, checked before the rich text's own history, and the
 * document asks the box for these before using its command stack.
 */
#include <QvImgZunt/document/CTextBox.h>

#include <platform/gdi/Gdi.h>

#include <algorithm>

using namespace win;

// New stamps start 10x10 and grow to fit their text; other boxes start 110x40.
CTextBox::CTextBox(int x, int y, const CharFormat& format, bool stamp, std::unique_ptr<IRichText> text)
    : CTextBox(stamp ? RECT{x, y, x + 10, y + 10} : RECT{x, y, x + 110, y + 40}, format, stamp, std::move(text))
{
}

CTextBox::CTextBox(const RECT& rect, const CharFormat& format, bool stamp, std::unique_ptr<IRichText> text)
    : rect_(rect), format_(format), stamp_(stamp), text_(text ? std::move(text) : std::make_unique<GdiRichText>())
{
    resizable_ = !stamp;
    text_->owner = this;
    text_->SetDefaultFormat(format_);
    text_->SizeWindow(rect_.right - rect_.left, rect_.bottom - rect_.top);
    // The callback captures this and is stored in text_, which the box owns.
    text_->on_request_resize = [this](SIZE size) { ApplyRequestedSize(size); };
}

CTextBox::~CTextBox() = default;

void CTextBox::SetBalloon(std::unique_ptr<CQvBalloonItem> balloon)
{
    balloon_ = std::move(balloon);
    if (balloon_) {
        // The owner is set before Render, because Render reads the owner's rectangle.
        balloon_->owner_ = this;
        balloon_->Render();
    }
    Invalidate();
}

void CTextBox::SetText(const std::string& text) { SetRuns({TextRun{text, format_}}); }

void CTextBox::SetRuns(std::vector<TextRun> runs) { text_->SetRuns(std::move(runs)); }

void CTextBox::SetCharFormat(const CharFormat& format)
{
    format_ = format;
    text_->SetDefaultFormat(format);
    // The whole text is selected, so the format reaches all of it, and the selection stays on all
    // of it.
    text_->Select(0, -1);
    text_->ApplyFormat(format, 0x20000000u | 0x80000000u | 0x1u | 0x2u | 0x4u | 0x40000000u);
    Invalidate();
}

void CTextBox::BeginTyping()
{
    // Clears typing_, so the next Type saves one snapshot for the whole burst of typing.
    typing_ = false;
    text_->BeginTyping();
}

void CTextBox::Type(const std::string& text)
{
    // Only the first Type of a burst saves the runs and clears redo, so one Undo restores the text
    // from before the burst. Each Type replaces the whole text.
    if (!typing_) {
        typed_undo_.push_back(text_->Runs());
        typed_redo_.clear();
        typing_ = true;
    }
    SetText(text);
}

bool CTextBox::Undo()
{
    // With no typing history, the rich text's own undo is tried. False tells the document to fall
    // back to its command stack.
    if (typed_undo_.empty()) {
        if (!text_->CanUndo() || !text_->Undo())
            return false;
        text_->FocusWindow();
        Invalidate();
        return true;
    }
    typed_redo_.push_back(text_->Runs());
    text_->SetRuns(std::move(typed_undo_.back()));
    typed_undo_.pop_back();
    typing_ = false;
    Invalidate();
    return true;
}

bool CTextBox::Redo()
{
    if (typed_redo_.empty()) {
        if (!text_->CanRedo() || !text_->Redo())
            return false;
        text_->FocusWindow();
        Invalidate();
        return true;
    }
    typed_undo_.push_back(text_->Runs());
    text_->SetRuns(std::move(typed_redo_.back()));
    typed_redo_.pop_back();
    typing_ = false;
    Invalidate();
    return true;
}


void CTextBox::SetCharFormat(const CharFormat& format, DWORD mask)
{
    // Only the fields in mask are merged into the box's format, and the format is applied to the
    // current selection.
    ApplyMaskedFormat(format_, format, mask);
    text_->ApplyFormat(format, mask);
    Invalidate();
}

void CTextBox::GetSelectionStyle(bool& bold, bool& italic) const { text_->SelectionStyle(bold, italic); }

void CTextBox::RequestResize(HDC dc) { ApplyRequestedSize(text_->RequestedSize(dc)); }

void CTextBox::ApplyRequestedSize(SIZE want)
{
    int w = want.cx, h = want.cy;
    // Ordinary boxes never shrink: 110x40 asked for 80x60 becomes 110x60. Stamps take exactly the
    // size requested.
    if (!stamp_) {
        w = std::max<int>(w, rect_.right - rect_.left);
        h = std::max<int>(h, rect_.bottom - rect_.top);
    }
    SetRect({rect_.left, rect_.top, rect_.left + w, rect_.top + h});
}

void CTextBox::SetRect(const RECT& r)
{
    const bool resized = r.right - r.left != rect_.right - rect_.left || r.bottom - r.top != rect_.bottom - rect_.top;
    rect_ = r;
    // A pure move only invalidates; the window and balloon are resized only when the size changes.
    if (resized) {
        text_->SizeWindow(r.right - r.left, r.bottom - r.top);
        if (balloon_)
            balloon_->Render();
    }
    Invalidate();
}

void CTextBox::Show()
{
    CComponent::Show();
    text_->ShowWindow(true);
}

void CTextBox::Hide()
{
    CComponent::Hide();
    text_->ShowWindow(false);
}

void CTextBox::SetFocus(bool active)
{
    // Leaving the box collapses the selection to the start; becoming active does nothing.
    if (!active)
        text_->Select(0, 0);
}

void CTextBox::OnClick(int x, int y)
{
    // Stamps ignore clicks in their text.
    if (!stamp_)
        text_->Click(x, y);
}

void CTextBox::Offset(int dx, int dy)
{
    // Moves without invalidating and without SetRect, so the window and balloon are not touched.
    rect_.left += dx;
    rect_.right += dx;
    rect_.top += dy;
    rect_.bottom += dy;
}

// A stamp's rectangle holds its sign to the pixel, and the canvas draws the sign a pixel up and
// to the right of it: its frame keeps a clear margin, so that the hatch never touches a letter. A
// text box's frame lies at its rectangle, where its handles resize it.
RECT CTextBox::FrameRect() const
{
    const int margin = stamp_ ? kStampFrameMargin : 0;
    return {rect_.left - margin, rect_.top - margin, rect_.right + margin, rect_.bottom + margin};
}

void CTextBox::DrawFrame(HDC dc, POINT o)
{
    // A deselected box draws no frame and no handles.
    if (deselected_)
        return;
    static const BYTE hatch[16] = {0x11, 0, 0x22, 0, 0x44, 0, 0x88, 0, 0x11, 0, 0x22, 0, 0x44, 0, 0x88, 0};
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, hatch);
    HBRUSH brush = CreatePatternBrush(bits);
    const RECT f = FrameRect();
    const int l = f.left + o.x, t = f.top + o.y, r = f.right + o.x, b = f.bottom + o.y;
    const int w = kFrameBandWidth;
    // Four bands of kFrameBandWidth lie outside the frame rectangle. The top and bottom bands span
    // the corners.
    const RECT bands[4] = {{l - w, t - w, r + w, t}, {l - w, b, r + w, b + w}, {l - w, t, l, b}, {r, t, r + w, b}};
    for (const RECT& band : bands)
        FillRect(dc, &band, brush);
    DeleteObject(brush);
    DeleteObject(bits);
    DrawHandles(dc, o, f);
}

void CTextBox::DrawContent(HDC dc, POINT o)
{
    if (!text_->IsWindowShown()) {
        // With the window hidden, the box paints its own text, one pixel to the right and, for
        // stamps, one pixel up.
        DrawText(dc, {o.x + 1, o.y - (stamp_ ? 1 : 0)});
        return;
    }
    // The window draws the text over the view; the box keeps it on its rectangle.
    const RECT moved{rect_.left + o.x, rect_.top + o.y, rect_.right + o.x, rect_.bottom + o.y};
    text_->PlaceWindow(moved);
    if (balloon_)
        balloon_->Draw(dc, moved);
}

bool CTextBox::HitTest(int x, int y, HitRecord& hit)
{
    const RECT& r = rect_;
    // Hits use document coordinates with half-open bounds. The text area is tested before the
    // surrounding move band.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
        hit = {this, HIT_TEXT, 0};
        return true;
    }
    // The frame moves the box, its margin included.
    const RECT f = FrameRect();
    const int w = kFrameBandWidth;
    if (x >= f.left - w && x < f.right + w && y >= f.top - w && y < f.bottom + w) {
        hit = {this, HIT_MOVE, 0};
        return true;
    }
    return false;
}

void CTextBox::DrawText(HDC dc, POINT o)
{
    const RECT moved{rect_.left + o.x, rect_.top + o.y, rect_.right + o.x, rect_.bottom + o.y};
    // The balloon is drawn first, so the text lies over it, and the rectangle is converted to
    // twips for FormatRange.
    if (balloon_)
        balloon_->Draw(dc, moved);
    text_->FormatRange(dc, PixelsToTwips(dc, moved));
}
