#pragma once

// The extended combo box (WC_COMBOBOXEX): a combo box whose items carry an image of the control's
// image list, an indent and a parameter. The combo box inside (CBEM_GETCOMBOCONTROL) and its edit
// (CBEM_GETEDITCONTROL) are ordinary controls; the CB_ messages reach the inner combo box and its
// WM_COMMAND news reach the parent as the extended control's own. CBEN_BEGINEDIT tells the
// parent when the edit takes the focus, CBEN_ENDEDIT when it lets go.

#include <platform/user/ImageList.h>
#include <platform/user/NotifyHeader.h>
#include <platform/user/UserTypes.h>

namespace win {

inline constexpr const char* WC_COMBOBOXEX = "ComboBoxEx32";

inline constexpr DWORD CBES_EX_NOEDITIMAGE = 0x00000001;
inline constexpr DWORD CBES_EX_NOEDITIMAGEINDENT = 0x00000002;
inline constexpr DWORD CBES_EX_CASESENSITIVE = 0x00000010;

inline constexpr UINT CBEIF_TEXT = 0x00000001;
inline constexpr UINT CBEIF_IMAGE = 0x00000002;
inline constexpr UINT CBEIF_SELECTEDIMAGE = 0x00000004;
inline constexpr UINT CBEIF_OVERLAY = 0x00000008;
inline constexpr UINT CBEIF_INDENT = 0x00000010;
inline constexpr UINT CBEIF_LPARAM = 0x00000020;

struct COMBOBOXEXITEM {
    UINT mask;
    INT_PTR iItem; // -1: at the end
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int iOverlay;
    int iIndent; // in steps of ten pixels
    LPARAM lParam;
};

inline constexpr UINT CBEM_INSERTITEM = WM_USER + 1;
inline constexpr UINT CBEM_SETIMAGELIST = WM_USER + 2;
inline constexpr UINT CBEM_GETIMAGELIST = WM_USER + 3;
inline constexpr UINT CBEM_GETITEM = WM_USER + 4;
inline constexpr UINT CBEM_SETITEM = WM_USER + 5;
inline constexpr UINT CBEM_DELETEITEM = 0x0144; // CB_DELETESTRING
inline constexpr UINT CBEM_GETCOMBOCONTROL = WM_USER + 6;
inline constexpr UINT CBEM_GETEDITCONTROL = WM_USER + 7;
inline constexpr UINT CBEM_SETEXSTYLE = WM_USER + 8;
inline constexpr UINT CBEM_GETEXSTYLE = WM_USER + 9;
inline constexpr UINT CBEM_HASEDITCHANGED = WM_USER + 10;
inline constexpr UINT CBEM_SETEXTENDEDSTYLE = WM_USER + 14; // (mask, style)
inline constexpr UINT CBEM_GETEXTENDEDSTYLE = CBEM_GETEXSTYLE;

inline constexpr UINT CBEN_FIRST = static_cast<UINT>(-800);
inline constexpr UINT CBEN_INSERTITEM = CBEN_FIRST - 1;
inline constexpr UINT CBEN_DELETEITEM = CBEN_FIRST - 2;
inline constexpr UINT CBEN_BEGINEDIT = CBEN_FIRST - 4;
inline constexpr UINT CBEN_ENDEDIT = CBEN_FIRST - 5;

struct NMCOMBOBOXEX {
    NMHDR hdr;
    COMBOBOXEXITEM ceItem;
};

} // namespace win
