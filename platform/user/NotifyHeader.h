#pragma once

// The record every WM_NOTIFY carries first (lParam), naming the control and its notification.

#include <platform/base/Types.h>

namespace win {

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

} // namespace win
