#pragma once

// Image lists: a row of pictures of one size, each with its mask, that toolbars, tree views, tab
// controls and extended combo boxes draw from by index. Pictures come from bitmaps (a strip as
// wide as several pictures adds them all), with a 1-bit mask (white is transparent), with a key
// colour, or from a bitmap resource. A 32-bit list keeps each pixel's alpha. Handles are checked:
// one that is not a live list fails the call.

#include <platform/gdi/Gdi.h>

namespace win {

struct ImageListObject;
using HIMAGELIST = ImageListObject*;

inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR = 0x0000;
inline constexpr UINT ILC_COLORDDB = 0x00FE;
inline constexpr UINT ILC_COLOR4 = 0x0004;
inline constexpr UINT ILC_COLOR8 = 0x0008;
inline constexpr UINT ILC_COLOR16 = 0x0010;
inline constexpr UINT ILC_COLOR24 = 0x0018;
inline constexpr UINT ILC_COLOR32 = 0x0020;

inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;
inline constexpr UINT ILD_BLEND25 = 0x0002;
inline constexpr UINT ILD_FOCUS = ILD_BLEND25;
inline constexpr UINT ILD_BLEND50 = 0x0004;
inline constexpr UINT ILD_SELECTED = ILD_BLEND50;
inline constexpr UINT ILD_BLEND = ILD_BLEND50;
inline constexpr UINT ILD_MASK = 0x0010;

inline constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// LoadImage's flags, as ImageList_LoadImage takes them (its type is IMAGE_BITMAP).
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_CREATEDIBSECTION = 0x2000;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;

// cx by cy pictures; `grow` is accepted for the programs' sake (the list grows as needed).
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
// Adds every picture of the bitmap (its width divided by the list's); the first one's index, or
// -1. mask may be NULL: the pictures are then opaque (or keep their alpha in a 32-bit list).
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// As ImageList_Add, with every pixel of the key colour transparent.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF key);
// Replaces picture index; FALSE when there is none.
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// Removes picture index, or all of them with -1.
BOOL ImageList_Remove(HIMAGELIST list, int index);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// The colour the transparent parts are drawn in with ILD_NORMAL (CLR_NONE: left as they are).
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
// Draws picture index with its top-left corner at (x, y): ILD_TRANSPARENT leaves the masked
// parts alone, ILD_BLEND50 tints the picture with the highlight colour (a selected item),
// ILD_MASK draws the mask itself (black where the picture is).
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style);
// As ImageList_Draw, with a background colour and a blend colour of the caller's.
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC hdc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style);
// A list from a bitmap resource (BMP bytes, 8, 24 or 32 bits) cut into pictures cx wide, with
// key as the transparent colour (CLR_NONE: none); NULL when the resource is missing or does not
// parse.
HIMAGELIST ImageList_LoadImage(HINSTANCE instance, LPCSTR name, int cx, int grow, COLORREF key, UINT type, UINT flags);
// A new list with the same pictures.
HIMAGELIST ImageList_Duplicate(HIMAGELIST list);

} // namespace win
