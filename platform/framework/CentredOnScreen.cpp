/*
 * Centres a window by halving the gap on each axis: width 800 on a 1920 screen gives x 560.
 */
#include <platform/framework/CentredOnScreen.h>

#include <platform/user/User.h>

namespace fw {

win::POINT CentredOnScreen(win::SIZE size)
{
    using namespace win;
    return {(GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2, (GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2};
}

} // namespace fw
