#pragma once

// What crosses between the notifier and the band: the names of the registered window messages,
// the capture request, the WM_COPYDATA scrap and the window classes through which the two find
// each other. Both sides compile these; neither links the other.

#include <platform/user/User.h>

#include <string>

namespace zunt {

// Registered message names. Each side registers the ones it sends or receives.
inline constexpr const char* kWmzCapture = "WMZ_CAPTURE";
inline constexpr const char* kWmzIsLogin = "WMZ_ISLOGIN";
inline constexpr const char* kWmzCloseMsgBox = "WMZ_CLOSEMSGBOX";
inline constexpr const char* kWmzOpenNewPost = "WMZ_OPENNEWPOST";
inline constexpr const char* kWmzOpenOption = "WMZ_OPENOPTION";
inline constexpr const char* kWmzLogout = "WMZ_LOGOUT";
inline constexpr const char* kWmzGetZuntId = "WMZ_GETZUNTID";
inline constexpr const char* kWmzShowAlertMessage = "WMZ_SHOWALERTMESSAGE";
inline constexpr const char* kWmzMiniSnabberShow = "WMZ_MINISNABBERSHOW";
inline constexpr const char* kWmzChangeOption = "WMZ_CHANGEOPTION";
inline constexpr const char* kWmzRemoveSchText = "WMZ_REMOVESCHTEXT";
inline constexpr const char* kWmzLoginSuccess = "WMZ_LOGINSUCCESS";
inline constexpr const char* kWmzOpenMyZunt = "WMZ_OPENMYZUNT";
inline constexpr const char* kWmzMiniSnabber = "WMZ_MINISNABBER";
inline constexpr const char* kWmzLogin = "WMZ_LOGIN";
inline constexpr const char* kWmzRelogin = "WMZ_RELOGIN";
inline constexpr const char* kWmzUpdate = "WMZ_UPDATE";
inline constexpr const char* kWmzPacketReceived = "WMZ_PACKET_RECEIVED";

// wParam of WMZ_CAPTURE.
enum CaptureKind : win::WPARAM {
    kCaptureSelection = 0,
    kCaptureElement = 1,
    kCaptureBlogAddress = 2,
    kCaptureAddress = 3,
    kCaptureArea = 5,
};

// dwData of the scrap's WM_COPYDATA.
enum ScrapCode : win::ULONG_PTR {
    kScrapContent = 1,
    kScrapBlogAddress = 2,
    kScrapAddress = 3,
};

inline constexpr const char* kNotifierWindowClass = "ZuntNotiClientClass";
inline constexpr const char* kCaptureWindowClass = "ZuntCaptureWnd_Class";
inline constexpr const char* kToolBarMsgWindowClass = "SnabberToolBarMsgWnd_Class";
inline constexpr const char* kToolTipWindowClass = "CZuntToolTipWnd_Class";
inline constexpr const char* kBrowserFrameClass = "IEFrame";

// The guide-tip anchor of WMZ_CAPTURE: x in the high 16 bits, y in the low 16 bits, each a
// signed screen coordinate; 0 means no anchor.
win::LPARAM PackAnchor(win::POINT point);
win::POINT UnpackAnchor(win::LPARAM lparam);

// The scrap's text, copied out of the sender's record. The copy has room for a terminator
// after cbData bytes rounded up to whole UTF-16 units, so an odd length still ends in a whole
// zero character; the odd byte becomes the low byte of the last unit.
std::u16string ReadScrapText(const win::COPYDATASTRUCT& data);

// The band's side: sends a scrap to the notifier's window, blocking until it is handled.
win::LRESULT SendScrap(win::HWND notifier, win::HWND sender, ScrapCode code, const std::u16string& text);

} // namespace zunt
