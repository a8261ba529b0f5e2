/*
 * Paints the panel in two steps: the erase draws the parent's background behind it, then WM_PAINT
 * calls the derived class's Paint over it.
 */
#include "ChildPanelWnd.h"
#include "PanelDrawing.h"

using namespace win;

namespace panels {

LRESULT ChildPanelWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC hdc = BeginPaint(m_hWnd, &paint);
        Paint(hdc);
        EndPaint(m_hWnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        EraseThroughParent(m_hWnd, reinterpret_cast<HDC>(wparam));
        // Returns 1 so the erase counts as done.
        return 1;
    default:
        break;
    }
    return fw::Wnd::WindowProc(message, wparam, lparam);
}

} // namespace panels
