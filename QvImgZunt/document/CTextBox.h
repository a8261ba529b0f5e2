#pragma once

// A text box, a domain stamp, or a speech balloon's text: rich text in a rectangle of the picture.
// The text lives behind IRichText. In the editor that is a rich-edit window, shown while the box
// is selected, where the member types and picks characters to format; otherwise, and in every
// picture made for output, the box renders its text itself.

#include <QvImgZunt/document/CComponent.h>
#include <QvImgZunt/document/CQvBalloonItem.h>
#include <QvImgZunt/document/IRichText.h>

#include <memory>

class CTextBox : public CComponent {
public:
    // The hatched band of a selected box's frame, and the clear margin between a stamp's sign and
    // its frame.
    static constexpr int kFrameBandWidth = 4;
    static constexpr int kStampFrameMargin = 3;

    // A text box starts 110 x 40, a stamp 10 x 10; both grow as their text asks.
    CTextBox(int x, int y, const CharFormat& format, bool stamp, std::unique_ptr<IRichText> text = nullptr);
    CTextBox(const win::RECT& rect, const CharFormat& format, bool stamp, std::unique_ptr<IRichText> text = nullptr);
    ~CTextBox() override;

    void SetBalloon(std::unique_ptr<CQvBalloonItem> balloon);
    CQvBalloonItem* Balloon() const { return balloon_.get(); }
    // New text in the default format of the box, or runs of their own.
    void SetText(const std::string& text);
    void SetRuns(std::vector<TextRun> runs);
    // The whole text takes the format; the box's default format too.
    void SetCharFormat(const CharFormat& format);
    // What is typed from one BeginTyping to the next (a click into the box) is one step of the
    // box's undo. Type replaces the whole text, for a box without a window.
    void BeginTyping();
    void Type(const std::string& text);
    // Only the attributes of the mask (the rich edit's CFM_FACE, CFM_SIZE, CFM_BOLD, CFM_ITALIC,
    // CFM_UNDERLINE, CFM_COLOR) take the format's values, on the selected characters.
    void SetCharFormat(const CharFormat& format, win::DWORD mask);
    // Bold and italic of the selection: on only when every selected character has them.
    void GetSelectionStyle(bool& bold, bool& italic) const;
    // The text asked for a size: a text box never shrinks, a stamp follows exactly.
    void RequestResize(win::HDC dc);
    void ApplyRequestedSize(win::SIZE size);
    // The keyboard goes to the box's window, when it has one.
    void FocusText() { text_->FocusWindow(); }
    void DrawText(win::HDC dc, win::POINT origin);
    IRichText& Text() { return *text_; }
    bool IsStamp() const { return stamp_; }

    void SetRect(const win::RECT& r) override;
    void Offset(int dx, int dy) override;
    void DrawFrame(win::HDC dc, win::POINT origin) override;
    void DrawContent(win::HDC dc, win::POINT origin) override;
    bool HitTest(int x, int y, HitRecord& hit) override;
    win::RECT GetRect() const override { return rect_; }
    bool Undo() override;
    bool Redo() override;
    void Show() override;
    void Hide() override;
    void SetFocus(bool active) override;
    void OnClick(int x, int y) override;
    bool IsEditable() const override { return !stamp_; }
    std::string GetTypeName() const override { return balloon_ ? "BALLOONBOX" : "TEXTBOX"; }

private:
    // The rectangle the frame's bands lie around.
    win::RECT FrameRect() const;

    win::RECT rect_;
    CharFormat format_;
    bool stamp_;
    std::unique_ptr<IRichText> text_;
    std::unique_ptr<CQvBalloonItem> balloon_;
    std::vector<std::vector<TextRun>> typed_undo_, typed_redo_;
    bool typing_ = false;
};
