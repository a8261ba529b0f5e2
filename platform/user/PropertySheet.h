#pragma once

// Property sheets: a dialog with a strip of tabs, one page per tab, and the standard buttons OK,
// Cancel, Apply (and Help when asked for). A page is a child dialog made from its own template the
// first time its tab is shown; pages never shown are never made, so OK and Cancel reach only the
// pages that exist. The sheet tells its pages what happens with WM_NOTIFY (PSN_*), and a page
// answers through DWLP_MSGRESULT, as on Windows.
//
// The tabs are a tab control (PSM_GETTABCONTROL); the sheet refuses its TCN_SELCHANGING when the
// page will not let go. The standard buttons are ordinary children with their usual IDs, so a
// program moves them, hides them or adds a button of its own beside them.
//
// Kept small: pages come as an array of PROPSHEETPAGE (no page handles, no wizard mode), the
// template is a DIALOGTEMPLATE table or an RT_DIALOG resource, and PSH_PROPTITLE, icons and
// context help are not shown.

#include <platform/user/Dialog.h>
#include <platform/user/NotifyHeader.h>
#include <platform/user/TabControl.h>
#include <platform/user/UserTypes.h>

namespace win {

struct PROPSHEETPAGE;
using LPFNPSPCALLBACK = UINT (*)(HWND, UINT, PROPSHEETPAGE*);
using PFNPROPSHEETCALLBACK = int (*)(HWND, UINT, LPARAM);

inline constexpr DWORD PSP_DEFAULT = 0x0000;
inline constexpr DWORD PSP_DLGINDIRECT = 0x0001;
inline constexpr DWORD PSP_USETITLE = 0x0008;
inline constexpr DWORD PSP_HASHELP = 0x0020;
inline constexpr DWORD PSP_USECALLBACK = 0x0080;
inline constexpr UINT PSPCB_RELEASE = 1;
inline constexpr UINT PSPCB_CREATE = 2;

inline constexpr DWORD PSH_DEFAULT = 0x0000;
inline constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
inline constexpr DWORD PSH_USECALLBACK = 0x0100;
inline constexpr DWORD PSH_HASHELP = 0x0200;
inline constexpr DWORD PSH_MODELESS = 0x0400;
inline constexpr DWORD PSH_NOCONTEXTHELP = 0x02000000;
inline constexpr UINT PSCB_INITIALIZED = 1;

// One page. With PSP_DLGINDIRECT, pResource is its template; otherwise pszTemplate names the
// RT_DIALOG resource of hInstance. The page's WM_INITDIALOG carries the sheet's own copy of this
// record as its lParam. With PSP_USECALLBACK, pfnCallback hears PSPCB_CREATE just before the
// page is made (returning 0 refuses the page) and PSPCB_RELEASE when the sheet lets it go.
struct PROPSHEETPAGE {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCSTR pszTemplate;
    const DIALOGTEMPLATE* pResource;
    LPCSTR pszTitle; // with PSP_USETITLE; else the template's caption
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACK pfnCallback;
};

// With PSH_USECALLBACK, pfnCallback hears PSCB_INITIALIZED once the sheet, its buttons and its
// start page are made, before the sheet shows.
struct PROPSHEETHEADER {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    LPCSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
    const PROPSHEETPAGE* ppsp;
    PFNPROPSHEETCALLBACK pfnCallback;
};

struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam; // PSN_APPLY: TRUE when OK was pressed, FALSE for Apply
};

inline constexpr UINT PSN_SETACTIVE = static_cast<UINT>(-200);
inline constexpr UINT PSN_KILLACTIVE = static_cast<UINT>(-201); // TRUE keeps the page
inline constexpr UINT PSN_APPLY = static_cast<UINT>(-202);      // a PSNRET_ value
inline constexpr UINT PSN_RESET = static_cast<UINT>(-203);
inline constexpr UINT PSN_HELP = static_cast<UINT>(-205);
inline constexpr UINT PSN_QUERYCANCEL = static_cast<UINT>(-209); // TRUE keeps the sheet
inline constexpr LRESULT PSNRET_NOERROR = 0;
inline constexpr LRESULT PSNRET_INVALID = 1;               // the sheet stays, showing this page
inline constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;  // the sheet stays on its page

inline constexpr UINT PSM_SETCURSEL = WM_USER + 101;  // (index, 0): TRUE when shown
inline constexpr UINT PSM_CHANGED = WM_USER + 104;    // (page, 0): enables Apply
inline constexpr UINT PSM_CANCELTOCLOSE = WM_USER + 107;
inline constexpr UINT PSM_UNCHANGED = WM_USER + 109;  // (page, 0)
inline constexpr UINT PSM_APPLY = WM_USER + 110;      // TRUE when every page applied
inline constexpr UINT PSM_SETTITLE = WM_USER + 111;   // (0, text)
inline constexpr UINT PSM_PRESSBUTTON = WM_USER + 113; // (PSBTN_, 0)
inline constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;
inline constexpr UINT PSM_ISDIALOGMESSAGE = WM_USER + 117; // (0, MSG*)
inline constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
inline constexpr UINT PSM_INDEXTOHWND = WM_USER + 130;
inline constexpr WPARAM PSBTN_OK = 3;
inline constexpr WPARAM PSBTN_APPLYNOW = 4;
inline constexpr WPARAM PSBTN_CANCEL = 5;
inline constexpr WPARAM PSBTN_HELP = 6;

inline constexpr int IDHELP = 9;
inline constexpr int ID_APPLY_NOW = 0x3021;
inline constexpr int kSheetTabControlId = 0x3020;

// A sheet has at most this many pages.
inline constexpr UINT kPropertySheetMaxPages = 64;

// Modal: 1 when OK ended the sheet or Apply had applied the pages, 0 when cancelled, -1 when the
// sheet could not be made (no pages, too many, a start page out of range, a page template that
// does not parse; GetLastError says which). With PSH_MODELESS: the sheet's window, or 0.
INT_PTR PropertySheet(const PROPSHEETHEADER* header);

// The sheet's handling of msg, as IsDialogMessage for a sheet: Tab across the page's controls
// and the sheet's buttons, Ctrl+Tab and Ctrl+PageDown/PageUp between pages, Enter and Escape for
// OK and Cancel. What PSM_ISDIALOGMESSAGE answers.
BOOL IsPropertySheetMessage(HWND sheet, MSG* msg);

} // namespace win
