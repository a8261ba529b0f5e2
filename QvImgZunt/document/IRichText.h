#pragma once

// The rich text behind a text box: runs of text, each with its character format, that the box
// measures and renders into any device context. A rich-edit window can stand behind it later;
// GdiRichText renders the runs with GDI text.

#include <platform/base/Types.h>

#include <memory>
#include <string>
#include <vector>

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

class IRichText {
public:
    virtual ~IRichText() = default;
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
};

// A rectangle in pixels of the context in twips: widths at its horizontal resolution, heights at
// its vertical one.
win::RECT PixelsToTwips(win::HDC dc, const win::RECT& pixels);
win::RECT TwipsToPixels(win::HDC dc, const win::RECT& twips);

class GdiRichText : public IRichText {
public:
    void SetRuns(std::vector<TextRun> runs) override { runs_ = std::move(runs); }
    const std::vector<TextRun>& Runs() const override { return runs_; }
    win::SIZE RequestedSize(win::HDC dc) const override;
    void FormatRange(win::HDC dc, const win::RECT& layout_twips) const override;

private:
    // Walks the runs line by line; draws when a position is given.
    win::SIZE Layout(win::HDC dc, const win::POINT* at, const win::RECT* clip) const;
    std::vector<TextRun> runs_;
};
