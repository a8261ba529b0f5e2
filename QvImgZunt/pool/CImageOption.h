#pragma once

// The per-picture option popup of Flash mode: a transition effect and a display time.

#include <platform/base/Types.h>

#include <string>
#include <vector>

class CImageOption {
public:
    // The effects offered for a pool of that many pictures, the stored choices selected (an
    // effect not offered shows the first, and is kept until the member applies).
    void FillEffectCombo(int pool_count, int effect, int time);
    static const char* EffectText(int index);
    static const char* TimeText(int index);

    bool shown = false;
    int entry = -1;
    int effect_items = 0;
    int effect_selection = 0;
    int time_selection = 1;
    win::RECT place{};
};
