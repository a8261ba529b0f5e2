/*
 * While pushed, presses and releases skip the base handlers, so no capture, state change or
 * command follows.
 */
#include <shared/skin/CPngPushButton.h>

using namespace win;

void CPngPushButton::SetPushed(BOOL pushed)
{
    m_pushed = pushed;
    Redraw(false);
}

void CPngPushButton::OnLButtonDown(POINT point)
{
    if (!m_pushed)
        CPngButton::OnLButtonDown(point);
}

void CPngPushButton::OnLButtonUp(POINT point)
{
    if (!m_pushed)
        CPngButton::OnLButtonUp(point);
}
