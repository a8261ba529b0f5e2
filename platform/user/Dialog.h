#pragma once

// Dialogs from templates, the dialog manager's keyboard handling and the dialog helpers.
//
// A template is a C++ table (DIALOGTEMPLATE with its DIALOGITEM array), used directly with the
// ...Indirect functions or declared as an RT_DIALOG resource with WIN_RESOURCE. Positions and
// sizes are dialog units, turned into pixels with the template font's base units (a quarter of
// its average character width, an eighth of its height). A template that does not parse (a
// resource of the wrong size or mark, an item without a class, a class nobody registered, more
// than kDialogMaxItems items) fails the creation with ERROR_RESOURCE_DATA_NOT_FOUND or
// ERROR_CANNOT_FIND_WND_CLASS; nothing is left behind.
//
// The dialog class "#32770" runs DefDlgProc, which gives each message to the dialog procedure
// first; WM_CLOSE becomes WM_COMMAND IDCANCEL, and the dialog keeps the focus of its controls
// across activation. Modal dialogs disable their owner and run a nested loop until EndDialog;
// a WM_QUIT met there ends the dialog with 0 and is posted again.

#include <platform/user/UserTypes.h>

namespace win {

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr const char* WC_DIALOG = "#32770";
inline constexpr DWORD kDialogTemplateMark = 0x5A444C47; // "GLDZ"
inline constexpr size_t kDialogMaxItems = 255;

inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_CONTROL = 0x0400;
inline constexpr DWORD DS_CENTER = 0x0800;
inline constexpr DWORD DS_SHELLFONT = 0x48;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr WORD DC_HASDEFID = 0x534B;

inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// A dialog's extra bytes: the answer its procedure gives to a message it handled (returning
// TRUE), and a value of the program's own.
inline constexpr int DWLP_MSGRESULT = 0;
inline constexpr int DWLP_USER = 2 * static_cast<int>(sizeof(LONG_PTR));
inline constexpr int DLGWINDOWEXTRA = 3 * static_cast<int>(sizeof(LONG_PTR));

// One control of a template. class_name is a registered class ("Button", "Edit", "Static",
// "ListBox", "ComboBox", the common controls' classes or a program's own).
struct DIALOGITEM {
    LPCSTR class_name;
    LPCSTR text;
    WORD id;
    DWORD style; // WS_CHILD is implied
    DWORD ex_style;
    short x, y, cx, cy;
};

struct DIALOGTEMPLATE {
    DWORD mark; // kDialogTemplateMark
    DWORD style;
    DWORD ex_style;
    short x, y, cx, cy;
    LPCSTR caption;
    LPCSTR font_face; // NULL: "MS Shell Dlg"
    WORD font_points; // 0: 8
    const DIALOGITEM* items;
    size_t count;
};

HWND CreateDialogIndirectParam(HINSTANCE instance, const DIALOGTEMPLATE* dialog, HWND parent, DLGPROC proc,
                               LPARAM init);
HWND CreateDialogParam(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM init);
HWND CreateDialog(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc);
// The dialog's result, or -1 when it could not be made.
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DIALOGTEMPLATE* dialog, HWND parent, DLGPROC proc,
                               LPARAM init);
INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM init);
INT_PTR DialogBox(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc);
// Ends a modal dialog's loop with result; a modeless dialog is hidden.
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The dialog manager's keys for msg when it is meant for the dialog or one of its controls:
// Tab and Shift+Tab through the WS_TABSTOP controls, arrows within a WS_GROUP, Enter for the
// default button, Escape for IDCANCEL; everything else is translated and dispatched. FALSE when
// msg is for another window.
BOOL IsDialogMessage(HWND dialog, MSG* msg);

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
BOOL MapDialogRect(HWND dialog, RECT* rect);
LONG GetDialogBaseUnits();
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace win
