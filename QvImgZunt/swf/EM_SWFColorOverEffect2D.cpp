#include <QvImgZunt/swf/EM_SWFColorOverEffect2D.h>
#include <QvImgZunt/swf/EM_SWFRect.h>
#include <QvImgZunt/swf/SWFMovie.h>

#include <algorithm>

using namespace win;

namespace {
constexpr float kOpaque = 255.0f;
constexpr int kOpaqueAlpha = 255;
} // namespace

EM_SWFColorOverEffect2D::EM_SWFColorOverEffect2D(SWFMovie* movie, EM_SWFObject* from, EM_SWFObject* to,
                                                 int frames, int layer, DWORD color)
    : EM_SWFEffect(from, to, frames), m_movie(movie), m_layer(layer), m_color(color)
{
}

void EM_SWFColorOverEffect2D::GetFrameSpan()
{
    int room = (m_to->GetEndFrame() - m_to->GetStartFrame()) + (m_from->GetEndFrame() - m_from->GetStartFrame());
    m_frames = std::min(m_frames, room);
}

void EM_SWFColorOverEffect2D::Generate()
{
    GetFrameSpan();
    int half = m_frames / 2;
    auto rect = std::make_unique<EM_SWFRect>();
    rect->Set(m_layer, 0, 0, m_movie->GetStageWidthTwips(), m_movie->GetStageHeightTwips(), true, m_color, false, 0);
    int fadeIn = m_from->GetEndFrame() - half;
    rect->SetFrameSpan(fadeIn, m_to->GetStartFrame() + half);
    for (int i = 0; i < half; ++i) {
        auto alpha = static_cast<BYTE>(static_cast<float>(i) * kOpaque / static_cast<float>(half));
        rect->AddEvent(std::make_unique<EM_SWFAlphaEvent>(fadeIn + i, alpha));
    }
    for (int i = 0; i < half; ++i) {
        auto alpha = static_cast<BYTE>(kOpaqueAlpha - kOpaqueAlpha * i / half);
        rect->AddEvent(std::make_unique<EM_SWFAlphaEvent>(m_from->GetEndFrame() + i, alpha));
    }
    m_movie->AddObject(std::move(rect));
}
