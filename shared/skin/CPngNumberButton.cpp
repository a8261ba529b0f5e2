#include <shared/skin/CPngNumberButton.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

using namespace win;

CPngNumberButton::~CPngNumberButton()
{
    DestroyWindow();
    for (HFONT font : m_fonts)
        if (font)
            DeleteObject(font);
}

void CPngNumberButton::SetNumber(int number)
{
    // Packets set badges far more often than they change them (a day change sets all six);
    // an invalidation costs the whole window's paint order.
    if (number == m_number)
        return;
    m_number = number;
    Redraw(true);
}

namespace {

// A counter stops at the ends of int rather than wrapping round to the other sign.
int Saturated(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

} // namespace

void CPngNumberButton::AddNumber(int number) { SetNumber(Saturated(static_cast<long long>(m_number) + number)); }

void CPngNumberButton::SubtractNumber(int number) { SetNumber(Saturated(static_cast<long long>(m_number) - number)); }

RECT CPngNumberButton::BadgeRect() const
{
    RECT rect{};
    GetClientRect(m_hWnd, &rect);
    bool wide = std::find(std::begin(kWideBadgeCommands), std::end(kWideBadgeCommands), m_command_id) !=
                std::end(kWideBadgeCommands);
    rect.left += wide ? kWideBadgeOffset : kBadgeOffset;
    return rect;
}

void CPngNumberButton::OnPaint()
{
    CPngButton::OnPaint();
    DrawBadge();
}

HFONT CPngNumberButton::Font(std::size_t cut)
{
    if (!m_fonts[cut])
        m_fonts[cut] = CreateFont(kBadgeFontHeight, kBadgeFontWidths[cut], 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                                  DEFAULT_CHARSET, 0, 0, 0, 0, kBadgeFace);
    return m_fonts[cut];
}

// The widest cut in which `text` fits `room`, selected into hdc; empty when none does.
std::string CPngNumberButton::Fitting(HDC hdc, const std::string& text, int room, std::size_t* cut)
{
    for (std::size_t i = 0; i < std::size(kBadgeFontWidths); ++i) {
        SIZE extent{};
        SelectObject(hdc, Font(i));
        if (GetTextExtentPoint32(hdc, text.c_str(), static_cast<int>(text.size()), &extent) && extent.cx <= room) {
            *cut = i;
            return text;
        }
    }
    return {};
}

std::string CPngNumberButton::BadgeText(std::size_t* cut)
{
    HDC hdc = CreateCompatibleDC(nullptr);
    if (!hdc)
        return {};
    HGDIOBJ old_font = SelectObject(hdc, Font(0));
    const RECT rect = BadgeRect();
    const int room = rect.right - rect.left - kBadgeRightMargin;
    // The longest run of nines that fits with its plus bounds the counts shown whole, so that a
    // count shown whole never reads larger than one shown as a bound.
    const std::string sign = m_number < 0 ? "-" : "";
    std::string bound;
    long long most = 0;
    for (std::size_t nines = 9; nines > 0 && bound.empty(); --nines) {
        bound = Fitting(hdc, sign + std::string(nines, '9') + "+", room, cut);
        for (std::size_t i = 0; i < nines && !bound.empty(); ++i)
            most = most * 10 + 9;
    }
    std::string text;
    if (std::llabs(static_cast<long long>(m_number)) <= most)
        text = Fitting(hdc, std::to_string(m_number), room, cut);
    if (text.empty())
        text = Fitting(hdc, bound, room, cut);
    SelectObject(hdc, old_font);
    DeleteDC(hdc);
    return text;
}

void CPngNumberButton::DrawBadge()
{
    // Measured once for each number: a badge paints far more often than its number changes.
    if (!m_shown || m_shown_number != m_number) {
        m_shown_text = BadgeText(&m_shown_cut);
        m_shown_number = m_number;
        m_shown = true;
    }
    HDC hdc = GetDC(m_hWnd);
    if (!hdc)
        return;
    HGDIOBJ old_font = SelectObject(hdc, Font(m_shown_cut));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, kBadgeColour);
    RECT rect = BadgeRect();
    DrawText(hdc, m_shown_text.c_str(), -1, &rect, DT_SINGLELINE | DT_VCENTER);
    SelectObject(hdc, old_font);
    ReleaseDC(m_hWnd, hdc);
}
