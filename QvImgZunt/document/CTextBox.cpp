#include <QvImgZunt/document/CTextBox.h>

#include <platform/gdi/Gdi.h>

#include <algorithm>

using namespace win;

CTextBox::CTextBox(int x, int y, const CharFormat& format, bool stamp, std::unique_ptr<IRichText> text)
    : CTextBox(stamp ? RECT{x, y, x + 10, y + 10} : RECT{x, y, x + 110, y + 40}, format, stamp, std::move(text))
{
}

CTextBox::CTextBox(const RECT& rect, const CharFormat& format, bool stamp, std::unique_ptr<IRichText> text)
    : rect_(rect), format_(format), stamp_(stamp), text_(text ? std::move(text) : std::make_unique<GdiRichText>())
{
    resizable_ = !stamp;
}

CTextBox::~CTextBox() = default;

void CTextBox::SetBalloon(std::unique_ptr<CQvBalloonItem> balloon)
{
    balloon_ = std::move(balloon);
    if (balloon_) {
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
    std::vector<TextRun> runs = text_->Runs();
    for (TextRun& run : runs)
        run.format = format;
    text_->SetRuns(std::move(runs));
    Invalidate();
}

void CTextBox::Type(const std::string& text)
{
    if (!typing_) {
        typed_undo_.push_back(text_->Runs());
        typed_redo_.clear();
        typing_ = true;
    }
    SetText(text);
}

bool CTextBox::Undo()
{
    if (typed_undo_.empty())
        return text_->CanUndo() && text_->Undo();
    typed_redo_.push_back(text_->Runs());
    text_->SetRuns(std::move(typed_undo_.back()));
    typed_undo_.pop_back();
    typing_ = false;
    Invalidate();
    return true;
}

bool CTextBox::Redo()
{
    if (typed_redo_.empty())
        return text_->CanRedo() && text_->Redo();
    typed_undo_.push_back(text_->Runs());
    text_->SetRuns(std::move(typed_redo_.back()));
    typed_redo_.pop_back();
    typing_ = false;
    Invalidate();
    return true;
}

namespace {

void ApplyMasked(CharFormat& target, const CharFormat& format, DWORD mask)
{
    if (mask & 0x20000000u)
        target.face = format.face;
    if (mask & 0x80000000u)
        target.twips = format.twips;
    if (mask & 0x1u)
        target.bold = format.bold;
    if (mask & 0x2u)
        target.italic = format.italic;
    if (mask & 0x4u)
        target.underline = format.underline;
    if (mask & 0x40000000u)
        target.colour = format.colour;
}

} // namespace

void CTextBox::SetCharFormat(const CharFormat& format, DWORD mask)
{
    ApplyMasked(format_, format, mask);
    std::vector<TextRun> runs = text_->Runs();
    for (TextRun& run : runs)
        ApplyMasked(run.format, format, mask);
    text_->SetRuns(std::move(runs));
    Invalidate();
}

void CTextBox::GetSelectionStyle(bool& bold, bool& italic) const
{
    const std::vector<TextRun>& runs = text_->Runs();
    bold = italic = !runs.empty();
    if (runs.empty()) {
        bold = format_.bold;
        italic = format_.italic;
    }
    for (const TextRun& run : runs) {
        bold = bold && run.format.bold;
        italic = italic && run.format.italic;
    }
}

void CTextBox::RequestResize(HDC dc)
{
    const SIZE want = text_->RequestedSize(dc);
    int w = want.cx, h = want.cy;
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
    if (resized && balloon_)
        balloon_->Render();
    Invalidate();
}

void CTextBox::Offset(int dx, int dy)
{
    rect_.left += dx;
    rect_.right += dx;
    rect_.top += dy;
    rect_.bottom += dy;
}

void CTextBox::DrawFrame(HDC dc, POINT o)
{
    if (deselected_)
        return;
    static const BYTE hatch[16] = {0x11, 0, 0x22, 0, 0x44, 0, 0x88, 0, 0x11, 0, 0x22, 0, 0x44, 0, 0x88, 0};
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, hatch);
    HBRUSH brush = CreatePatternBrush(bits);
    const int l = rect_.left + o.x, t = rect_.top + o.y, r = rect_.right + o.x, b = rect_.bottom + o.y;
    const RECT bands[4] = {{l - 4, t - 4, r + 4, t}, {l - 4, b, r + 4, b + 4}, {l - 4, t, l, b}, {r, t, r + 4, b}};
    for (const RECT& band : bands)
        FillRect(dc, &band, brush);
    DeleteObject(brush);
    DeleteObject(bits);
    CComponent::DrawFrame(dc, o);
}

void CTextBox::DrawContent(HDC dc, POINT o)
{
    DrawText(dc, {o.x + 1, o.y - (stamp_ ? 1 : 0)});
}

bool CTextBox::HitTest(int x, int y, HitRecord& hit)
{
    const RECT& r = rect_;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
        hit = {this, HIT_TEXT, 0};
        return true;
    }
    if (x >= r.left - 4 && x < r.right + 4 && y >= r.top - 4 && y < r.bottom + 4) {
        hit = {this, HIT_MOVE, 0};
        return true;
    }
    return false;
}

void CTextBox::DrawText(HDC dc, POINT o)
{
    const RECT moved{rect_.left + o.x, rect_.top + o.y, rect_.right + o.x, rect_.bottom + o.y};
    if (balloon_)
        balloon_->Draw(dc, moved);
    text_->FormatRange(dc, PixelsToTwips(dc, moved));
}
