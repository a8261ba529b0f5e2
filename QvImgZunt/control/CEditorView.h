#pragma once

// The editing area of one control: it shows the current document in the canvas rectangle and is
// the document host of every document of its control. The full canvas (scrolling, tools, input)
// takes this place later; until then the view draws, and the commands act on the documents
// through it.

#include <QvImgZunt/document/CFrame.h>
#include <QvImgZunt/document/CComponent.h>
#include <QvImgZunt/document/IDocumentHost.h>
#include <QvImgZunt/document/IRichText.h>

#include <platform/base/Types.h>

#include <memory>
#include <string>
#include <vector>

class CEditorView : public IDocumentHost {
public:
    CEditorView();
    virtual ~CEditorView() = default;
    void Attach(win::HWND window, const win::RECT& canvas) { window_ = window, canvas_ = canvas; }
    void SetDocument(CImageDocument* document);
    CImageDocument* Document() const { return document_; }
    CFrame* Frame(int number) const { return frames_[number - 1].get(); }
    const win::RECT& CanvasRect() const { return canvas_; }
    void Paint(win::HDC dc);
    // The insert operations of the editing area: a built-in sticker, or a balloon with its text,
    // at the document's next insert position, done and kept for undo. None when there is no
    // document or the picture is not built in. Virtual so that a host reaches this module's
    // pictures.
    virtual ComponentPtr InsertSticker(const char* name, int kind);
    virtual ComponentPtr InsertBalloon(const char* name, int tail, const std::string& text, const CharFormat& format);
    virtual ComponentPtr InsertTextBox(const std::string& text, const CharFormat& format);

    void Repaint(bool reset_scroll) override;
    void Invalidate(bool erase) override;
    CFrame* DefaultFrame() override { return Frame(1); }
    void SyncFrame(CFrame* frame) override { synced_ = frame; }
    win::POINT DocumentOrigin(const CImageDocument& document) override;
    void Select(CComponent* component) override { selected_ = component; }
    void Beep() override;

    CComponent* Selected() const { return selected_; }

private:
    win::HWND window_ = nullptr;
    win::RECT canvas_{};
    CImageDocument* document_ = nullptr;
    CComponent* selected_ = nullptr;
    CFrame* synced_ = nullptr;
    std::vector<std::unique_ptr<CFrame>> frames_;
};
