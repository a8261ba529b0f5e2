/*
 * Sets up the band's toolbar through toolbar-control messages. AddBandButtons fills it once with
 * its image list and buttons. ApplyButtonOptions shows, hides and labels the buttons from the
 * options. SearchBoxWidth and SetSearchBoxWidth size the search box's separator to the room the
 * other buttons leave. Widths are read back from the control through ButtonRect, so the sizes
 * follow what is shown at that moment.
 */
#include "ToolbarButtons.h"

#include <platform/user/Toolbar.h>

#include <iterator>

using namespace win;

namespace zunt {

namespace {

constexpr const char* kFontFace = "NanumGothic";
constexpr int kFontHeight = 12;

struct Label {
    int id;
    DWORD flag;
    const char* text;
};
constexpr Label kLabels[] = {
    {kButtonContent, kFlagContent, "내용"}, {kButtonPicture, kFlagPicture, "캡쳐"}, {kButtonBlog, kFlagBlog, "블로그"},
    {kButtonAddress, kFlagAddress, "주소"}, {kButtonWrite, kFlagWrite, "글쓰기"},
};

void SetText(HWND toolbar, int id, const char* text)
{
    TBBUTTONINFO info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT;
    info.pszText = const_cast<LPSTR>(text);
    SendMessage(toolbar, TB_SETBUTTONINFO, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
}

void SetWidth(HWND toolbar, int id, int width)
{
    TBBUTTONINFO info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_SIZE;
    // The width is narrowed to the 16-bit field of the button info.
    info.cx = static_cast<WORD>(width);
    SendMessage(toolbar, TB_SETBUTTONINFO, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
}

void Show(HWND toolbar, int id, bool shown)
{
    SendMessage(toolbar, TB_HIDEBUTTON, static_cast<WPARAM>(id), MAKELPARAM(shown ? FALSE : TRUE, 0));
}

int Width(HWND toolbar, int id)
{
    const RECT r = ButtonRect(toolbar, id);
    return r.right - r.left;
}

} // namespace

HFONT CreateBandFont()
{
    return CreateFont(kFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, kFontFace);
}

void AddBandButtons(HWND toolbar, HIMAGELIST images, DWORD capture_type)
{
    constexpr BYTE kEnabled = TBSTATE_ENABLED;
    constexpr BYTE kAuto = BTNS_AUTOSIZE;
    // For a BTNS_SEP entry the first field is the separator's width, not an image index. The
    // capture button's image follows capture_type: 1 picks the drag icon, and any other value
    // picks the click icon.
    TBBUTTON buttons[] = {
        {I_IMAGENONE, kButtonLogo, kEnabled, kAuto, {}, 0, -1},
        {0, kButtonHidden, kEnabled, kAuto, {}, 0, -1},
        {1, kButtonContent, kEnabled, kAuto, {}, 0, -1},
        {capture_type == 1 ? kImageDragCapture : kImageClickCapture, kButtonPicture, kEnabled, kAuto, {}, 0, -1},
        {3, kButtonBlog, kEnabled, kAuto, {}, 0, -1},
        {4, kButtonAddress, kEnabled, kAuto, {}, 0, -1},
        {kSeparatorWidth, kSeparatorWrite, 0, BTNS_SEP, {}, 0, -1},
        {5, kButtonWrite, kEnabled, kAuto, {}, 0, -1},
        {kSeparatorWidth, kSeparatorSearch, 0, BTNS_SEP, {}, 0, -1},
        {kSeparatorWidth, kSeparatorSearchBox, 0, BTNS_SEP, {}, 0, -1},
        {kImageSearchRoom, kButtonSearch, kEnabled, kAuto, {}, 0, -1},
    };
    // The struct size is sent before the buttons are added, so the control reads the TBBUTTON
    // array with the right layout.
    SendMessage(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessage(toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(kButtonImageWidth, kButtonImageHeight));
    SendMessage(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    SendMessage(toolbar, TB_ADDBUTTONS, std::size(buttons), reinterpret_cast<LPARAM>(buttons));
    // With this extended style, the dropdown buttons set up next draw a separate arrow.
    SendMessage(toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    for (int id : {kButtonHidden, kButtonSearch, kButtonPicture, kButtonLogo}) {
        TBBUTTONINFO info{};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_STYLE;
        info.fsStyle = BTNS_AUTOSIZE | BTNS_DROPDOWN;
        SendMessage(toolbar, TB_SETBUTTONINFO, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
    }
    SetWidth(toolbar, kButtonLogo, kLogoWidth);
    SetWidth(toolbar, kSeparatorSearchBox, kSearchBoxMin);
}

void ApplyButtonOptions(HWND toolbar, DWORD button_type, DWORD button_flag)
{
    // The hidden button stays hidden whatever the flags are.
    Show(toolbar, kButtonHidden, false);
    for (const Label& label : kLabels)
        Show(toolbar, label.id, (button_flag & label.flag) != 0);
    // The separator before the write button shows only when that button shows and button_type is
    // 0.
    Show(toolbar, kSeparatorWrite, (button_flag & kFlagWrite) && button_type == 0);
    for (int id : {kSeparatorSearch, kSeparatorSearchBox, kButtonSearch})
        Show(toolbar, id, (button_flag & kFlagSearch) != 0);
    const DWORD style = static_cast<DWORD>(SendMessage(toolbar, TB_GETSTYLE, 0, 0));
    // A nonzero button_type turns on tooltips, and the loop below then empties the labels, so the
    // buttons show no text.
    SendMessage(toolbar, TB_SETSTYLE, 0, button_type ? style | TBSTYLE_TOOLTIPS : style & ~TBSTYLE_TOOLTIPS);
    for (const Label& label : kLabels)
        SetText(toolbar, label.id, button_type ? "" : label.text);
}

int SearchBoxWidth(HWND toolbar, int width, DWORD button_flag)
{
    if (!(button_flag & kFlagSearch))
        return 0;
    // Every button shown beside the box takes its room first; hidden ones take none.
    int used = 0;
    // Walks every id from kButtonLogo to kButtonSearch. An id with no button gives an empty
    // rectangle and so adds 0.
    for (int id = kButtonLogo; id <= kButtonSearch; ++id)
        if (id != kSeparatorSearchBox)
            used += Width(toolbar, id);
    const int room = width - used;
    // The room is clamped between kSearchBoxMin and kSearchBoxMax. When the other buttons leave
    // less than the minimum, the box still gets the minimum.
    return room < kSearchBoxMin ? kSearchBoxMin : room > kSearchBoxMax ? kSearchBoxMax : room;
}

void SetSearchLabel(HWND toolbar, const char* label) { SetText(toolbar, kButtonSearch, label); }

void SetSearchBoxWidth(HWND toolbar, int width) { SetWidth(toolbar, kSeparatorSearchBox, width); }

RECT ButtonRect(HWND toolbar, int id)
{
    RECT rect{};
    // A failed TB_GETRECT, as for an unknown id, yields an all-zero rectangle.
    if (!SendMessage(toolbar, TB_GETRECT, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&rect)))
        return {};
    return rect;
}

} // namespace zunt
