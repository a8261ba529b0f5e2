#include <QvImgZunt/swf/SWFLimits.h>
#include <QvImgZunt/swf/SWFMovie.h>
#include <QvImgZunt/swf/SWFSetBackGroundColor.h>

#include <algorithm>

using namespace win;

namespace {
constexpr BYTE kWhite = 255;
}

SWFMovie::SWFMovie() = default;
SWFMovie::~SWFMovie() = default;

void SWFMovie::SetHeader(WORD version, LONG width, LONG height, DWORD frameRate, int frames)
{
    m_file.SetHeader(version, swf::PixelsToTwips(width), swf::PixelsToTwips(height), frameRate);
    m_frames = std::clamp(frames, 0, static_cast<int>(swf::kMaxFrameCount));
}

// A bound below one would leave the ring no depth at all.
void SWFMovie::AddDepthLayer(int bound) { m_layers.push_back({std::max(bound, 1), 0}); }

EM_SWFObject* SWFMovie::AddObject(std::unique_ptr<EM_SWFObject> object)
{
    m_objects.push_back(std::move(object));
    return m_objects.back().get();
}

EM_SWFEffect* SWFMovie::AddEffect(std::unique_ptr<EM_SWFEffect> effect)
{
    m_effects.push_back(std::move(effect));
    return m_effects.back().get();
}

void SWFMovie::AddFrameAction(std::unique_ptr<EM_SWFFrameAction> action)
{
    for (auto& existing : m_frameActions) {
        if (existing->GetFrame() == action->GetFrame()) {
            existing->Merge(*action);
            return;
        }
    }
    m_frameActions.push_back(std::move(action));
}

SWFAction* SWFMovie::AdoptAction(std::unique_ptr<SWFAction> action)
{
    m_actions.push_back(std::move(action));
    return m_actions.back().get();
}

BOOL SWFMovie::Save(const std::string& path)
{
    if (!m_built)
        Build();
    return m_file.Save(path);
}

void SWFMovie::Build()
{
    m_built = true;
    SWFSetBackGroundColor background(kWhite, kWhite, kWhite);
    m_file.WriteTag(background);
    GenerateEffectEvents();
    m_pending.clear();
    for (auto& object : m_objects)
        m_pending.push_back(object.get());
    m_active.clear();
    PrepareObjects();
    for (int frame = 0; frame < m_frames; ++frame) {
        RemoveEndedObjects(frame);
        PlaceStartingObjects(frame);
        WriteFrameActions(frame);
        WriteObjectEvents(frame);
        m_file.ShowFrame();
    }
    m_file.End();
}

void SWFMovie::GenerateEffectEvents()
{
    for (auto& effect : m_effects)
        effect->Generate();
}

void SWFMovie::PrepareObjects()
{
    for (EM_SWFObject* object : m_pending)
        object->Prepare();
}

void SWFMovie::RemoveEndedObjects(int frame)
{
    auto ended = [frame](const EM_SWFObject* object) { return object->GetEndFrame() < frame; };
    for (EM_SWFObject* object : m_active)
        if (ended(object))
            object->Remove(m_file, *this);
    std::erase_if(m_active, ended);
}

void SWFMovie::PlaceStartingObjects(int frame)
{
    auto starts = [frame](const EM_SWFObject* object) { return object->GetStartFrame() <= frame; };
    for (EM_SWFObject* object : m_pending) {
        if (starts(object)) {
            object->Place(m_file, *this);
            m_active.push_back(object);
        }
    }
    std::erase_if(m_pending, starts);
}

void SWFMovie::WriteFrameActions(int frame)
{
    for (auto& action : m_frameActions)
        if (action->GetFrame() == frame)
            action->Write(m_file);
}

void SWFMovie::WriteObjectEvents(int frame)
{
    for (EM_SWFObject* object : m_active)
        for (auto& event : object->GetEvents())
            if (event->GetFrame() == frame)
                event->Write(m_file, *object);
}

WORD SWFMovie::NextCharacterId() { return m_nextCharacterId++; }

WORD SWFMovie::NextDepth(int layer)
{
    if (layer < 0 || static_cast<size_t>(layer) >= m_layers.size())
        return 0;
    DepthLayer& ring = m_layers[static_cast<size_t>(layer)];
    if (BeneathLiveObject(layer, LayerBase(layer) + ring.counter))
        CompactLayer(layer);
    int depth = LayerBase(layer) + ring.counter;
    if (++ring.counter == ring.bound)
        ring.counter = 0;
    return static_cast<WORD>(std::min(depth, static_cast<int>(swf::kMaxDepth)));
}

// The bounds are not summed: a third layer starts where the second does.
int SWFMovie::LayerBase(int layer) const { return layer == 0 ? 0 : m_layers[static_cast<size_t>(layer) - 1].bound; }

bool SWFMovie::BeneathLiveObject(int layer, int depth) const
{
    return std::any_of(m_active.begin(), m_active.end(), [&](const EM_SWFObject* object) {
        return object->GetLayer() == layer && object->GetDepth() >= depth;
    });
}

// Moves the layer's objects on stage to the bottom of its ring, keeping their order, so that the
// next depth lies above all of them. A ring as full as its bound is left as it is.
void SWFMovie::CompactLayer(int layer)
{
    std::vector<EM_SWFObject*> live;
    for (EM_SWFObject* object : m_active)
        if (object->GetLayer() == layer)
            live.push_back(object);
    DepthLayer& ring = m_layers[static_cast<size_t>(layer)];
    if (live.size() >= static_cast<size_t>(ring.bound))
        return;
    std::sort(live.begin(), live.end(),
              [](const EM_SWFObject* a, const EM_SWFObject* b) { return a->GetDepth() < b->GetDepth(); });
    int base = LayerBase(layer);
    for (size_t i = 0; i < live.size(); ++i)
        if (live[i]->GetDepth() != base + static_cast<int>(i))
            live[i]->MoveToDepth(m_file, static_cast<WORD>(base + static_cast<int>(i)));
    ring.counter = static_cast<int>(live.size());
}
