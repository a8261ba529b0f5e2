#pragma once

// The editing area of one control: the canvas window (its views, tools and input) and the
// member's current choices that the canvas reads through CImageEditorUI. The tool column that
// lets the member pick them stands in front of these choices; until it is there, hosts set
// them here.

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/canvas/CImageEditorUI.h>
#include <QvImgZunt/document/CBrushMask.h>
#include <QvImgZunt/document/CFrame.h>
#include <QvImgZunt/document/CComponent.h>
#include <QvImgZunt/document/IRichText.h>

#include <platform/base/Types.h>

#include <memory>
#include <string>
#include <vector>

class CImagePoolUI;

// The choices, as the tool column would hold them. Tool identifiers: 111 text, 112 paint,
// 113 balloon, 114 effect, 115 frame, 116 sticker.
struct EditorChoices {
    int tool = 111;
    std::string face = "NanumGothic";
    int text_size = 16;
    bool bold = false, italic = false;
    win::COLORREF text_colour = 0;
    win::COLORREF paint_colour = 0;
    CBrushMask* brush = nullptr;
    std::string clipart = "G_CLIPART1";
    int clipart_kind = 0;
    std::string balloon = "G_BALLOON1";
    int tail = 0;
    win::BYTE alpha = 255;
    int frame = 1; // 1 to 8
    int background = 0;
    int output_size = 0;
    bool merged = false;
    int mode = 0;
    std::string sign;
    win::COLORREF picked = 0; // the eyedropper's last answer
};

class CEditorView : public CImageEditorUI {
public:
    explicit CEditorView(CImagePoolUI* pool);
    ~CEditorView() override;
    // Creates the canvas window on the control's window, or with none destroys it.
    void Attach(win::HWND window, const win::RECT& canvas);
    CCanvas& Canvas() { return canvas_; }
    void SetDocument(CImageDocument* document) { canvas_.SetDocument(document); }
    CImageDocument* Document() const { return canvas_.GetDocument(); }
    CFrame* Frame(int number) const { return frames_[number - 1].get(); }
    const win::RECT& CanvasRect() const { return rect_; }
    void Select(CComponent* component) { canvas_.Select(component); }
    CComponent* Selected() const { return canvas_.GetSelection(); }
    void Invalidate(bool erase) { canvas_.Invalidate(erase); }
    CFrame* DefaultFrame() { return Frame(1); }

    // A built-in sticker, or a balloon or text box with its text, at the document's next insert
    // position, done and kept for undo; none when there is no document or the picture is not
    // built in. Virtual so that a host reaches this module's pictures.
    virtual ComponentPtr InsertSticker(const char* name, int kind);
    virtual ComponentPtr InsertBalloon(const char* name, int tail, const std::string& text, const CharFormat& format);
    virtual ComponentPtr InsertTextBox(const std::string& text, const CharFormat& format);

    EditorChoices choices;
    int balloon_notices = 0;
    int eyedropper_releases = 0;

    void SyncPanelToSelection() override {}
    void GetDefaultColor(win::BYTE rgba[4]) override;
    void GetTextFormat(std::string& face, int& size, bool& bold, bool& italic, win::COLORREF& colour) override;
    win::COLORREF GetPaintColor() override { return choices.paint_colour; }
    void SetCurrentColor(win::COLORREF colour) override;
    int GetOutputSize() override { return choices.output_size; }
    void ShowImageWidth(int) override {}
    CFrame* GetDefaultFrame() override { return Frame(1); }
    CFrame* GetSelectedFrame() override { return Frame(choices.frame); }
    void SyncFrame(CFrame* frame) override;
    void SyncEffects(unsigned) override {}
    CBrushMask* GetBrushMask() override { return choices.brush; }
    void GetClipartName(std::string& name) override { name = choices.clipart; }
    int GetClipartKind() override { return choices.clipart_kind; }
    void GetBalloonSettings(std::string& name, int& tail, win::BYTE& alpha, win::RECT& box) override;
    int GetSelectedBackground() override { return choices.background; }
    int GetMode() override { return choices.mode; }
    int GetMergeState() override { return choices.mode == 0 && choices.merged ? 1 : 0; }
    bool IsMergeView() override { return GetMergeState() == 1; }
    bool IsTextTool() override { return choices.tool == 111; }
    bool IsPaintTool() override { return choices.tool == 112; }
    bool IsBalloonTool() override { return choices.tool == 113; }
    bool IsStickerTool() override { return choices.tool == 116; }
    bool GetPanelFlag() override { return false; }
    std::string GetSign() override { return choices.sign; }
    void RedrawImageInfo() override {}
    void ClearToolState() override { ReleaseEyedropper(); }
    void ResetSizeCombo() override { choices.output_size = 0; }
    void NotifyBalloonPanel() override { balloon_notices++; }
    void ReleaseEyedropper() override { eyedropper_releases++; }

private:
    std::vector<std::unique_ptr<CFrame>> frames_;
    win::RECT rect_{};
    CCanvas canvas_;
};
