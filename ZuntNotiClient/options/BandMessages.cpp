/*
 * Posts option-change and search-history messages to toolbar band message windows by walking the
 * window tree. Each public function starts EnumWindows over the top-level windows, and each
 * callback looks at the children of one of them. Change-option checks the children of every
 * top-level window and compares class names with case. Remove-search-text checks only the children
 * of browser frames and ignores case. Every callback returns TRUE, so the walk never stops early.
 */
#include "BandMessages.h"

#include <ZuntNotiClient/NotiMessages.h>
#include <shared/channels/ZuntChannels.h>

#include <strings.h>

#include <cstring>

using namespace win;

namespace {

// Class names are read as far as the band's own code reads them.
constexpr int kChangeOptionClassChars = 255;
constexpr int kSearchTextClassChars = 100;

bool ClassIs(HWND hwnd, const char* name, int chars, bool any_case)
{
    // The buffer fits the larger limit, and chars + 1 leaves room for the terminator. With 100, a
    // longer class name is cut to 100 characters before it is compared.
    char buffer[kChangeOptionClassChars + 1] = {};
    GetClassName(hwnd, buffer, chars + 1);
    return any_case ? strcasecmp(buffer, name) == 0 : std::strcmp(buffer, name) == 0;
}

BOOL PostChangeOptionProc(HWND hwnd, LPARAM)
{
    if (ClassIs(hwnd, zunt::kToolBarMsgWindowClass, kChangeOptionClassChars, false))
        PostMessage(hwnd, WMZ_CHANGEOPTION, 0, 0);
    // Returning TRUE keeps the walk going, so every matching window gets the message, not only the
    // first.
    return TRUE;
}

BOOL EnumTopWindowsForChangeOptionProc(HWND hwnd, LPARAM)
{
    // EnumChildWindows reaches descendants at any depth, so a band window nested inside the
    // browser is still found.
    EnumChildWindows(hwnd, PostChangeOptionProc, 0);
    return TRUE;
}

BOOL PostRemoveSearchTextProc(HWND hwnd, LPARAM)
{
    if (ClassIs(hwnd, zunt::kToolBarMsgWindowClass, kSearchTextClassChars, true))
        PostMessage(hwnd, WMZ_REMOVESCHTEXT, 0, 0);
    return TRUE;
}

BOOL EnumIEFramesForSearchTextProc(HWND hwnd, LPARAM)
{
    if (ClassIs(hwnd, zunt::kBrowserFrameClass, kSearchTextClassChars, true))
        EnumChildWindows(hwnd, PostRemoveSearchTextProc, 0);
    return TRUE;
}

} // namespace

void PostChangeOptionToBands() { EnumWindows(EnumTopWindowsForChangeOptionProc, 0); }

void PostRemoveSearchTextToBands() { EnumWindows(EnumIEFramesForSearchTextProc, 0); }
