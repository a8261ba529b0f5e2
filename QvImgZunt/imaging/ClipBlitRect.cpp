#include <QvImgZunt/imaging/ClipBlitRect.h>

#include <algorithm>
#include <cstdint>

namespace {

bool ClipAxis(int& pos, int& size, int limit, int& cut)
{
    const std::int64_t start = pos, end = std::int64_t{pos} + size;
    cut = 0;
    if (start > limit - 1 || end < 0 || size <= 0)
        return false;
    const std::int64_t lo = std::max<std::int64_t>(start, 0), hi = std::min<std::int64_t>(end, limit);
    if (hi <= lo)
        return false;
    cut = static_cast<int>(lo - start);
    pos = static_cast<int>(lo);
    size = static_cast<int>(hi - lo);
    return true;
}

} // namespace

bool ClipBlitRect(int& x, int& y, int& width, int& height, int dst_width, int dst_height, int& cut_left, int& cut_top)
{
    int nx = x, ny = y, nw = width, nh = height;
    if (!ClipAxis(nx, nw, dst_width, cut_left) || !ClipAxis(ny, nh, dst_height, cut_top))
        return false;
    x = nx;
    y = ny;
    width = nw;
    height = nh;
    return true;
}
