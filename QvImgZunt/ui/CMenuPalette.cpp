/*
 * Builds and drives the editing tool column on the control's window. Create lays out the top
 * panel, six tab buttons, six tool panels, the merge check box and the picture-size rectangle. The
 * control then forwards its paint, command, click, scroll, colour and tooltip messages here.
 * Commands, paint and clicks go to the top panel first and then to the current tool panel, which
 * SelectToolPanel swaps. The canvas reads the member's choices through the CImageEditorUI
 * overrides, which forward either to one fixed panel or to whichever panel is current. Create must
 * run before the paint, click and query members, because they use top_ and the panels without
 * checks.
 */
#include <QvImgZunt/ui/CMenuPalette.h>

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/document/CComponent.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/ui/UiBitmaps.h>

#include <platform/gdi/Gdi.h>
#include <platform/registry/Registry.h>
#include <platform/user/Controls.h>
#include <platform/user/User.h>
#include <platform/web/HtmlDialog.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>

using namespace win;

namespace {

// Colour of brush_, which OnCtlColorStatic hands back for the merge check box.
constexpr COLORREF kPanelColour = 0xF0F0F0;
// The unchosen tabs' face and the edges of tabs and panels, as res/draw_ui_art.py draws them.
constexpr COLORREF kTabColour = RGB(232, 232, 236);
constexpr COLORREF kEdgeColour = RGB(190, 190, 198);
// Vertical step between tabs, so tab i starts 38·i below the column top. The six tabs end 228
// below it, and PaintTabColumn fills the remaining 123 of the 351-pixel column.
constexpr int kTabHeight = 38;
// Fill colour of the picture-size rectangle that RedrawImageInfo clears before each redraw.
constexpr COLORREF kInfoColour = 0xF5F5F5;
constexpr COLORREF kInfoText = 0x404040;
// Key under HKEY_LOCAL_MACHINE from which FromSettings reads its two optional string values.
constexpr char kStampKey[] = "Software\\Orvane\\Zunt\\QvImgZunt";
// Path appended to the configured host to form the failure page, whatever the host is.
constexpr char kFailurePath[] = "/common/domain_failure.asp";

// One tab button: command id, bitmap resource name, tooltip text and width in pixels. The text tab
// is 31 wide; the others match the 28-pixel column.
struct TabSpec {
    int id;
    const char* bitmap;
    const char* tooltip;
    int width;
};
constexpr TabSpec kTabs[] = {
    {IDC_TAB_TEXT, "B_TEXT", "텍스트", 31},     {IDC_TAB_PAINT, "B_PAINT", "그리기", 28},
    {IDC_TAB_BALLOON, "B_BALLOON", "말풍선", 28}, {IDC_TAB_STICKER, "B_STICKER", "스티커", 28},
    {IDC_TAB_EFFECT, "B_EFFECT", "효과", 28},    {IDC_TAB_FRAME, "B_FRAME", "액자", 28},
};
// The two image sets differ only in their first field; SelectToolPanel swaps between them to mark
// which tab is chosen.
constexpr ButtonImages kTabUnselected{0, 1, 1, 0};
constexpr ButtonImages kTabSelected{1, 1, 1, 0};

// Returns the REG_SZ value of that name, or the fallback when the read fails, the type differs or
// the string is empty. One byte is held back from the size, so a value that fills the buffer still
// ends at the zeroed last byte. A longer value makes the read fail and yields the fallback.
std::string ReadString(const char* value, const std::string& fallback)
{
    char data[1024] = {};
    DWORD size = sizeof data - 1, type = 0;
    if (SHGetValue(HKEY_LOCAL_MACHINE, kStampKey, value, &type, data, &size) != ERROR_SUCCESS || type != REG_SZ ||
        !*data)
        return fallback;
    return data;
}

// The face seen just before, kept from one enumeration to the next.
struct FontListing {
    // Combo box that receives each face the filter accepts.
    HWND combo;
    std::string* last;
};

// Adds a face only when it is TrueType, differs from the face reported just before it, and does
// not begin with '@' (GDI's vertical-writing variants). With DEFAULT_CHARSET a family is reported
// once per charset, so the consecutive check drops those repeats. Returning 1 keeps the
// enumeration going.
int FontEnumProc(const LOGFONT* font, const TEXTMETRIC*, DWORD type, LPARAM data)
{
    auto* listing = reinterpret_cast<FontListing*>(data);
    const std::string face = font->lfFaceName;
    if (face != *listing->last && (type & TRUETYPE_FONTTYPE) && face[0] != '@')
        SendMessage(listing->combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
    *listing->last = face;
    return 1;
}

} // namespace

// Without a stored SitePrefix the prefix is the given first site. Trailing slashes are stripped
// from the host first, so a host ending in one or more '/' still gets exactly one slash before the
// fixed path.
StampSettings StampSettings::FromSettings(const std::string& first_site)
{
    StampSettings s;
    s.site_prefix = ReadString("SitePrefix", first_site);
    std::string host = ReadString("PersonalPageHost", "http://my.zunt.com");
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    s.failure_page = host + kFailurePath;
    return s;
}

int CMenuPalette::Prompts::Message(HWND owner, const char* text, const char* caption, UINT type)
{
    return MessageBox(owner, text, caption, type);
}

// The dialog's return value lands in result and is dropped; only the HRESULT decides true or
// false.
bool CMenuPalette::Prompts::ShowPage(const std::string& url, const std::string& options)
{
    Variant result;
    return SUCCEEDED(ShowHTMLDialog(nullptr, url, nullptr, options, &result));
}

CMenuPalette::CMenuPalette() = default;

// The panels are released while the palette's font and brush still exist. The GDI objects are
// deleted only if Create made them.
CMenuPalette::~CMenuPalette()
{
    top_.reset();
    text_.reset();
    paint_.reset();
    balloon_.reset();
    sticker_.reset();
    effect_.reset();
    frame_.reset();
    if (font_)
        DeleteObject(font_);
    if (brush_)
        DeleteObject(brush_);
}

void CMenuPalette::Create(HWND parent, CCanvas* canvas, int mode, const std::string& sign, const StampSettings& stamp)
{
    parent_ = parent;
    canvas_ = canvas;
    mode_ = mode;
    sign_ = sign;
    stamp_ = stamp;
    // T is the top of the tab column: 68 in mode 3 and 182 otherwise. The top panel spans T−65 to
    // T−11, e.g. 117 to 171 when T is 182. The tab and tool areas run 351 pixels down from T.
    const int T = mode == 3 ? 68 : 182;
    top_rect_ = {0, T - 65, 137, T - 11};
    tab_rect_ = {0, T, 28, T + 351};
    tool_rect_ = {28, T, 139, T + 351};
    brush_ = CreateSolidBrush(kPanelColour);

    int y = T;
    // Tabs are stacked from T in kTabs order, each one kTabHeight below the previous one, and kept
    // by id for Tab and tooltips.
    for (const TabSpec& tab : kTabs) {
        auto button = std::make_unique<CBitmapButton>();
        button->Create(parent, tab.id, {0, y, tab.width, y + kTabHeight}, tab.bitmap, true, kTabUnselected, false,
                       tab.tooltip);
        tabs_[tab.id] = std::move(button);
        y += kTabHeight;
    }

    HDC dc = GetDC(parent);
    // Falls back to 96 DPI when the parent yields no device context.
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ReleaseDC(parent, dc);
    // 8.4 points, as a point-size font of tenths would give it.
    font_ = CreateFont(-(84 * (dpi ? dpi : 96) + 360) / 720, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                       "Dotum");

    // The top panel gets top_rect_, while all six tool panels share tool_rect_ because only one is
    // shown at a time.
    top_ = std::make_unique<CTopMenuPanel>(*this, top_rect_);
    text_ = std::make_unique<CTextPanel>(*this, tool_rect_);
    paint_ = std::make_unique<CPaintPanel>(*this, tool_rect_);
    balloon_ = std::make_unique<CBalloonPanel>(*this, tool_rect_);
    sticker_ = std::make_unique<CStickerPanel>(*this, tool_rect_);
    effect_ = std::make_unique<CEffectPanel>(*this, tool_rect_);
    frame_ = std::make_unique<CFramePanel>(*this, tool_rect_);

    // Starts on the text tab. tool_ is still −1 here, so no old panel is hidden before the canvas
    // is put into select mode.
    SelectToolPanel(IDC_TAB_TEXT, true);

    // The merge box sits at a fixed 12×12 spot and toggles itself on click; it stays visible only
    // in mode 0.
    merge_ = CreateWindowEx(0, WC_BUTTON, "", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 540, 86, 12, 12, parent,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_PALETTE_MERGE)), nullptr, nullptr);
    if (merge_ && mode_ != 0)
        ShowWindow(merge_, SW_HIDE);

    RECT client{};
    GetClientRect(parent, &client);
    // The picture-size text goes at x 490 in a client area narrower than 401 pixels, and at x 670
    // otherwise.
    info_rect_ = client.right < 401 ? RECT{490, 49, 585, 61} : RECT{670, 49, 765, 61};
    // The combo starts filled, so the member sees the sizes before the control asks for them.
    FillSizeCombo();
}

// Any id that is not one of the six tabs yields null, which SelectToolPanel refuses.
CToolPanel* CMenuPalette::PanelOf(int id) const
{
    switch (id) {
    case IDC_TAB_TEXT:
        return text_.get();
    case IDC_TAB_PAINT:
        return paint_.get();
    case IDC_TAB_BALLOON:
        return balloon_.get();
    case IDC_TAB_EFFECT:
        return effect_.get();
    case IDC_TAB_FRAME:
        return frame_.get();
    case IDC_TAB_STICKER:
        return sticker_.get();
    default:
        return nullptr;
    }
}

CBitmapButton* CMenuPalette::Tab(int id) const
{
    auto it = tabs_.find(id);
    return it == tabs_.end() ? nullptr : it->second.get();
}

// Returns false and changes nothing when the tab is already chosen or the id has no panel.
// Otherwise it hides the old panel, restores its tab image, shows the new panel and marks its tab.
// On true the caller must invalidate tool_rect_.
bool CMenuPalette::SelectToolPanel(int id, bool reset_canvas)
{
    CToolPanel* panel = PanelOf(id);
    if (id == tool_ || !panel)
        return false;
    if (tool_ != -1) {
        if (current_)
            current_->Hide();
        if (CBitmapButton* old = Tab(tool_)) {
            old->SetImages(kTabUnselected);
        }
    }
    tool_ = id;
    // While the old panel is still current, so that a canvas leaving its eyedropper releases the
    // old panel's button.
    if (reset_canvas && canvas_)
        canvas_->SetSelectMode();
    current_ = panel;
    current_->Show();
    if (CBitmapButton* tab = Tab(id))
        tab->SetImages(kTabSelected);
    return true;
}

int CMenuPalette::OnCommand(int id, int code)
{
    if (!parent_)
        return 0;
    // Tab ids 111 to 116 with notification code 0 switch panels. A click on the already chosen tab
    // is still reported as handled.
    if (id >= IDC_TAB_TEXT && id <= IDC_TAB_STICKER && code == 0) {
        if (SelectToolPanel(id, true))
            InvalidateRect(parent_, &tool_rect_, TRUE);
        return 1;
    }
    // The top panel sees every command before the current tool panel does.
    if (top_->OnCommand(id, code))
        return 1;
    return current_ && current_->OnCommand(id, code) ? 1 : 0;
}

void CMenuPalette::OnPaint(HDC dc)
{
    // The label beside the merge box is drawn only while the box is visible, which SetMode limits
    // to mode 0.
    if (merge_ && IsWindowVisible(merge_))
        DrawUiBitmap(dc, "B_MAKE_SINGLE", 556, 86, 75, 11);
    top_->OnPaint(dc);
    if (current_)
        current_->OnPaint(dc);
    PaintTabColumn(dc);
}

// Below the last tab the column goes on as an unchosen tab's face down to the panel's bottom
// edge, so that the column and the panel end together.
void CMenuPalette::PaintTabColumn(HDC dc) const
{
    // top is the bottom of the sixth tab and edge is the tool area's last row. The face fill
    // leaves the column's last pixel column and row for the edge colour.
    const int top = tab_rect_.top + static_cast<int>(std::size(kTabs)) * kTabHeight;
    const int edge = tool_rect_.bottom - 1;
    if (top >= edge)
        return;
    auto fill = [dc](const RECT& r, COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    };
    const int right = tab_rect_.right - 1;
    fill({tab_rect_.left, top, right, edge}, kTabColour);
    fill({right, top, right + 1, edge + 1}, kEdgeColour);
    fill({tab_rect_.left, edge, right, edge + 1}, kEdgeColour);
}

// Only the current tool panel is tried when the top panel does not take the click. The shared
// result value is discarded.
bool CMenuPalette::OnLButtonDown(UINT flags, POINT p)
{
    LRESULT result = 0;
    return top_->OnLButtonDown(flags, p, &result) || (current_ && current_->OnLButtonDown(flags, p, &result));
}

bool CMenuPalette::OnLButtonUp(UINT flags, POINT p)
{
    LRESULT result = 0;
    return top_->OnLButtonUp(flags, p, &result) || (current_ && current_->OnLButtonUp(flags, p, &result));
}

int CMenuPalette::OnHScroll(int code, int pos, HWND window) { return current_ ? current_->OnHScroll(code, pos, window) : 0; }

// The merge box is drawn on brush_ with a transparent text background. Other static controls take
// the current panel's brush, or null when there is no panel.
HBRUSH CMenuPalette::OnCtlColorStatic(HDC dc, HWND window)
{
    if (window && window == merge_) {
        SetBkMode(dc, TRANSPARENT);
        return brush_;
    }
    return current_ ? current_->OnCtlColorStatic(dc, window) : nullptr;
}

bool CMenuPalette::OnToolTipShow(UINT_PTR tool)
{
    // Tab tooltips are placed first; otherwise the top panel is asked to place the tool.
    return PlaceButtonTooltip(tabs_, tool, parent_) || top_->PositionTooltip(tool);
}

// Every mode change clears the merge check, so a merge choice never survives into another mode.
void CMenuPalette::SetMode(int mode)
{
    mode_ = mode;
    if (!merge_)
        return;
    SendMessage(merge_, BM_SETCHECK, BST_UNCHECKED, 0);
    ShowWindow(merge_, mode == 0 ? SW_SHOW : SW_HIDE);
}

void CMenuPalette::ShowFramePanel(bool hide) { frame_->SetApplyAllVisible(!hide); }

void CMenuPalette::FillSizeCombo() { top_->FillSizeCombo(); }

// False when the box was never created.
bool CMenuPalette::IsMergeChecked() const { return merge_ && SendMessage(merge_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CMenuPalette::FillFontNameCombo(HWND combo)
{
    LOGFONT filter{};
    filter.lfCharSet = DEFAULT_CHARSET;
    FontListing listing{combo, &last_face_};
    HDC dc = GetDC(parent_);
    EnumFontFamiliesEx(dc, &filter, FontEnumProc, reinterpret_cast<LPARAM>(&listing), 0);
    if (dc)
        ReleaseDC(parent_, dc);
}

void CMenuPalette::FillFontSizeCombo(HWND combo)
{
    static const char* const kSizes[] = {"8", "9", "10", "11", "12", "14", "16", "18",
                                         "20", "22", "24", "26", "28", "36", "48", "72"};
    for (const char* size : kSizes)
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size));
}

// CImageEditorUI.

void CMenuPalette::SyncPanelToSelection()
{
    // Only text boxes, balloons and clipart switch tabs; other selections leave the panel as it
    // is. False keeps the canvas's mode unchanged. The current panel refreshes from the selection
    // even when its tab was already chosen.
    CComponent* selected = canvas_ ? canvas_->GetSelection() : nullptr;
    if (!selected)
        return;
    const std::string type = selected->GetTypeName();
    const int id = type == "TEXTBOX" ? IDC_TAB_TEXT : type == "BALLOONBOX" ? IDC_TAB_BALLOON
                                                    : type == "CLIPART"     ? IDC_TAB_STICKER
                                                                            : 0;
    if (!id)
        return;
    if (SelectToolPanel(id, false))
        InvalidateRect(parent_, &tool_rect_, TRUE);
    current_->RefreshFromSelection();
}

// Opaque black: RGB all 0, alpha 255.
void CMenuPalette::GetDefaultColor(BYTE rgba[4])
{
    rgba[0] = rgba[1] = rgba[2] = 0;
    rgba[3] = 255;
}

void CMenuPalette::GetTextFormat(std::string& face, int& size, bool& bold, bool& italic, COLORREF& colour)
{
    if (current_)
        current_->GetTextFormat(face, size, bold, italic, colour);
}

COLORREF CMenuPalette::GetPaintColor() { return paint_->Color(); }

void CMenuPalette::SetCurrentColor(COLORREF colour)
{
    if (current_)
        current_->SetColor(colour);
}

// Reads the chosen entry of the top panel's size combo and parses it with atoi. No selection, text
// of 64 characters or more, or text with no leading digits gives 0; "640" gives 640.
int CMenuPalette::GetOutputSize()
{
    HWND combo = top_->SizeCombo();
    const LRESULT index = SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return 0;
    char text[64] = {};
    if (SendMessage(combo, CB_GETLBTEXTLEN, index, 0) >= static_cast<LRESULT>(sizeof text))
        return 0;
    SendMessage(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return std::atoi(text);
}

// Cell 0 of the frame panel serves as the default frame.
CFrame* CMenuPalette::GetDefaultFrame() { return frame_->Frame(0); }

CFrame* CMenuPalette::GetSelectedFrame() { return frame_->SelectedFrame(); }

// The frame panel redraws the new selection only when it is the current panel.
void CMenuPalette::SyncFrame(CFrame* frame) { frame_->SelectItem(frame, current_ == frame_.get()); }

void CMenuPalette::SyncEffects(unsigned flags) { effect_->UpdateButtons(flags); }

CBrushMask* CMenuPalette::GetBrushMask() { return paint_->SelectedMask(); }

void CMenuPalette::GetClipartName(std::string& name) { name = sticker_->SelectedName(); }

int CMenuPalette::GetClipartKind() { return sticker_->Selected() == 32 ? 3 : 0; }

void CMenuPalette::GetBalloonSettings(std::string& name, int& tail, BYTE& alpha, RECT& box)
{
    balloon_->GetSettings(name, tail, alpha, box);
}

int CMenuPalette::GetSelectedBackground() { return frame_->SelectedBackground(); }

// The merge check counts only in mode 0.
int CMenuPalette::GetMergeState() { return mode_ == 0 && IsMergeChecked() ? 1 : 0; }

bool CMenuPalette::GetPanelFlag() { return current_ && current_->GetPanelFlag(); }

// Reports the display image's width and height, or zeros when there is no canvas or no document.
std::string CMenuPalette::ImageInfoText() const
{
    CImageDocument* document = canvas_ ? canvas_->GetDocument() : nullptr;
    if (!document)
        return "W:0  H:0";
    char text[64];
    std::snprintf(text, sizeof text, "W:%d H:%d", document->Image().Display().Width(),
                  document->Image().Display().Height());
    return text;
}

// Draws straight onto the parent's DC outside WM_PAINT. The rectangle is refilled to erase the old
// text, the new text is written in the small font, and the previous font is put back.
void CMenuPalette::RedrawImageInfo()
{
    if (!parent_)
        return;
    HDC dc = GetDC(parent_);
    HBRUSH fill = CreateSolidBrush(kInfoColour);
    FillRect(dc, &info_rect_, fill);
    DeleteObject(fill);
    HGDIOBJ old = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kInfoText);
    const std::string text = ImageInfoText();
    TextOut(dc, info_rect_.left, info_rect_.top, text.c_str(), static_cast<int>(text.size()));
    SelectObject(dc, old);
    ReleaseDC(parent_, dc);
}

// Selects the size combo's first entry.
void CMenuPalette::ResetSizeCombo() { SendMessage(top_->SizeCombo(), CB_SETCURSEL, 0, 0); }

void CMenuPalette::NotifyBalloonPanel() { balloon_->Notify(); }

void CMenuPalette::ReleaseEyedropper()
{
    if (current_)
        current_->ReleaseEyedropper();
}
