#pragma once

// A change of a placed object in one frame: a new transform matrix or a new alpha. Each event is
// written as a PlaceObject2 that moves the object at its depth.

#include <platform/base/Types.h>

class EM_SWFObject;
class SWFFile;

class EM_SWFEvent {
public:
    explicit EM_SWFEvent(int frame);
    virtual ~EM_SWFEvent() = default;

    virtual void Write(SWFFile& file, EM_SWFObject& object) = 0;

    int GetFrame() const { return m_frame; }

private:
    int m_frame;
};

// A 4 x 4 row-major matrix whose row 4 holds the translation in pixels; the effects make
// identities with a translation (EffectPreset::Init).
using EM_SWFMatrix4 = float[4][4];

class EM_SWFMatrixEvent : public EM_SWFEvent {
public:
    EM_SWFMatrixEvent(int frame, const EM_SWFMatrix4& m);

    // Writes scale m00, m11 and rotate-skew m01, m10 in 16.16 and the translation m30, m31 in
    // twips, each truncated toward zero.
    void Write(SWFFile& file, EM_SWFObject& object) override;

    const EM_SWFMatrix4& GetMatrix() const { return m_m; }

private:
    EM_SWFMatrix4 m_m;
};

class EM_SWFAlphaEvent : public EM_SWFEvent {
public:
    EM_SWFAlphaEvent(int frame, win::BYTE alpha);

    // Colour transform: multiply 256, 256, 256, 0 and add 0, 0, 0, alpha, so the object's own alpha
    // is replaced by this one.
    void Write(SWFFile& file, EM_SWFObject& object) override;

    win::BYTE GetAlpha() const { return m_alpha; }

private:
    win::BYTE m_alpha;
};
