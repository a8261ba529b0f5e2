#pragma once

// A display object of a movie: something placed on a depth of one depth layer from its start
// frame to its end frame (inclusive) and removed in the frame after, with the events that change
// it on the way.

#include <QvImgZunt/swf/EM_SWFEvent.h>
#include <QvImgZunt/swf/SWFCXFormA.h>
#include <QvImgZunt/swf/SWFMatrix.h>

#include <memory>
#include <vector>

class SWFFile;
class SWFMovie;

class EM_SWFObject {
public:
    EM_SWFObject();
    virtual ~EM_SWFObject();
    EM_SWFObject(const EM_SWFObject&) = delete;
    EM_SWFObject& operator=(const EM_SWFObject&) = delete;

    // Called once before the first frame; nothing of ours needs it.
    virtual void Prepare();
    // Writes the definitions and the placement; takes ids and the depth from the movie.
    virtual void Place(SWFFile& file, SWFMovie& movie) = 0;
    virtual void Remove(SWFFile& file, SWFMovie& movie);

    void AddEvent(std::unique_ptr<EM_SWFEvent> event);
    const std::vector<std::unique_ptr<EM_SWFEvent>>& GetEvents() const { return m_events; }

    void SetFrameSpan(int start, int end);
    int GetStartFrame() const { return m_start; }
    int GetEndFrame() const { return m_end; }
    void SetStartFrame(int frame) { m_start = frame; }
    void SetEndFrame(int frame) { m_end = frame; }

    int GetLayer() const { return m_layer; }
    win::WORD GetDepth() const { return m_depth; }
    win::WORD GetCharacterId() const { return m_characterId; }

    // What the last placement or event set, so that the object can be placed again unchanged.
    void NoteMatrix(const SWFMatrix& matrix) { m_matrix = matrix; }
    void NoteColorTransform(const SWFCXFormA& transform);

    // Takes the object off its depth and puts it back, as it stands, on another one.
    void MoveToDepth(SWFFile& file, win::WORD depth);

protected:
    void SetLayer(int layer) { m_layer = layer; }
    // Writes the PlaceObject2 that puts the character on the object's depth at (x, y) pixels.
    void PlaceCharacter(SWFFile& file, win::WORD characterId, win::WORD depth, win::LONG x, win::LONG y);

private:
    std::vector<std::unique_ptr<EM_SWFEvent>> m_events;
    int m_start = 0;
    int m_end = 0;
    win::WORD m_characterId = 0;
    win::WORD m_depth = 0;
    int m_layer = 0;
    SWFMatrix m_matrix;
    bool m_hasColorTransform = false;
    SWFCXFormA m_colorTransform;
};
