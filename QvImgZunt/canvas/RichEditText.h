#pragma once

// A text box's text in a rich-edit window, a child of the canvas window: the member types in it
// and selects characters to format; its undo takes back what was typed between two clicks, then
// each format. The box draws it itself with EM_FORMATRANGE wherever the window is not shown.

#include <QvImgZunt/document/IRichText.h>

#include <platform/framework/Wnd.h>

class RichEditText : public IRichText, public fw::Wnd {
public:
    // The window starts hidden at `at` (parent client coordinates); a stamp is read-only and one
    // line long.
    RichEditText(win::HWND parent, int id, bool stamp, const win::RECT& at);
    ~RichEditText() override;

    // The text behind a rich-edit window, when it is one of these.
    static RichEditText* FromWindow(win::HWND hwnd);
    // The window's EN_REQUESTRESIZE, reflected by its parent.
    void OnRequestResize(const win::RECT& needed);

    void SetRuns(std::vector<TextRun> runs) override;
    const std::vector<TextRun>& Runs() const override;
    win::SIZE RequestedSize(win::HDC dc) const override;
    void FormatRange(win::HDC dc, const win::RECT& layout_twips) const override;
    bool CanUndo() const override;
    bool Undo() override;
    bool CanRedo() const override;
    bool Redo() override;
    void SetDefaultFormat(const CharFormat& format) override;
    void ApplyFormat(const CharFormat& format, win::DWORD mask) override;
    void SelectionStyle(bool& bold, bool& italic) const override;
    void Select(long from, long to) override;
    bool HasWindow() const override { return m_hWnd != nullptr; }
    void ShowWindow(bool show) override;
    bool IsWindowShown() const override { return m_hWnd && shown_; }
    void PlaceWindow(const win::RECT& at) override;
    void SizeWindow(int width, int height) override;
    void FocusWindow() override;
    void Click(int x, int y) override;
    void BeginTyping() override;

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

private:
    win::LRESULT Send(win::UINT message, win::WPARAM wparam = 0, win::LPARAM lparam = 0) const;
    bool stamp_;
    bool shown_ = false;
    win::RECT placed_;
    mutable win::SIZE last_request_{0, 0};
    mutable std::vector<TextRun> runs_; // what Runs() last read from the window
};
