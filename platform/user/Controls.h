/*
 * Declares, for each control class, the numbers a program uses to talk to it: the class name, the
 * style bits, the messages it answers and the notification codes it sends. Several style families
 * keep a type value in their low bits, which must be read through the matching mask rather than
 * tested bit by bit. Messages in the WM_USER range repeat between classes, so their meaning
 * depends on the class of the window that receives them. DrawIcon and MessageBox are the only
 * functions; everything else is a compile-time constant.
 */
#pragma once

// The standard controls (button, static, edit, list box, combo box) and the common controls
// this system uses (progress bar, trackbar), drawn in the classic grey 3D look. Each control
// tells its parent what happens with WM_COMMAND (the notification code in the high word) or, for
// the trackbar, WM_HSCROLL/WM_VSCROLL, and asks it for colours with WM_CTLCOLOR*. The classes
// are there without registering; InitCommonControls is kept for the programs' start-up order.
//
// The clipboard of the edit controls is the desktop session's, text only, so a copy in one
// program of the session pastes in another.

#include <platform/user/Menu.h>
#include <platform/user/TreeView.h>
#include <platform/user/UserTypes.h>

namespace win {

// Class names a control is created by; the progress bar and trackbar take their common-control
// names rather than short ones like the standard controls.
inline constexpr const char* WC_BUTTON = "Button";
inline constexpr const char* WC_STATIC = "Static";
inline constexpr const char* WC_EDIT = "Edit";
inline constexpr const char* WC_LISTBOX = "ListBox";
inline constexpr const char* WC_COMBOBOX = "ComboBox";
inline constexpr const char* PROGRESS_CLASS = "msctls_progress32";
inline constexpr const char* TRACKBAR_CLASS = "msctls_trackbar32";

// A parent gets one of these before a control of that kind paints and answers with the brush to
// use; the seven values run consecutively from 0x0132 to 0x0138, so one range test covers every
// kind.
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// The trackbar reports through these, vertical ones through WM_VSCROLL, with a TB_ code in the low
// word of wParam.
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
// Clipboard and undo commands sent to an edit, consecutive from 0x0300 to 0x0304.
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_UNDO = 0x0304;

// ODT_ values name the kind of control in an owner-draw request; ODA_FOCUS is the action for a
// focus change and ODS_FOCUS the state bit set while the item has the focus.
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_STATIC = 5;
inline constexpr UINT ODA_FOCUS = 0x0004;
inline constexpr UINT ODS_FOCUS = 0x0010;

// Buttons.
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
// Button types fill the low four bits and exclude one another, so read them as style &
// BS_TYPEMASK; for 0x1003 that gives 3, an auto check box, with BS_PUSHLIKE set above the mask.
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_RADIOBUTTON = 0x4;
inline constexpr DWORD BS_3STATE = 0x5;
inline constexpr DWORD BS_AUTO3STATE = 0x6;
inline constexpr DWORD BS_GROUPBOX = 0x7;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
inline constexpr DWORD BS_OWNERDRAW = 0xB;
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr DWORD BS_LEFTTEXT = 0x20;
inline constexpr DWORD BS_PUSHLIKE = 0x1000;
// Button messages, consecutive from 0x00F0 to 0x00F5.
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT BM_CLICK = 0x00F5;
// UNCHECKED, CHECKED and INDETERMINATE are values of the check state; PUSHED and FOCUS are
// separate bits that BM_GETSTATE adds on top, so a pushed, focused, checked button reads 0x4 | 0x8
// | 0x1 = 0xD, and its check is recovered as state & 3.
inline constexpr UINT BST_UNCHECKED = 0x0;
inline constexpr UINT BST_CHECKED = 0x1;
inline constexpr UINT BST_INDETERMINATE = 0x2;
inline constexpr UINT BST_PUSHED = 0x4;
inline constexpr UINT BST_FOCUS = 0x8;
// Notification codes travel in the high word of WM_COMMAND's wParam, hence WORD; the control's ID
// is in the low word and its handle in lParam.
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD BN_SETFOCUS = 6;
inline constexpr WORD BN_KILLFOCUS = 7;

// Statics.
inline constexpr DWORD SS_LEFT = 0x0;
// Static types need five bits because the etched kinds reach 0x12, so compare style & SS_TYPEMASK;
// 0x1201 splits into SS_SUNKEN, SS_CENTERIMAGE and type 1, SS_CENTER.
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD SS_ICON = 0x3;
inline constexpr DWORD SS_BLACKRECT = 0x4;
inline constexpr DWORD SS_GRAYRECT = 0x5;
inline constexpr DWORD SS_WHITERECT = 0x6;
inline constexpr DWORD SS_SIMPLE = 0xB;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0xC;
inline constexpr DWORD SS_OWNERDRAW = 0xD;
inline constexpr DWORD SS_BITMAP = 0xE;
inline constexpr DWORD SS_ETCHEDHORZ = 0x10;
inline constexpr DWORD SS_ETCHEDVERT = 0x11;
inline constexpr DWORD SS_ETCHEDFRAME = 0x12;
inline constexpr DWORD SS_TYPEMASK = 0x1F;
// Flag bits above SS_TYPEMASK, combinable with any type.
inline constexpr DWORD SS_NOPREFIX = 0x80;
inline constexpr DWORD SS_NOTIFY = 0x100;
inline constexpr DWORD SS_CENTERIMAGE = 0x200;
inline constexpr DWORD SS_SUNKEN = 0x1000;
// STM_SETIMAGE and STM_GETIMAGE take IMAGE_BITMAP or IMAGE_ICON in wParam to say which kind of
// handle lParam carries.
inline constexpr UINT STM_SETICON = 0x0170;
inline constexpr UINT STM_GETICON = 0x0171;
inline constexpr UINT STM_SETIMAGE = 0x0172;
inline constexpr UINT STM_GETIMAGE = 0x0173;
inline constexpr WPARAM IMAGE_BITMAP = 0;
inline constexpr WPARAM IMAGE_ICON = 1;
inline constexpr WORD STN_CLICKED = 0;

// Edits.
inline constexpr DWORD ES_LEFT = 0x0;
// ES_LEFT, ES_CENTER and ES_RIGHT form a two-bit alignment value, with no bit set meaning left;
// the flags after them are single bits.
inline constexpr DWORD ES_CENTER = 0x1;
inline constexpr DWORD ES_RIGHT = 0x2;
inline constexpr DWORD ES_MULTILINE = 0x4;
inline constexpr DWORD ES_UPPERCASE = 0x8;
inline constexpr DWORD ES_LOWERCASE = 0x10;
inline constexpr DWORD ES_PASSWORD = 0x20;
inline constexpr DWORD ES_AUTOVSCROLL = 0x40;
inline constexpr DWORD ES_AUTOHSCROLL = 0x80;
inline constexpr DWORD ES_NOHIDESEL = 0x100;
inline constexpr DWORD ES_READONLY = 0x800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_SCROLLCARET = 0x00B7;
inline constexpr UINT EM_GETMODIFY = 0x00B8;
inline constexpr UINT EM_SETMODIFY = 0x00B9;
inline constexpr UINT EM_GETLINECOUNT = 0x00BA;
inline constexpr UINT EM_LINEINDEX = 0x00BB;
inline constexpr UINT EM_LINELENGTH = 0x00C1;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
// Both names are the same message number, so handling one handles the other.
inline constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
inline constexpr UINT EM_LINEFROMCHAR = 0x00C9;
inline constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;
// Edit notices sent in the high word of WM_COMMAND; EN_MAXTEXT is 0x0501, not a multiple of 0x100
// like the others.
inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400;
inline constexpr WORD EN_MAXTEXT = 0x0501;
// An edit holds at most this many bytes unless EM_LIMITTEXT asks for fewer.
inline constexpr UINT kEditMaxText = 0x7FFFFFFE;

// List boxes.
inline constexpr DWORD LBS_NOTIFY = 0x1;
// List-box styles are independent bits, unlike the button and static types.
inline constexpr DWORD LBS_SORT = 0x2;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x10;
inline constexpr DWORD LBS_HASSTRINGS = 0x40;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x100;
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETSEL = 0x0187;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_SELECTSTRING = 0x018C;
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_FINDSTRING = 0x018F;
inline constexpr UINT LB_SETTOPINDEX = 0x0197;
inline constexpr UINT LB_GETITEMRECT = 0x0198;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
// LB_ERR is -1 as an LRESULT, the result of a request that fails, such as LB_GETCURSEL with
// nothing selected; LB_OKAY is the zero success result.
inline constexpr LRESULT LB_OKAY = 0;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;
inline constexpr WORD LBN_SETFOCUS = 4;
inline constexpr WORD LBN_KILLFOCUS = 5;

// Combo boxes.
inline constexpr DWORD CBS_SIMPLE = 0x1;
// Combo kinds share the low two bits and CBS_DROPDOWNLIST equals CBS_SIMPLE | CBS_DROPDOWN, so
// test (style & 3) == CBS_DROPDOWN; a plain bit test for CBS_DROPDOWN would also match a drop-down
// list.
inline constexpr DWORD CBS_DROPDOWN = 0x2;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x3;
inline constexpr DWORD CBS_OWNERDRAWFIXED = 0x10;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x40;
inline constexpr DWORD CBS_SORT = 0x100;
inline constexpr DWORD CBS_HASSTRINGS = 0x200;
// Combo-box messages from 0x0140; CB_DELETESTRING's 0x0144 is also CBEM_DELETEITEM of the extended
// combo box, so the same number deletes an item there.
inline constexpr UINT CB_GETEDITSEL = 0x0140;
inline constexpr UINT CB_LIMITTEXT = 0x0141;
inline constexpr UINT CB_SETEDITSEL = 0x0142;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRING = 0x014C;
inline constexpr UINT CB_SELECTSTRING = 0x014D;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
// The same results as LB_OKAY and LB_ERR, -1 for a failing request.
inline constexpr LRESULT CB_OKAY = 0;
inline constexpr LRESULT CB_ERR = -1;
// CBN_SELENDOK and CBN_SELENDCANCEL tell whether a closing list's selection was accepted or
// dropped.
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_SETFOCUS = 3;
inline constexpr WORD CBN_KILLFOCUS = 4;
inline constexpr WORD CBN_EDITCHANGE = 5;
inline constexpr WORD CBN_DROPDOWN = 7;
inline constexpr WORD CBN_CLOSEUP = 8;
inline constexpr WORD CBN_SELENDOK = 9;
inline constexpr WORD CBN_SELENDCANCEL = 10;
// Items a dropped list shows before it would scroll.
inline constexpr int kComboDropItems = 8;

// Progress bars.
inline constexpr DWORD PBS_SMOOTH = 0x01;
// PBS_VERTICAL fills from the bottom instead of left to right; PBS_SMOOTH draws a solid bar rather
// than blocks.
inline constexpr DWORD PBS_VERTICAL = 0x04;
// These WM_USER offsets are reused by the trackbar and the extended combo box for other meanings,
// so they mean this only when sent to a progress bar; PBM_SETRANGE packs its minimum and maximum
// as two 16-bit words in lParam, while PBM_SETRANGE32 takes full ints in wParam and lParam.
inline constexpr UINT PBM_SETRANGE = WM_USER + 1;
inline constexpr UINT PBM_SETPOS = WM_USER + 2;
inline constexpr UINT PBM_DELTAPOS = WM_USER + 3;
inline constexpr UINT PBM_SETSTEP = WM_USER + 4;
inline constexpr UINT PBM_STEPIT = WM_USER + 5;
inline constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
inline constexpr UINT PBM_GETRANGE = WM_USER + 7;
inline constexpr UINT PBM_GETPOS = WM_USER + 8;
inline constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;

// Trackbars.
inline constexpr DWORD TBS_AUTOTICKS = 0x0001;
// TBS_VERT stands the trackbar upright and makes it report with WM_VSCROLL.
inline constexpr DWORD TBS_VERT = 0x0002;
inline constexpr DWORD TBS_NOTICKS = 0x0010;
// TBM_GETPOS is WM_USER itself; the set and size messages leave gaps in the numbering.
inline constexpr UINT TBM_GETPOS = WM_USER;
inline constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
inline constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
inline constexpr UINT TBM_SETPOS = WM_USER + 5;
inline constexpr UINT TBM_SETRANGE = WM_USER + 6;
inline constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
inline constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
inline constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
inline constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
inline constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
inline constexpr UINT TBM_GETLINESIZE = WM_USER + 24;
// Scroll codes in the low word of the trackbar's WM_HSCROLL or WM_VSCROLL; TB_THUMBTRACK repeats
// while the thumb is dragged and TB_ENDTRACK follows when the input ends.
inline constexpr WORD TB_LINEUP = 0;
inline constexpr WORD TB_LINEDOWN = 1;
inline constexpr WORD TB_PAGEUP = 2;
inline constexpr WORD TB_PAGEDOWN = 3;
inline constexpr WORD TB_THUMBPOSITION = 4;
inline constexpr WORD TB_THUMBTRACK = 5;
inline constexpr WORD TB_TOP = 6;
inline constexpr WORD TB_BOTTOM = 7;
inline constexpr WORD TB_ENDTRACK = 8;

// The system's icons, drawn here (32 by 32, anti-aliased): LoadIcon(NULL, IDI_...) names them.
inline constexpr UINT_PTR IDI_APPLICATION = 32512;
// IDI_ERROR, IDI_WARNING and IDI_INFORMATION are aliases of HAND, EXCLAMATION and ASTERISK, so
// each pair gives the same icon; the five distinct numbers run from 32512 to 32516.
inline constexpr UINT_PTR IDI_HAND = 32513;
inline constexpr UINT_PTR IDI_ERROR = IDI_HAND;
inline constexpr UINT_PTR IDI_QUESTION = 32514;
inline constexpr UINT_PTR IDI_EXCLAMATION = 32515;
inline constexpr UINT_PTR IDI_WARNING = IDI_EXCLAMATION;
inline constexpr UINT_PTR IDI_ASTERISK = 32516;
inline constexpr UINT_PTR IDI_INFORMATION = IDI_ASTERISK;
// An icon drawn at (x, y) covers x to x + 31 and y to y + 31.
inline constexpr int kIconSize = 32;
// Draws one of the system's icons with its top-left corner at (x, y); FALSE for another handle.
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);

// Message boxes.
inline constexpr UINT MB_OK = 0x0;
// The type word splits into nibbles read through their masks: the buttons in the low one, the icon
// in the next, the default button in the third; MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is
// 0x124, which gives 4, 0x20 and 0x100.
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0xF0;
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFMASK = 0xF00;
// Modality and placement bits above MB_DEFMASK; MB_APPLMODAL is zero, the case when neither of the
// other modality bits is set.
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;
// A message box is a dialog ("#32770"); its text is the static control of this ID.
inline constexpr int kMessageBoxTextId = 0xFFFF;

// A modal box with the text, the caption (NULL: "오류") and the buttons and icon of type, owned
// by owner, which is disabled while it shows; the pressed button's ID (IDOK, IDCANCEL...).
// Escape and the close box give IDCANCEL where there is a Cancel button (IDOK for a lone OK
// button) and do nothing otherwise, as Windows does.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

} // namespace win
