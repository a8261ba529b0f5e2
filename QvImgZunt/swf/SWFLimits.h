#pragma once

// Every width and bound the movie writer works to, in one place. The fixed widths are what
// players of version 6 files expect for our records; the maxima keep values that a caller may
// pass (pixel sizes, frame counts) inside what the file's fields can carry.

#include <platform/base/Types.h>

namespace swf {

inline constexpr win::LONG kTwipsPerPixel = 20;

// Bit widths of the bit-packed records when their values fit.
inline constexpr int kRectBits = 15;
inline constexpr int kMatrixBits = 31;
inline constexpr int kColorTermBits = 12;
inline constexpr int kShapeMoveBits = 16;
inline constexpr int kShapeEdgeBits = 16;

// The widest fields the records' bit-count fields can announce: five bits of count for a RECT or
// a move-to, four bits of (count - 2) for an edge.
inline constexpr int kMaxFieldBits = 31;
inline constexpr int kMaxEdgeBits = 17;
inline constexpr win::LONG kMaxEdgeDelta = (1 << (kMaxEdgeBits - 1)) - 1;

// Coordinates are kept where a signed field of kMaxFieldBits can hold them.
inline constexpr win::LONG kMaxTwips = (1 << (kMaxFieldBits - 1)) - 1;

// A tag body longer than this takes the long header with a 32-bit length.
inline constexpr win::DWORD kMaxShortTagLength = 62;
inline constexpr win::WORD kLongTagLengthMark = 0x3F;
inline constexpr int kTagCodeShift = 6;

inline constexpr win::BYTE kFileVersion = 6;
inline constexpr win::DWORD kMaxFrameRate = 255;  // 8.8 fixed point in 16 bits
inline constexpr win::DWORD kMaxFrameCount = 0xFFFF;
inline constexpr win::DWORD kMaxDepth = 0xFFFF;

// Saturating pixels-to-twips, so that no picture size overflows a field.
constexpr win::LONG PixelsToTwips(win::LONG pixels)
{
    long long twips = static_cast<long long>(pixels) * kTwipsPerPixel;
    if (twips > kMaxTwips)
        return kMaxTwips;
    if (twips < -kMaxTwips)
        return -kMaxTwips;
    return static_cast<win::LONG>(twips);
}

} // namespace swf
