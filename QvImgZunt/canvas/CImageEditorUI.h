#pragma once

// What the canvas, the edit commands and the control read from the palette (the member's current
// choices) and tell it (the selection, the current picture), in the palette's slot order.
// Colours are COLORREF values; text sizes are pixels.

#include <platform/base/Types.h>

#include <string>

class CBrushMask;
class CFrame;

class CImageEditorUI {
public:
    virtual ~CImageEditorUI() = default;
    // The tool panel that fits the canvas's selected component becomes current and reads it.
    virtual void SyncPanelToSelection() = 0;
    // Opaque black, bytes R, G, B, A.
    virtual void GetDefaultColor(win::BYTE rgba[4]) = 0;
    // The current panel's text settings; a panel without any leaves the outputs as they are.
    virtual void GetTextFormat(std::string& face, int& size, bool& bold, bool& italic, win::COLORREF& colour) = 0;
    virtual win::COLORREF GetPaintColor() = 0;
    // The eyedropper's answer.
    virtual void SetCurrentColor(win::COLORREF colour) = 0;
    // The width chosen in the size combo; 0 for the picture's own size.
    virtual int GetOutputSize() = 0;
    virtual void ShowImageWidth(int width) = 0;
    // The frame panel's first frame (no frame) and the one whose cell is selected.
    virtual CFrame* GetDefaultFrame() = 0;
    virtual CFrame* GetSelectedFrame() = 0;
    virtual void SyncFrame(CFrame* frame) = 0;
    virtual void SyncEffects(unsigned flags) = 0;
    // The selected brush, else the selected eraser; none when neither is.
    virtual CBrushMask* GetBrushMask() = 0;
    virtual void GetClipartName(std::string& name) = 0;
    // Kind flags for a new sticker; bit 1 keeps its aspect ratio under a handle.
    virtual int GetClipartKind() = 0;
    virtual void GetBalloonSettings(std::string& name, int& tail, win::BYTE& alpha, win::RECT& box) = 0;
    // 0 white, 1 black, 2 grey, 3 the patterned sheet.
    virtual int GetSelectedBackground() = 0;
    // The control's mode: 0 normal, 1 direct, 2 Flash, 3 simple.
    virtual int GetMode() = 0;
    virtual int GetMergeState() = 0;
    virtual bool IsMergeView() = 0;
    virtual bool IsTextTool() = 0;
    virtual bool IsPaintTool() = 0;
    virtual bool IsBalloonTool() = 0;
    virtual bool IsStickerTool() = 0;
    virtual bool GetPanelFlag() = 0;
    virtual std::string GetSign() = 0;
    virtual void RedrawImageInfo() = 0;
    virtual void ClearToolState() = 0;
    virtual void ResetSizeCombo() = 0;
    virtual void NotifyBalloonPanel() = 0;
    // The eyedropper button comes up again.
    virtual void ReleaseEyedropper() = 0;
};
