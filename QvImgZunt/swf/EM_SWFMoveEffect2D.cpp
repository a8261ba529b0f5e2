#include <QvImgZunt/swf/EM_SWFMoveEffect2D.h>
#include <QvImgZunt/swf/EM_SWFObject.h>

#include <algorithm>

namespace {

// The side each pair of directions enters from, as the sign of the incoming picture's offset.
struct Side {
    float x, y;
};
constexpr Side kEntrySides[] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};

} // namespace

EM_SWFMoveEffect2D::EM_SWFMoveEffect2D(EM_SWFObject* from, EM_SWFObject* to, int frames, int direction,
                                       int stageWidth, int stageHeight)
    : EM_SWFEffect(from, to, frames), m_direction(direction), m_stageWidth(stageWidth), m_stageHeight(stageHeight)
{
}

void EM_SWFMoveEffect2D::GetFrameSpan()
{
    int half = m_frames / 2;
    m_from->SetEndFrame(std::max(m_from->GetEndFrame() + half, m_from->GetStartFrame()));
    m_to->SetStartFrame(std::min(m_to->GetStartFrame() - half, m_to->GetEndFrame()));
    m_frames = m_from->GetEndFrame() - m_to->GetStartFrame() + 1;
}

void EM_SWFMoveEffect2D::Generate()
{
    GetFrameSpan();
    if (m_direction < 0 || m_direction >= kDirections)
        return;
    const Side side = kEntrySides[m_direction / 2];
    const bool pushes = m_direction % 2 == 1;
    const float w = static_cast<float>(m_stageWidth), h = static_cast<float>(m_stageHeight);
    for (int i = 0; i < m_frames; ++i) {
        float t = m_frames == 1 ? 1.0f : static_cast<float>(i) / static_cast<float>(m_frames - 1);
        if (m_visibleFromStart)
            t = static_cast<float>(i + 1) / static_cast<float>(m_frames);
        int frame = m_to->GetStartFrame() + i;
        float rest = 1.0f - t;
        AddMatrixEvent(m_to, frame, side.x * (rest * w), side.y * (rest * h));
        if (pushes)
            AddMatrixEvent(m_from, frame, -side.x * (t * w), -side.y * (t * h));
    }
}

void EM_SWFMoveEffect2D::AddMatrixEvent(EM_SWFObject* object, int frame, float x, float y)
{
    EM_SWFMatrix4 m;
    EffectPreset::Init(m, x, y);
    object->AddEvent(std::make_unique<EM_SWFMatrixEvent>(frame, m));
}
