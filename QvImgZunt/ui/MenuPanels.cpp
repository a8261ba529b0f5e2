// The panel bases, the top panel, and the effect and frame panels.

#include <QvImgZunt/ui/CMenuPalette.h>

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/document/CFrame.h>
#include <QvImgZunt/ui/UiBitmaps.h>

#include <platform/gdi/Gdi.h>
#include <platform/user/Controls.h>
#include <platform/user/User.h>

using namespace win;

namespace {

// Caption of the confirmation box shown before reverting.
constexpr char kCaption[] = "Image Tool";
constexpr COLORREF kLabelColour = 0x404040;

constexpr int kDoubleClicked = 5;
// A double click counts as a click, so fast repeated presses on a button are not lost.
bool IsClick(int code) { return code == BN_CLICKED || code == kDoubleClicked; }

// A null window is skipped, so panels can pass controls whose creation failed.
void ShowChild(HWND window, bool show)
{
    if (window)
        ShowWindow(window, show ? SW_SHOWNORMAL : SW_HIDE);
}

} // namespace

// Bases.

HWND CMenuPanel::Parent() const { return palette_.ParentWindow(); }

// Can be null; every caller here checks it before use.
CCanvas* CMenuPanel::Canvas() const { return palette_.Canvas(); }

// The rectangle is panel-relative and At moves it into the parent's client area. The button is
// stored under its id, so a second call with the same id destroys the earlier button; the returned
// reference points into the map.
CBitmapButton& CMenuPanel::AddButton(std::map<int, std::unique_ptr<CBitmapButton>>& buttons, int id, const RECT& r,
                                     const char* bitmap, bool visible, ButtonImages images, bool hand,
                                     const char* tooltip)
{
    auto button = std::make_unique<CBitmapButton>();
    button->Create(Parent(), id, At(r), bitmap, visible, images, hand, tooltip);
    return *(buttons[id] = std::move(button));
}

HWND CMenuPanel::AddCombo(int id, const RECT& r, DWORD style)
{
    const RECT a = At(r);
    // For a drop-down combo the given height also covers the dropped list, so {16, 32, 84, 152}
    // gives a 120-pixel-tall list area, not a 120-pixel edit field.
    HWND combo = CreateWindowEx(0, WC_COMBOBOX, "", WS_CHILD | style, a.left, a.top, a.right - a.left,
                                a.bottom - a.top, Parent(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                nullptr, nullptr);
    // The small font is only sent when the window exists; on failure a null handle is returned and
    // callers keep it.
    if (combo)
        SendMessage(combo, WM_SETFONT, reinterpret_cast<WPARAM>(palette_.SmallFont()), FALSE);
    return combo;
}

// Every tool panel shares this fixed 111 by 351 background.
void CToolPanel::OnPaint(HDC dc) { DrawUiBitmap(dc, "B_TOOL_BG", rect_.left, rect_.top, 111, 351); }

// The top panel.

namespace {
struct TopButton {
    int id;
    const char* bitmap;
    const char* tooltip;
    RECT rect;
};
// Ids are the command ids that OnCommand switches on; 108 rotates right and is placed left of 107.
constexpr TopButton kTopButtons[] = {
    {104, "B_REVERT", "원래 이미지로", {15, 9, 36, 27}},
    {105, "B_UNDO", "한단계 취소", {44, 9, 65, 27}},
    {106, "B_REDO", "되살리기", {64, 9, 85, 27}},
    {108, "B_ROTATE_RIGHT", "오른쪽 90˚회전", {91, 9, 112, 27}},
    {107, "B_ROTATE_LEFT", "왼쪽 90˚회전", {109, 9, 130, 27}},
    {109, "B_CROP", "이미지 자르기", {91, 32, 112, 50}},
    {142, "B_DRILL", "선택영역 자르기", {110, 32, 131, 50}},
};
constexpr int IDC_SIZE_COMBO = 110;
} // namespace

CTopMenuPanel::CTopMenuPanel(CMenuPalette& palette, const RECT& rect) : CMenuPanel(palette, rect)
{
    for (const TopButton& b : kTopButtons)
        AddButton(buttons_, b.id, b.rect, b.bitmap, true, {0, 1, 1, 0}, false, b.tooltip);
    // Unlike the tool panels' controls, this combo is created visible, because the top panel is
    // always shown.
    size_combo_ = AddCombo(IDC_SIZE_COMBO, {16, 32, 84, 152}, WS_VISIBLE | CBS_DROPDOWNLIST);
}

CBitmapButton* CTopMenuPanel::Button(int id) const
{
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second.get();
}

void CTopMenuPanel::OnPaint(HDC dc) { DrawUiBitmap(dc, "B_TOPMENU_BG", rect_.left, rect_.top, 139, 60); }

void CTopMenuPanel::FillSizeCombo()
{
    // The list is rebuilt from scratch, so an earlier choice is lost and entry 0 is selected
    // again.
    SendMessage(size_combo_, CB_RESETCONTENT, 0, 0);
    const int mode = palette_.GetMode();
    // The original-size entry only exists in modes 0 and 3 outside merge view, so entry 0 means
    // original size in those cases and 580px otherwise; GetOutputSize must read the list with this
    // in mind.
    if ((mode == 0 || mode == 3) && !palette_.IsMergeView())
        SendMessage(size_combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("원본크기"));
    for (const char* size : {"580px", "500px", "400px", "350px", "300px", "250px"})
        SendMessage(size_combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size));
    SendMessage(size_combo_, CB_SETCURSEL, 0, 0);
}

// Returns true for every handled id even when no canvas exists, so the command is not passed on;
// unknown ids give false.
bool CTopMenuPanel::OnCommand(int id, int code)
{
    CCanvas* canvas = Canvas();
    switch (id) {
    case 104:
        // The canvas is reset only after the user answers Yes.
        if (palette_.GetPrompts().Message(Parent(),
                                          "지금까지의 이미지 편집을 취소하시고 초기 상태로 돌아갑니다.\n계속하시겠습니까?",
                                          kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES &&
            canvas)
            canvas->Reset();
        return true;
    case 105:
        if (canvas)
            canvas->Undo();
        return true;
    case 106:
        if (canvas)
            canvas->Redo();
        return true;
    case 107:
    case 108:
        if (canvas)
            canvas->Rotate(id == 108);
        return true;
    case 109:
        if (canvas)
            canvas->SetCropMode();
        return true;
    case 142:
        if (canvas)
            canvas->SetDrillMode();
        return true;
    case IDC_SIZE_COMBO:
        // Other combo notifications, such as focus changes, are left to the caller.
        if (code != CBN_SELCHANGE)
            return false;
        if (canvas)
            canvas->ResizeImage(palette_.GetOutputSize());
        return true;
    default:
        return false;
    }
}

bool CTopMenuPanel::PositionTooltip(UINT_PTR tool) { return PlaceButtonTooltip(buttons_, tool, Parent()); }

// The effect panel.

namespace {
// Checkbox i contributes kEffectFlags[i]; the boxes' control ids are their indices 0 to 6, which
// OnCommand relies on.
constexpr unsigned kEffectFlags[7] = {0x0400, 0x0100, 0x0001, 0x0002, 0x1000, 0x0008, 0x0020};
// Indices of the two boxes that may not both be checked.
constexpr int kGrey = 5, kSepia = 6;
constexpr int IDC_MOSAIC_TOOL = 162;
constexpr int IDC_APPLY_ALL = 140;
} // namespace

CEffectPanel::CEffectPanel(CMenuPalette& palette, const RECT& rect) : CToolPanel(palette, rect)
{
    for (int i = 0; i < 7; i++) {
        // Boxes are stacked 16 pixels apart: box 2 spans y 43 to 55 before At moves it.
        const RECT a = At({11, 11 + 16 * i, 23, 23 + 16 * i});
        // Created without WS_VISIBLE, so the boxes stay hidden until Show.
        boxes_.push_back(CreateWindowEx(0, WC_BUTTON, "", WS_CHILD | BS_AUTOCHECKBOX, a.left, a.top, 12, 12, Parent(),
                                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(i)), nullptr, nullptr));
    }
    AddButton(buttons_, IDC_MOSAIC_TOOL, {75, 9, 100, 23}, "B_MOSAIC_ADD", false, {0, 0, 0, 0}, true);
    AddButton(buttons_, IDC_APPLY_ALL, {14, 135, 99, 153}, "B_APPLY_ALL", false, {0, 1, 0, 0}, true);
}

unsigned CEffectPanel::CollectFlags() const
{
    unsigned flags = 0;
    for (int i = 0; i < 7; i++)
        if (SendMessage(boxes_[static_cast<std::size_t>(i)], BM_GETCHECK, 0, 0) == BST_CHECKED)
            flags |= kEffectFlags[i];
    return flags;
}

// Reverse of CollectFlags: a box is checked when any bit of its flag is set.
void CEffectPanel::UpdateButtons(unsigned flags)
{
    for (int i = 0; i < 7; i++)
        SendMessage(boxes_[static_cast<std::size_t>(i)], BM_SETCHECK, (flags & kEffectFlags[i]) ? BST_CHECKED : BST_UNCHECKED,
                    0);
}

bool CEffectPanel::OnCommand(int id, int code)
{
    auto checked = [this](int i) { return SendMessage(boxes_[static_cast<std::size_t>(i)], BM_GETCHECK, 0, 0) == BST_CHECKED; };
    // When both are checked, the box not named by id is cleared: clicking grey (5) clears sepia,
    // and any other id clears grey. This runs before the flags are collected so they never hold
    // both.
    if (checked(kGrey) && checked(kSepia))
        SendMessage(boxes_[static_cast<std::size_t>(id == kGrey ? kSepia : kGrey)], BM_SETCHECK, BST_UNCHECKED, 0);
    const unsigned flags = CollectFlags();
    CCanvas* canvas = Canvas();
    // A box click applies the effect to the current image only; the apply-all button below passes
    // true.
    if (id >= 0 && id <= 6 && IsClick(code)) {
        if (canvas)
            canvas->SetEffect(flags, false);
        return true;
    }
    if (id == IDC_APPLY_ALL && IsClick(code)) {
        if (canvas)
            canvas->SetEffect(flags, true);
        return true;
    }
    // Only a plain click starts mosaic mode; a double click is ignored here.
    if (id == IDC_MOSAIC_TOOL && code == BN_CLICKED) {
        if (canvas)
            canvas->SetMosaicMode();
        return true;
    }
    return false;
}

void CEffectPanel::OnPaint(HDC dc)
{
    CToolPanel::OnPaint(dc);
    DrawUiBitmap(dc, "B_EFFECT_SEL", rect_.left + 28, rect_.top + 12, 56, 106);
    DrawUiBitmap(dc, "B_DOT_LINE", rect_.left + 11, rect_.top + 128, 88, 1);
}

void CEffectPanel::Show()
{
    for (HWND box : boxes_)
        ShowChild(box, true);
    for (auto& [id, button] : buttons_)
        ShowChild(button->m_hWnd, true);
}

void CEffectPanel::Hide()
{
    for (HWND box : boxes_)
        ShowChild(box, false);
    for (auto& [id, button] : buttons_)
        ShowChild(button->m_hWnd, false);
}

// The frame panel.

CFramePanel::CFramePanel(CMenuPalette& palette, const RECT& rect) : CToolPanel(palette, rect)
{
    // Both grids report to this panel through OnItemSelected.
    grid_.Init(Parent(), "B_FRAME_SEL", At({9, 10, 102, 161}), this);
    for (int k = 0; k < 8; k++) {
        // Two columns 44 pixels apart and rows 36 apart: cell 5 gives x 48, y 77 and the rectangle
        // {48, 77, 89, 110}.
        const int x = 4 + 44 * (k % 2), y = 5 + 36 * (k / 2);
        grid_.AddItem(k, {x, y, x + 41, y + 33});
    }
    grid_.SetSelection(0, false);
    backgrounds_.Init(Parent(), "B_BGIMG_SEL", At({9, 215, 102, 294}), this);
    for (int k = 0; k < 4; k++) {
        const int x = 4 + 44 * (k % 2), y = 5 + 36 * (k / 2);
        // Background ids start at 8 so OnItemSelected can tell them from frame ids 0 to 7.
        backgrounds_.AddItem(8 + k, {x, y, x + 41, y + 33});
    }
    backgrounds_.SetSelection(8, false);
    for (int n = 1; n <= 8; n++) {
        // frames_[k] holds frame k + 1, so grid cell k maps straight to frames_[k].
        frames_.push_back(MakeFrame(n));
        frames_.back()->LoadPicture();
    }
    // A local map lets AddButton be reused; the single button is then moved into its own member.
    std::map<int, std::unique_ptr<CBitmapButton>> buttons;
    AddButton(buttons, IDC_APPLY_ALL, {17, 169, 102, 187}, "B_APPLY_ALL", false, {0, 1, 0, 0}, true);
    apply_all_ = std::move(buttons[IDC_APPLY_ALL]);
}

CFramePanel::~CFramePanel()
{
    // Pairs with the LoadPicture calls in the constructor.
    for (auto& frame : frames_)
        frame->ReleasePicture();
}

CFrame* CFramePanel::SelectedFrame() const
{
    const int cell = grid_.Selected();
    // Any id outside 0 to 7, such as -1 after a cleared selection, falls back to the first frame.
    return cell >= 0 && cell < 8 ? frames_[static_cast<std::size_t>(cell)].get() : frames_[0].get();
}

void CFramePanel::OnItemSelected(int id)
{
    CCanvas* canvas = Canvas();
    if (!canvas)
        return;
    if (id >= 0 && id < 8)
        canvas->SetFrame(frames_[static_cast<std::size_t>(id)].get(), false);
    else if (id >= 8 && id <= 11)
        canvas->OnFrameChanged();
}

bool CFramePanel::OnLButtonDown(UINT, POINT p, LRESULT*)
{
    if (grid_.HitTest(p))
        return true;
    // Backgrounds react only in merge view, matching OnPaint, which draws them only then.
    return palette_.IsMergeView() && backgrounds_.HitTest(p);
}

bool CFramePanel::OnCommand(int id, int code)
{
    if (id != IDC_APPLY_ALL || code != BN_CLICKED)
        return false;
    if (CCanvas* canvas = Canvas())
        canvas->SetFrame(SelectedFrame(), true);
    return true;
}

void CFramePanel::OnPaint(HDC dc)
{
    CToolPanel::OnPaint(dc);
    grid_.Draw(dc);
    if (palette_.IsMergeView()) {
        HGDIOBJ old = SelectObject(dc, palette_.SmallFont());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kLabelColour);
        TextOut(dc, rect_.left + 9, rect_.top + 200, "배경", -1);
        SelectObject(dc, old);
        backgrounds_.Draw(dc);
    }
    if (apply_all_visible_)
        DrawUiBitmap(dc, "B_FRAME_ALL", rect_.left + 26, rect_.top + 172, 71, 10);
}

// Shows the button only if SetApplyAllVisible last asked for it.
void CFramePanel::Show() { ShowChild(apply_all_->m_hWnd, apply_all_visible_); }

void CFramePanel::Hide() { ShowChild(apply_all_->m_hWnd, false); }

void CFramePanel::SelectItem(CFrame* frame, bool redraw)
{
    // The frame's cell_ is used as a grid id; a null frame is ignored and no callback fires.
    if (frame)
        grid_.SetSelection(frame->cell_, redraw);
}

void CFramePanel::SetApplyAllVisible(bool visible)
{
    apply_all_visible_ = visible;
    // When another panel is current only the flag changes, and Show applies it later.
    if (palette_.CurrentPanel() == this)
        ShowChild(apply_all_->m_hWnd, visible);
}
