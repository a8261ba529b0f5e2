#pragma once

// A transition between two consecutive objects of a movie: it may widen or narrow their frame
// spans and then creates the per-frame events that animate them.

#include <QvImgZunt/swf/EM_SWFEvent.h>

class EM_SWFObject;

// The matrices the effects create: the identity with a translation (x, y, 0) in row 4.
struct EffectPreset {
    static void Init(EM_SWFMatrix4& m, float x, float y);
};

class EM_SWFEffect {
public:
    // from is the outgoing object, to the incoming one; both belong to the same movie.
    EM_SWFEffect(EM_SWFObject* from, EM_SWFObject* to, int frames);
    virtual ~EM_SWFEffect() = default;
    EM_SWFEffect(const EM_SWFEffect&) = delete;
    EM_SWFEffect& operator=(const EM_SWFEffect&) = delete;

    // Creates the events, adjusting the spans first with GetFrameSpan.
    virtual void Generate() = 0;
    virtual void GetFrameSpan() = 0;

    int GetFrameCount() const { return m_frames; }
    EM_SWFObject* GetFrom() const { return m_from; }
    EM_SWFObject* GetTo() const { return m_to; }

protected:
    int m_frames;
    EM_SWFObject* m_from;
    EM_SWFObject* m_to;
};
