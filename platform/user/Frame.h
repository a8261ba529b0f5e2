#pragma once

// The non-client frame: caption, close and minimise boxes and borders, drawn in the classic
// grey 3D look, and the edges that controls draw with.
//
// The frame follows the style bits alone: WS_THICKFRAME is a 4-pixel sizing border, WS_DLGFRAME
// (or WS_EX_DLGMODALFRAME) a 3-pixel fixed one, a lone WS_BORDER one pixel, WS_EX_CLIENTEDGE two
// pixels more; WS_CAPTION adds a title bar. A window with none of these (the borderless popups of
// the skinned programs, and WS_OVERLAPPED windows, which Windows would give a caption) keeps its
// whole rectangle as client area. A window that answers WM_NCCALCSIZE itself gets the client
// area it gives within this process; other processes see the frame its style gives.

#include <platform/user/UserTypes.h>

namespace win {

struct NCCALCSIZE_PARAMS {
    RECT rgrc[3];
    WINDOWPOS* lppos;
};

inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CYSMCAPTION = 51;

// Sizes of the frame's parts, in pixels.
inline constexpr int kCaptionHeight = 18;      // the title bar, without the line below it
inline constexpr int kToolCaptionHeight = 15;
inline constexpr int kSizingBorder = 4;
inline constexpr int kFixedBorder = 3;
inline constexpr int kClientEdge = 2;
inline constexpr int kCaptionButtonWidth = 16;
inline constexpr int kCaptionButtonHeight = 14;

inline constexpr UINT BDR_RAISEDOUTER = 0x0001;
inline constexpr UINT BDR_SUNKENOUTER = 0x0002;
inline constexpr UINT BDR_RAISEDINNER = 0x0004;
inline constexpr UINT BDR_SUNKENINNER = 0x0008;
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr UINT BF_LEFT = 0x0001;
inline constexpr UINT BF_TOP = 0x0002;
inline constexpr UINT BF_RIGHT = 0x0004;
inline constexpr UINT BF_BOTTOM = 0x0008;
inline constexpr UINT BF_RECT = 0x000F;
inline constexpr UINT BF_MIDDLE = 0x0800;
inline constexpr UINT BF_ADJUST = 0x2000;

// The window rectangle whose client area is *rect (in and out) for a window of this style.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style);
// The classic two-line 3D edges; with BF_ADJUST the rectangle shrinks to what is inside them.
BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags);

} // namespace win
