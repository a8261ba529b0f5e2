/*
 * Registers every built-in window class once and provides helpers that the controls share. A
 * control's font is kept as a window property, with a lazily made GUI font behind it. Notices go
 * to the parent as WM_COMMAND, and colours are asked of the parent through WM_CTLCOLOR* with
 * system-colour defaults. Text is drawn with an engraved look when disabled, and a push-button
 * face is drawn on request. The clipboard is one text string kept as a desktop setting.
 * InitCommonControls and RegisterSystemClasses share the same call_once, so registration happens
 * only on the first call of either.
 */
#include "ControlsInternal.h"
#include "UserInternal.h"

#include <platform/user/PropertySheet.h>
#include <platform/user/RichEdit.h>
#include <platform/user/TreeView.h>

#include <mutex>

namespace win {

namespace {

// The property name under which RememberFont stores a control's font and ControlFont reads it
// back.
constexpr const char* kFontProperty = "zunt.control-font";
constexpr const char* kClipboardSetting = "clipboard";

// Each class gets pointer-sized extra window bytes and a cursor loaded from a standard ID.
// pointers is a predicate over message numbers, passed with true to RegisterClassWithPointers.
void Register(const char* name, WNDPROC proc, UINT style, int cursor, user::PointerMessages pointers = nullptr)
{
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursor(nullptr, static_cast<UINT_PTR>(cursor));
    wc.lpszClassName = name;
    user::RegisterClassWithPointers(&wc, pointers, true);
}

LRESULT DialogClassProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The dialog class does no work of its own; DefDlgProc handles every message.
    return DefDlgProc(hwnd, message, wparam, lparam);
}

// WM_INITDIALOG carries its creator's parameter, which a dialog procedure commonly takes as a
// pointer, and comes only once, from the dialog manager that made the dialog. A dialog may be a
// property sheet, whose title and message test take pointers.
bool DialogPointerMessages(UINT message)
{
    return message == WM_INITDIALOG || message == PSM_SETTITLE || message == PSM_ISDIALOGMESSAGE;
}

} // namespace

namespace user {

void RegisterSystemClasses()
{
    // call_once makes the registrations run exactly once, even when several threads make the first
    // call at the same time.
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASS dialog{};
        dialog.style = CS_DBLCLKS;
        dialog.lpfnWndProc = DialogClassProc;
        // Dialog classes get DLGWINDOWEXTRA extra bytes, as DefDlgProc requires, instead of the
        // single pointer that Register gives.
        dialog.cbWndExtra = DLGWINDOWEXTRA;
        dialog.lpszClassName = WC_DIALOG;
        dialog.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClassWithPointers(&dialog, DialogPointerMessages, false);
        Register(WC_BUTTON, ButtonProc, CS_DBLCLKS, IDC_ARROW);
        Register(WC_STATIC, StaticProc, 0, IDC_ARROW);
        Register(WC_EDIT, EditProc, CS_DBLCLKS, IDC_IBEAM, EditPointerMessages);
        Register(WC_LISTBOX, ListBoxProc, CS_DBLCLKS, IDC_ARROW, ListBoxPointerMessages);
        Register(WC_COMBOBOX, ComboBoxProc, CS_DBLCLKS, IDC_ARROW, ComboBoxPointerMessages);
        Register(kComboListClass, ComboListProc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW);
        Register(PROGRESS_CLASS, ProgressProc, 0, IDC_ARROW, ProgressPointerMessages);
        Register(TRACKBAR_CLASS, TrackbarProc, 0, IDC_ARROW);
        Register(RICHEDIT_CLASS, user::RichEditProc, CS_DBLCLKS, IDC_IBEAM, RichEditPointerMessages);
        Register(WC_TREEVIEW, user::TreeViewProc, CS_DBLCLKS, IDC_ARROW, TreeViewPointerMessages);
        Register(TOOLTIPS_CLASS, TooltipProc, CS_SAVEBITS, IDC_ARROW, TooltipPointerMessages);
        Register(WC_TABCONTROL, TabControlProc, CS_DBLCLKS, IDC_ARROW, TabControlPointerMessages);
        Register(TOOLBARCLASSNAME, ToolbarProc, CS_DBLCLKS, IDC_ARROW, ToolbarPointerMessages);
        Register(WC_SCROLLBAR, ScrollBarProc, CS_DBLCLKS, IDC_ARROW, ScrollBarPointerMessages);
        Register(WC_COMBOBOXEX, ComboBoxExProc, CS_DBLCLKS, IDC_ARROW, ComboBoxExPointerMessages);
    });
}

HFONT DefaultGuiFont()
{
    // Created on first use and kept for the process. The same handle is shared by every control
    // that has no remembered font, and it is never deleted here.
    static HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, ANTIALIASED_QUALITY, 0, "MS Shell Dlg");
    return font;
}

// Stores only the handle; the caller keeps ownership of the font.
void RememberFont(HWND control, HFONT font) { SetProp(control, kFontProperty, font); }

void ForgetFont(HWND control) { RemoveProp(control, kFontProperty); }

HFONT ControlFont(HWND control)
{
    auto font = static_cast<HFONT>(GetProp(control, kFontProperty));
    return font ? font : DefaultGuiFont();
}

// Packs the control ID into the low word and the code into the high word, with the control's
// handle in lparam. A control without a parent sends nothing.
void NotifyParent(HWND control, WORD code)
{
    HWND parent = GetParent(control);
    if (parent)
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
                    reinterpret_cast<LPARAM>(control));
}

LRESULT DefaultControlColour(UINT message, HDC hdc)
{
    // Edit and list box messages get window colours; every other WM_CTLCOLOR* message gets
    // button-face colours.
    bool window = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    SetTextColor(hdc, GetSysColor(window ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    SetBkColor(hdc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE));
}

HBRUSH ParentColours(HWND control, HDC hdc, UINT message)
{
    HWND parent = GetParent(control);
    // A zero reply, or no parent at all, falls back to the defaults, which also set the DC's text
    // and background colours.
    LRESULT brush = parent ? SendMessage(parent, message, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(control)) : 0;
    if (!brush)
        brush = DefaultControlColour(message, hdc);
    return reinterpret_cast<HBRUSH>(brush);
}

void ControlText(HWND control, HDC hdc, const std::string& text, RECT r, UINT format, bool enabled)
{
    HGDIOBJ old = SelectObject(hdc, ControlFont(control));
    // Transparent background lets the brush already painted show behind the text. The font is
    // restored before returning.
    SetBkMode(hdc, TRANSPARENT);
    if (!enabled) {
        // The classic engraved grey: a white copy one pixel down and right, the grey above it.
        COLORREF colour = GetTextColor(hdc);
        RECT shadow = r;
        OffsetRect(&shadow, 1, 1);
        SetTextColor(hdc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawText(hdc, text.c_str(), -1, &shadow, format);
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
        DrawText(hdc, text.c_str(), -1, &r, format);
        // Puts back the caller's text colour, which the two grey passes replaced.
        SetTextColor(hdc, colour);
    } else {
        DrawText(hdc, text.c_str(), -1, &r, format);
    }
    SelectObject(hdc, old);
}

// Only text is kept, as one setting value; setting it replaces the previous text.
std::string ClipboardText() { return desktop::Setting(kClipboardSetting); }

void SetClipboardText(const std::string& text) { desktop::SetSetting(kClipboardSetting, text); }

void DrawPushFace(HDC hdc, RECT r, bool pushed, bool is_default)
{
    // A default button gets a frame in the window-frame colour and shrinks one pixel. A pushed
    // face is a flat shadow frame with a button-face fill; an unpushed face is a raised edge with
    // its middle filled.
    if (is_default) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    if (pushed) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        InflateRect(&r, -1, -1);
        FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    } else {
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
}

// Sends BM_CLICK synchronously, so the button's click handling finishes before this returns.
void ClickButton(HWND button) { SendMessage(button, BM_CLICK, 0, 0); }

} // namespace user

BOOL InitCommonControls()
{
    // Always answers TRUE; registration itself reports no failure here.
    user::RegisterSystemClasses();
    return TRUE;
}

} // namespace win
