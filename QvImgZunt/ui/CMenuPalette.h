#pragma once

// The editing tool column on the left of the control's window: the top panel with the picture
// commands and the output size, six tool tabs, the current tool panel, the merge check box and
// the picture-size text. It is not a window of its own: its children sit on the control's window,
// it paints into the control's device context when the control forwards WM_PAINT, and it is
// handed the control's commands, notifications, clicks and scroll messages. It is the
// CImageEditorUI through which the canvas reads the member's current choices.

#include <QvImgZunt/canvas/CImageEditorUI.h>
#include <QvImgZunt/ui/CMenuPanel.h>

#include <platform/base/Types.h>

#include <map>
#include <memory>
#include <string>

inline constexpr int IDC_TAB_TEXT = 111;
inline constexpr int IDC_TAB_PAINT = 112;
inline constexpr int IDC_TAB_BALLOON = 113;
inline constexpr int IDC_TAB_EFFECT = 114;
inline constexpr int IDC_TAB_FRAME = 115;
inline constexpr int IDC_TAB_STICKER = 116;
inline constexpr int IDC_PALETTE_MERGE = 141;

// Where the domain stamp's text is checked and where a member without a domain is sent.
struct StampSettings {
    // A sign equal to this (or empty) is no domain of the member's own.
    std::string site_prefix = "zunt.com";
    std::string failure_page = "http://my.zunt.com/common/domain_failure.asp";
    // HKLM "Software\Orvane\Zunt\QvImgZunt": "SitePrefix" (default the given first site) and
    // "PersonalPageHost" (an http address; the page's path is fixed).
    static StampSettings FromSettings(const std::string& first_site);
};

class CMenuPalette : public CImageEditorUI {
public:
    // What the palette shows the member beside its own windows; hosts and tests replace it.
    class Prompts {
    public:
        virtual ~Prompts() = default;
        virtual int Message(win::HWND owner, const char* text, const char* caption, win::UINT type);
        // A modal page with no owner; false when the page dialog is not available.
        virtual bool ShowPage(const std::string& url, const std::string& options);
    };

    CMenuPalette();
    ~CMenuPalette() override;
    CMenuPalette(const CMenuPalette&) = delete;
    CMenuPalette& operator=(const CMenuPalette&) = delete;

    void Create(win::HWND parent, CCanvas* canvas, int mode, const std::string& sign,
                const StampSettings& stamp = StampSettings());
    void SetPrompts(Prompts* prompts) { prompts_ = prompts ? prompts : &default_prompts_; }
    Prompts& GetPrompts() { return *prompts_; }
    int OnCommand(int id, int code);
    void OnPaint(win::HDC dc);
    bool OnLButtonDown(win::UINT flags, win::POINT p);
    bool OnLButtonUp(win::UINT flags, win::POINT p);
    int OnHScroll(int code, int pos, win::HWND window);
    win::HBRUSH OnCtlColorStatic(win::HDC dc, win::HWND window);
    bool OnToolTipShow(win::UINT_PTR tool);
    void SetMode(int mode);
    void ShowFramePanel(bool hide);
    void FillSizeCombo();
    bool IsMergeChecked() const;
    bool SelectToolPanel(int id, bool reset_canvas);

    // Font lists of the text and balloon panels.
    void FillFontNameCombo(win::HWND combo);
    static void FillFontSizeCombo(win::HWND combo);

    // CImageEditorUI.
    void SyncPanelToSelection() override;
    void GetDefaultColor(win::BYTE rgba[4]) override;
    void GetTextFormat(std::string& face, int& size, bool& bold, bool& italic, win::COLORREF& colour) override;
    win::COLORREF GetPaintColor() override;
    void SetCurrentColor(win::COLORREF colour) override;
    int GetOutputSize() override;
    void ShowImageWidth(int) override {}
    CFrame* GetDefaultFrame() override;
    CFrame* GetSelectedFrame() override;
    void SyncFrame(CFrame* frame) override;
    void SyncEffects(unsigned flags) override;
    CBrushMask* GetBrushMask() override;
    void GetClipartName(std::string& name) override;
    int GetClipartKind() override;
    void GetBalloonSettings(std::string& name, int& tail, win::BYTE& alpha, win::RECT& box) override;
    int GetSelectedBackground() override;
    int GetMode() override { return mode_; }
    int GetMergeState() override;
    bool IsMergeView() override { return GetMergeState() == 1; }
    bool IsTextTool() override { return tool_ == IDC_TAB_TEXT; }
    bool IsPaintTool() override { return tool_ == IDC_TAB_PAINT; }
    bool IsBalloonTool() override { return tool_ == IDC_TAB_BALLOON; }
    bool IsStickerTool() override { return tool_ == IDC_TAB_STICKER; }
    bool GetPanelFlag() override;
    std::string GetSign() override { return sign_; }
    void RedrawImageInfo() override;
    void ClearToolState() override { ReleaseEyedropper(); }
    void ResetSizeCombo() override;
    void NotifyBalloonPanel() override;
    void ReleaseEyedropper() override;

    win::HWND ParentWindow() const { return parent_; }
    CCanvas* Canvas() const { return canvas_; }
    win::HFONT SmallFont() const { return font_; }
    const StampSettings& Stamp() const { return stamp_; }
    int CurrentTool() const { return tool_; }
    CToolPanel* CurrentPanel() const { return current_; }
    CBitmapButton* Tab(int id) const;
    win::HWND MergeBox() const { return merge_; }
    const win::RECT& TopRect() const { return top_rect_; }
    const win::RECT& ToolRect() const { return tool_rect_; }
    const win::RECT& TabRect() const { return tab_rect_; }
    const win::RECT& InfoRect() const { return info_rect_; }
    // The info text as RedrawImageInfo draws it.
    std::string ImageInfoText() const;

    CTopMenuPanel& Top() { return *top_; }
    CTextPanel& Text() { return *text_; }
    CPaintPanel& Paint() { return *paint_; }
    CBalloonPanel& Balloon() { return *balloon_; }
    CStickerPanel& Sticker() { return *sticker_; }
    CEffectPanel& Effect() { return *effect_; }
    CFramePanel& FramePanel() { return *frame_; }

private:
    void PaintTabColumn(win::HDC dc) const;

    CToolPanel* PanelOf(int id) const;

    win::HWND parent_ = nullptr;
    CCanvas* canvas_ = nullptr;
    std::map<int, std::unique_ptr<CBitmapButton>> tabs_;
    win::HFONT font_ = nullptr;
    win::HBRUSH brush_ = nullptr;
    CToolPanel* current_ = nullptr;
    std::unique_ptr<CTopMenuPanel> top_;
    std::unique_ptr<CTextPanel> text_;
    std::unique_ptr<CPaintPanel> paint_;
    std::unique_ptr<CBalloonPanel> balloon_;
    std::unique_ptr<CFramePanel> frame_;
    std::unique_ptr<CEffectPanel> effect_;
    std::unique_ptr<CStickerPanel> sticker_;
    win::RECT top_rect_{}, tool_rect_{}, tab_rect_{}, info_rect_{};
    int tool_ = -1;
    int mode_ = 0;
    std::string sign_;
    StampSettings stamp_;
    win::HWND merge_ = nullptr;
    std::string last_face_;
    Prompts default_prompts_;
    Prompts* prompts_ = &default_prompts_;
};
