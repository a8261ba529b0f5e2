// The strip's painting: the frame of the strip, the buttons, the count and the thumbnails.

#include <QvImgZunt/pool/CImagePool.h>

#include <platform/gdi/Gdi.h>

#include <cstdio>

using namespace win;

namespace {

constexpr COLORREF kEdge = RGB(173, 173, 173), kFace = RGB(241, 241, 241), kLow = RGB(212, 212, 212);
constexpr COLORREF kFrame = RGB(194, 194, 194), kCountFrame = RGB(204, 204, 204), kThumbFrame = RGB(138, 138, 138);
constexpr COLORREF kCurrent = RGB(147, 84, 215), kLabel = RGB(68, 68, 68), kHint = RGB(120, 120, 120);

// Each fill makes and deletes its own brush, so no GDI object outlives the call.
void Fill(HDC dc, const RECT& r, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// The null brush leaves the interior unpainted; the old pen and brush are selected back before the
// pen is deleted, since a selected object cannot be deleted.
void Outline(HDC dc, int l, int t, int r, int b, COLORREF c)
{
    HPEN pen = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, l, t, r, b);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
}

void Label(HDC dc, RECT r, const char* text, COLORREF colour, int height, UINT format, int weight = 400)
{
    // A negative height asks for that character height rather than cell height.
    HFONT font = CreateFont(-height, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, "Dotum");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    DrawText(dc, text, -1, &r, format);
    SelectObject(dc, old);
    DeleteObject(font);
}

// A small solid triangle pointing left or right, the scroll buttons' arrows.
void Arrow(HDC dc, const RECT& r, bool left, COLORREF c)
{
    // Draws four one-pixel columns of heights 1, 3, 5 and 7 around the centre; the shortest column
    // is the tip, at cx - 2 for left and cx + 1 for right.
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; i++) {
        const int x = left ? cx - 2 + i : cx + 1 - i;
        Fill(dc, {x, cy - i, x + 1, cy + i + 1}, c);
    }
}

} // namespace

// Takes a rectangle relative to the pool and shifts it; the lower half gets a second shade, and an
// inactive button gets greyer faces and a grey label.
void CImagePool::PaintButton(HDC dc, const RECT& at, const char* label, bool active) const
{
    const RECT r = Shifted(at);
    Fill(dc, r, active ? RGB(252, 252, 252) : RGB(236, 236, 236));
    Fill(dc, {r.left + 1, r.top + (r.bottom - r.top) / 2, r.right - 1, r.bottom - 1}, active ? RGB(240, 240, 244) : RGB(230, 230, 230));
    Outline(dc, r.left, r.top, r.right, r.bottom, RGB(160, 160, 168));
    if (label)
        Label(dc, r, label, active ? kLabel : RGB(160, 160, 160), 11, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CImagePool::PaintThumbs(HDC dc) const
{
    const RECT first = Shifted(Layout().first_box);
    // Every slot gets a frame even when empty; an empty slot is filled white and gets no number.
    for (int slot = 0; slot < visible_; slot++) {
        const RECT box{first.left + slot * pool::kThumbStep, first.top, first.right + slot * pool::kThumbStep, first.bottom};
        Outline(dc, box.left - 1, box.top - 1, box.right + 1, box.bottom + 1, kThumbFrame);
        const int index = first_visible_ + slot;
        if (index >= GetCount()) {
            Fill(dc, box, RGB(255, 255, 255));
            continue;
        }
        const ImageEntry& e = entries_[static_cast<std::size_t>(index)];
        if (e.thumbnail)
            BitBlt(dc, box.left, box.top, pool::kThumbWidth, pool::kThumbHeight, e.thumbnail->DC(), 0, 0, SRCCOPY);
        // The 12 by 10 tag in the slot's top left corner shows the picture's number counted from
        // 1.
        const RECT tag{box.left, box.top, box.left + 12, box.top + 10};
        Fill(dc, tag, kFace);
        char number[16];
        std::snprintf(number, sizeof number, "%d", index + 1);
        Label(dc, tag, number, kLabel, 9, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (index != current_)
            continue;
        // The selected picture gets eight bars, two per corner, 3 pixels outside its box.
        const RECT o{box.left - 3, box.top - 3, box.right + 3, box.bottom + 3};
        const RECT brackets[8] = {{o.left, o.top, o.left + 4, o.top + 2},          {o.left, o.top, o.left + 2, o.top + 4},
                                  {o.right - 4, o.top, o.right, o.top + 2},        {o.right - 2, o.top, o.right, o.top + 4},
                                  {o.left, o.bottom - 2, o.left + 4, o.bottom},    {o.left, o.bottom - 4, o.left + 2, o.bottom},
                                  {o.right - 4, o.bottom - 2, o.right, o.bottom}, {o.right - 2, o.bottom - 4, o.right, o.bottom}};
        for (const RECT& b : brackets)
            Fill(dc, b, kCurrent);
    }
}

void CImagePool::OnPaint(HDC dc)
{
    // Nothing is drawn before Create or in Simple mode, matching the hit tests.
    if (!created_ || mode_ == MODE_SIMPLE)
        return;
    const Geometry& g = Layout();
    const RECT s = Shifted(g.strip);
    // The strip gets a one-pixel edge all round, a white line under the top edge and shaded bands
    // along the bottom.
    Fill(dc, {s.left, s.top, s.right, s.top + 1}, kEdge);
    Fill(dc, {s.left, s.top + 1, s.right, s.top + 2}, RGB(255, 255, 255));
    Fill(dc, {s.left, s.top + 2, s.right, s.bottom - 4}, kFace);
    Fill(dc, {s.left, s.bottom - 4, s.right, s.bottom - 1}, RGB(234, 234, 234));
    Fill(dc, {s.left, s.bottom - 3, s.right, s.bottom - 2}, kLow);
    Fill(dc, {s.left, s.bottom - 1, s.right, s.bottom}, kEdge);
    Fill(dc, {s.left, s.top, s.left + 1, s.bottom}, kEdge);
    Fill(dc, {s.right - 1, s.top, s.right, s.bottom}, kEdge);
    const RECT f = Shifted(g.frame);
    Fill(dc, f, RGB(250, 250, 250));
    Outline(dc, f.left, f.top, f.right, f.bottom, kFrame);

    const RECT count = Shifted(g.count_box);
    Outline(dc, count.left - 1, count.top - 1, count.right + 1, count.bottom + 1, kCountFrame);
    Fill(dc, count, RGB(255, 255, 255));
    char text[32];
    // The count is drawn bold in the selection colour, followed by the limit beside the box.
    std::snprintf(text, sizeof text, "%d", GetCount());
    Label(dc, count, text, kCurrent, 11, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 700);
    std::snprintf(text, sizeof text, "/ %d장", maximum_);
    Label(dc, {count.right + 4, count.top, count.right + 60, count.bottom}, text, kHint, 11, DT_VCENTER | DT_SINGLELINE);
    Label(dc, Shifted(g.message),
          mode_ == MODE_DIRECT ? "올릴 사진을 끌어다 놓거나 추가 버튼을 누르세요" : "사진을 끌어다 놓거나 추가 버튼으로 10장까지 불러오세요",
          kHint, 11, DT_VCENTER | DT_SINGLELINE);

    PaintButton(dc, g.add, "추가", true);
    // Delete looks active only with a selection; the scroll buttons look active only when a
    // picture lies off that side.
    PaintButton(dc, g.remove, "삭제", current_ >= 0);
    PaintButton(dc, g.explore, "탐색기", true);
    PaintButton(dc, g.left, nullptr, first_visible_ > 0);
    Arrow(dc, Shifted(g.left), true, first_visible_ > 0 ? kLabel : RGB(180, 180, 180));
    PaintButton(dc, g.right, nullptr, GetCount() - first_visible_ > visible_);
    Arrow(dc, Shifted(g.right), false, GetCount() - first_visible_ > visible_ ? kLabel : RGB(180, 180, 180));
    PaintThumbs(dc);

    for (int i = 0; i < visible_; i++)
        if (IsOptionButtonShown(i)) {
            // These boxes are the ones HitTestButton tests for the option buttons; the arrow gets
            // one extra pixel of width to centre it.
            const RECT b = Shifted({115 + i * pool::kThumbStep, 58, 127 + i * pool::kThumbStep, 71});
            Fill(dc, b, RGB(255, 255, 255));
            Outline(dc, b.left, b.top, b.right, b.bottom, kCurrent);
            Arrow(dc, {b.left, b.top, b.right + 1, b.bottom}, false, kCurrent);
        }
    // The popup shows only the current selections as text; the effect and time boxes are outlines,
    // not live lists.
    if (option_.shown) {
        const RECT p = option_.place;
        Fill(dc, p, RGB(255, 255, 255));
        Outline(dc, p.left, p.top, p.right, p.bottom, RGB(127, 127, 127));
        Label(dc, {p.left + 9, p.top + 9, p.left + 40, p.top + 27}, "효과", kLabel, 11, DT_VCENTER | DT_SINGLELINE);
        Label(dc, {p.left + 9, p.top + 30, p.left + 40, p.top + 48}, "시간", kLabel, 11, DT_VCENTER | DT_SINGLELINE);
        const RECT effect{p.left + 42, p.top + 9, p.left + 132, p.top + 27}, time{p.left + 42, p.top + 30, p.left + 132, p.top + 48};
        for (const RECT& r : {effect, time})
            Outline(dc, r.left, r.top, r.right, r.bottom, RGB(160, 160, 168));
        Label(dc, {effect.left + 4, effect.top, effect.right, effect.bottom}, CImageOption::EffectText(option_.effect_selection),
              kLabel, 11, DT_VCENTER | DT_SINGLELINE);
        Label(dc, {time.left + 4, time.top, time.right, time.bottom}, CImageOption::TimeText(option_.time_selection), kLabel,
              11, DT_VCENTER | DT_SINGLELINE);
        // PaintButton shifts by the origin again, so the origin is taken off here to land on the
        // same box HitTestButton tests for apply.
        PaintButton(dc, {p.left + 95 - origin_.x, p.top + 54 - origin_.y, p.left + 130 - origin_.x, p.top + 72 - origin_.y},
                    "적용", true);
    }
}
