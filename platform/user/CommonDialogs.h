#pragma once

// The common dialogs this system uses: the open-file dialog and the colour dialog, both our own
// dialogs in the classic look, run modally on the calling thread with the owner disabled.
//
// GetOpenFileName browses the Windows paths of the file layer (drive C: in the prefix, Z: the
// Linux root): a folder box with the folder's ancestors and the drives, a button to go up, the
// list of folders and of the files the chosen filter matches, a file-name box and the filter
// box. A typed name is taken against the current folder (an absolute path stands alone; a folder
// is entered; a wildcard becomes the filter). With OFN_ALLOWMULTISELECT, several names in double
// quotes give the Windows result form: the folder, a NUL, each name and a NUL, and a second NUL
// at the end (nFileOffset is the first name's offset). Explorer-style hooks get a child dialog of
// the dialog (GetParent gives the dialog), WM_INITDIALOG with the OPENFILENAME, and the CDN_
// notices; a CDN_FILEOK answered non-zero through DWLP_MSGRESULT keeps the dialog open.
//
// Both return FALSE when cancelled, with CommDlgExtendedError 0, and FALSE with a CDERR_/FNERR_
// code when the request is bad (its size, a missing hook or template, a result buffer too small;
// for FNERR_BUFFERTOOSMALL the first two bytes of lpstrFile hold the size needed).
//
// Kept small: no save dialog, no network places, no thumbnails or details view (the shell view
// is a list box that takes its usual ID, 1121, and ignores view commands), the list picks one
// name at a time (several are typed in quotes), and CDM_ messages are not answered.

#include <platform/user/Dialog.h>
#include <platform/user/NotifyHeader.h>
#include <platform/user/UserTypes.h>

namespace win {

using LPOFNHOOKPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPCCHOOKPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
inline constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;
inline constexpr DWORD OFN_NODEREFERENCELINKS = 0x00100000;
inline constexpr DWORD OFN_ENABLESIZING = 0x00800000;

// lpstrFilter: pairs of a description and its patterns ("*.jpg; *.gif"), each NUL-terminated,
// and a second NUL at the end. nFilterIndex counts from 1. lpstrDefExt is added (up to its first
// ';') to a typed name without an extension that does not exist as typed.
struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter; // not used
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile; // in: the first name (or path) shown; out: the result
    DWORD nMaxFile;
    LPSTR lpstrFileTitle; // out: the chosen name without its folder
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName; // with OFN_ENABLETEMPLATE: the hook's RT_DIALOG in hInstance
};

struct OFNOTIFY {
    NMHDR hdr; // hwndFrom: the dialog
    OPENFILENAME* lpOFN;
    LPSTR pszFile;
};

inline constexpr UINT CDN_INITDONE = static_cast<UINT>(-601);
inline constexpr UINT CDN_SELCHANGE = static_cast<UINT>(-602);
inline constexpr UINT CDN_FOLDERCHANGE = static_cast<UINT>(-603);
inline constexpr UINT CDN_HELP = static_cast<UINT>(-605);
inline constexpr UINT CDN_FILEOK = static_cast<UINT>(-606);
inline constexpr UINT CDN_TYPECHANGE = static_cast<UINT>(-607);

// The open-file dialog's controls.
inline constexpr int kOpenFileNameId = 1152;   // edt1
inline constexpr int kOpenFileTypeId = 1136;   // cmb1
inline constexpr int kOpenFileFolderId = 1137; // cmb2
inline constexpr int kOpenFileListId = 1121;   // lst2, the shell view
inline constexpr int kOpenFileUpId = 0xA001;
// The default client size and the smallest one sizing keeps.
inline constexpr int kOpenFileWidth = 520;
inline constexpr int kOpenFileHeight = 330;

inline constexpr DWORD CC_RGBINIT = 0x00000001;
inline constexpr DWORD CC_FULLOPEN = 0x00000002;
inline constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004;
inline constexpr DWORD CC_ENABLEHOOK = 0x00000010;
inline constexpr DWORD CC_SOLIDCOLOR = 0x00000080;
inline constexpr DWORD CC_ANYCOLOR = 0x00000100;

// lpCustColors: the 16 custom colours, read and written back on OK.
struct CHOOSECOLOR {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult; // with CC_RGBINIT the colour chosen first; out: the chosen colour
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook; // with CC_ENABLEHOOK: the dialog's messages first, WM_INITDIALOG with this record
    LPCSTR lpTemplateName;
};

// The colour dialog's controls: the basic colours' grid, the custom colours' grid, the sample,
// the red, green and blue boxes, and the button that adds to the custom colours.
inline constexpr int kColorBasicId = 720;
inline constexpr int kColorCustomId = 721;
inline constexpr int kColorSampleId = 709;
inline constexpr int kColorRedId = 706;
inline constexpr int kColorGreenId = 707;
inline constexpr int kColorBlueId = 708;
inline constexpr int kColorAddCustomId = 712;
inline constexpr int kColorBasicCount = 48;
inline constexpr int kColorCustomCount = 16;

inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD CDERR_FINDRESFAILURE = 0x0006;
inline constexpr DWORD CDERR_NOHOOK = 0x000B;
inline constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
inline constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

BOOL GetOpenFileName(OPENFILENAME* request);
// The same dialog for a name to save under ("다른 이름으로 저장", the button "저장"): one name,
// which need not exist; with OFN_OVERWRITEPROMPT an existing file is replaced only when the member
// answers Yes to "<name>이(가) 이미 있습니다. 바꾸시겠습니까?".
BOOL GetSaveFileName(OPENFILENAME* request);
BOOL ChooseColor(CHOOSECOLOR* request);
// The reason the calling thread's last common dialog returned FALSE; 0 after a cancel.
DWORD CommDlgExtendedError();

} // namespace win
