#include <shared/skin/CPngNumberButton.h>

#include <algorithm>
#include <limits>

#include <algorithm>
#include <cstdio>

using namespace win;

CPngNumberButton::~CPngNumberButton()
{
    DestroyWindow();
    if (m_font)
        DeleteObject(m_font);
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

void CPngNumberButton::DrawBadge()
{
    if (!m_font)
        m_font = CreateFont(kBadgeFontHeight, kBadgeFontWidth, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            0, 0, 0, 0, kBadgeFace);
    HDC hdc = GetDC(m_hWnd);
    if (!hdc)
        return;
    HGDIOBJ old_font = SelectObject(hdc, m_font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, kBadgeColour);
    char text[16];
    std::snprintf(text, sizeof text, "%d", m_number);
    RECT rect = BadgeRect();
    DrawText(hdc, text, -1, &rect, DT_SINGLELINE | DT_VCENTER);
    SelectObject(hdc, old_font);
    ReleaseDC(m_hWnd, hdc);
}
