#pragma once

// The pool's fixed sizes.
namespace pool {
inline constexpr int kMaxPictures = 10;
inline constexpr int kVisibleThumbs = 5;
inline constexpr int kThumbWidth = 78;
inline constexpr int kThumbHeight = 53;
inline constexpr int kThumbStep = 100; // box width plus the gap of 22
inline constexpr int kEffectCount = 8;  // the last only for exactly two pictures
inline constexpr int kTimeCount = 6;
} // namespace pool

// Command identifiers of the pool's buttons.
enum PoolCommand : int {
    IDC_POOL_ADD = 120,
    IDC_POOL_DELETE = 121,
    IDC_POOL_SCROLL_LEFT = 122,
    IDC_POOL_SCROLL_RIGHT = 123,
    IDC_POOL_OPTION_FIRST = 124, // to 128, one per slot
    IDC_POOL_OPTION_APPLY = 153,
    IDC_POOL_EXPLORE = 163,
};

// The output modes of the control.
enum EditorMode : int { MODE_NORMAL = 0, MODE_DIRECT = 1, MODE_FLASH = 2, MODE_SIMPLE = 3 };
