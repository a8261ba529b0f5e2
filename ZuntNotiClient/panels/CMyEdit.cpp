#include "CMyEdit.h"

using namespace win;

LRESULT CMyEdit::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_CHAR && (wparam == VK_TAB || wparam == VK_RETURN)) {
        // The flags are the key message's high word, the repeat count its low word.
        const LPARAM forwarded = static_cast<LPARAM>((static_cast<DWORD>(HIWORD(lparam)) << 16) | LOWORD(lparam));
        PostMessage(GetParent(m_hWnd), WM_CHAR, wparam, forwarded);
    }
    return fw::Wnd::WindowProc(message, wparam, lparam);
}
