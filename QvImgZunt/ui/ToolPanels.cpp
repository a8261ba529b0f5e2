// The text, paint, sticker and balloon panels.

#include <QvImgZunt/ui/CMenuPalette.h>

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/document/CBrushMask.h>
#include <QvImgZunt/document/CQvBalloonItem.h>
#include <QvImgZunt/document/CTextBox.h>
#include <QvImgZunt/ui/UiBitmaps.h>

#include <platform/gdi/Gdi.h>
#include <platform/user/Controls.h>
#include <platform/user/RichEdit.h>
#include <platform/user/User.h>

#include <cstdlib>

using namespace win;

namespace {

constexpr int IDC_FACE = 130;
constexpr int IDC_SIZE = 131;
constexpr int IDC_BOLD = 132;
constexpr int IDC_ITALIC = 134;
constexpr int IDC_TAIL = 137;
constexpr int IDC_ALPHA = 138;
constexpr int IDC_INSERT = 160;
constexpr int IDC_INSERT_SIGN = 161;
constexpr int kDoubleClicked = 5;
// Selected at start when the face list has it; Create falls back to entry 0.
constexpr char kDefaultFace[] = "돋움";
// Index, not point size, of the size entry chosen at start.
constexpr int kDefaultSizeEntry = 4;
// Background of the balloon panel's trackbar, handed out in OnCtlColorStatic.
constexpr COLORREF kTrackbarColour = 0xFADBE3;

// A double click counts as a click, so quick repeated toggles are not lost.
bool IsClick(int code) { return code == BN_CLICKED || code == kDoubleClicked; }

void ShowChild(HWND window, bool show)
{
    if (window)
        ShowWindow(window, show ? SW_SHOWNORMAL : SW_HIDE);
}

std::string ComboText(HWND combo)
{
    // No selection or an empty entry gives an empty string.
    const LRESULT index = SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return {};
    const LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, index, 0);
    if (length <= 0)
        return {};
    // One extra byte leaves room for the terminator the combo writes; resize then drops it.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessage(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The selected component's text box, when it is one.
CTextBox* SelectedTextBox(CCanvas* canvas)
{
    // Null when there is no canvas or the selection is not a text box.
    return canvas ? dynamic_cast<CTextBox*>(canvas->GetSelection()) : nullptr;
}

// While typing, the keyboard goes back to the text box once a choice is made; a dropped list
// keeps it until it closes, since taking the focus away would cancel the list's choice.
void ReturnFocusToText(CCanvas* canvas)
{
    // Only while a text box is being typed in and the canvas has a window.
    if (!canvas || canvas->GetToolMode() != TOOL_TEXT_EDIT || !canvas->m_hWnd)
        return;
    HWND focus = GetFocus();
    if (focus && SendMessage(focus, CB_GETDROPPEDSTATE, 0, 0))
        return;
    SetFocus(canvas->m_hWnd);
    if (CTextBox* box = SelectedTextBox(canvas))
        box->FocusText();
}

// One attribute of the panel's text settings goes to the selected text box: its whole text in
// component mode, its selection while it is being typed in.
void ApplyTextFormat(CMenuPalette& palette, CMenuPanel& panel, DWORD mask)
{
    CCanvas* canvas = palette.Canvas();
    CTextBox* box = SelectedTextBox(canvas);
    if (!box)
        return;
    std::string face;
    // These defaults remain if GetTextFormat leaves the values untouched.
    int size = 12;
    bool bold = false, italic = false;
    COLORREF colour = 0;
    panel.GetTextFormat(face, size, bold, italic, colour);
    // In component mode the whole text is selected first, so the attribute reaches every
    // character; in edit mode only the user's selection changes.
    if (canvas->GetToolMode() == TOOL_COMPONENT)
        box->Text().Select(0, -1);
    // Without a canvas window the palette's parent provides the device context used to convert
    // pixel sizes.
    HWND window = canvas->m_hWnd ? canvas->m_hWnd : palette.ParentWindow();
    HDC dc = GetDC(window);
    // The mask picks which single attribute is applied, so the other attributes of the text keep
    // their own values.
    box->SetCharFormat(CharFormatFromPixels(dc, face, size, bold, italic, false, colour), mask);
    // The box grows as its text asks.
    box->RequestResize(dc);
    ReleaseDC(window, dc);
    canvas->Invalidate(false);
    ReturnFocusToText(canvas);
}

// Notification code treated as the list having closed.
constexpr WORD kCloseUp = 8;

// Art for the colour palette's selection area, eyedropper and more-colours button, shared by three
// panels.
const char* const kColourArt[] = {"B_COLOR_SEL", "B_SPOID", "B_MORE_COLOR"};

} // namespace

// The text settings of the text and balloon panels.

void CTextSettings::Create(CMenuPanel& panel, CMenuPalette& palette, const RECT& face_rect, const RECT& size_rect,
                           const RECT& bold_rect, const RECT& italic_rect)
{
    // Without WS_VISIBLE the combos stay hidden until Show.
    const DWORD style = WS_VSCROLL | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL | CBS_HASSTRINGS;
    face = panel.AddCombo(IDC_FACE, face_rect, style);
    size = panel.AddCombo(IDC_SIZE, size_rect, style);
    palette.FillFontNameCombo(face);
    // A machine without the default face still gives a new text box one of its own faces.
    const LRESULT default_face =
        SendMessage(face, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(kDefaultFace));
    // Any face found is selected; with none found, entry 0 is used.
    SendMessage(face, CB_SETCURSEL, static_cast<WPARAM>(default_face == CB_ERR ? 0 : default_face), 0);
    CMenuPalette::FillFontSizeCombo(size);
    SendMessage(size, CB_SETCURSEL, kDefaultSizeEntry, 0);
    panel.AddButton(toggles, IDC_BOLD, bold_rect, "B_BOLD", false, {0, 1, 0, 0}, false);
    panel.AddButton(toggles, IDC_ITALIC, italic_rect, "B_ITALIC", false, {0, 1, 0, 0}, false);
}

void CTextSettings::Read(CColorPalette& colours, std::string& face_out, int& size_out, bool& bold, bool& italic,
                         COLORREF& colour) const
{
    face_out = ComboText(face);
    // atoi gives 0 for an empty or non-numeric entry.
    size_out = std::atoi(ComboText(size).c_str());
    bold = IsOn(IDC_BOLD);
    italic = IsOn(IDC_ITALIC);
    colour = colours.Current();
}

bool CTextSettings::IsOn(int id) const
{
    auto it = toggles.find(id);
    // The on state is kept in the button's normal image index: 1 is on, 0 is off; an unknown id
    // reads as off.
    return it != toggles.end() && it->second->Images().normal == 1;
}

void CTextSettings::SetToggle(int id, bool on)
{
    auto it = toggles.find(id);
    if (it == toggles.end())
        return;
    // Only the normal image changes; the second value stays 1 as at creation.
    it->second->SetImages({on ? 1 : 0, 1, 0, 0});
    // Repaints at once so the new state shows before later work.
    UpdateWindow(it->second->m_hWnd);
}

void CTextSettings::Flip(int id) { SetToggle(id, !IsOn(id)); }

void CTextSettings::Show(bool show)
{
    ShowChild(face, show);
    ShowChild(size, show);
    for (auto& [id, button] : toggles)
        ShowChild(button->m_hWnd, show);
}

// The text panel.

CTextPanel::CTextPanel(CMenuPalette& palette, const RECT& rect) : CToolPanel(palette, rect)
{
    // Combo rectangles include their dropped lists, so the face list spans 280 pixels.
    text_.Create(*this, palette, {11, 40, 100, 320}, {11, 62, 59, 342}, {60, 62, 79, 82}, {80, 62, 99, 82});
    colours_.Create(Parent(), At({11, 84, 100, 163}), kColourArt[0], kColourArt[1], kColourArt[2], this);
    AddButton(buttons_, IDC_INSERT, {11, 12, 54, 30}, "B_INPUT_TEXT", false, {0, 1, 0, 0}, true);
    AddButton(buttons_, IDC_INSERT_SIGN, {56, 12, 99, 30}, "B_INPUT_SIGN", false, {0, 1, 0, 0}, true);
}

void CTextPanel::OnPaint(HDC dc)
{
    CToolPanel::OnPaint(dc);
    colours_.Draw(dc, true);
}

void CTextPanel::GetTextFormat(std::string& face, int& size, bool& bold, bool& italic, COLORREF& colour)
{
    text_.Read(colours_, face, size, bold, italic, colour);
}

void CTextPanel::ApplyTextFormat(DWORD mask) { ::ApplyTextFormat(palette_, *this, mask); }

bool CTextPanel::OnCommand(int id, int code)
{
    // Colour palette controls are offered the command first.
    if (colours_.OnClick(id, code))
        return true;
    CCanvas* canvas = Canvas();
    switch (id) {
    case IDC_FACE:
    case IDC_SIZE:
        // Any use of the font controls ends a pending eyedropper pick.
        ReleaseEyedropper();
        if (code == CBN_SELCHANGE)
            ApplyTextFormat(id == IDC_FACE ? CFM_FACE : CFM_SIZE);
        else if (code == kCloseUp)
            ReturnFocusToText(canvas);
        break;
    case IDC_BOLD:
    case IDC_ITALIC:
        // The toggle flips for every notification from the button, while the format is applied
        // below only for clicks.
        text_.Flip(id);
        // Focus moves to the parent so the bitmap button does not keep it.
        SetFocus(Parent());
        ReleaseEyedropper();
        if (IsClick(code))
            ApplyTextFormat(id == IDC_BOLD ? CFM_BOLD : CFM_ITALIC);
        break;
    case IDC_INSERT:
        ReleaseEyedropper();
        if (IsClick(code) && canvas)
            canvas->InsertTextBox();
        break;
    case IDC_INSERT_SIGN:
        ReleaseEyedropper();
        if (IsClick(code)) {
            const std::string sign = palette_.GetSign();
            // A sign that is empty or equal to the site prefix counts as not set, and the domain
            // dialog is shown instead of a stamp.
            if (!sign.empty() && sign != palette_.Stamp().site_prefix) {
                if (canvas)
                    canvas->InsertStamp();
            } else {
                ShowDomainDialog();
            }
        }
        break;
    default:
        break;
    }
    // Every path past the colour palette returns false.
    return false;
}

bool CTextPanel::OnLButtonDown(UINT, POINT p, LRESULT*)
{
    // A click on the colour palette applies the chosen colour to the selected text.
    if (!colours_.HitTest(p))
        return false;
    ApplyTextFormat(CFM_COLOR);
    return true;
}

void CTextPanel::ShowDomainDialog()
{
    // If the page cannot be shown, a message box tells the user instead.
    if (!palette_.GetPrompts().ShowPage(palette_.Stamp().failure_page,
                                        "dialogWidth:256px; dialogHeight:206px; scroll:yes; help:no"))
        palette_.GetPrompts().Message(Parent(), "Internet Explorer가 올바르게 설치되어 있지 않습니다", "VuRazer",
                                      MB_OK | MB_ICONINFORMATION);
}

void CTextPanel::Show()
{
    text_.Show(true);
    colours_.Show(true);
    for (auto& [id, button] : buttons_)
        ShowChild(button->m_hWnd, true);
}

void CTextPanel::Hide()
{
    text_.Show(false);
    colours_.Show(false);
    for (auto& [id, button] : buttons_)
        ShowChild(button->m_hWnd, false);
}

void CTextPanel::SetColor(COLORREF colour) { colours_.SetColor(colour, true); }

// Lets the eyedropper button pop up without starting another pick.
void CTextPanel::ReleaseEyedropper() { colours_.SetEyedropperPressed(false); }

void CTextPanel::OnEyedropper()
{
    // The button stays pressed while the canvas is in eyedropper mode.
    colours_.SetEyedropperPressed(true);
    if (CCanvas* canvas = Canvas())
        canvas->SetEyedropperMode();
}

// The colour is read back from the palette, so the argument is unused.
void CTextPanel::OnColorSelected(COLORREF) { ApplyTextFormat(CFM_COLOR); }

// The paint panel.

namespace {
struct TipSpec {
    int id;
    RECT cell;
    // x and s give the tip's square within the mask strip, kind goes to Load, and cursor is passed
    // on as well.
    int x, s, kind, cursor;
};
// Tips lie side by side in the mask strip, each x being the previous x plus its size: id 2 has x 3
// and s 4, so Load gets {3, 0, 7, 4}.
constexpr TipSpec kBrushes[] = {
    {0, {1, 10, 17, 26}, 0, 1, 0, 200},     {1, {18, 10, 34, 26}, 1, 2, 0, 200},   {2, {35, 10, 51, 26}, 3, 4, 0, 200},
    {3, {1, 27, 17, 43}, 7, 6, 0, 200},     {4, {18, 27, 34, 43}, 13, 8, 0, 200},  {5, {35, 27, 51, 43}, 21, 10, 0, 200},
    {6, {55, 10, 71, 26}, 31, 4, 0, 200},   {7, {72, 10, 88, 26}, 35, 4, 0, 200},  {8, {55, 27, 71, 43}, 39, 6, 1, 200},
    {9, {72, 27, 88, 43}, 45, 5, 1, 200},   {10, {1, 64, 17, 80}, 50, 2, 1, 200},  {11, {18, 64, 34, 80}, 52, 6, 1, 200},
    {12, {35, 64, 51, 80}, 58, 10, 1, 200}, {13, {1, 81, 17, 97}, 68, 2, 1, 200},  {14, {18, 81, 34, 97}, 70, 6, 1, 200},
    {15, {35, 81, 51, 97}, 76, 10, 1, 200}, {16, {1, 98, 17, 114}, 86, 2, 1, 200}, {17, {18, 98, 34, 114}, 88, 6, 1, 200},
    {18, {35, 98, 51, 114}, 94, 10, 1, 200}, {19, {55, 64, 88, 97}, 104, 24, 2, 200}, {20, {55, 98, 88, 114}, 128, 12, 2, 200},
};
// Eraser ids start at 100 so brushes and erasers share masks_ without clashing.
constexpr TipSpec kErasers[] = {
    {100, {1, 10, 22, 31}, 0, 5, 3, 201},   {101, {23, 10, 44, 31}, 5, 9, 3, 202},  {102, {45, 10, 66, 31}, 14, 13, 3, 203},
    {103, {67, 10, 88, 31}, 27, 17, 3, 204}, {104, {1, 32, 22, 53}, 44, 5, 3, 205},  {105, {23, 32, 44, 53}, 49, 7, 3, 206},
    {106, {45, 32, 66, 53}, 56, 11, 3, 207}, {107, {67, 32, 88, 53}, 66, 15, 3, 208},
};
} // namespace

CPaintPanel::CPaintPanel(CMenuPalette& palette, const RECT& rect) : CToolPanel(palette, rect)
{
    colours_.Create(Parent(), At({11, 137, 100, 216}), kColourArt[0], kColourArt[1], kColourArt[2], this);
    // Both grids get no callback; OnLButtonDown reacts to their hits instead.
    brushes_.Init(Parent(), "B_PAINT_SEL", At({11, 12, 100, 127}), nullptr);
    erasers_.Init(Parent(), "B_ERASE_SEL", At({11, 241, 100, 295}), nullptr);
    for (const TipSpec& t : kBrushes) {
        brushes_.AddItem(t.id, t.cell);
        auto mask = std::make_unique<CBrushMask>();
        // Only pattern-kind brushes set Load's last flag; erasers always pass false.
        mask->Load("B_PAINT_MASK", t.cursor, t.kind, {t.x, 0, t.x + t.s, t.s}, t.kind == BRUSH_PATTERN);
        masks_[t.id] = std::move(mask);
    }
    for (const TipSpec& t : kErasers) {
        erasers_.AddItem(t.id, t.cell);
        auto mask = std::make_unique<CBrushMask>();
        mask->Load("B_ERASE_MASK", t.cursor, t.kind, {t.x, 0, t.x + t.s, t.s}, false);
        masks_[t.id] = std::move(mask);
    }
    // One grid starts with a selection and the other with none, so SelectedMask finds exactly one
    // id.
    brushes_.SetSelection(0, false);
    erasers_.ClearSelection(false);
}

CPaintPanel::~CPaintPanel() = default;

CBrushMask* CPaintPanel::SelectedMask() const
{
    // A brush selection wins; otherwise the eraser's id, or -1 when neither holds one.
    const int id = brushes_.Selected() >= 0 ? brushes_.Selected() : erasers_.Selected();
    auto it = masks_.find(id);
    // Null for an id without a mask, such as -1, and for a mask whose image did not load.
    return it == masks_.end() || !it->second->mask_ ? nullptr : it->second.get();
}

bool CPaintPanel::OnLButtonDown(UINT, POINT p, LRESULT*)
{
    bool hit = false;
    if (brushes_.HitTest(p)) {
        // Picking in one grid clears the other so only one tip is ever selected.
        erasers_.ClearSelection(true);
        hit = true;
    } else if (erasers_.HitTest(p)) {
        brushes_.ClearSelection(true);
        hit = true;
    }
    if (hit) {
        ReleaseEyedropper();
        // Choosing a tip also ends an eyedropper pick and switches the canvas to painting.
        if (CCanvas* canvas = Canvas())
            canvas->SetPaintMode();
        return true;
    }
    return colours_.HitTest(p);
}

bool CPaintPanel::OnCommand(int id, int code) { return colours_.OnClick(id, code); }

void CPaintPanel::Show()
{
    ReleaseEyedropper();
    colours_.Show(true);
    // Showing the panel puts the canvas in paint mode at once.
    if (CCanvas* canvas = Canvas())
        canvas->SetPaintMode();
}

void CPaintPanel::Hide() { colours_.Show(false); }

void CPaintPanel::OnPaint(HDC dc)
{
    CToolPanel::OnPaint(dc);
    colours_.Draw(dc, true);
    brushes_.Draw(dc);
    erasers_.Draw(dc);
    DrawUiBitmap(dc, "B_DOT_LINE", rect_.left + 11, rect_.top + 225, 88, 1);
}

void CPaintPanel::SetColor(COLORREF colour) { colours_.SetColor(colour, true); }

void CPaintPanel::ReleaseEyedropper() { colours_.SetEyedropperPressed(false); }

void CPaintPanel::OnEyedropper()
{
    colours_.SetEyedropperPressed(true);
    if (CCanvas* canvas = Canvas())
        canvas->SetEyedropperMode();
}

// The sticker panel.

CStickerPanel::CStickerPanel(CMenuPalette& palette, const RECT& rect) : CToolPanel(palette, rect)
{
    grid_.Init(Parent(), "B_STICKER_SEL", At({9, 10, 102, 309}), nullptr);
    for (int k = 0; k < 33; k++) {
        // Three columns and eleven rows: cell 7 has r 2 and c 1, giving {33, 56, 60, 80}.
        const int r = k / 3, c = k % 3;
        grid_.AddItem(k, {3 + 30 * c, 2 + 27 * r, 30 + 30 * c, 26 + 27 * r});
    }
    grid_.SetSelection(0, false);
    std::map<int, std::unique_ptr<CBitmapButton>> buttons;
    AddButton(buttons, IDC_INSERT, {67, 313, 102, 331}, "B_INPUT_STICKER", false, {0, 1, 0, 0}, true);
    insert_ = std::move(buttons[IDC_INSERT]);
}

std::string CStickerPanel::SelectedName() const
{
    const int k = grid_.Selected();
    // Cell k names clipart k + 1, so cell 0 gives G_CLIPART1; no selection gives an empty name.
    return k >= 0 && k < 33 ? "G_CLIPART" + std::to_string(k + 1) : std::string();
}

bool CStickerPanel::OnLButtonDown(UINT, POINT p, LRESULT*) { return grid_.HitTest(p); }

bool CStickerPanel::OnCommand(int id, int code)
{
    if (id == IDC_INSERT && IsClick(code))
        if (CCanvas* canvas = Canvas())
            canvas->InsertClipart();
    // Returns false even after inserting.
    return false;
}

void CStickerPanel::Show() { ShowChild(insert_->m_hWnd, true); }

void CStickerPanel::Hide() { ShowChild(insert_->m_hWnd, false); }

void CStickerPanel::OnPaint(HDC dc)
{
    CToolPanel::OnPaint(dc);
    grid_.Draw(dc);
}

// The balloon panel.

namespace {
// Box sizes of the four balloon shapes, indexed like the grid.
constexpr SIZE kBalloonBoxes[4] = {{202, 140}, {204, 134}, {210, 149}, {229, 146}};
}

CBalloonPanel::CBalloonPanel(CMenuPalette& palette, const RECT& rect) : CToolPanel(palette, rect)
{
    colours_.Create(Parent(), At({11, 200, 100, 279}), kColourArt[0], kColourArt[1], kColourArt[2], this);
    grid_.Init(Parent(), "B_BALLOON_SEL", At({9, 10, 102, 74}), nullptr);
    grid_.AddItem(0, {4, 2, 45, 31});
    grid_.AddItem(1, {48, 2, 89, 31});
    grid_.AddItem(2, {4, 33, 45, 62});
    grid_.AddItem(3, {48, 33, 89, 62});
    grid_.SetSelection(0, false);
    text_.Create(*this, palette, {11, 157, 100, 437}, {11, 178, 59, 458}, {60, 178, 79, 198}, {80, 178, 99, 198});
    // Entry 0 is the left tail and 1 the right one; the index itself is the tail value.
    tail_ = AddCombo(IDC_TAIL, {44, 114, 100, 174}, CBS_DROPDOWNLIST | CBS_HASSTRINGS);
    SendMessage(tail_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("왼쪽"));
    SendMessage(tail_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("오른쪽"));
    SendMessage(tail_, CB_SETCURSEL, 0, 0);
    const RECT t = At({41, 139, 101, 155});
    trackbar_ = CreateWindowEx(0, TRACKBAR_CLASS, "", WS_CHILD | TBS_NOTICKS, t.left, t.top, t.right - t.left,
                               t.bottom - t.top, Parent(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_ALPHA)),
                               nullptr, nullptr);
    // The slider runs 0 to 255 and starts at 0, which GetSettings turns into alpha 255.
    SendMessage(trackbar_, TBM_SETRANGE, FALSE, MAKELPARAM(0, 255));
    SendMessage(trackbar_, TBM_SETPOS, TRUE, 0);
    std::map<int, std::unique_ptr<CBitmapButton>> buttons;
    AddButton(buttons, IDC_INSERT, {67, 80, 102, 98}, "B_INPUT_BALLOON", false, {0, 1, 0, 0}, true);
    insert_ = std::move(buttons[IDC_INSERT]);
    // Owned by the panel and deleted in the destructor.
    trackbar_brush_ = CreateSolidBrush(kTrackbarColour);
}

CBalloonPanel::~CBalloonPanel()
{
    if (trackbar_brush_)
        DeleteObject(trackbar_brush_);
}

void CBalloonPanel::GetSettings(std::string& name, int& tail, BYTE& alpha, RECT& box) const
{
    // Any selection outside 0 to 3 falls back to shape 0.
    const int k = grid_.Selected() >= 0 && grid_.Selected() < 4 ? grid_.Selected() : 0;
    name = "G_BALLOON" + std::to_string(k + 1);
    const LRESULT t = SendMessage(tail_, CB_GETCURSEL, 0, 0);
    tail = t == CB_ERR ? 0 : static_cast<int>(t);
    // The slider is inverted: position 64 gives alpha 191.
    alpha = static_cast<BYTE>(255 - SendMessage(trackbar_, TBM_GETPOS, 0, 0));
    box = {0, 0, kBalloonBoxes[k].cx, kBalloonBoxes[k].cy};
}

void CBalloonPanel::GetTextFormat(std::string& face, int& size, bool& bold, bool& italic, COLORREF& colour)
{
    text_.Read(colours_, face, size, bold, italic, colour);
}

void CBalloonPanel::ApplyBalloon(int flags)
{
    CCanvas* canvas = Canvas();
    CTextBox* box = SelectedTextBox(canvas);
    // Only a balloon text box with a balloon attached is changed.
    if (!box || box->GetTypeName() != "BALLOONBOX" || !box->Balloon())
        return;
    std::string name;
    int tail = 0;
    BYTE alpha = 255;
    // The box size is not needed when reshaping an existing balloon.
    RECT ignored;
    GetSettings(name, tail, alpha, ignored);
    // flags tells SetShape which setting changed: name, tail or alpha.
    box->Balloon()->SetShape(name, tail, alpha, flags);
    if (canvas->m_hWnd)
        InvalidateRect(canvas->m_hWnd, nullptr, TRUE);
    else
        canvas->Invalidate(true);
}

bool CBalloonPanel::OnCommand(int id, int code)
{
    if (colours_.OnClick(id, code))
        return true;
    switch (id) {
    case IDC_FACE:
    case IDC_SIZE:
        // Same handling as the text panel, without releasing the eyedropper.
        if (code == CBN_SELCHANGE)
            ::ApplyTextFormat(palette_, *this, id == IDC_FACE ? CFM_FACE : CFM_SIZE);
        else if (code == kCloseUp)
            ReturnFocusToText(Canvas());
        break;
    case IDC_BOLD:
    case IDC_ITALIC:
        text_.Flip(id);
        SetFocus(Parent());
        if (IsClick(code))
            ::ApplyTextFormat(palette_, *this, id == IDC_BOLD ? CFM_BOLD : CFM_ITALIC);
        break;
    case IDC_TAIL:
        if (code == CBN_SELCHANGE)
            ApplyBalloon(BALLOON_TAIL);
        break;
    case IDC_INSERT:
        if (IsClick(code))
            if (CCanvas* canvas = Canvas())
                canvas->InsertTextBox();
        break;
    default:
        break;
    }
    return false;
}

bool CBalloonPanel::OnLButtonDown(UINT, POINT p, LRESULT*)
{
    if (grid_.HitTest(p)) {
        // A new grid shape is applied at once to the selected balloon.
        ApplyBalloon(BALLOON_NAME);
        return true;
    }
    if (colours_.HitTest(p)) {
        ::ApplyTextFormat(palette_, *this, CFM_COLOR);
        return true;
    }
    return false;
}

int CBalloonPanel::OnHScroll(int, int, HWND window)
{
    // Other horizontal scroll sources are not handled here and give 0.
    if (window != trackbar_)
        return 0;
    ApplyBalloon(BALLOON_ALPHA);
    return 1;
}

HBRUSH CBalloonPanel::OnCtlColorStatic(HDC dc, HWND window)
{
    // Null lets other static controls keep their default colours.
    if (window != trackbar_)
        return nullptr;
    SetBkMode(dc, TRANSPARENT);
    return trackbar_brush_;
}

void CBalloonPanel::RefreshFromSelection()
{
    CComponent* selected = Canvas() ? Canvas()->GetSelection() : nullptr;
    if (!selected)
        return;
    auto* box = dynamic_cast<CTextBox*>(selected);
    if (box && box->Balloon()) {
        std::string name;
        int tail = 0;
        BYTE alpha = 255;
        box->Balloon()->GetSettings(name, tail, alpha);
        // A name matching no G_BALLOON entry leaves the grid selection as it was.
        for (int k = 0; k < 4; k++)
            if (name == "G_BALLOON" + std::to_string(k + 1))
                grid_.SetSelection(k, true);
        // Tail values other than 0 and 1 leave the combo unchanged.
        if (tail == 0 || tail == 1)
            SendMessage(tail_, CB_SETCURSEL, static_cast<WPARAM>(tail), 0);
        // The inverse of GetSettings, so alpha 191 moves the slider to 64.
        SendMessage(trackbar_, TBM_SETPOS, TRUE, 255 - alpha);
    }
    // Bold and italic are read back for any text box, not only balloons.
    if (box) {
        bool bold = false, italic = false;
        box->GetSelectionStyle(bold, italic);
        text_.SetToggle(IDC_BOLD, bold);
        text_.SetToggle(IDC_ITALIC, italic);
    }
}

void CBalloonPanel::Show()
{
    ShowChild(insert_->m_hWnd, true);
    text_.Show(true);
    // Showing the panel ends any pending eyedropper pick; Hide does not.
    ReleaseEyedropper();
    colours_.Show(true);
    ShowChild(tail_, true);
    ShowChild(trackbar_, true);
}

void CBalloonPanel::Hide()
{
    ShowChild(insert_->m_hWnd, false);
    text_.Show(false);
    colours_.Show(false);
    ShowChild(tail_, false);
    ShowChild(trackbar_, false);
}

void CBalloonPanel::OnPaint(HDC dc)
{
    CToolPanel::OnPaint(dc);
    colours_.Draw(dc, true);
    grid_.Draw(dc);
    DrawUiBitmap(dc, "B_TAIL_ALPHA", rect_.left + 11, rect_.top + 118, 29, 30);
}

void CBalloonPanel::SetColor(COLORREF colour) { colours_.SetColor(colour, true); }

void CBalloonPanel::ReleaseEyedropper() { colours_.SetEyedropperPressed(false); }

void CBalloonPanel::OnEyedropper()
{
    colours_.SetEyedropperPressed(true);
    if (CCanvas* canvas = Canvas())
        canvas->SetEyedropperMode();
}

void CBalloonPanel::OnColorSelected(COLORREF) { ::ApplyTextFormat(palette_, *this, CFM_COLOR); }
