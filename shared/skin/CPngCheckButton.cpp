/*
 * Keeps two owned strips and points the base's m_picture at the one that matches the checked flag.
 * A click flips the flag before the base handler posts the command.
 */
#include <shared/skin/CPngCheckButton.h>

#include <shared/skin/SkinImage.h>

using namespace win;

CPngCheckButton::CPngCheckButton(UINT command_id, UINT normal_png_id, UINT checked_png_id)
    : CPngButton(command_id, normal_png_id), m_normal_picture(m_picture),
      m_checked_picture(LoadPngResource(checked_png_id))
{
}

CPngCheckButton::~CPngCheckButton()
{
    // The window goes first, so no paint draws a picture that is being deleted.
    DestroyWindow();
    // The base deletes m_picture; hand it the normal one and delete the other here.
    m_picture = m_normal_picture;
    delete m_checked_picture;
}

void CPngCheckButton::SetCheck(BOOL checked, BOOL redraw)
{
    m_checked = checked;
    ShowPictureOfFlag();
    if (redraw)
        Redraw(true);
}

void CPngCheckButton::OnLButtonUp(POINT point)
{
    // These are the same tests the base uses for a click, so only a click flips the flag.
    if (m_tracking && ClientContains(point)) {
        m_checked = !m_checked;
        ShowPictureOfFlag();
    }
    CPngButton::OnLButtonUp(point);
}

void CPngCheckButton::ShowPictureOfFlag() { m_picture = m_checked ? m_checked_picture : m_normal_picture; }
