#pragma once

// The movies of Flash mode: a slide show that shows every picture for its display time with the
// transition chosen for it, or, for exactly two pictures whose first has the mouse-over effect, a
// two-frame flip show that swaps them while the pointer is over them.
//
// Where the first form of the control went wrong, this one does not:
// - the flip show's two buttons share one hit area, the union of both pictures, so a pointer
//   that leaves the second picture always brings the first back, whatever their sizes;
// - a picture that slides in shows on stage from the effect's first frame on, so every frame of
//   the effect moves it (a three-frame move is three steps, not a still and a jump);
// - each picture is centred on white straight from its composite: one JPEG encoding (the size
//   loop's), not a second one of an intermediate file.

#include <platform/base/Types.h>

#include <string>

class COutputFiles;

class CSwfComposer {
public:
    // The effects of the image pool's option popup.
    enum Effect : int {
        EFFECT_NONE = 0,
        EFFECT_FADE_WHITE = 1,
        EFFECT_FADE_BLACK = 2,
        EFFECT_TO_RIGHT = 3,
        EFFECT_TO_LEFT = 4,
        EFFECT_UPWARD = 5,
        EFFECT_DOWNWARD = 6,
        EFFECT_MOUSE_OVER = 7,
    };

    explicit CSwfComposer(COutputFiles& files) : files_(files) {}

    // The largest width and height over all pictures.
    win::SIZE StageSize() const;
    // The flip show or the slide show. Fills what is asked for: the stage and the written file's
    // size (0 when it could not be written). FALSE when there is no picture or nothing was written.
    win::BOOL MakeSwf(const std::string& path, int frame_rate, win::LONG* width, win::LONG* height, win::DWORD* size);
    win::BOOL MakeSlideShowSwf(const std::string& path, int frame_rate, win::LONG* width, win::LONG* height,
                               win::DWORD* size);
    win::BOOL MakeFlipSwf(const std::string& path, int frame_rate, win::LONG* width, win::LONG* height,
                          win::DWORD* size);

private:
    // Picture p centred on a white stage, written as a JPEG within the bound; "" when it failed.
    std::string WriteStagePicture(int picture, win::SIZE stage);
    win::BOOL Finish(const std::string& path, win::SIZE stage, win::LONG* width, win::LONG* height,
                     win::DWORD* size, bool saved);

    COutputFiles& files_;
};
