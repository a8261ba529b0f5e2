#pragma once

// The editing area of one control: the canvas window (its views, tools and input) and the
// palette on the control's window, the CImageEditorUI through which the canvas reads the
// member's choices.

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/document/CFrame.h>
#include <QvImgZunt/document/CComponent.h>
#include <QvImgZunt/document/IRichText.h>
#include <QvImgZunt/ui/CMenuPalette.h>

#include <platform/base/Types.h>

#include <memory>
#include <string>
#include <vector>

class CImagePoolUI;

class CEditorView {
public:
    explicit CEditorView(CImagePoolUI* pool);
    virtual ~CEditorView();
    // Creates the canvas window and the palette on the control's window, or with none destroys
    // the canvas (the palette's children go with the control's window).
    void Attach(win::HWND window, const win::RECT& canvas, int mode = 0, const std::string& sign = "",
                const StampSettings& stamp = StampSettings());
    CCanvas& Canvas() { return canvas_; }
    CMenuPalette& Palette() { return palette_; }
    bool HasPalette() const { return palette_.ParentWindow() != nullptr; }
    void SetDocument(CImageDocument* document) { canvas_.SetDocument(document); }
    CImageDocument* Document() const { return canvas_.GetDocument(); }
    // Frame n (1 to 8) of the palette's frame panel; the palette must exist.
    CFrame* Frame(int number) { return palette_.FramePanel().Frame(number - 1); }
    const win::RECT& CanvasRect() const { return rect_; }
    void Select(CComponent* component) { canvas_.Select(component); }
    CComponent* Selected() const { return canvas_.GetSelection(); }
    void Invalidate(bool erase) { canvas_.Invalidate(erase); }
    CFrame* DefaultFrame() { return palette_.GetDefaultFrame(); }

    // A built-in sticker, or a balloon or text box with its text, at the document's next insert
    // position, done and kept for undo; none when there is no document or the picture is not
    // built in. Virtual so that a host reaches this module's pictures.
    virtual ComponentPtr InsertSticker(const char* name, int kind);
    virtual ComponentPtr InsertBalloon(const char* name, int tail, const std::string& text, const CharFormat& format);
    virtual ComponentPtr InsertTextBox(const std::string& text, const CharFormat& format);

private:
    win::RECT rect_{};
    // The palette before the canvas that reads it, so that it outlives the canvas.
    CMenuPalette palette_;
    CCanvas canvas_;
};
