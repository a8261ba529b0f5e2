/*
 * Wraps a rich edit control as a canvas text box. An editable box is multiline, while a stamp is
 * read-only and is never shown by ShowWindow, so presses on it go to the canvas. Text moves in and
 * out as runs, each a piece of text with one CharFormat: SetRuns writes the whole text and then
 * formats each run's range, and Runs reads it back one character at a time, merging neighbours of
 * equal format. placed_ mirrors the window's rectangle, so placing or sizing to the same values
 * does nothing. RequestedSize asks the control for its needed size and returns the last size
 * OnRequestResize stored.
 */
#include <QvImgZunt/canvas/RichEditText.h>

#include <QvImgZunt/canvas/CCanvas.h>

#include <platform/base/Text.h>
#include <platform/user/RichEdit.h>

#include <algorithm>
#include <cstring>

using namespace win;

namespace {

// This mask is used when a run's whole format is written.
constexpr DWORD kEveryAttribute = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_CHARSET;

CHARFORMAT ToCharFormat(const CharFormat& f, DWORD mask)
{
    CHARFORMAT cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = mask;
    cf.dwEffects = (f.bold ? CFE_BOLD : 0) | (f.italic ? CFE_ITALIC : 0) | (f.underline ? CFE_UNDERLINE : 0);
    // Sizes are in twips, as the control keeps them.
    cf.yHeight = f.twips;
    cf.crTextColor = f.colour;
    // cf{} is zeroed and at most LF_FACESIZE − 1 bytes are copied, so a long face name is cut but
    // stays terminated.
    std::strncpy(cf.szFaceName, f.face.c_str(), LF_FACESIZE - 1);
    return cf;
}

CharFormat FromCharFormat(const CHARFORMAT& cf)
{
    CharFormat f;
    f.face.assign(cf.szFaceName, strnlen(cf.szFaceName, LF_FACESIZE));
    f.twips = cf.yHeight;
    f.bold = cf.dwEffects & CFE_BOLD;
    f.italic = cf.dwEffects & CFE_ITALIC;
    f.underline = cf.dwEffects & CFE_UNDERLINE;
    // Automatic colour is read as 0, black.
    f.colour = (cf.dwEffects & CFE_AUTOCOLOR) ? 0 : cf.crTextColor;
    return f;
}

bool SameFormat(const CharFormat& a, const CharFormat& b)
{
    return a.face == b.face && a.twips == b.twips && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline && a.colour == b.colour;
}

} // namespace

RichEditText::RichEditText(HWND parent, int id, bool stamp, const RECT& at) : stamp_(stamp), placed_(at)
{
    // ES_NOHIDESEL keeps the selection drawn while the box lacks focus.
    const DWORD style = WS_CHILD | (stamp ? ES_READONLY : ES_MULTILINE | ES_NOHIDESEL);
    HWND hwnd = CreateWindowEx(WS_EX_TRANSPARENT, RICHEDIT_CLASS, "", style, at.left, at.top, at.right - at.left,
                               at.bottom - at.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                               nullptr);
    // When creation fails the object has no window, and Send answers 0 to every call.
    if (!hwnd)
        return;
    SubclassWindow(hwnd);
    // Of the control's notifications, only resize requests are asked for.
    Send(EM_SETEVENTMASK, 0, ENM_REQUESTRESIZE);
    // The box's undo takes back what was typed between two clicks as one step.
    Send(EM_SETTYPINGGROUP, TRUE);
}

RichEditText::~RichEditText()
{
    if (m_hWnd)
        DestroyWindow();
}

// Returns null when the handle's wrapper is not a RichEditText.
RichEditText* RichEditText::FromWindow(HWND hwnd) { return dynamic_cast<RichEditText*>(fw::Wnd::FromHandle(hwnd)); }

LRESULT RichEditText::Send(UINT message, WPARAM wparam, LPARAM lparam) const
{
    return m_hWnd ? SendMessage(m_hWnd, message, wparam, lparam) : 0;
}

void RichEditText::OnRequestResize(const RECT& needed)
{
    last_request_ = {needed.right - needed.left, needed.bottom - needed.top};
    if (on_request_resize)
        on_request_resize(last_request_);
}

LRESULT RichEditText::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SETFOCUS:
        // Focus on an editable box with an owner tells the parent which owner is being edited,
        // with the owner pointer in wparam.
        if (!stamp_ && owner)
            if (HWND parent = GetParent(m_hWnd))
                SendMessage(parent, WM_TEXTBOX_EDIT, reinterpret_cast<WPARAM>(owner), 0);
        return Default(message, wparam, lparam);
    case WM_KEYDOWN:
        // Escape is swallowed and never reaches the control.
        if (wparam == VK_ESCAPE)
            return 0;
        return Default(message, wparam, lparam);
    default:
        return Default(message, wparam, lparam);
    }
}

void RichEditText::SetRuns(std::vector<TextRun> runs)
{
    std::string all;
    for (const TextRun& run : runs)
        all += run.text;
    // The text goes in all at once; the formats follow, range by range.
    SendMessage(m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(all.c_str()));
    long at = 0;
    for (const TextRun& run : runs) {
        std::u16string units = ToUtf16Lossy(run.text);
        // A line end is one character, whatever its form in the text.
        long length = 0;
        // For example, a, CR, LF, b is four units but three characters, so the next run starts at
        // 3.
        for (size_t i = 0; i < units.size(); ++i)
            length += !(units[i] == u'\n' && i > 0 && units[i - 1] == u'\r');
        Select(at, at + length);
        CHARFORMAT cf = ToCharFormat(run.format, kEveryAttribute);
        Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        at += length;
    }
    // Loading the runs is not an undoable step.
    Send(EM_EMPTYUNDOBUFFER);
    // The caret ends after the text.
    Select(at, at);
}

const std::vector<TextRun>& RichEditText::Runs() const
{
    // runs_ is rebuilt on each call; the returned reference holds until the next call.
    runs_.clear();
    if (!m_hWnd)
        return runs_;
    const int size = static_cast<int>(Send(WM_GETTEXTLENGTH));
    // The buffer has one byte more for the terminator; the string is then cut at the first NUL.
    std::string utf8(static_cast<size_t>(size) + 1, '\0');
    Send(WM_GETTEXT, utf8.size(), reinterpret_cast<LPARAM>(utf8.data()));
    utf8.resize(std::strlen(utf8.c_str()));
    std::u16string units;
    // An LF after a CR is dropped, so index i is the control's character position i.
    for (char16_t c : ToUtf16Lossy(utf8))
        if (!(c == u'\n' && !units.empty() && units.back() == u'\r'))
            units.push_back(c);
    // Reading a character's format takes selecting it: the selection, and the format that a
    // bare caret types with, are put back after.
    CHARRANGE kept{};
    Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&kept));
    CHARFORMAT typing{};
    typing.cbSize = sizeof typing;
    Send(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&typing));
    for (size_t i = 0; i < units.size(); ++i) {
        CHARRANGE one{static_cast<LONG>(i), static_cast<LONG>(i + 1)};
        Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&one));
        CHARFORMAT cf{};
        cf.cbSize = sizeof cf;
        Send(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        const CharFormat format = FromCharFormat(cf);
        // A CR comes back as an LF, so line ends in the runs read as a single LF.
        const std::string text = units[i] == u'\r' ? std::string("\n") : FromUtf16Lossy(std::u16string_view(&units[i], 1));
        if (!runs_.empty() && SameFormat(runs_.back().format, format))
            runs_.back().text += text;
        else
            runs_.push_back({text, format});
    }
    Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&kept));
    if (kept.cpMin == kept.cpMax) {
        // The mask is widened so that every attribute of the kept typing format is written back.
        typing.dwMask = kEveryAttribute;
        Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&typing));
    }
    return runs_;
}

SIZE RichEditText::RequestedSize(HDC) const
{
    Send(EM_REQUESTRESIZE);
    return last_request_;
}

void RichEditText::FormatRange(HDC dc, const RECT& layout_twips) const
{
    // The whole text (0 to −1) is laid out in layout_twips, with dc as both the device and the
    // target.
    FORMATRANGE range{dc, dc, layout_twips, layout_twips, {0, -1}};
    Send(EM_FORMATRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    RECT band = layout_twips;
    Send(EM_DISPLAYBAND, 0, reinterpret_cast<LPARAM>(&band));
}

bool RichEditText::CanUndo() const { return Send(EM_CANUNDO) != 0; }
bool RichEditText::Undo() { return Send(EM_UNDO) != 0; }
bool RichEditText::CanRedo() const { return Send(EM_CANREDO) != 0; }
bool RichEditText::Redo() { return Send(EM_REDO) != 0; }

void RichEditText::SetDefaultFormat(const CharFormat& format)
{
    // The default format changes; with no selection, the caret's typing format changes too, so the
    // next typed text uses it.
    CHARFORMAT cf = ToCharFormat(format, kEveryAttribute);
    Send(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    CHARRANGE range{};
    Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    if (range.cpMin == range.cpMax)
        Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
}

void RichEditText::ApplyFormat(const CharFormat& format, DWORD mask)
{
    // mask picks which attributes of format reach the selection.
    CHARFORMAT cf = ToCharFormat(format, mask);
    Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
}

void RichEditText::SelectionStyle(bool& bold, bool& italic) const
{
    CHARFORMAT cf{};
    cf.cbSize = sizeof cf;
    Send(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    // A style counts only where the control reports it uniform over the selection and set; a mixed
    // selection gives false.
    bold = (cf.dwMask & CFM_BOLD) && (cf.dwEffects & CFE_BOLD);
    italic = (cf.dwMask & CFM_ITALIC) && (cf.dwEffects & CFE_ITALIC);
}

void RichEditText::Select(long from, long to)
{
    CHARRANGE range{static_cast<LONG>(from), static_cast<LONG>(to)};
    Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

void RichEditText::ShowWindow(bool show)
{
    // Nothing is typed in a stamp: it stays drawn by its box, and presses on it move it.
    if (!m_hWnd || show == shown_ || stamp_)
        return;
    shown_ = show;
    // Focus moves to the parent first, so no hidden window keeps the keyboard.
    if (!show && GetFocus() == m_hWnd)
        win::SetFocus(GetParent(m_hWnd));
    win::ShowWindow(m_hWnd, show ? SW_SHOWNA : SW_HIDE);
}

void RichEditText::PlaceWindow(const RECT& at)
{
    // For the same rectangle there is nothing to do, and SetWindowPos is not called.
    if (!m_hWnd || (at.left == placed_.left && at.top == placed_.top && at.right == placed_.right &&
                    at.bottom == placed_.bottom))
        return;
    placed_ = at;
    SetWindowPos(m_hWnd, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void RichEditText::SizeWindow(int width, int height)
{
    if (!m_hWnd || (width == placed_.right - placed_.left && height == placed_.bottom - placed_.top))
        return;
    // Left and top stay as they are; only the extent changes, as SWP_NOMOVE does for the window.
    placed_.right = placed_.left + width;
    placed_.bottom = placed_.top + height;
    SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RichEditText::FocusWindow()
{
    if (m_hWnd && shown_ && !stamp_ && GetFocus() != m_hWnd)
        win::SetFocus(m_hWnd);
}

void RichEditText::Click(int x, int y)
{
    if (!m_hWnd)
        return;
    // Only the press: the rich edit captures the mouse with it, so the member's drag and release
    // reach the window itself, as they would had the press been its own.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// Ends the current typing group, so what is typed next undoes as a step of its own.
void RichEditText::BeginTyping() { Send(EM_STOPGROUPTYPING); }
