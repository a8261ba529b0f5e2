#include <QvImgZunt/swf/EM_SWFEffect.h>

void EffectPreset::Init(EM_SWFMatrix4& m, float x, float y)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m[row][column] = row == column ? 1.0f : 0.0f;
    m[3][0] = x;
    m[3][1] = y;
}

EM_SWFEffect::EM_SWFEffect(EM_SWFObject* from, EM_SWFObject* to, int frames)
    : m_frames(frames), m_from(from), m_to(to)
{
}
