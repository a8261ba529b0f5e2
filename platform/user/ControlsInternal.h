#pragma once

// What the dialog manager and the controls share inside the window layer.

#include <platform/gdi/Gdi.h>
#include <platform/user/Controls.h>
#include <platform/user/Dialog.h>
#include <platform/user/User.h>

#include <string>

namespace win::user {

// The RT_DIALOG template of that name (NULL, with the last error set, when it is missing or of
// the wrong size), and the client size in pixels a template gives with its own font.
const DIALOGTEMPLATE* FindDialogTemplate(HINSTANCE instance, LPCSTR name);
SIZE DialogClientSize(const DIALOGTEMPLATE* dialog);

// What CommDlgExtendedError gives on this thread next.
void SetCommonDialogError(DWORD error);

// Registers the dialog class and the controls' classes once per process.
void RegisterSystemClasses();

// The font a control draws with: the one WM_SETFONT gave it, else the dialog font.
HFONT DefaultGuiFont();
HFONT ControlFont(HWND control);
// Keeps the font WM_SETFONT gives a control, per window; WM_GETFONT reads it back.
void RememberFont(HWND control, HFONT font);
void ForgetFont(HWND control);

// The parent's WM_COMMAND for a notification of this control.
void NotifyParent(HWND control, WORD code);
// Asks the parent for the colours and brush of a control (WM_CTLCOLOR*), with the system's
// default when the parent leaves them.
HBRUSH ParentColours(HWND control, HDC hdc, UINT message);
// DefWindowProc's answer to WM_CTLCOLOR*: the system colours.
LRESULT DefaultControlColour(UINT message, HDC hdc);

// Text drawn the way controls draw it: in the control's font, transparent, greyed when disabled.
void ControlText(HWND control, HDC hdc, const std::string& text, RECT r, UINT format, bool enabled);

// The session's clipboard text.
std::string ClipboardText();
void SetClipboardText(const std::string& text);

// The current buttons' frame: a raised or pressed push-button face with its focus rectangle.
void DrawPushFace(HDC hdc, RECT r, bool pushed, bool is_default);

// Clicks a button as the mouse would (BM_CLICK): the dialog manager's Enter and arrows use it.
void ClickButton(HWND button);

} // namespace win::user

namespace win::user {

// A control's own state, kept in the first extra bytes of its window from WM_NCCREATE to
// WM_NCDESTROY. Every control class registers sizeof(void*) extra bytes.
template <class T>
T* StateOf(HWND hwnd)
{
    return reinterpret_cast<T*>(GetWindowLongPtr(hwnd, 0));
}

// The crackers the control procedures decode a packed lParam with, once, at their dispatch.
inline POINT PointParam(LPARAM lparam) { return {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}; }
inline SIZE SizeParam(LPARAM lparam) { return {LOWORD(lparam), HIWORD(lparam)}; }

// Runs a control's procedure with its state made at WM_NCCREATE and freed after WM_NCDESTROY.
template <class T, LRESULT (*Handle)(HWND, T&, UINT, WPARAM, LPARAM)>
LRESULT ControlProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    T* state = StateOf<T>(hwnd);
    if (message == WM_NCCREATE && !state) {
        state = new T();
        SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
    }
    if (!state)
        return DefWindowProc(hwnd, message, wparam, lparam);
    if (message == WM_SETFONT) {
        RememberFont(hwnd, reinterpret_cast<HFONT>(wparam));
        if (LOWORD(lparam))
            InvalidateRect(hwnd, nullptr, TRUE);
    } else if (message == WM_GETFONT) {
        return reinterpret_cast<LRESULT>(ControlFont(hwnd));
    }
    LRESULT result = Handle(hwnd, *state, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtr(hwnd, 0, 0);
        ForgetFont(hwnd);
        delete state;
    }
    return result;
}

// The control procedures, one file each.
LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT EditProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT ComboListProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT TrackbarProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT RichEditProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT TreeViewProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT TooltipProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT TabControlProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT ToolbarProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT ComboBoxExProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// The messages of each control class that hand a pointer (UserInternal.h's PointerMessages).
bool EditPointerMessages(UINT message);
bool RichEditPointerMessages(UINT message);
bool ListBoxPointerMessages(UINT message);
bool ComboBoxPointerMessages(UINT message);
bool ProgressPointerMessages(UINT message);
bool ScrollBarPointerMessages(UINT message);
bool TreeViewPointerMessages(UINT message);
bool TooltipPointerMessages(UINT message);
bool TabControlPointerMessages(UINT message);
bool ToolbarPointerMessages(UINT message);
bool ComboBoxExPointerMessages(UINT message);

// The class of a combo box's dropped list.
inline constexpr const char* kComboListClass = "ComboLBox";

} // namespace win::user
