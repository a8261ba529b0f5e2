// The system menu of a framed window, opened from the keyboard with Alt+Space.

#include "MenuKeys.h"
#include "UserInternal.h"

#include <platform/user/Frame.h>
#include <platform/user/Menu.h>

namespace win::user {

// Shows the window's system menu below the left end of its caption and carries out the chosen
// command as WM_SYSCOMMAND. Minimise is offered only to windows with a minimise box.
void TrackSystemMenu(HWND hwnd)
{
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    if (!(style & WS_SYSMENU))
        return;
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING | ((style & WS_MINIMIZEBOX) ? 0 : MF_GRAYED), SC_MINIMIZE, "최소화(&N)");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, SC_CLOSE, "닫기(&C)");
    RECT r;
    GetWindowRect(hwnd, &r);
    int border = (style & WS_THICKFRAME) ? kSizingBorder : kFixedBorder;
    UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, r.left + border, r.top + border + kCaptionHeight, 0, hwnd, nullptr));
    DestroyMenu(menu);
    if (chosen && IsWindow(hwnd))
        SendMessage(hwnd, WM_SYSCOMMAND, chosen, 0);
}

} // namespace win::user
