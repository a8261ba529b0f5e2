#pragma once

// Covers the switch between two pictures with a full-stage colour rectangle that fades in over
// the outgoing picture's last frames and out over the incoming one's first frames.

#include <QvImgZunt/swf/EM_SWFEffect.h>

#include <platform/base/Types.h>

class SWFMovie;

class EM_SWFColorOverEffect2D : public EM_SWFEffect {
public:
    // The rectangle goes on the given depth layer of the movie; colour 0xAARRGGBB.
    EM_SWFColorOverEffect2D(SWFMovie* movie, EM_SWFObject* from, EM_SWFObject* to, int frames, int layer,
                            win::DWORD color);

    // Adds the rectangle to the movie's objects.
    void Generate() override;
    void GetFrameSpan() override;

private:
    SWFMovie* m_movie;
    int m_layer;
    win::DWORD m_color;
};
