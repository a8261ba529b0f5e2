#pragma once

// A movie described as display objects with frame spans on depth layers, transition effects
// between them and actions on frames; Save turns the description, frame by frame, into the
// definition, placement, removal, action and ShowFrame tags of one file.
//
// In each frame, removals of objects that ended come first, then placements of objects that
// start, then the frame's actions, then the objects' events, then ShowFrame.
//
// Depths: each layer is a ring of `bound` depths from its base (0 for the first layer, the bound
// of the previous layer for the others). When the ring wraps while objects of the layer are
// still on stage, the depth handed out would put the new object beneath them; instead the ones
// still on stage are moved down to the bottom of the ring, in their order, and the new object
// goes above them. Movies whose rings never wrap under a live object are written exactly as the
// ring alone would give them.

#include <QvImgZunt/swf/EM_SWFEffect.h>
#include <QvImgZunt/swf/EM_SWFFrameAction.h>
#include <QvImgZunt/swf/EM_SWFObject.h>
#include <QvImgZunt/swf/SWFAction.h>
#include <QvImgZunt/swf/SWFFile.h>

#include <memory>
#include <string>
#include <vector>

class SWFMovie {
public:
    SWFMovie();
    ~SWFMovie();
    SWFMovie(const SWFMovie&) = delete;
    SWFMovie& operator=(const SWFMovie&) = delete;

    // Stage size in pixels, rate in whole frames per second; at most 65535 frames.
    void SetHeader(win::WORD version, win::LONG width, win::LONG height, win::DWORD frameRate, int frames);
    void AddDepthLayer(int bound);
    // The movie owns what it is given; the returned pointers stay valid as long as the movie.
    EM_SWFObject* AddObject(std::unique_ptr<EM_SWFObject> object);
    EM_SWFEffect* AddEffect(std::unique_ptr<EM_SWFEffect> effect);
    // Merged into an earlier frame action of the same frame, or appended.
    void AddFrameAction(std::unique_ptr<EM_SWFFrameAction> action);
    // Keeps an action alive for as long as the movie, for the lists that share it.
    SWFAction* AdoptAction(std::unique_ptr<SWFAction> action);

    // Builds every tag and writes the file. The effects change the objects' spans and add
    // objects, so a movie is built once; a second Save writes the same file again.
    win::BOOL Save(const std::string& path);

    // Handed out while saving, in placement order.
    win::WORD NextCharacterId();
    win::WORD NextDepth(int layer);

    win::LONG GetStageWidthTwips() const { return m_file.GetWidth(); }
    win::LONG GetStageHeightTwips() const { return m_file.GetHeight(); }
    int GetFrameCount() const { return m_frames; }
    const std::vector<std::unique_ptr<EM_SWFObject>>& GetObjects() const { return m_objects; }

private:
    struct DepthLayer {
        int bound;
        int counter;
    };

    void Build();
    void GenerateEffectEvents();
    void PrepareObjects();
    void RemoveEndedObjects(int frame);
    void PlaceStartingObjects(int frame);
    void WriteFrameActions(int frame);
    void WriteObjectEvents(int frame);

    int LayerBase(int layer) const;
    bool BeneathLiveObject(int layer, int depth) const;
    void CompactLayer(int layer);

    SWFFile m_file;
    int m_frames = 0;
    bool m_built = false;
    std::vector<DepthLayer> m_layers;
    win::WORD m_nextCharacterId = 1;
    std::vector<std::unique_ptr<EM_SWFObject>> m_objects;
    std::vector<EM_SWFObject*> m_pending;
    std::vector<EM_SWFObject*> m_active;
    std::vector<std::unique_ptr<EM_SWFEffect>> m_effects;
    std::vector<std::unique_ptr<EM_SWFFrameAction>> m_frameActions;
    std::vector<std::unique_ptr<SWFAction>> m_actions;
};
