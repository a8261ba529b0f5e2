#pragma once

// A scene of the skin for the tests and the demo: a parent window holding one button of each
// kind, and beside it a window shaped by its background picture. The parent records the
// commands its buttons post and draws the arrow button's owner-drawn menu items.

#include <shared/skin/CPngArrowButton.h>
#include <shared/skin/CPngButton.h>
#include <shared/skin/CPngCheckButton.h>
#include <shared/skin/CPngNumberButton.h>
#include <shared/skin/CPngPushButton.h>

#include <platform/framework/Wnd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The pictures the scene's module embeds (see CMakeLists.txt).
inline constexpr win::UINT kPngButton = 201;
inline constexpr win::UINT kPngArrowButton = 202;
inline constexpr win::UINT kPngPushButton = 203;
inline constexpr win::UINT kPngCheckButton = 204;
inline constexpr win::UINT kPngCheckButtonOn = 205;
inline constexpr win::UINT kPngNumberButton = 206;
inline constexpr win::UINT kPngShapedBackground = 207;
inline constexpr win::UINT kNotAPicture = 298;
inline constexpr win::UINT kMissingPicture = 299;

// Commands of the scene's buttons, and of the items in the arrow button's menus.
inline constexpr win::UINT kCmdPlain = 2001;
inline constexpr win::UINT kCmdArrow = 2002;
inline constexpr win::UINT kCmdPush = 2003;
inline constexpr win::UINT kCmdCheck = 2004;
inline constexpr win::UINT kCmdNumber = 2005;
inline constexpr win::UINT kCmdWideNumber = 2007;
inline constexpr win::UINT kCmdMenuFirst = 3001;
inline constexpr win::UINT kCmdMenuSecond = 3002;
inline constexpr win::UINT kCmdOtherMenu = 3101;

// Where the scene sits on the screen; every button is kButtonTop below the parent's top.
inline constexpr win::POINT kParentOrigin{100, 100};
inline constexpr int kParentWidth = 460;
inline constexpr int kParentHeight = 80;
inline constexpr int kButtonTop = 20;
inline constexpr win::POINT kShapedOrigin{100, 240};
inline constexpr win::COLORREF kParentColour = win::RGB(0xF0, 0xF0, 0xE8);
inline constexpr int kSceneItemWidth = 120;
inline constexpr int kSceneItemHeight = 22;
inline constexpr win::COLORREF kMenuItemColour = win::RGB(0xFF, 0xE0, 0x40);
inline constexpr win::COLORREF kMenuHotColour = win::RGB(0xFF, 0x80, 0x00);

struct PostedCommand {
    win::WPARAM wparam;
    win::LPARAM lparam;
    // The check button's flag as the parent read it when the command arrived.
    win::BOOL check_state;
};

class SkinScene {
public:
    SkinScene();
    ~SkinScene();

    win::HWND Parent() const { return m_parent; }
    win::HWND Shaped() const { return m_shaped; }
    // The buttons in the order they stand, left to right.
    std::vector<CPngButton*> Buttons();
    // A screen point at the centre of a button.
    static win::POINT Centre(const CPngButton& button);

    CPngButton plain{kCmdPlain, kPngButton};
    CPngArrowButton arrow{kCmdArrow, kPngArrowButton, 0};
    CPngPushButton push{kCmdPush, kPngPushButton};
    CPngCheckButton check{kCmdCheck, kPngCheckButton, kPngCheckButtonOn};
    CPngNumberButton number{kCmdNumber, kPngNumberButton};

    std::vector<PostedCommand> commands;
    // The labels of the owner-drawn menu items, as the parent drew them.
    std::vector<std::string> menu_labels;

    // The procedures of the parent's and the shaped window's classes.
    win::LRESULT ParentProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
    static win::LRESULT ShapedProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

private:

    win::HWND m_parent = nullptr;
    win::HWND m_shaped = nullptr;
};

// Handles what is queued for this thread, painting included.
void Pump();
// Runs `steps` on a second thread, which injects input, while this thread handles what the
// input makes happen; true when every step succeeded.
bool Inject(const std::function<bool()>& steps);
// Pumps until `done` holds or kWaitLimitMs passes; the result of `done` at the end.
inline constexpr win::DWORD kWaitLimitMs = 5000;
bool PumpUntil(const std::function<bool()>& done);
