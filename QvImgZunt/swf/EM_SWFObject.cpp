#include <QvImgZunt/swf/EM_SWFObject.h>
#include <QvImgZunt/swf/SWFFile.h>
#include <QvImgZunt/swf/SWFLimits.h>
#include <QvImgZunt/swf/SWFPlaceObject2.h>
#include <QvImgZunt/swf/SWFRemoveObject2.h>

using namespace win;

EM_SWFObject::EM_SWFObject() = default;
EM_SWFObject::~EM_SWFObject() = default;

void EM_SWFObject::Prepare() {}

void EM_SWFObject::Remove(SWFFile& file, SWFMovie&)
{
    SWFRemoveObject2 remove(m_depth);
    file.WriteTag(remove);
}

void EM_SWFObject::AddEvent(std::unique_ptr<EM_SWFEvent> event) { m_events.push_back(std::move(event)); }

void EM_SWFObject::SetFrameSpan(int start, int end)
{
    m_start = start;
    m_end = end;
}

void EM_SWFObject::NoteColorTransform(const SWFCXFormA& transform)
{
    m_hasColorTransform = true;
    m_colorTransform = transform;
}

void EM_SWFObject::PlaceCharacter(SWFFile& file, WORD characterId, WORD depth, LONG x, LONG y)
{
    m_characterId = characterId;
    m_depth = depth;
    m_matrix = SWFMatrix();
    m_matrix.SetTranslate(swf::PixelsToTwips(x), swf::PixelsToTwips(y));
    m_hasColorTransform = false;
    SWFPlaceObject2 place;
    place.SetCharacterId(characterId);
    place.SetDepth(depth);
    place.SetMatrix(m_matrix);
    file.WriteTag(place);
}

void EM_SWFObject::MoveToDepth(SWFFile& file, WORD depth)
{
    SWFRemoveObject2 remove(m_depth);
    file.WriteTag(remove);
    SWFPlaceObject2 place;
    place.SetCharacterId(m_characterId);
    place.SetDepth(depth);
    place.SetMatrix(m_matrix);
    if (m_hasColorTransform)
        place.SetColorTransform(m_colorTransform);
    file.WriteTag(place);
    m_depth = depth;
}
