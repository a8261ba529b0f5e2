#include <QvImgZunt/ui/CColorPalette.h>

#include <QvImgZunt/ui/UiBitmaps.h>

#include <platform/gdi/Gdi.h>
#include <platform/user/CommonDialogs.h>
#include <platform/user/User.h>

#include <algorithm>

using namespace win;

namespace {

constexpr RECT kCells{0, 0, 89, 43};
constexpr RECT kRecentRow{0, 46, 89, 58};
constexpr RECT kSwatch{2, 61, 18, 77};
constexpr RECT kEyedropperButton{21, 59, 41, 79};
constexpr RECT kMoreButton{42, 59, 89, 79};
constexpr std::size_t kRecentColours = 8;

CColorPalette::ColorChooser default_chooser;
CColorPalette::ColorChooser* chooser = &default_chooser;

} // namespace

bool CColorPalette::ColorChooser::Choose(HWND owner, COLORREF& colour)
{
    static COLORREF custom[16] = {};
    CHOOSECOLOR request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.rgbResult = colour;
    request.lpCustColors = custom;
    request.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColor(&request))
        return false;
    colour = request.rgbResult;
    return true;
}

void CColorPalette::SetChooser(ColorChooser* c) { chooser = c ? c : &default_chooser; }

RECT CColorPalette::Offset(const RECT& r) const
{
    return {rect_.left + r.left, rect_.top + r.top, rect_.left + r.right, rect_.top + r.bottom};
}

void CColorPalette::Create(HWND owner, const RECT& rect, const char* palette, const char* eyedropper,
                           const char* more, CUserCallback* callback)
{
    owner_ = owner;
    palette_ = palette;
    rect_ = rect;
    callback_ = callback;
    eyedropper_.Create(owner, IDC_EYEDROPPER, Offset(kEyedropperButton), eyedropper, false, {0, 1, 0, 0}, true);
    more_.Create(owner, IDC_MORE_COLORS, Offset(kMoreButton), more, false, {0, 1, 0, 0}, true);
}

void CColorPalette::Draw(HDC dc, bool whole) const
{
    if (whole) {
        DrawUiBitmap(dc, palette_.c_str(), rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top);
        const RECT row = Offset(kRecentRow);
        for (std::size_t i = 0; i < recent_.size(); i++) {
            const int x = row.left + 1 + 11 * static_cast<int>(i);
            const RECT cell{x, row.top + 1, x + 10, row.top + 11};
            HBRUSH brush = CreateSolidBrush(recent_[i]);
            FillRect(dc, &cell, brush);
            DeleteObject(brush);
        }
    }
    const RECT swatch = Offset(kSwatch);
    HBRUSH brush = CreateSolidBrush(current_);
    FillRect(dc, &swatch, brush);
    DeleteObject(brush);
}

void CColorPalette::Redraw(bool whole) const
{
    if (!owner_)
        return;
    HDC dc = GetDC(owner_);
    Draw(dc, whole);
    ReleaseDC(owner_, dc);
    // The owner's context is not clipped to its children: the buttons are drawn again on top.
    if (whole)
        for (const CBitmapButton* b : {&eyedropper_, &more_})
            if (b->m_hWnd && IsWindowVisible(b->m_hWnd)) {
                InvalidateRect(b->m_hWnd, nullptr, FALSE);
                UpdateWindow(b->m_hWnd);
            }
}

bool CColorPalette::HitTest(POINT p)
{
    if (!PtInRect(&rect_, p))
        return false;
    HDC dc = GetDC(owner_);
    const COLORREF under = GetPixel(dc, p.x, p.y);
    ReleaseDC(owner_, dc);
    if (under != CLR_INVALID)
        current_ = under;
    Redraw(false);
    return true;
}

void CColorPalette::SetColor(COLORREF colour, bool make_current)
{
    if (std::find(recent_.begin(), recent_.end(), colour) == recent_.end()) {
        if (recent_.size() >= kRecentColours)
            recent_.erase(recent_.begin());
        recent_.push_back(colour);
    }
    if (make_current)
        current_ = colour;
    Redraw(true);
}

bool CColorPalette::OnClick(int id, int code)
{
    if (code != 0)
        return false;
    if (id == IDC_EYEDROPPER) {
        if (callback_)
            callback_->OnEyedropper();
        return false;
    }
    if (id != IDC_MORE_COLORS)
        return false;
    COLORREF colour = current_;
    if (!chooser->Choose(GetActiveWindow(), colour) || colour == current_)
        return true;
    SetColor(colour, true);
    // A colour from the dialog is chosen as a cell click chooses one.
    if (callback_)
        callback_->OnColorSelected(colour);
    return true;
}

void CColorPalette::SetEyedropperPressed(bool pressed)
{
    eyedropper_.SetImages({pressed ? 1 : 0, 1, pressed ? 1 : 0, 0});
    if (eyedropper_.m_hWnd)
        UpdateWindow(eyedropper_.m_hWnd);
}

void CColorPalette::Show(bool show)
{
    ShowWindow(eyedropper_.m_hWnd, show ? SW_SHOW : SW_HIDE);
    ShowWindow(more_.m_hWnd, show ? SW_SHOW : SW_HIDE);
}
