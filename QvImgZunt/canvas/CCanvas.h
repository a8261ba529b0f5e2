#pragma once

// The editing window of the image editor control: the current picture alone (single view) or
// every picture of the pool on one sheet (merged view), the components placed on them, the ten
// tool modes driven by mouse and keyboard, and every picture operation as a command on the
// current document's undo stack. It is the document host of every document of its control.
//
// Spaces. A canvas point is a client point plus the scroll positions. A picture's rectangle in
// canvas space is GetPictureRect: its origin on the sheet in the merged view, centred in the
// client in the single view. Component rectangles are relative to their picture's top-left
// corner, so a component stays on its picture whatever moves the picture (a drag on the sheet,
// the switch between the views, a resize from a corner).
//
// Painting is composed in an offscreen surface of the client size and copied in one blit;
// rubber bands, guide lines and selection frames are drawn on the window in XOR. A paint stroke
// invalidates only what it touched.

#include <QvImgZunt/canvas/CImageEditorUI.h>
#include <QvImgZunt/document/CComponent.h>
#include <QvImgZunt/document/IDocumentHost.h>
#include <QvImgZunt/document/IRichText.h>
#include <QvImgZunt/imaging/ImageSurface.h>

#include <platform/base/Types.h>
#include <platform/framework/Wnd.h>

#include <memory>
#include <string>
#include <vector>

class CBrushMask;
class CFrame;
class CImageDocument;
class CImagePoolUI;
class CTextBox;

// Sent by a text box to the canvas window to enter typing; wParam is the CTextBox*.
inline constexpr win::UINT WM_TEXTBOX_EDIT = 0x040F;

// The context menu of the merged view ("ImagePopup"): move the current picture to the top, one
// up, one down, to the bottom.
inline constexpr win::UINT ID_PICTURE_TOP = 32772;
inline constexpr win::UINT ID_PICTURE_UP = 32773;
inline constexpr win::UINT ID_PICTURE_DOWN = 32774;
inline constexpr win::UINT ID_PICTURE_BOTTOM = 32775;

enum ToolMode : int {
    TOOL_SELECT = 1,
    TOOL_COMPONENT = 2,   // a component selected: move or resize it
    TOOL_TEXT_EDIT = 3,   // typing in a text box
    TOOL_MOVE_PICTURE = 4,   // merged view
    TOOL_RESIZE_PICTURE = 5, // merged view, by a corner handle
    TOOL_CROP = 6,
    TOOL_DRILL = 7,
    TOOL_MOSAIC = 8,
    TOOL_PAINT = 9,
    TOOL_EYEDROPPER = 10,
};

// Area tools: nothing spanned, spanning (button held), spanned (waiting for the second click).
enum AreaState : int { AREA_NONE = 0, AREA_SPANNING = 1, AREA_SPANNED = 2 };

// Where a dragged picture snaps to an edge, in pixels.
inline constexpr int kSnapDistance = 11;

class CCanvas : public fw::Wnd, public IDocumentHost {
public:
    CCanvas(CImageEditorUI* palette, CImagePoolUI* pool);
    // Where the member's choices are read from: the palette, or what a host has in its place.
    void SetEditorUI(CImageEditorUI* palette) { palette_ = palette; }
    ~CCanvas() override;

    // A visible child of the control with clipped siblings, inside that rectangle.
    bool Create(win::HWND parent, const win::RECT& rect);

    // --- Set-up by the control.
    // The shorter-side bound of loaded pictures and the width of the merged sheet.
    void SetDefaultSize(int load_bound, int composition_width);
    void CenterRange(int width);
    int LoadBound() const { return load_bound_; }
    int CompositionWidth() const { return composition_width_; }
    // A new document for the picture, hosted here; none when it cannot be loaded. In the merged
    // view a picture of a batch is narrowed and cascaded.
    std::unique_ptr<CImageDocument> LoadDocument(const std::string& path);
    void SetDocument(CImageDocument* document);
    CImageDocument* GetDocument() const { return document_; }
    void Relayout();
    void UpdateScrollBars(bool reset_position);
    void ShowComponents(bool show, CImageDocument* document);
    bool IsMergeView() const;

    // --- Tool modes.
    void SetToolMode(int mode, bool redraw = true);
    int GetToolMode() const { return mode_; }
    int GetAreaState() const { return area_state_; }
    void SetSelectMode();
    void SetCropMode();
    void SetDrillMode();
    void SetMosaicMode();
    void SetPaintMode();
    void SetEyedropperMode();

    // --- Components.
    void Select(CComponent* component) override;
    CComponent* GetSelection() const { return selected_; }
    // The shared stamp in the merged view, else the current document's.
    CComponent* GetStampBox() const;
    void DeleteSharedStamp();
    // A text box (a balloon with the balloon tool) at the next insert position, with the
    // palette's text format; a sticker of the palette's choice; the domain stamp with the sign.
    // Text box and sticker are undoable, the stamp is not. None without a current document.
    // Virtual so that a host reaches the pictures of the module that made the canvas.
    virtual CTextBox* InsertTextBox();
    virtual CComponent* InsertClipart();
    virtual CTextBox* InsertStamp();
    // The text of a new box: a rich-edit window on this window at the box's place in it (r in
    // picture pixels of the current document), or GDI text while the canvas has no window.
    std::unique_ptr<IRichText> MakeBoxText(bool stamp, const win::RECT& r);
    void AddComponent(const ComponentPtr& component);
    void RemoveComponent(const ComponentPtr& component);
    void DoAddComponent(const ComponentPtr& component);

    // --- Picture operations: each a command done and pushed on the current document's stack.
    // Width 0 restores the picture's own size. In the merged view without a document the whole
    // sheet is scaled to the width.
    void ResizeImage(int width, CImageDocument* document = nullptr);
    // The selected sticker, else the picture.
    void Rotate(bool clockwise);
    void Undo();
    void Redo();
    // Drops every edit of the current picture.
    void Reset();
    void SetEffect(unsigned flags, bool all);
    void SetFrame(CFrame* frame, bool all);
    void OnFrameChanged();
    // Areas relative to the picture's top-left corner.
    void DoCrop(const win::RECT& area);
    void DrillArea(const win::RECT& area);
    void DoMosaic(const win::RECT& area);
    void PaintLine(const std::vector<win::POINT>& points, const CBrushMask& brush, win::COLORREF colour,
                   win::POINT offset);

    // --- The composite the output writes.
    // Picture `index` of the pool as edited (frame, overlay, components, stamp), or with -1 the
    // merged sheet; none when there is no such picture or the surface cannot be made.
    std::unique_ptr<ImageSurface> RenderComposite(int index);
    // The composite of the document (none: the merged sheet) written as a JPEG; the outputs get
    // the surface's size and the file's size (0 when it cannot be read back).
    bool SaveImage(CImageDocument* document, const std::string& path, int quality, int* width = nullptr,
                   int* height = nullptr, long* file_size = nullptr);

    // --- Geometry, in canvas space.
    win::POINT GetDocumentOrigin(const CImageDocument& document);
    win::RECT GetPictureRect(const CImageDocument& document);
    win::RECT GetCompositionRect();
    // What an area tool may cover: the picture in the merged view, the framed picture in the
    // single view.
    win::RECT GetContentRect();
    win::POINT ScrollPosition() const { return {scroll_[0].pos, scroll_[1].pos}; }
    win::SIZE ClientSize() const { return {client_.right - client_.left, client_.bottom - client_.top}; }
    const win::RECT& AreaRect() const { return area_rect_; }
    const win::RECT& DragRect() const { return drag_rect_; }
    // The four corner handles of the current picture in the merged view, as drawn and as hit
    // (right and bottom exclusive): 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
    static win::RECT PictureHandleRect(const win::RECT& picture, int handle);
    // The last frame painted, as the member sees it (offscreen surface, before the XOR marks).
    const ImageSurface& Offscreen() const { return offscreen_; }

    // --- Input, also forwarded by the control (Delete and the arrows).
    void OnKeyDown(win::UINT key);

    // IDocumentHost.
    void Repaint(bool reset_scroll) override;
    void Invalidate(bool erase) override;
    CFrame* DefaultFrame() override;
    void SyncFrame(CFrame* frame) override;
    win::POINT DocumentOrigin(const CImageDocument& document) override { return GetDocumentOrigin(document); }
    void Beep() override;

    // Questions to the member (Yes/No); replaced by hosts that answer them themselves.
    struct Prompts {
        virtual ~Prompts() = default;
        virtual int Ask(win::HWND owner, const char* text, win::UINT flags);
    };
    void SetPrompts(Prompts* prompts) { prompts_ = prompts ? prompts : &default_prompts_; }

    static const char* const kClassName;
    // The tooltip's text while the second click of an area tool is awaited.
    static const char* const kAreaTip;

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
    int OnCreate(win::CREATESTRUCT* cs) override;
    void OnDestroy() override;

private:
    struct Scroll {
        bool shown = false;
        int max = 0, page = 0, pos = 0;
    };
    struct Hit {
        CImageDocument* document = nullptr;
        CComponent* component = nullptr;
        int kind = HIT_MOVE;
        int handle = 0;
    };

    void OnPaint();
    void PaintSingleView(win::HDC dc);
    void PaintMergedView(win::HDC dc);
    void PaintBackground(win::HDC dc);
    void DrawCompositionBackground(win::HDC dc, const win::RECT& r, bool outside);
    void DrawFrameAround(win::HDC dc, CFrame* frame, const win::RECT& r, win::POINT offset);
    void DrawMarks(win::HDC dc);
    void DrawDragRect(win::HDC dc);
    void DrawAreaRect(win::HDC dc);
    void DrawMarkRect(win::HDC dc, const win::RECT& content_rect);
    void DrawGuideLines(win::HDC dc);
    void RedrawMarks();
    void DrawScrollBars(win::HDC dc);
    void ComposeDocument(win::HDC dc, CImageDocument& document, win::POINT at, bool for_output);

    bool OnSetCursor();
    void OnLButtonDown(win::POINT client, win::UINT flags);
    // A press in each tool mode, at press_ (content coordinates).
    void PressAreaTool();
    void PressPaint();
    void PressEyedropper(win::POINT client);
    void PressSelect();
    bool PressComponent();
    bool PressStamp();
    void PressPicture();
    void OnMouseMove(win::POINT client, win::UINT flags);
    void OnLButtonUp(win::POINT client, win::UINT flags);
    void OnRButtonDown(win::POINT client);
    void OnChar(win::UINT code);
    void OnCommand(win::UINT id);
    void OnScroll(int bar, int code, int amount);
    bool OnScrollBarPress(win::POINT client);
    void ScrollTo(int bar, int pos);
    void EnsureVisible(const win::RECT& client_rect);
    void ShowScrollBars();

    bool HitTestComponents(win::POINT p, Hit& hit);
    bool HitTestImageHandles(CImageDocument& document, win::POINT p, Hit& hit);
    bool SnapHorizontal(win::RECT& moving, const win::RECT& target, bool opposite);
    bool SnapVertical(win::RECT& moving, const win::RECT& target, bool opposite);
    void SnapPicture(win::RECT& moving);
    win::RECT ResizeByCorner(win::POINT p);

    CTextBox* CreateStampBox(const win::RECT& r);
    void OnEditTextBox(CComponent* component);
    CharFormat PaletteFormat();
    win::POINT InsertPoint(CImageDocument& document);
    CImageDocument* ComponentDocument(const CComponent* component);
    ComponentPtr FindComponent(CImageDocument& document, const CComponent* component);
    void ExecuteOn(CImageDocument& document, std::unique_ptr<class CQvCommand> command);
    void LeaveAreaTools();
    void MoveSelection(int dx, int dy);
    void TipShow(bool track);
    void TipMove();
    int DocumentCount() const;
    CImageDocument* DocumentAt(int index) const;

    CImageEditorUI* palette_;
    CImagePoolUI* pool_;
    ImageSurface offscreen_;
    win::HWND tip_ = nullptr;
    int tip_state_ = -1;
    CImageDocument* document_ = nullptr;
    CComponent* selected_ = nullptr;
    std::unique_ptr<CTextBox> shared_stamp_;
    int mode_ = TOOL_SELECT;
    int next_text_id_ = 10000; // the control identifiers of the text boxes' windows
    bool entering_text_ = false; // a text box's window is taking the keyboard
    int area_state_ = AREA_NONE;
    int composition_width_ = 400;
    int load_bound_ = 400;
    win::HBRUSH canvas_brush_ = nullptr;
    win::HBRUSH sheet_brush_ = nullptr;
    win::HBITMAP canvas_bitmap_ = nullptr;
    win::HBITMAP sheet_bitmap_ = nullptr;
    win::HPEN dot_pen_ = nullptr;
    win::HPEN white_pen_ = nullptr;
    win::RECT client_{};
    win::RECT area_rect_{};
    win::RECT drag_rect_{};
    Hit hit_;
    win::POINT press_{};
    win::POINT anchor_{};
    std::vector<win::POINT> points_;
    bool suppress_guides_ = false;
    bool guides_drawn_ = false;
    Scroll scroll_[2]; // horizontal, vertical
    Prompts default_prompts_;
    Prompts* prompts_ = &default_prompts_;
};
