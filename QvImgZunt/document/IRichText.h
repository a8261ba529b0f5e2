#pragma once

// The rich text behind a text box: runs of text, each with its character format, that the box
// measures and renders into any device context. In the editor a rich-edit window stands behind
// it (the canvas's RichEditText), with a selection, the member's typing and its own undo;
// GdiRichText renders runs with GDI text for boxes that no view shows, and treats the whole
// text as selected.

#include <platform/base/Types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CComponent;

struct CharFormat {
    std::string face = "NanumGothic";
    int twips = 12 * 20;      // character height in twips (1/1440 inch)
    bool bold = false, italic = false, underline = false;
    win::COLORREF colour = 0; // COLORREF
};

// A format whose size is given in pixels of the context, kept in twips at its vertical
// resolution, so the text comes out that many pixels high on that context.
CharFormat CharFormatFromPixels(win::HDC dc, const std::string& face, int pixels, bool bold, bool italic,
                                bool underline, win::COLORREF colour);

struct TextRun {
    std::string text; // UTF-8; "\n" ends a line
    CharFormat format;
};

// Takes the attributes of the mask (the rich edit's CFM_FACE, CFM_SIZE, CFM_BOLD, CFM_ITALIC,
// CFM_UNDERLINE, CFM_COLOR) from format into target.
void ApplyMaskedFormat(CharFormat& target, const CharFormat& format, win::DWORD mask);

class IRichText {
public:
    virtual ~IRichText() = default;
    // New text; it can no longer be undone to what it was.
    virtual void SetRuns(std::vector<TextRun> runs) = 0;
    virtual const std::vector<TextRun>& Runs() const = 0;
    // The size the text needs, in pixels of the context.
    virtual win::SIZE RequestedSize(win::HDC dc) const = 0;
    // Renders into the layout rectangle, given in twips at the context's resolution.
    virtual void FormatRange(win::HDC dc, const win::RECT& layout_twips) const = 0;
    virtual bool CanUndo() const { return false; }
    virtual bool Undo() { return false; }
    virtual bool CanRedo() const { return false; }
    virtual bool Redo() { return false; }

    // The format of what is typed into an empty text.
    virtual void SetDefaultFormat(const CharFormat&) {}
    // The attributes of the mask take the format's values on the selected characters (and on
    // what is typed next at a bare caret).
    virtual void ApplyFormat(const CharFormat& format, win::DWORD mask);
    // Bold and italic of the selection: on only when every selected character has them.
    virtual void SelectionStyle(bool& bold, bool& italic) const;
    // Character positions in UTF-16 units; to -1 is to the end.
    virtual void Select(long, long) {}

    // The window the member types in, when there is one.
    virtual bool HasWindow() const { return false; }
    virtual void ShowWindow(bool) {}
    virtual bool IsWindowShown() const { return false; }
    // Where the window sits, in its parent's client coordinates; the size alone.
    virtual void PlaceWindow(const win::RECT&) {}
    virtual void SizeWindow(int, int) {}
    virtual void FocusWindow() {}
    // A press at a point of the text (relative to its rectangle) places the caret there; with a
    // window, the window then has the mouse, so that the member's drag selects until the release.
    virtual void Click(int, int) {}
    // What is typed from here on is a new step of the undo.
    virtual void BeginTyping() {}

    // Told when the window asks for another size: the width and height its text needs.
    std::function<void(win::SIZE)> on_request_resize;
    // The component the text belongs to, named to the view when the window takes the focus.
    CComponent* owner = nullptr;
};

// A rectangle in pixels of the context in twips: widths at its horizontal resolution, heights at
// its vertical one.
win::RECT PixelsToTwips(win::HDC dc, const win::RECT& pixels);
win::RECT TwipsToPixels(win::HDC dc, const win::RECT& twips);

class GdiRichText : public IRichText {
public:
    void SetRuns(std::vector<TextRun> runs) override { runs_ = std::move(runs); }
    const std::vector<TextRun>& Runs() const override { return runs_; }
    void SetDefaultFormat(const CharFormat& format) override { default_ = format; }
    void SelectionStyle(bool& bold, bool& italic) const override;
    win::SIZE RequestedSize(win::HDC dc) const override;
    void FormatRange(win::HDC dc, const win::RECT& layout_twips) const override;

private:
    // Walks the runs line by line; draws when a position is given.
    win::SIZE Layout(win::HDC dc, const win::POINT* at, const win::RECT* clip) const;
    std::vector<TextRun> runs_;
    CharFormat default_;
};
