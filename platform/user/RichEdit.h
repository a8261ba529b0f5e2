#pragma once

// The rich edit control ("RichEdit20A"): text whose characters each carry a format (face, size in
// twips, bold, italic, underline, colour), a selection, undo and redo, the request-resize notice
// and rendering of a range into any device context. Text crosses as UTF-8; character positions
// count UTF-16 units, as the control counts characters. A paragraph ends with '\r' inside; the
// text given with WM_SETTEXT may end lines with "\r\n", '\r' or '\n', and WM_GETTEXT gives "\r\n".
//
// With ES_MULTILINE the text wraps at the client width (at a space when it can) and Enter starts
// a paragraph; without it the text is one line. A press of the left button puts the caret at the
// point (Shift extends the selection) and captures the mouse: dragging selects from there to the
// character nearest the mouse, also outside the window, until the button comes up. WS_EX_TRANSPARENT leaves the background to the
// windows below. Typing at one place is one undo step; every other change is one step of its own
// (EM_SETTYPINGGROUP widens a typing step to all the keyboard does between two clicks).
//
// Kept small: no paragraph formats, no embedded objects, no streaming in or out (EM_STREAMIN),
// no scrolling (a text box grows through EN_REQUESTRESIZE instead), no IME composition.

#include <platform/gdi/GdiTypes.h>
#include <platform/user/Controls.h>
#include <platform/user/NotifyHeader.h>
#include <platform/user/UserTypes.h>

namespace win {

inline constexpr const char* RICHEDIT_CLASS = "RichEdit20A";

struct CHARRANGE {
    LONG cpMin;
    LONG cpMax; // -1: the end of the text
};


struct CHARFORMAT {
    UINT cbSize; // sizeof(CHARFORMAT); anything else is refused
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight; // twips
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    char szFaceName[LF_FACESIZE];
};

struct FORMATRANGE {
    HDC hdc;
    HDC hdcTarget;
    RECT rc;     // where to render, in twips of hdc
    RECT rcPage; // the page, in twips
    CHARRANGE chrg;
};

struct REQRESIZE {
    NMHDR nmhdr;
    RECT rc; // the client rectangle the text needs
};

inline constexpr DWORD CFM_BOLD = 0x00000001;
inline constexpr DWORD CFM_ITALIC = 0x00000002;
inline constexpr DWORD CFM_UNDERLINE = 0x00000004;
inline constexpr DWORD CFM_CHARSET = 0x08000000;
inline constexpr DWORD CFM_FACE = 0x20000000;
inline constexpr DWORD CFM_COLOR = 0x40000000;
inline constexpr DWORD CFM_SIZE = 0x80000000;
inline constexpr DWORD CFM_ALL = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_CHARSET | CFM_FACE | CFM_COLOR | CFM_SIZE;
inline constexpr DWORD CFE_BOLD = 0x0001;
inline constexpr DWORD CFE_ITALIC = 0x0002;
inline constexpr DWORD CFE_UNDERLINE = 0x0004;
inline constexpr DWORD CFE_AUTOCOLOR = 0x40000000;

inline constexpr WPARAM SCF_DEFAULT = 0x0000;
inline constexpr WPARAM SCF_SELECTION = 0x0001;
inline constexpr WPARAM SCF_ALL = 0x0004;

inline constexpr DWORD ENM_CHANGE = 0x00000001;
inline constexpr DWORD ENM_REQUESTRESIZE = 0x00040000;
inline constexpr WORD EN_REQUESTRESIZE = 0x0701;

inline constexpr UINT EM_CANUNDO = 0x00C6;
inline constexpr UINT EM_UNDO = 0x00C7;
inline constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
inline constexpr UINT EM_DISPLAYBAND = WM_USER + 51;
inline constexpr UINT EM_EXGETSEL = WM_USER + 52;
inline constexpr UINT EM_EXSETSEL = WM_USER + 55;
inline constexpr UINT EM_FORMATRANGE = WM_USER + 57;
inline constexpr UINT EM_GETCHARFORMAT = WM_USER + 58;
inline constexpr UINT EM_GETEVENTMASK = WM_USER + 59;
inline constexpr UINT EM_REQUESTRESIZE = WM_USER + 65;
inline constexpr UINT EM_SETBKGNDCOLOR = WM_USER + 67;
inline constexpr UINT EM_SETCHARFORMAT = WM_USER + 68;
inline constexpr UINT EM_SETEVENTMASK = WM_USER + 69;
inline constexpr UINT EM_REDO = WM_USER + 84;
inline constexpr UINT EM_CANREDO = WM_USER + 85;
// Ends the typing step being collected: what is typed next is a step of its own.
inline constexpr UINT EM_STOPGROUPTYPING = WM_USER + 88;
// wParam TRUE: everything the keyboard changes (characters, Backspace, Delete, Enter), wherever
// the caret moves meanwhile, joins the open typing step, which a click into the control,
// EM_STOPGROUPTYPING or a change of another kind (a format, new text) closes. An editor whose
// undo takes back what was typed between two clicks asks for it.
inline constexpr UINT EM_SETTYPINGGROUP = WM_USER + 201;

// Undo steps kept; the oldest goes first.
inline constexpr size_t kRichEditUndoLimit = 100;
// The format of a new control: the dialog face, 9 points, black.
inline constexpr LONG kRichEditDefaultTwips = 180;

} // namespace win
