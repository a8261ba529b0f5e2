#pragma once

// The drawing interface: bitmaps and DIB sections, memory device contexts, pens, brushes, fonts,
// regions, blits and text. Drawing lands in 32-bit surfaces (see GdiTypes.h for the pixel form);
// 24-bit and 1-bit bitmaps can be selected and drawn on, at the price of a conversion per call.
//
// Colour drawing (fills, lines, text) writes pixels with an alpha byte of 0, as Windows does on
// 32-bit bitmaps; blits and raster operations work on all 32 bits. Only AlphaBlend reads alpha.
//
// Handles are checked: a handle that is not a live object of the right kind fails the call with
// ERROR_INVALID_HANDLE instead of being dereferenced.

#include <platform/gdi/GdiTypes.h>

namespace win {

// Bitmaps.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);

// Device contexts. A memory DC starts with a 1 x 1 monochrome bitmap selected, as on Windows,
// so CreateCompatibleBitmap on it gives a monochrome bitmap; pass the screen's DC (NULL here)
// for a 32-bit one.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
int GetObject(HGDIOBJ object, int size, void* out);
DWORD GetObjectType(HGDIOBJ object);
int GetDeviceCaps(HDC hdc, int index);
// The screen size GetDeviceCaps reports; the window layer sets it from the desktop session.
void SetScreenSize(int width, int height);

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* old);
BOOL GetViewportOrgEx(HDC hdc, POINT* out);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int mode);
int GetROP2(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);

// Blits. Source and destination rectangles are in logical units of their DCs.
BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, DWORD rop);
BOOL PatBlt(HDC hdc, int x, int y, int cx, int cy, DWORD rop);
// A negative width or height mirrors.
BOOL StretchBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy, DWORD rop);
// With AC_SRC_ALPHA the source must be premultiplied: each colour byte at most its alpha.
BOOL AlphaBlend(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy, BLENDFUNCTION blend);
BOOL TransparentBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy, UINT key);

// Pixels, fills and shapes.
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
// The brush may also be a system colour index plus one, (HBRUSH)(COLOR_WINDOW + 1).
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* rect);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old);
// Draws from the current position up to, but not including, (x, y).
BOOL LineTo(HDC hdc, int x, int y);
// An inverted dotted frame; drawing it twice restores the pixels.
BOOL DrawFocusRect(HDC hdc, const RECT* rect);

// Pens and brushes. Wide pens are drawn as squares along the path, not with round caps.
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

// Regions: sets of rectangles in bands.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* rect);
int GetRgnBox(HRGN rgn, RECT* box);
int OffsetRgn(HRGN rgn, int dx, int dy);
BOOL EqualRgn(HRGN a, HRGN b);
DWORD GetRegionData(HRGN rgn, DWORD size, RGNDATA* data);
// A region from the rectangles of a RGNDATA (any order, overlapping allowed), built in one pass.
// No transform is supported: `xform` must be NULL.
HRGN ExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data);
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush);
// The DC keeps a copy; NULL removes the clip region. Coordinates are device units.
int SelectClipRgn(HDC hdc, HRGN rgn);
int GetClipBox(HDC hdc, RECT* box);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);

// Fonts and text. Text is UTF-8; counts are in bytes, -1 for a terminated string.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision,
                 DWORD quality, DWORD pitch_and_family, LPCSTR face);
HFONT CreateFontIndirect(const LOGFONT* font);
// The font families of the machine, each once: the Windows faces our face table stands in for
// whose family is installed, then the installed families by their English name. `font` filters by
// lfFaceName when it is not empty; lfCharSet and lfPitchAndFamily are accepted and not used. The
// procedure answers 0 to stop; the result is its last answer. The metrics are those of the face's
// 12-pixel font when `font` names it; a listing of every family passes only the weight and the
// character set, since opening each face of a desktop's many families would take seconds.
using FONTENUMPROC = int (*)(const LOGFONT* font, const TEXTMETRIC* metrics, DWORD type, LPARAM data);
inline constexpr DWORD RASTER_FONTTYPE = 0x0001;
inline constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;
int EnumFontFamiliesEx(HDC hdc, const LOGFONT* font, FONTENUMPROC proc, LPARAM data, DWORD flags);
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count);
BOOL GetTextExtentPoint32(HDC hdc, LPCSTR text, int count, SIZE* size);
// In one pass over the text: how many of its bytes, in whole characters, fit within max_extent
// (fit, when not null) and the width up to the end of the character each byte belongs to (dx,
// when not null, count entries), so that a caller cutting text to a width needs no measuring
// of ever shorter prefixes. Counts are bytes of UTF-8, as everywhere in this layer.
BOOL GetTextExtentExPoint(HDC hdc, LPCSTR text, int count, int max_extent, int* fit, int* dx, SIZE* size);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* metrics);
int GetTextFace(HDC hdc, int size, LPSTR face);
// With DT_MODIFYSTRING the text is written back through the pointer, as on Windows: the buffer
// must be writable and hold count + 4 bytes.
int DrawText(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format);

// Rectangle helpers that painting code uses beside the drawing calls.
BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL IsRectEmpty(const RECT* rect);
BOOL OffsetRect(RECT* rect, int dx, int dy);
BOOL InflateRect(RECT* rect, int dx, int dy);
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL CopyRect(RECT* out, const RECT* in);
BOOL EqualRect(const RECT* a, const RECT* b);

} // namespace win
