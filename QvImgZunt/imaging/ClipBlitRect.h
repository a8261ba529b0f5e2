#pragma once

// Cuts a destination rectangle (x, y, width, height) to a destination of dst_width x dst_height.
// False when it lies wholly outside; otherwise true, with a negative x or y moved to 0 and the
// amounts cut off at the left and the top reported, and a rectangle reaching past the right or
// bottom edge shortened. Arithmetic is 64-bit, so extreme rectangles cannot wrap.
bool ClipBlitRect(int& x, int& y, int& width, int& height, int dst_width, int dst_height, int& cut_left, int& cut_top);
