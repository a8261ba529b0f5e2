#pragma once

// The member's choices set directly, in the palette's place, so that each tool is driven with
// exactly the tip, colour and picture a case needs. The frames, the mode and the merged view
// stay the control's palette's.

#include <QvImgZunt/canvas/CImageEditorUI.h>
#include <QvImgZunt/control/CEditorView.h>
#include <QvImgZunt/document/CBrushMask.h>
#include <QvImgZunt/document/CQvBalloonItem.h>

#include <string>

namespace editor_test {

struct ChoicesUI : CImageEditorUI {
    explicit ChoicesUI(CEditorView& view) : view(view) {}

    // Tools: 111 text, 112 paint, 113 balloon, 114 effect, 115 frame, 116 sticker.
    int tool = 111;
    int text_size = 16;
    bool bold = false;
    win::COLORREF text_colour = 0;
    win::COLORREF paint_colour = 0;
    CBrushMask* brush = nullptr;
    std::string clipart = "G_CLIPART1";
    int frame = 1; // 1 to 8
    int background = 0;
    std::string sign;
    win::COLORREF picked = 0; // the eyedropper's last answer
    int eyedropper_releases = 0;

    void SyncPanelToSelection() override {}
    void GetDefaultColor(win::BYTE rgba[4]) override
    {
        rgba[0] = rgba[1] = rgba[2] = 0;
        rgba[3] = 255;
    }
    void GetTextFormat(std::string& face, int& size, bool& b, bool& italic, win::COLORREF& colour) override
    {
        if (tool != 111 && tool != 113)
            return;
        face = "NanumGothic";
        size = text_size;
        b = bold;
        italic = false;
        colour = text_colour;
    }
    win::COLORREF GetPaintColor() override { return paint_colour; }
    void SetCurrentColor(win::COLORREF colour) override
    {
        picked = colour;
        (tool == 112 ? paint_colour : text_colour) = colour;
    }
    int GetOutputSize() override { return 0; }
    void ShowImageWidth(int) override {}
    CFrame* GetDefaultFrame() override { return view.Frame(1); }
    CFrame* GetSelectedFrame() override { return view.Frame(frame); }
    void SyncFrame(CFrame* f) override
    {
        for (int n = 1; n <= 8; n++)
            if (view.Frame(n) == f)
                frame = n;
    }
    void SyncEffects(unsigned) override {}
    CBrushMask* GetBrushMask() override { return brush; }
    void GetClipartName(std::string& name) override { name = clipart; }
    int GetClipartKind() override { return 0; }
    void GetBalloonSettings(std::string& name, int& tail, win::BYTE& alpha, win::RECT& box) override
    {
        name = "G_BALLOON1";
        tail = 0;
        alpha = 255;
        const BalloonShape* shape = FindBalloonShape(name);
        box = shape ? win::RECT{0, 0, shape->default_box.cx, shape->default_box.cy} : win::RECT{0, 0, 202, 140};
    }
    int GetSelectedBackground() override { return background; }
    int GetMode() override { return view.Palette().GetMode(); }
    int GetMergeState() override { return view.Palette().GetMergeState(); }
    bool IsMergeView() override { return view.Palette().IsMergeView(); }
    bool IsTextTool() override { return tool == 111; }
    bool IsPaintTool() override { return tool == 112; }
    bool IsBalloonTool() override { return tool == 113; }
    bool IsStickerTool() override { return tool == 116; }
    bool GetPanelFlag() override { return false; }
    std::string GetSign() override { return sign; }
    void RedrawImageInfo() override {}
    void ClearToolState() override { ReleaseEyedropper(); }
    void ResetSizeCombo() override {}
    void NotifyBalloonPanel() override {}
    void ReleaseEyedropper() override { eyedropper_releases++; }

    CEditorView& view;
};

} // namespace editor_test
