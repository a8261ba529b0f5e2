#pragma once

// What a document and its commands ask of the view that shows them (the canvas of one control).
// Each document is told its host by its owner, so that two editors on one page never reach each
// other's view.

#include <platform/base/Types.h>

class CComponent;
class CFrame;
class CImageDocument;

class IDocumentHost {
public:
    virtual ~IDocumentHost() = default;
    // Scroll bars updated (reset or kept), picture information redrawn, the view invalidated.
    virtual void Repaint(bool reset_scroll) = 0;
    virtual void Invalidate(bool erase) = 0;
    virtual CFrame* DefaultFrame() = 0;
    virtual void SyncFrame(CFrame* frame) = 0;
    // Where the document's picture lies in the view: its origin in the merged view, the centred
    // picture's corner in the single view.
    virtual win::POINT DocumentOrigin(const CImageDocument& document) = 0;
    virtual void Select(CComponent* component) = 0;
    virtual void Beep() = 0;
};

// A host that shows nothing: documents before a view takes them, and tests.
class NullDocumentHost : public IDocumentHost {
public:
    void Repaint(bool) override {}
    void Invalidate(bool) override {}
    CFrame* DefaultFrame() override { return default_frame_; }
    void SyncFrame(CFrame* frame) override { synced_ = frame; }
    win::POINT DocumentOrigin(const CImageDocument& document) override;
    void Select(CComponent* component) override { selected_ = component; }
    void Beep() override { beeps_++; }

    CFrame* default_frame_ = nullptr;
    CFrame* synced_ = nullptr;
    CComponent* selected_ = nullptr;
    int beeps_ = 0;
};
