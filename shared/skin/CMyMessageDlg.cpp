/*
 * Builds the notifier's message box from an in-memory template, then fits it to its background
 * picture. OnInitDialog sets the fonts and caption and calls Layout. Layout measures the message,
 * stretches the picture when the text needs more rows, shapes the window from the picture, places
 * the buttons for the chosen set and centres the box. ReplaceMessage runs the same Layout again
 * for new text. Clicks map to results through kAnswers; Enter and Escape are handled in
 * PreTranslateMessage; painting and control colours let the picture show through the borderless
 * window.
 */
#include "CMyMessageDlg.h"

#include "SkinImage.h"

#include <platform/framework/CentredOnScreen.h>
#include <platform/gdiplus/Graphics.h>

#include <algorithm>

using namespace win;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Both statics are placed in dialog units here; PlaceMessage later moves and sizes the message
// static in pixels.
const DIALOGITEM kItems[] = {
    {WC_STATIC, "", CMyMessageDlg::kCaptionText, kChild | SS_LEFT | SS_NOPREFIX, 0, 6, 5, 90, 8},
    {WC_STATIC, "", CMyMessageDlg::kMessageText, kChild | SS_LEFT | SS_NOPREFIX, 0, 13, 19, 130, 34},
};

struct Answer {
    UINT control;
    int result;
};
// OnCommand scans this table in order; the first matching control ID gives the value DoModal
// returns.
constexpr Answer kAnswers[] = {{CMyMessageDlg::kOk, IDOK},
                               {CMyMessageDlg::kCancel, IDCANCEL},
                               {CMyMessageDlg::kYes, IDYES},
                               {CMyMessageDlg::kNo, IDNO},
                               {CMyMessageDlg::kFourth, CMyMessageDlg::kResultFourth},
                               {CMyMessageDlg::kFifth, CMyMessageDlg::kResultFifth},
                               {CMyMessageDlg::kClose, CMyMessageDlg::kResultClose}};

} // namespace

// A plain popup with no frame or caption; its 187 x 95 dialog-unit size is only a starting point,
// since Layout sizes the window to the picture.
const DIALOGTEMPLATE CMyMessageDlg::kTemplate = {
    kDialogTemplateMark, WS_POPUP, 0, 0, 0, 187, 95, nullptr, "MS Shell Dlg", 9, kItems,
    sizeof kItems / sizeof kItems[0]};

CMyMessageDlg::CMyMessageDlg(fw::Wnd* owner, std::string message, std::string caption, int button_set,
                             int background_kind, bool enter_accepted)
    : Dialog(&kTemplate, owner), m_owner(owner), m_message(std::move(message)), m_caption(std::move(caption)),
      m_button_set(button_set),
      m_background_kind(background_kind >= 0 && background_kind < kKinds ? background_kind : 0),
      m_enter_accepted(enter_accepted)
{
    // The kind was clamped in the initialiser list above, so this index is always in 0 to kKinds -
    // 1.
    m_background = LoadPngResource(kBackgroundPng[m_background_kind]);
}

CMyMessageDlg::~CMyMessageDlg()
{
    delete m_background;
    for (HFONT font : {m_caption_font, m_message_font})
        if (font)
            DeleteObject(font);
}

BOOL CMyMessageDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // Both fonts must exist before Layout, because PlaceMessage measures the message in
    // m_message_font.
    m_caption_font = CreateFont(12, 0, 0, 0, FW_SEMIBOLD, 0, 0, 0, 0, 0, 0, ANTIALIASED_QUALITY, 0, "굴림");
    m_message_font =
        CreateFont(kMessageFontPixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, ANTIALIASED_QUALITY, 0, "굴림");
    SendMessage(GetDlgItem(kCaptionText), WM_SETFONT, reinterpret_cast<WPARAM>(m_caption_font), FALSE);
    SendMessage(GetDlgItem(kMessageText), WM_SETFONT, reinterpret_cast<WPARAM>(m_message_font), FALSE);
    SetDlgItemText(kCaptionText, m_caption.c_str());
    Layout();
    return TRUE;
}

void CMyMessageDlg::ReplaceMessage(std::string message)
{
    m_message = std::move(message);
    // Before the window exists only the text is stored; OnInitDialog's Layout will show it.
    if (!m_hWnd)
        return;
    // The original picture is loaded again because an earlier Layout may have swapped in a
    // stretched copy, and a shorter message should get the picture's own height back.
    delete m_background;
    m_background = LoadPngResource(kBackgroundPng[m_background_kind]);
    Layout();
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

// The message, the picture made as tall as it needs, the shape, the buttons and the place on the
// screen: at the start and again for each message that replaces the shown one.
void CMyMessageDlg::Layout()
{
    int width = m_background ? static_cast<int>(m_background->GetWidth()) : 0;
    int height = m_background ? static_cast<int>(m_background->GetHeight()) : 0;
    SetDlgItemText(kMessageText, m_message.c_str());
    // For example, a picture 120 high with a message needing 48 pixels of lines gives room 120 -
    // 50 - 5 - 32 = 33, so PlaceMessage answers 135 and the picture is stretched by 15 rows.
    const int box_height = PlaceMessage(width, height);
    if (box_height > height) {
        if (Gdiplus::Bitmap* taller = TallerBackground(box_height - height)) {
            delete m_background;
            m_background = taller;
            height = box_height;
        }
    }
    // The shape is built after any stretching, so the window region matches the picture that
    // OnPaint draws; after a successful SetWindowRgn the system owns the region.
    if (HRGN shape = CreateRegionFromBitmap(m_background))
        SetWindowRgn(m_hWnd, shape, TRUE);
    PlaceButton(m_close, {width - kCloseFromRight, kCloseTop});
    PlaceButtons(width, height);
    // The window takes the picture's size, so picture, shape and centring all use the same width
    // and height.
    const POINT at = fw::CentredOnScreen(SIZE{width, height});
    SetWindowPos(m_hWnd, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMyMessageDlg::PlaceButton(CPngButton& button, POINT top_left)
{
    if (button.m_hWnd)
        SetWindowPos(button.m_hWnd, nullptr, top_left.x, top_left.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
        button.CreateButton(m_hWnd, top_left);
}

int CMyMessageDlg::PlaceMessage(int width, int height)
{
    HWND text = GetDlgItem(kMessageText);
    // With no control, or a picture too narrow for both margins, the box keeps the picture's
    // height.
    if (!text || width <= 2 * kMessageLeft)
        return height;
    RECT measured{0, 0, width - 2 * kMessageLeft, 0};
    HDC hdc = GetDC(text);
    HGDIOBJ old = SelectObject(hdc, m_message_font);
    // DT_CALCRECT only measures: it keeps the given width and sets measured.bottom to the height
    // of the wrapped lines.
    DrawText(hdc, m_message.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(hdc, old);
    ReleaseDC(text, hdc);
    const int lines_height = measured.bottom - measured.top;
    const int room = height - kSeparatorFromBottom - kMessageGap - kMessageTop;
    // The control fills at least the whole room, so a short message still has the full area above
    // the separator.
    MoveWindow(text, kMessageLeft, kMessageTop, width - 2 * kMessageLeft, std::max(lines_height, room), FALSE);
    return height + std::max(0, lines_height - room);
}

Gdiplus::Bitmap* CMyMessageDlg::TallerBackground(int extra) const
{
    if (!m_background)
        return nullptr;
    const int width = static_cast<int>(m_background->GetWidth()), height = static_cast<int>(m_background->GetHeight());
    // The plain row between the message and the separator is the one repeated.
    const int split = height - kSeparatorFromBottom - kMessageGap;
    auto* taller = new Gdiplus::Bitmap(width, height + extra);
    Gdiplus::Graphics graphics(taller);
    graphics.DrawImage(m_background, 0, 0, 0, 0, width, split, Gdiplus::UnitPixel);
    for (int y = split; y < split + extra; ++y)
        graphics.DrawImage(m_background, 0, y, 0, split - 1, width, 1, Gdiplus::UnitPixel);
    graphics.DrawImage(m_background, 0, split + extra, 0, split, width, height - split, Gdiplus::UnitPixel);
    return taller;
}

void CMyMessageDlg::PlaceButtons(int width, int height)
{
    int y = height - kButtonRowFromBottom;
    // kTwoButtonRow is one button (69) plus one pitch (79); for width 300, x0 is 76 and the second
    // button starts at 155.
    int x0 = (width - kTwoButtonRow) / 2;
    switch (m_button_set) {
    case 0:
        PlaceButton(m_ok, {(width - kOneButton) / 2, y});
        break;
    case 1:
        PlaceButton(m_ok, {x0, y});
        PlaceButton(m_cancel, {x0 + kButtonPitch, y});
        break;
    case 2:
        PlaceButton(m_yes, {x0, y});
        PlaceButton(m_no, {x0 + kButtonPitch, y});
        break;
    case 3: {
        int x3 = (width - kThreeButtonRow) / 2;
        PlaceButton(m_yes, {x3, y});
        PlaceButton(m_no, {x3 + kButtonPitch, y});
        PlaceButton(m_cancel, {x3 + 2 * kButtonPitch, y});
        break;
    }
    case 4:
        PlaceButton(m_fourth, {x0, y});
        PlaceButton(m_fifth, {x0 + kButtonPitch, y});
        break;
    default:
        // A set outside 0 to 4 gets no answer buttons, but the close button is still placed by
        // Layout.
        break; // only the close button
    }
}

BOOL CMyMessageDlg::OnCommand(WPARAM wparam, LPARAM)
{
    for (const Answer& answer : kAnswers) {
        if (LOWORD(wparam) == answer.control) {
            EndDialog(answer.result);
            return TRUE;
        }
    }
    // The dialog manager's own IDOK and IDCANCEL do not reach the box: its keys are its own.
    return LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL;
}

int CMyMessageDlg::EnterResult() const
{
    switch (m_button_set) {
    case 0:
    case 1:
        return IDOK;
    case 2:
    case 3:
        return IDYES;
    case 4:
        return kResultFourth;
    default:
        // Zero means Enter gives no answer, and PreTranslateMessage then leaves the box open.
        return 0;
    }
}

int CMyMessageDlg::EscapeResult() const
{
    switch (m_button_set) {
    case 1:
        return IDCANCEL;
    case 2:
    case 3:
        return IDNO;
    default:
        // Sets 0 and 4 and any unknown set have no cancelling button, so Escape answers as the
        // close button does.
        return kResultClose;
    }
}

BOOL CMyMessageDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP && msg->message != WM_CHAR)
        return FALSE;
    bool enter = msg->wParam == VK_RETURN || (msg->message == WM_CHAR && msg->wParam == '\r');
    bool escape = msg->wParam == VK_ESCAPE;
    if (!enter && !escape)
        return FALSE;
    // Only the key-down ends the box; the matching key-up and character messages are swallowed so
    // they never reach the dialog manager.
    if (msg->message == WM_KEYDOWN) {
        int result = enter ? (m_enter_accepted ? EnterResult() : 0) : EscapeResult();
        if (result)
            EndDialog(result);
    }
    return TRUE; // swallowed, whether it answered or not
}

void CMyMessageDlg::OnClose() { EndDialog(kResultClose); }

void CMyMessageDlg::OnPaint()
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(m_hWnd, &paint);
    if (m_background) {
        Gdiplus::Graphics graphics(hdc);
        graphics.DrawImage(m_background, 0, 0, static_cast<INT>(m_background->GetWidth()),
                           static_cast<INT>(m_background->GetHeight()));
    }
    EndPaint(m_hWnd, &paint);
}

LRESULT CMyMessageDlg::OnCtlColor(UINT message, HDC hdc, HWND control)
{
    if (message != WM_CTLCOLORSTATIC)
        return Default(message, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(control));
    // A transparent background and a hollow brush let the picture painted in OnPaint show behind
    // the static text.
    SetBkMode(hdc, TRANSPARENT);
    if (GetDlgCtrlID(control) == kCaptionText)
        SetTextColor(hdc, RGB(0xFF, 0xFF, 0xFF));
    else if (GetDlgCtrlID(control) == kMessageText)
        SetTextColor(hdc, RGB(0, 0, 0));
    return reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH));
}

LRESULT CMyMessageDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        // The background is not erased because OnPaint covers the whole window with the picture.
        return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
        return OnCtlColor(message, reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_NCHITTEST:
        // The buttons are child windows with their own hit testing, so clicks on them still reach
        // them.
        return HTCAPTION; // the box is dragged by any point that is not a button
    default:
        return Dialog::WindowProc(message, wparam, lparam);
    }
}
