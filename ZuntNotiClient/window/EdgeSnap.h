#pragma once

// The snap of the member's drags, shared by the main window, the billboard and the mini bar: an
// edge that comes within a window's snap distance (inclusive) of a target edge is put on it.
// Each window keeps its own distance; the rules run in the order given, so a later target that
// is also near wins.

#include <platform/base/Types.h>

namespace EdgeSnap {

// Puts edge on target when it lies within distance of it; true when it did.
bool Edge(int& edge, int target, int distance);

// One axis of a window: moves [start, start + length) so that its start (far_end false) or its
// end lies on target, when that edge lies within distance of it; true when it moved.
bool Span(int& start, int length, bool far_end, int target, int distance);

// A window of size at `at` snapped to an area's edges: each of its edges onto the same edge of the
// area (left onto left, bottom onto bottom).
void Inside(win::POINT& at, win::SIZE size, const win::RECT& area, int distance);

// A window of size at `at` snapped to another window: each of its edges onto either edge of the
// other, so that the two meet side by side or line up.
void Beside(win::POINT& at, win::SIZE size, const win::RECT& other, int distance);

} // namespace EdgeSnap
