#include <QvImgZunt/swf/EM_SWFEvent.h>
#include <QvImgZunt/swf/EM_SWFObject.h>
#include <QvImgZunt/swf/SWFFile.h>
#include <QvImgZunt/swf/SWFLimits.h>
#include <QvImgZunt/swf/SWFPlaceObject2.h>

#include <algorithm>
#include <iterator>

using namespace win;

namespace {

constexpr float kFixedOne = 65536.0f; // 16.16
constexpr float kTwipsPerPixel = static_cast<float>(swf::kTwipsPerPixel);
constexpr LONG kFullColorTerm = 256;

// Truncates toward zero, saturating where a float lies outside the field's range.
LONG Truncated(float v)
{
    constexpr float kLimit = static_cast<float>(swf::kMaxTwips);
    return static_cast<LONG>(std::clamp(v, -kLimit, kLimit));
}

} // namespace

EM_SWFEvent::EM_SWFEvent(int frame) : m_frame(frame) {}

EM_SWFMatrixEvent::EM_SWFMatrixEvent(int frame, const EM_SWFMatrix4& m) : EM_SWFEvent(frame)
{
    std::copy(&m[0][0], &m[0][0] + 16, &m_m[0][0]);
}

void EM_SWFMatrixEvent::Write(SWFFile& file, EM_SWFObject& object)
{
    SWFMatrix matrix;
    matrix.SetScale(Truncated(m_m[0][0] * kFixedOne), Truncated(m_m[1][1] * kFixedOne));
    matrix.SetRotate(Truncated(m_m[0][1] * kFixedOne), Truncated(m_m[1][0] * kFixedOne));
    matrix.SetTranslate(Truncated(m_m[3][0] * kTwipsPerPixel), Truncated(m_m[3][1] * kTwipsPerPixel));
    SWFPlaceObject2 move;
    move.SetMode(SWFPlaceObject2::kMove);
    move.SetDepth(object.GetDepth());
    move.SetMatrix(matrix);
    file.WriteTag(move);
    object.NoteMatrix(matrix);
}

EM_SWFAlphaEvent::EM_SWFAlphaEvent(int frame, BYTE alpha) : EM_SWFEvent(frame), m_alpha(alpha) {}

void EM_SWFAlphaEvent::Write(SWFFile& file, EM_SWFObject& object)
{
    SWFCXFormA transform;
    transform.SetMultTerms(kFullColorTerm, kFullColorTerm, kFullColorTerm, 0);
    transform.SetAddTerms(0, 0, 0, m_alpha);
    SWFPlaceObject2 move;
    move.SetMode(SWFPlaceObject2::kMove);
    move.SetDepth(object.GetDepth());
    move.SetColorTransform(transform);
    file.WriteTag(move);
    object.NoteColorTransform(transform);
}
