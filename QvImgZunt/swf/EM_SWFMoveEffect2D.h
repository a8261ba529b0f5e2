#pragma once

// Slides the incoming picture in from one side of the stage, and for odd directions pushes the
// outgoing one out of the opposite side. Directions: 0 and 1 from the top, 2 and 3 from the left,
// 4 and 5 from the right, 6 and 7 from the bottom; the odd one of each pair also pushes.
//
// The two pictures are made to overlap for the effect's frames: the outgoing one stays half the
// count longer and the incoming one starts half the count sooner.

#include <QvImgZunt/swf/EM_SWFEffect.h>

class EM_SWFMoveEffect2D : public EM_SWFEffect {
public:
    static constexpr int kDirections = 8;

    // Stage size in pixels.
    EM_SWFMoveEffect2D(EM_SWFObject* from, EM_SWFObject* to, int frames, int direction, int stageWidth,
                       int stageHeight);

    // The incoming picture's first frame of the effect shows it already a step on stage (and the
    // last one in place), instead of wholly outside it: no frame of the effect is a still.
    void SetVisibleFromStart(bool visible) { m_visibleFromStart = visible; }

    void Generate() override;
    void GetFrameSpan() override;

private:
    void AddMatrixEvent(EM_SWFObject* object, int frame, float x, float y);

    int m_direction;
    int m_stageWidth;
    int m_stageHeight;
    bool m_visibleFromStart = false;
};
