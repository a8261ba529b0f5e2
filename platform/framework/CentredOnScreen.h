#pragma once

// Placing a window in the middle of the screen.

#include <platform/base/Types.h>

namespace fw {

// The top-left corner that puts a window of size in the middle of the screen: the whole screen,
// the taskbar's strip included, not the work area. A window larger than the screen gets a
// negative corner, its overhang shared by both sides.
win::POINT CentredOnScreen(win::SIZE size);

} // namespace fw
