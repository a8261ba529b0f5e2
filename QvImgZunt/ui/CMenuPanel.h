/*
 * Declares the palette's panel classes. CMenuPanel gives each panel a reference to its palette,
 * its rectangle in the control's client area and handlers that do nothing by default. CToolPanel
 * adds the show, hide, colour and eyedropper hooks the palette calls on whichever tool panel is
 * current. Commands, paint and clicks reach CTopMenuPanel before the current tool panel, and a
 * true result from the top panel ends a command or click there. Panels learn of colour and grid
 * picks through private CColorPalette or CSelectionTool callbacks, and own their buttons, frames
 * and masks through unique_ptr.
 */
#pragma once

// The panels of the palette: the top panel with the picture commands and the output size, and
// the six tool panels behind the tabs. A panel is a plain object owned by the palette; its child
// windows sit on the control's window and are shown and hidden with it. Rectangles given to a
// panel's parts are relative to the panel's own rectangle.

#include <QvImgZunt/ui/CBitmapButton.h>
#include <QvImgZunt/ui/CColorPalette.h>
#include <QvImgZunt/ui/CSelectionTool.h>

#include <platform/base/Types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CBrushMask;
class CCanvas;
class CFrame;
class CMenuPalette;

// The defaults return false, 0 or null, so the palette treats a message a panel does not override
// as not taken.
class CMenuPanel {
public:
    // Keeps a reference, so the panel must not outlive the palette, which owns every panel through
    // unique_ptr.
    CMenuPanel(CMenuPalette& palette, const win::RECT& rect) : palette_(palette), rect_(rect) {}
    virtual ~CMenuPanel() = default;
    CMenuPanel(const CMenuPanel&) = delete;
    CMenuPanel& operator=(const CMenuPanel&) = delete;

    virtual void OnPaint(win::HDC) {}
    virtual bool OnCommand(int, int) { return false; }
    virtual bool OnLButtonDown(win::UINT, win::POINT, win::LRESULT*) { return false; }
    virtual bool OnLButtonUp(win::UINT, win::POINT, win::LRESULT*) { return false; }
    virtual int OnHScroll(int, int, win::HWND) { return 0; }
    virtual win::HBRUSH OnCtlColorStatic(win::HDC, win::HWND) { return nullptr; }
    // SyncPanelToSelection calls this on the current panel after a selection. Among the panels
    // here, only the balloon panel overrides it.
    virtual void RefreshFromSelection() {}
    // The default leaves every output untouched, so the caller's values stand when the current
    // panel has no text settings.
    virtual void GetTextFormat(std::string&, int&, bool&, bool&, win::COLORREF&) {}

    const win::RECT& Rect() const { return rect_; }

    // A rectangle of the panel in the control's client area.
    win::RECT At(const win::RECT& r) const
    {
        // With rect_ {28,182,…} and r {5,10,50,30}, the result is {33,192,78,212}.
        return {rect_.left + r.left, rect_.top + r.top, rect_.left + r.right, rect_.top + r.bottom};
    }
    win::HWND Parent() const;
    CCanvas* Canvas() const;
    CBitmapButton& AddButton(std::map<int, std::unique_ptr<CBitmapButton>>& buttons, int id, const win::RECT& r,
                             const char* bitmap, bool visible, ButtonImages images, bool hand,
                             const char* tooltip = nullptr);
    // A combo box of the palette's small font, hidden unless the style says otherwise.
    win::HWND AddCombo(int id, const win::RECT& r, win::DWORD style);

protected:
    CMenuPalette& palette_;
    win::RECT rect_;
};

// Base of the six tab panels, which share one rectangle and are switched by the palette.
class CToolPanel : public CMenuPanel {
public:
    using CMenuPanel::CMenuPanel;
    // The tool background.
    void OnPaint(win::HDC dc) override;
    // SelectToolPanel calls Show on the newly chosen panel and Hide on the previous one; the
    // defaults do nothing.
    virtual void Show() {}
    virtual void Hide() {}
    virtual win::HBRUSH GetControlBrush(win::HDC, win::HWND) { return nullptr; }
    // The palette's SetCurrentColor forwards here for the current panel only.
    virtual void SetColor(win::COLORREF) {}
    // The palette's ReleaseEyedropper and ClearToolState forward here for the current panel only.
    virtual void ReleaseEyedropper() {}
    // The palette calls this only on the balloon panel, through NotifyBalloonPanel.
    virtual void Notify() {}
    // Also false from the palette when no tool panel is current.
    virtual bool GetPanelFlag() { return false; }
};

// Panel above the tabs. It has no Show or Hide, so tab switches never hide it.
class CTopMenuPanel : public CMenuPanel {
public:
    CTopMenuPanel(CMenuPalette& palette, const win::RECT& rect);
    void OnPaint(win::HDC dc) override;
    bool OnCommand(int id, int code) override;
    // Called from the palette's Create and its FillSizeCombo.
    void FillSizeCombo();
    bool PositionTooltip(win::UINT_PTR tool);
    // GetOutputSize reads this combo, and ResetSizeCombo selects its first entry.
    win::HWND SizeCombo() const { return size_combo_; }
    CBitmapButton* Button(int id) const;

private:
    std::map<int, std::unique_ptr<CBitmapButton>> buttons_;
    win::HWND size_combo_ = nullptr;
};

class CEffectPanel : public CToolPanel {
public:
    CEffectPanel(CMenuPalette& palette, const win::RECT& rect);
    void OnPaint(win::HDC dc) override;
    bool OnCommand(int id, int code) override;
    void Show() override;
    void Hide() override;
    // The palette's SyncEffects passes the canvas's effect flags here.
    void UpdateButtons(unsigned flags);
    unsigned CollectFlags() const;
    // The index is not range-checked and must name a created box.
    win::HWND CheckBox(int index) const { return boxes_[static_cast<std::size_t>(index)]; }
    // Returns null for an unknown id instead of throwing.
    CBitmapButton* Button(int id) const { return buttons_.count(id) ? buttons_.at(id).get() : nullptr; }

private:
    std::vector<win::HWND> boxes_;
    std::map<int, std::unique_ptr<CBitmapButton>> buttons_;
};

class CFramePanel : public CToolPanel, private CSelectionTool::CUserCallback {
public:
    CFramePanel(CMenuPalette& palette, const win::RECT& rect);
    ~CFramePanel() override;
    void OnPaint(win::HDC dc) override;
    bool OnCommand(int id, int code) override;
    bool OnLButtonDown(win::UINT flags, win::POINT p, win::LRESULT* result) override;
    void Show() override;
    void Hide() override;
    void SelectItem(CFrame* frame, bool redraw);
    void SetApplyAllVisible(bool visible);
    // The cell is not range-checked; GetDefaultFrame asks for cell 0, so frames_ must hold at
    // least one frame by then.
    CFrame* Frame(int cell) const { return frames_[static_cast<std::size_t>(cell)].get(); }
    CFrame* SelectedFrame() const;
    // Index of the chosen background in the second grid, returned by the palette's
    // GetSelectedBackground.
    int SelectedBackground() const { return backgrounds_.GetSelectedIndex(); }
    const CSelectionTool& FrameGrid() const { return grid_; }
    const CSelectionTool& BackgroundGrid() const { return backgrounds_; }
    CBitmapButton* ApplyAllButton() const { return apply_all_.get(); }

private:
    // Called back by a CSelectionTool when a grid item is picked.
    void OnItemSelected(int id) override;

    CSelectionTool grid_;
    CSelectionTool backgrounds_;
    std::vector<std::unique_ptr<CFrame>> frames_;
    std::unique_ptr<CBitmapButton> apply_all_;
    // Starts true; the palette's ShowFramePanel sets it through SetApplyAllVisible.
    bool apply_all_visible_ = true;
};

// The text settings shared by the text and balloon panels: face, size, bold, italic, colour.
class CTextSettings {
public:
    // The text and balloon panels each hold one set and create it with their own rectangles.
    void Create(CMenuPanel& panel, CMenuPalette& palette, const win::RECT& face_rect, const win::RECT& size_rect,
                const win::RECT& bold_rect, const win::RECT& italic_rect);
    // The colour comes from the palette passed in, since the settings hold no colour of their own.
    void Read(CColorPalette& colours, std::string& face, int& size, bool& bold, bool& italic,
              win::COLORREF& colour) const;
    // Flips the toggle 132 or 134 and redraws it.
    void Flip(int id);
    void SetToggle(int id, bool on);
    bool IsOn(int id) const;
    void Show(bool show);
    // Face and size combo handles, null until Create.
    win::HWND face = nullptr, size = nullptr;
    // Toggle buttons keyed by id, as Flip, SetToggle and IsOn look them up.
    std::map<int, std::unique_ptr<CBitmapButton>> toggles;
};

class CTextPanel : public CToolPanel, private CColorPalette::CUserCallback {
public:
    CTextPanel(CMenuPalette& palette, const win::RECT& rect);
    void OnPaint(win::HDC dc) override;
    bool OnCommand(int id, int code) override;
    bool OnLButtonDown(win::UINT flags, win::POINT p, win::LRESULT* result) override;
    void GetTextFormat(std::string& face, int& size, bool& bold, bool& italic, win::COLORREF& colour) override;
    void Show() override;
    void Hide() override;
    void SetColor(win::COLORREF colour) override;
    void ReleaseEyedropper() override;
    void ApplyTextFormat(win::DWORD mask);
    void ShowDomainDialog();
    CColorPalette& Colours() { return colours_; }
    const CTextSettings& Settings() const { return text_; }
    CBitmapButton* Button(int id) const { return buttons_.count(id) ? buttons_.at(id).get() : nullptr; }

private:
    void OnEyedropper() override;
    void OnColorSelected(win::COLORREF colour) override;

    CColorPalette colours_;
    CTextSettings text_;
    std::map<int, std::unique_ptr<CBitmapButton>> buttons_;
};

// The paint colour is not pushed anywhere on a pick; GetPaintColor reads colours_.Current() when
// asked.
class CPaintPanel : public CToolPanel, private CColorPalette::CUserCallback {
public:
    CPaintPanel(CMenuPalette& palette, const win::RECT& rect);
    ~CPaintPanel() override;
    void OnPaint(win::HDC dc) override;
    bool OnCommand(int id, int code) override;
    bool OnLButtonDown(win::UINT flags, win::POINT p, win::LRESULT* result) override;
    void Show() override;
    void Hide() override;
    void SetColor(win::COLORREF colour) override;
    void ReleaseEyedropper() override;
    win::COLORREF Color() const { return colours_.Current(); }
    CBrushMask* SelectedMask() const;
    CColorPalette& Colours() { return colours_; }
    const CSelectionTool& Brushes() const { return brushes_; }
    const CSelectionTool& Erasers() const { return erasers_; }

private:
    void OnEyedropper() override;
    void OnColorSelected(win::COLORREF) override {}

    CColorPalette colours_;
    CSelectionTool brushes_;
    CSelectionTool erasers_;
    // Owned brush masks; SelectedMask returns one of them for the palette's GetBrushMask.
    std::map<int, std::unique_ptr<CBrushMask>> masks_;
};

class CStickerPanel : public CToolPanel {
public:
    CStickerPanel(CMenuPalette& palette, const win::RECT& rect);
    void OnPaint(win::HDC dc) override;
    bool OnCommand(int id, int code) override;
    bool OnLButtonDown(win::UINT flags, win::POINT p, win::LRESULT* result) override;
    void Show() override;
    void Hide() override;
    std::string SelectedName() const;
    // The palette's GetClipartKind compares this index with 32.
    int Selected() const { return grid_.Selected(); }
    const CSelectionTool& Grid() const { return grid_; }
    CBitmapButton* InsertButton() const { return insert_.get(); }

private:
    CSelectionTool grid_;
    std::unique_ptr<CBitmapButton> insert_;
};

class CBalloonPanel : public CToolPanel, private CColorPalette::CUserCallback {
public:
    CBalloonPanel(CMenuPalette& palette, const win::RECT& rect);
    ~CBalloonPanel() override;
    void OnPaint(win::HDC dc) override;
    bool OnCommand(int id, int code) override;
    bool OnLButtonDown(win::UINT flags, win::POINT p, win::LRESULT* result) override;
    // Only this panel overrides the scroll handler. The palette forwards scroll messages to the
    // current panel alone, so the trackbar is heard only while the balloon tab is chosen.
    int OnHScroll(int code, int pos, win::HWND window) override;
    // Reached the same way, after the palette has handled its own merge box.
    win::HBRUSH OnCtlColorStatic(win::HDC dc, win::HWND window) override;
    void RefreshFromSelection() override;
    void GetTextFormat(std::string& face, int& size, bool& bold, bool& italic, win::COLORREF& colour) override;
    void Show() override;
    void Hide() override;
    void SetColor(win::COLORREF colour) override;
    void ReleaseEyedropper() override;
    void ApplyBalloon(int flags);
    // Const read used by the palette's GetBalloonSettings.
    void GetSettings(std::string& name, int& tail, win::BYTE& alpha, win::RECT& box) const;
    CColorPalette& Colours() { return colours_; }
    const CSelectionTool& Grid() const { return grid_; }
    win::HWND TailCombo() const { return tail_; }
    win::HWND Trackbar() const { return trackbar_; }
    const CTextSettings& Settings() const { return text_; }
    CBitmapButton* InsertButton() const { return insert_.get(); }

private:
    void OnEyedropper() override;
    void OnColorSelected(win::COLORREF colour) override;

    CColorPalette colours_;
    CSelectionTool grid_;
    CTextSettings text_;
    win::HWND tail_ = nullptr;
    win::HWND trackbar_ = nullptr;
    std::unique_ptr<CBitmapButton> insert_;
    win::HBRUSH trackbar_brush_ = nullptr;
};
