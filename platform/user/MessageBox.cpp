// Message boxes: a modal dialog laid out around its text, with one of the system's icons and a
// row of buttons, the default one chosen by MB_DEFBUTTONn.

#include "ControlsInternal.h"
#include "UserInternal.h"

#include <algorithm>
#include <vector>

namespace win {

namespace {

// Pixel sizes for laying out the box.
constexpr int kMargin = 11;
constexpr int kIconId = 20;
constexpr int kIconGap = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr int kMaxTextWidth = 420;
constexpr int kMinTextWidth = 120;
constexpr const char* kDefaultCaption = "오류";

struct Choice {
    int id;
    const char* text;
};

// Everything the dialog procedure needs, kept on MessageBox's stack and reached through a window
// property.
struct Box {
    std::string text;
    UINT type = 0;
    std::vector<Choice> buttons;
};

// Any type not listed, MB_OK included, gives a single OK button.
std::vector<Choice> ButtonsOf(UINT type)
{
    static const Choice ok{IDOK, "확인"}, cancel{IDCANCEL, "취소"}, abort{IDABORT, "중단(&A)"},
        retry{IDRETRY, "다시 시도(&R)"}, ignore{IDIGNORE, "무시(&I)"}, yes{IDYES, "예(&Y)"}, no{IDNO, "아니요(&N)"};
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {ok, cancel};
    case MB_ABORTRETRYIGNORE:
        return {abort, retry, ignore};
    case MB_YESNOCANCEL:
        return {yes, no, cancel};
    case MB_YESNO:
        return {yes, no};
    case MB_RETRYCANCEL:
        return {retry, cancel};
    default:
        return {ok};
    }
}

// 0 means no icon, which Layout and MessageBox both use to skip it.
UINT_PTR IconOf(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return IDI_HAND;
    case MB_ICONQUESTION:
        return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
        return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
        return IDI_ASTERISK;
    default:
        return 0;
    }
}

SIZE TextSize(HWND dialog, const std::string& text)
{
    // Text is measured in a memory DC with the dialog's font, wrapping at kMaxTextWidth; the width
    // is raised to at least kMinTextWidth.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0)));
    RECT r{0, 0, kMaxTextWidth, 0};
    DrawText(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    DeleteDC(dc);
    return {std::max<LONG>(r.right, kMinTextWidth), r.bottom};
}

HWND Child(HWND dialog, const char* cls, const char* text, DWORD style, int id, RECT r)
{
    HWND control = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                  r.bottom - r.top, dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr,
                                  nullptr);
    SendMessage(control, WM_SETFONT, SendMessage(dialog, WM_GETFONT, 0, 0), FALSE);
    return control;
}

// Lays the box out around its text and makes its controls; the client area's size.
SIZE Layout(HWND dialog, const Box& box)
{
    UINT_PTR icon = IconOf(box.type);
    SIZE text = TextSize(dialog, box.text);
    // Without an icon the text starts 4 pixels in from the margin.
    int text_left = icon ? kMargin + kIconSize + kIconGap : kMargin + 4;
    int body = std::max<int>(text.cy, icon ? kIconSize : 0);
    int buttons = static_cast<int>(box.buttons.size());
    int row = buttons * kButtonWidth + (buttons - 1) * kButtonGap;
    // Example: no icon, text 200 by 30, one button. text_left is 15 and row is 75, so width is
    // max(15 + 200 + 11 + 4, 75 + 22) = 230. Height is 11 + 30 + 11 + 23 + 11 = 86, and the button
    // sits at x = (230 - 75) / 2 = 77.
    int width = std::max(text_left + static_cast<int>(text.cx) + kMargin + 4, row + 2 * kMargin);
    int height = kMargin + body + kMargin + kButtonHeight + kMargin;
    if (icon) {
        HWND picture = Child(dialog, WC_STATIC, "", SS_ICON, kIconId, {kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize});
        SendMessage(picture, STM_SETICON, static_cast<WPARAM>(icon), 0);
    }
    // Text shorter than the icon is centred vertically beside it.
    int text_top = kMargin + (body - text.cy) / 2;
    Child(dialog, WC_STATIC, box.text.c_str(), SS_LEFT | SS_NOPREFIX, kMessageBoxTextId,
          {text_left, text_top, text_left + text.cx, text_top + text.cy});
    int x = (width - row) / 2, y = height - kMargin - kButtonHeight;
    for (const Choice& choice : box.buttons) {
        Child(dialog, WC_BUTTON, choice.text, WS_TABSTOP | BS_PUSHBUTTON, choice.id, {x, y, x + kButtonWidth, y + kButtonHeight});
        x += kButtonWidth + kButtonGap;
    }
    return {width, height};
}

// The answer Escape and the close box give: Cancel where there is one, OK for a lone OK; 0 when
// the box has neither, and then they do nothing.
int CancelOf(const Box& box)
{
    for (const Choice& choice : box.buttons)
        if (choice.id == IDCANCEL)
            return IDCANCEL;
    return box.buttons.size() == 1 && box.buttons[0].id == IDOK ? IDOK : 0;
}

// Turns the client size into a frame size, then centres the box over a visible owner or else over
// the work area.
void Centre(HWND dialog, SIZE client)
{
    DWORD style = static_cast<DWORD>(GetWindowLong(dialog, GWL_STYLE));
    DWORD ex_style = static_cast<DWORD>(GetWindowLong(dialog, GWL_EXSTYLE));
    RECT frame{0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&frame, style, FALSE, ex_style);
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    RECT over = desktop::WorkArea();
    if (HWND owner = GetWindow(dialog, GW_OWNER); owner && IsWindowVisible(owner))
        GetWindowRect(owner, &over);
    RECT work = desktop::WorkArea();
    // The upper bound is at least the lower one, so a box wider or taller than the work area is
    // pinned to its left or top edge instead of breaking clamp.
    int x = std::clamp<int>((over.left + over.right - width) / 2, work.left, std::max<int>(work.left, work.right - width));
    int y = std::clamp<int>((over.top + over.bottom - height) / 2, work.top, std::max<int>(work.top, work.bottom - height));
    SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR BoxProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The box stays null until WM_INITDIALOG stores it, so messages that arrive before then see no
    // box.
    auto* box = reinterpret_cast<Box*>(GetProp(dialog, "zunt.message-box"));
    switch (message) {
    case WM_INITDIALOG: {
        box = reinterpret_cast<Box*>(lparam);
        SetProp(dialog, "zunt.message-box", box);
        Centre(dialog, Layout(dialog, *box));
        // The MB_DEFBUTTONn field, shifted down, is a button index: MB_DEFBUTTON2 gives 1. It is
        // clamped to the last button, so MB_DEFBUTTON3 on a Yes/No box picks No.
        size_t chosen = std::min<size_t>((box->type & MB_DEFMASK) >> 8, box->buttons.size() - 1);
        int id = box->buttons[chosen].id;
        SendMessage(dialog, DM_SETDEFID, static_cast<WPARAM>(id), 0);
        SetFocus(GetDlgItem(dialog, id));
        // FALSE because focus was already set to the default button above.
        return FALSE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wparam);
        if (!box)
            return FALSE;
        bool known = std::any_of(box->buttons.begin(), box->buttons.end(), [&](const Choice& c) { return c.id == id; });
        // Escape and the close box arrive as IDCANCEL. Without a Cancel button, CancelOf maps them
        // to OK or to 0; in a Yes/No box they give 0 and nothing happens.
        if (id == IDCANCEL && !known)
            id = CancelOf(*box);
        if (id && (known || id == IDOK))
            EndDialog(dialog, id);
        return TRUE;
    }
    case WM_NCDESTROY:
        RemoveProp(dialog, "zunt.message-box");
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    Box box;
    box.text = text ? text : "";
    box.type = type;
    box.buttons = ButtonsOf(type);
    DIALOGTEMPLATE dialog{kDialogTemplateMark,
                          WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                          (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0u,
                          0,
                          0,
                          100,
                          50,
                          caption ? caption : kDefaultCaption,
                          "MS Shell Dlg",
                          9,
                          nullptr,
                          0};
    // The beep is given only when the box shows an icon, and its sound is chosen by the icon bits.
    if (IconOf(type))
        MessageBeep(type & MB_ICONMASK);
    // box outlives the dialog because DialogBoxIndirectParam returns only once the modal box has
    // ended. The template's size is replaced when Layout and Centre run in WM_INITDIALOG.
    INT_PTR result = DialogBoxIndirectParam(nullptr, &dialog, owner, BoxProc, reinterpret_cast<LPARAM>(&box));
    // A negative result, meaning the dialog could not be run, is returned as 0.
    return result < 0 ? 0 : static_cast<int>(result);
}

} // namespace win
