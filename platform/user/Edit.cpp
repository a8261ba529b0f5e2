// Edit controls, single-line and multi-line: typing, the caret and the selection with the mouse
// and the keys, the session's clipboard, password, read-only and number styles, a text limit.
// Positions are byte offsets into the UTF-8 text, as the ANSI functions count, and the caret
// only stops between whole characters. Multi-line text breaks at its line ends only.

#include "ControlsInternal.h"
#include "UserInternal.h"

#include <algorithm>

namespace win::user {

namespace {

// Pixels left free inside each side of the client area; painting, hit testing and the scroll width
// all subtract it, so they must change together.
constexpr int kMargin = 2;
constexpr char kPasswordChar = '*';

// The state of one edit control, handed to each handler. The text is UTF-8, and anchor and caret
// are byte offsets into it that Select and Replace keep on character boundaries; limit is a byte
// count, modified is set by edits made with by_user and cleared by WM_SETTEXT, password is 0 for
// shown text, and high_surrogate holds the first half of a UTF-16 pair between two WM_CHAR
// messages.
struct Edit {
    std::string text;
    size_t anchor = 0; // the fixed end of the selection
    size_t caret = 0;  // the moving end, where the caret is
    size_t limit = kEditMaxText;
    bool modified = false;
    bool focused = false;
    bool selecting = false; // the mouse holds the capture and drags the selection
    char password = 0;
    int scroll_x = 0;  // pixels scrolled off the left of a single line
    int top_line = 0;  // the first line shown of a multi-line edit
    char16_t high_surrogate = 0;
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
bool Multiline(HWND hwnd) { return StyleOf(hwnd) & ES_MULTILINE; }

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Steps one character forward, taking "\r\n" as a single character so the caret never lands
// between the two bytes; at or past the end it answers the text's size.
size_t NextChar(const std::string& s, size_t at)
{
    if (at >= s.size())
        return s.size();
    if (s.compare(at, 2, "\r\n") == 0)
        return at + 2;
    ++at;
    while (at < s.size() && IsContinuation(s[at]))
        ++at;
    return at;
}

// The mirror of NextChar: steps back over continuation bytes, or over a whole "\r\n" pair, and
// stops at 0.
size_t PrevChar(const std::string& s, size_t at)
{
    if (at == 0)
        return 0;
    if (at >= 2 && s.compare(at - 2, 2, "\r\n") == 0)
        return at - 2;
    --at;
    while (at > 0 && IsContinuation(s[at]))
        --at;
    return at;
}

// A character boundary at or before at.
size_t Boundary(const std::string& s, size_t at)
{
    at = std::min(at, s.size());
    while (at > 0 && at < s.size() && IsContinuation(s[at]))
        --at;
    if (at > 0 && at < s.size() && s[at] == '\n' && s[at - 1] == '\r')
        --at;
    return at;
}

struct Line {
    size_t start, end; // end excludes the line break
};

// Splits at each '\n', leaving a preceding '\r' out of the line. There is always at least one
// line: "" gives {0,0}, and "ab\r\ncd" gives {0,2} and {4,6}.
std::vector<Line> Lines(const std::string& s)
{
    std::vector<Line> lines;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n') {
            lines.push_back({start, (i > start && s[i - 1] == '\r') ? i - 1 : i});
            start = i + 1;
        }
    }
    lines.push_back({start, s.size()});
    return lines;
}

// The first line whose end is at or after at, so a position at a line's end belongs to that line.
// Anything past the last line's end falls to the last line.
size_t LineOf(const std::vector<Line>& lines, size_t at)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (at <= lines[i].end)
            return i;
    return lines.size() - 1;
}

// What a piece of the text shows: itself, or one password character per character.
std::string Shown(const Edit& e, size_t from, size_t to)
{
    if (!e.password)
        return e.text.substr(from, to - from);
    std::string out;
    for (size_t i = from; i < to; i = NextChar(e.text, i))
        out += e.password;
    return out;
}

// A memory DC with the control's font selected, used only for measuring. The destructor puts the
// old font back before deleting the DC.
struct Measure {
    HDC dc;
    HGDIOBJ old;
    explicit Measure(HWND hwnd) : dc(CreateCompatibleDC(nullptr)), old(SelectObject(dc, ControlFont(hwnd))) {}
    ~Measure()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    int Width(const std::string& s) const
    {
        SIZE size{};
        GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &size);
        return size.cx;
    }
    int Height() const
    {
        TEXTMETRIC m{};
        GetTextMetrics(dc, &m);
        return std::max<LONG>(1, m.tmHeight);
    }
};

int XOf(const Edit& e, const Measure& m, const Line& line, size_t at) { return m.Width(Shown(e, line.start, at)); }

size_t PositionAt(const Edit& e, const Measure& m, const Line& line, int x)
{
    size_t best = line.start;
    int best_distance = std::abs(x);
    for (size_t i = NextChar(e.text, line.start); i <= line.end && i > line.start; i = NextChar(e.text, i)) {
        int distance = std::abs(XOf(e, m, line, i) - x);
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
        if (i == line.end)
            break;
    }
    return best;
}

// The whole client area is invalidated and erased; Paint redraws every visible line.
void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// Keeps the caret in view: the single line scrolls sideways, the lines of a multi-line edit up
// and down.
void ScrollToCaret(HWND hwnd, Edit& e)
{
    // Both directions are checked for a multi-line edit too, since a long line still scrolls
    // sideways.
    RECT client;
    GetClientRect(hwnd, &client);
    Measure m(hwnd);
    auto lines = Lines(e.text);
    size_t index = LineOf(lines, e.caret);
    if (Multiline(hwnd)) {
        // The number of whole lines that fit; the caret's line is brought to the top or bottom
        // edge only when it falls outside them.
        int visible = std::max(1, static_cast<int>((client.bottom - 2 * kMargin) / m.Height()));
        int line = static_cast<int>(index);
        if (line < e.top_line)
            e.top_line = line;
        else if (line >= e.top_line + visible)
            e.top_line = line - visible + 1;
    }
    // The view jumps by a third of the width past the caret. With width 90, scroll_x 0 and the
    // caret at x = 100, scroll_x becomes 100 - 90 + 30 = 40, and the caret is drawn 60 pixels in.
    int width = std::max(1, static_cast<int>(client.right - 2 * kMargin));
    int x = XOf(e, m, lines[index], e.caret);
    if (x - e.scroll_x > width)
        e.scroll_x = x - width + width / 3;
    else if (x < e.scroll_x)
        e.scroll_x = std::max(0, x - width / 3);
}

void Mirror(HWND hwnd, const Edit& e)
{
    // A password stays in this process: the session's window table shows other programs nothing.
    auto w = LocalWindow(hwnd);
    if (!w)
        return;
    user::SetTitle(*w, e.text);
    desktop::UpdateTitle(hwnd, e.password ? std::string() : e.text);
}

// Every change to the text funnels through here: modified is set only for user edits, then the
// title is mirrored, the caret is kept in view, and EN_UPDATE and EN_CHANGE go to the parent in
// that order.
void Changed(HWND hwnd, Edit& e, bool by_user)
{
    if (by_user)
        e.modified = true;
    Mirror(hwnd, e);
    ScrollToCaret(hwnd, e);
    Redraw(hwnd);
    NotifyParent(hwnd, EN_UPDATE);
    NotifyParent(hwnd, EN_CHANGE);
}

// Takes any two offsets, even past the end or inside a character, and snaps both to boundaries;
// the anchor may lie after the caret.
void Select(HWND hwnd, Edit& e, size_t anchor, size_t caret)
{
    e.anchor = Boundary(e.text, anchor);
    e.caret = Boundary(e.text, caret);
    ScrollToCaret(hwnd, e);
    Redraw(hwnd);
}

// The selection as an ordered range, whichever way it was dragged.
std::pair<size_t, size_t> Selection(const Edit& e) { return std::minmax(e.anchor, e.caret); }

// A single-line edit keeps only the text before the first line break. Case folding goes byte by
// byte, and ES_UPPERCASE wins when both case styles are set.
std::string Filtered(HWND hwnd, std::string text)
{
    DWORD style = StyleOf(hwnd);
    if (!(style & ES_MULTILINE)) {
        size_t end = text.find_first_of("\r\n");
        if (end != std::string::npos)
            text.resize(end);
    }
    for (char& c : text) {
        if (style & ES_UPPERCASE)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else if (style & ES_LOWERCASE)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Replaces the selection with text, cut to the limit at a character boundary.
void Replace(HWND hwnd, Edit& e, std::string text, bool by_user)
{
    auto [from, to] = Selection(e);
    text = Filtered(hwnd, std::move(text));
    // The room left once the selection is gone. With a limit of 10, 8 bytes of text and 2
    // selected, 10 - 6 = 4 bytes may go in; the min keeps the subtraction from wrapping when the
    // text is already over the limit.
    size_t room = e.limit - std::min(e.limit, e.text.size() - (to - from));
    bool cut = text.size() > room;
    if (cut)
        text.resize(Boundary(text, room));
    e.text.replace(from, to - from, text);
    e.anchor = e.caret = from + text.size();
    // Deleting an empty selection with empty text changes nothing, so no notifications go out.
    // EN_MAXTEXT is sent after EN_CHANGE for the part that did fit.
    if (!text.empty() || from != to)
        Changed(hwnd, e, by_user);
    if (cut)
        NotifyParent(hwnd, EN_MAXTEXT);
}

bool ReadOnly(HWND hwnd) { return StyleOf(hwnd) & ES_READONLY; }

// An empty selection leaves the clipboard as it was.
void Copy(const Edit& e)
{
    auto [from, to] = Selection(e);
    if (from != to && !e.password)
        SetClipboardText(e.text.substr(from, to - from));
}

// Encodes a code point in one to four bytes chosen by its range; for example 0xE9 becomes 0xC3
// 0xA9.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void OnChar(HWND hwnd, Edit& e, WPARAM wparam)
{
    if (GetKeyState(VK_CONTROL) < 0)
        return; // the control keys were handled as keys
    // A high surrogate is held until its partner arrives. 0xD83D followed by 0xDE00 gives 0x10000
    // + (0x3D << 10) + 0x200 = 0x1F600. A low surrogate with no high one before it is dropped.
    auto unit = static_cast<char16_t>(wparam);
    if (unit >= 0xD800 && unit < 0xDC00) {
        e.high_surrogate = unit;
        return;
    }
    char32_t c = unit;
    if (unit >= 0xDC00 && unit < 0xE000) {
        if (!e.high_surrogate)
            return;
        c = 0x10000 + ((e.high_surrogate - 0xD800) << 10) + (unit - 0xDC00);
    }
    e.high_surrogate = 0;
    if (ReadOnly(hwnd))
        return;
    // With no selection, Backspace first selects the character before the caret (a whole "\r\n"
    // pair included), so Replace with "" deletes it.
    if (c == VK_BACK) {
        if (e.anchor == e.caret)
            e.anchor = PrevChar(e.text, e.caret);
        Replace(hwnd, e, "", true);
        return;
    }
    std::string text;
    // Enter becomes "\r\n" and Tab stays a tab only in a multi-line edit; in a single line both
    // are dropped. Other control characters below 0x20 never go in, and ES_NUMBER lets only the
    // digits 0 to 9 through.
    if (c == '\r')
        text = Multiline(hwnd) ? "\r\n" : "";
    else if (c == '\t')
        text = Multiline(hwnd) ? "\t" : "";
    else if (c >= 0x20 && !((StyleOf(hwnd) & ES_NUMBER) && (c < '0' || c > '9')))
        AppendUtf8(text, c);
    if (!text.empty())
        Replace(hwnd, e, text, true);
}

// Keeps the caret's pixel x on the line delta away. Going above the first line goes to 0, and
// going below the last goes to the end of the text.
size_t VerticalMove(HWND hwnd, const Edit& e, int delta)
{
    Measure m(hwnd);
    auto lines = Lines(e.text);
    size_t index = LineOf(lines, e.caret);
    long target = static_cast<long>(index) + delta;
    if (target < 0)
        return 0;
    if (target >= static_cast<long>(lines.size()))
        return e.text.size();
    return PositionAt(e, m, lines[static_cast<size_t>(target)], XOf(e, m, lines[index], e.caret));
}

void OnKey(HWND hwnd, Edit& e, WPARAM key)
{
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    auto lines = Lines(e.text);
    const Line& line = lines[LineOf(lines, e.caret)];
    size_t to = e.caret;
    switch (key) {
    case VK_LEFT:
        // With a selection and no Shift, Left and Right collapse it to its near or far end rather
        // than moving one character.
        to = (!shift && e.anchor != e.caret) ? Selection(e).first : PrevChar(e.text, e.caret);
        break;
    case VK_RIGHT:
        to = (!shift && e.anchor != e.caret) ? Selection(e).second : NextChar(e.text, e.caret);
        break;
    case VK_HOME:
        to = control ? 0 : line.start;
        break;
    case VK_END:
        to = control ? e.text.size() : line.end;
        break;
    case VK_UP:
    case VK_DOWN:
        if (!Multiline(hwnd))
            return;
        to = VerticalMove(hwnd, e, key == VK_UP ? -1 : 1);
        break;
    case VK_DELETE:
        if (ReadOnly(hwnd))
            return;
        if (shift) { // Shift+Delete cuts
            Copy(e);
        } else if (e.anchor == e.caret) {
            e.caret = NextChar(e.text, e.caret);
        }
        Replace(hwnd, e, "", true);
        return;
    case 'A':
        if (control)
            Select(hwnd, e, 0, e.text.size());
        return;
    case 'C':
    // Ctrl+C and Ctrl+Insert copy; Shift+Insert pastes unless the edit is read-only.
    case VK_INSERT:
        if (control)
            Copy(e);
        else if (key == VK_INSERT && shift && !ReadOnly(hwnd))
            Replace(hwnd, e, ClipboardText(), true);
        return;
    case 'X':
        if (control && !ReadOnly(hwnd) && !e.password) {
            Copy(e);
            Replace(hwnd, e, "", true);
        }
        return;
    case 'V':
        if (control && !ReadOnly(hwnd))
            Replace(hwnd, e, ClipboardText(), true);
        return;
    default:
        return;
    }
    // Shift keeps the anchor and so extends the selection; otherwise both ends move to the target.
    Select(hwnd, e, shift ? e.anchor : to, to);
}

size_t PositionAtPoint(HWND hwnd, const Edit& e, POINT p)
{
    Measure m(hwnd);
    auto lines = Lines(e.text);
    size_t index = 0;
    if (Multiline(hwnd)) {
        long row = e.top_line + (p.y - kMargin) / m.Height();
        index = static_cast<size_t>(std::clamp<long>(row, 0, static_cast<long>(lines.size()) - 1));
    }
    return PositionAt(e, m, lines[index], p.x - kMargin + e.scroll_x);
}

// Words end at spaces, tabs and line breaks. In "ab cd", a double-click on the space (offset 2)
// leaves the end at 2 and walks the start back to 0, selecting "ab".
void SelectWord(HWND hwnd, Edit& e, size_t at)
{
    auto is_space = [&](size_t i) { return i < e.text.size() && (e.text[i] == ' ' || e.text[i] == '\t' || e.text[i] == '\r' || e.text[i] == '\n'); };
    size_t from = at, to = at;
    while (from > 0 && !is_space(PrevChar(e.text, from)))
        from = PrevChar(e.text, from);
    while (to < e.text.size() && !is_space(to))
        to = NextChar(e.text, to);
    Select(hwnd, e, from, to);
}

// The line is drawn whole first, then the selected part is filled with the highlight colour and
// drawn again over it in the highlight text colour. The selection is clamped to this line, so a
// selection across several lines paints its share on each.
void PaintLine(HDC hdc, const Edit& e, const Measure& m, const Line& line, int y, int x0, bool show_selection)
{
    auto [from, to] = Selection(e);
    std::string shown = Shown(e, line.start, line.end);
    TextOut(hdc, x0, y, shown.c_str(), static_cast<int>(shown.size()));
    size_t a = std::clamp(from, line.start, line.end), b = std::clamp(to, line.start, line.end);
    if (!show_selection || a >= b)
        return;
    int left = x0 + XOf(e, m, line, a), right = x0 + XOf(e, m, line, b);
    RECT band{left, y, right, y + m.Height()};
    FillRect(hdc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
    COLORREF old = SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    std::string part = Shown(e, a, b);
    TextOut(hdc, left, y, part.c_str(), static_cast<int>(part.size()));
    SetTextColor(hdc, old);
}

void Paint(HWND hwnd, Edit& e)
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    RECT client;
    GetClientRect(hwnd, &client);
    bool enabled = IsWindowEnabled(hwnd);
    // A disabled or read-only edit asks its parent for static colours; the brush it gets back
    // fills the background here, which is why WM_ERASEBKGND does nothing.
    UINT colour_message = (!enabled || ReadOnly(hwnd)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    FillRect(hdc, &client, ParentColours(hwnd, hdc, colour_message));
    if (!enabled)
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    // Widths come from Measure's own DC with the same font, so they match what TextOut draws on
    // hdc.
    Measure m(hwnd);
    HGDIOBJ old = SelectObject(hdc, ControlFont(hwnd));
    SetBkMode(hdc, TRANSPARENT);
    // Text is clipped to one pixel inside the margins, so a line scrolled sideways does not draw
    // over the border.
    IntersectClipRect(hdc, kMargin - 1, kMargin - 1, client.right - kMargin + 1, client.bottom - kMargin + 1);
    auto lines = Lines(e.text);
    int height = m.Height();
    bool multi = Multiline(hwnd);
    int first = multi ? e.top_line : 0;
    // A single line sits in the middle of its box, as a dialog's edits are taller than the font.
    int y0 = multi ? kMargin : std::max(0, static_cast<int>((client.bottom - height) / 2));
    bool show_selection = e.focused || (StyleOf(hwnd) & ES_NOHIDESEL);
    for (int i = first; i < static_cast<int>(lines.size()); ++i) {
        int y = y0 + (i - first) * height;
        // Lines that start below the client area are not drawn.
        if (y > client.bottom)
            break;
        PaintLine(hdc, e, m, lines[static_cast<size_t>(i)], y, kMargin - e.scroll_x, show_selection);
    }
    // The caret is a one-pixel-wide bar drawn with the text, not a system caret; it shows only
    // while the edit has the focus and is enabled.
    if (e.focused && enabled) {
        size_t index = LineOf(lines, e.caret);
        int x = kMargin - e.scroll_x + XOf(e, m, lines[index], e.caret);
        int y = y0 + (static_cast<int>(index) - first) * height;
        RECT caret{x, y, x + 1, y + height};
        FillRect(hdc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    SelectObject(hdc, old);
    EndPaint(hwnd, &paint);
}

// A single line wants characters and arrows but leaves Tab and Enter to the dialog. A multi-line
// edit wants every key except Escape, and except Enter when ES_WANTRETURN is not set.
LRESULT DialogCode(HWND hwnd, const MSG* msg)
{
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if (!Multiline(hwnd))
        return code;
    code |= DLGC_WANTALLKEYS;
    // Enter without ES_WANTRETURN and Escape still belong to the dialog.
    if (msg && msg->message == WM_KEYDOWN) {
        if ((msg->wParam == VK_RETURN && !(StyleOf(hwnd) & ES_WANTRETURN)) || msg->wParam == VK_ESCAPE)
            code &= ~DLGC_WANTALLKEYS;
    }
    return code;
}

// Callers may pass null for either out pointer, and nothing is written there.
void WriteOut(DWORD* where, size_t value)
{
    if (where)
        *where = static_cast<DWORD>(value);
}

LRESULT LineMessage(HWND hwnd, const Edit& e, UINT message, WPARAM wparam)
{
    auto lines = Lines(e.text);
    long index = static_cast<long>(wparam);
    switch (message) {
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(lines.size());
    case EM_LINEINDEX:
        // -1 stands for the caret's line; any other index outside the lines answers -1.
        if (index == -1)
            index = static_cast<long>(LineOf(lines, e.caret));
        return index >= 0 && index < static_cast<long>(lines.size()) ? static_cast<LRESULT>(lines[static_cast<size_t>(index)].start) : -1;
    case EM_LINEFROMCHAR:
        // The character index is clamped to the text size, so an index too large gives the last
        // line.
        return static_cast<LRESULT>(LineOf(lines, index == -1 ? e.caret : std::min(static_cast<size_t>(index), e.text.size())));
    // The length of the line holding the position, without its line break.
    case EM_LINELENGTH: {
        size_t at = index == -1 ? e.caret : std::min(static_cast<size_t>(index), e.text.size());
        const Line& line = lines[LineOf(lines, at)];
        return static_cast<LRESULT>(line.end - line.start);
    }
    default:
        (void)hwnd;
        return 0;
    }
}

// The message handlers, in the order of the dispatch below; each takes its message's arguments
// decoded.

void OnCreate(HWND hwnd, Edit& e, const CREATESTRUCT& cs)
{
    // The password style is read once at creation; EM_SETPASSWORDCHAR changes the mask afterwards.
    if (StyleOf(hwnd) & ES_PASSWORD)
        e.password = kPasswordChar;
    e.text = Filtered(hwnd, cs.lpszName ? cs.lpszName : "");
    Mirror(hwnd, e);
}

// A new text, cut to the limit, starts unmodified with the caret and the view at its start.
BOOL OnSetText(HWND hwnd, Edit& e, const char* text)
{
    e.text = Filtered(hwnd, text ? text : "");
    if (e.text.size() > e.limit)
        e.text.resize(Boundary(e.text, e.limit));
    e.anchor = e.caret = 0;
    e.scroll_x = 0;
    e.top_line = 0;
    e.modified = false;
    // by_user is false, so the modified flag cleared above stays cleared while the notifications
    // still go out.
    Changed(hwnd, e, false);
    return TRUE;
}

// Shift extends the selection from its anchor; the mouse drags it while the button is down.
void OnButtonDown(HWND hwnd, Edit& e, WPARAM keys, POINT at)
{
    SetFocus(hwnd);
    size_t position = PositionAtPoint(hwnd, e, at);
    Select(hwnd, e, (keys & MK_SHIFT) ? e.anchor : position, position);
    // The capture keeps WM_MOUSEMOVE and WM_LBUTTONUP coming while the pointer drags outside the
    // control.
    SetCapture(hwnd);
    e.selecting = true;
}

void OnMouseMove(HWND hwnd, Edit& e, POINT at)
{
    if (e.selecting)
        Select(hwnd, e, e.anchor, PositionAtPoint(hwnd, e, at));
}

void OnButtonUp(Edit& e)
{
    if (e.selecting) {
        e.selecting = false;
        ReleaseCapture();
    }
}

void OnFocus(HWND hwnd, Edit& e, bool focused)
{
    e.focused = focused;
    Redraw(hwnd);
    NotifyParent(hwnd, focused ? EN_SETFOCUS : EN_KILLFOCUS);
}

// A password is never copied out.
void OnCut(HWND hwnd, Edit& e)
{
    if (ReadOnly(hwnd) || e.password)
        return;
    Copy(e);
    Replace(hwnd, e, "", true);
}

void OnPaste(HWND hwnd, Edit& e)
{
    if (!ReadOnly(hwnd))
        Replace(hwnd, e, ClipboardText(), true);
}

void OnClear(HWND hwnd, Edit& e)
{
    if (!ReadOnly(hwnd))
        Replace(hwnd, e, "", true);
}

// Both ends go out in full where the caller gives room; the answer packs them cut to 16 bits.
LRESULT OnGetSel(const Edit& e, DWORD* start, DWORD* end)
{
    auto [from, to] = Selection(e);
    WriteOut(start, from);
    WriteOut(end, to);
    // Each half of the answer is capped at 0xFFFF, so an end at 70000 reads 0xFFFF there but 70000
    // through the pointer.
    return MAKELONG(static_cast<WORD>(std::min<size_t>(from, 0xFFFF)), static_cast<WORD>(std::min<size_t>(to, 0xFFFF)));
}

// A start of -1 takes the selection away, leaving the caret; an end of -1 is the text's end.
void OnSetSel(HWND hwnd, Edit& e, long from, long to)
{
    // Either end may be larger than the text, since Select clamps them. EM_SETSEL(0, -1) selects
    // everything, and a start after the end leaves the caret at the end given.
    if (from < 0) {
        Select(hwnd, e, e.caret, e.caret);
        return;
    }
    size_t end = to < 0 ? e.text.size() : static_cast<size_t>(to);
    Select(hwnd, e, static_cast<size_t>(from), end);
}

void OnReplaceSel(HWND hwnd, Edit& e, bool undoable, const char* text)
{
    // The undoable flag is passed as by_user, so only an undoable replacement marks the text
    // modified.
    Replace(hwnd, e, text ? text : "", undoable);
}

BOOL OnScrollCaret(HWND hwnd, Edit& e)
{
    ScrollToCaret(hwnd, e);
    Redraw(hwnd);
    return TRUE;
}

// 0 gives the largest limit there is.
void OnLimitText(Edit& e, size_t limit)
{
    // A new limit does not shorten text already longer than it; Replace and WM_SETTEXT apply it to
    // later input.
    e.limit = limit ? limit : kEditMaxText;
}

BOOL OnSetReadOnly(HWND hwnd, bool read_only)
{
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    // Every handler reads the style afresh, so the change applies to the next key or paste.
    SetWindowLong(hwnd, GWL_STYLE, read_only ? (style | ES_READONLY) : (style & ~static_cast<LONG>(ES_READONLY)));
    Redraw(hwnd);
    return TRUE;
}

// A multiline edit shows no password.
void OnSetPasswordChar(HWND hwnd, Edit& e, char password)
{
    if (Multiline(hwnd))
        return;
    // A password character of 0 shows the text again; Mirror republishes the title with or without
    // it.
    e.password = password;
    Mirror(hwnd, e);
    Redraw(hwnd);
}

LRESULT Handle(HWND hwnd, Edit& e, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The pointer form of lparam, used by WM_SETTEXT and EM_REPLACESEL.
    auto text = reinterpret_cast<const char*>(lparam);
    switch (message) {
    case WM_CREATE:          // void OnCreate(hwnd, e, const CREATESTRUCT&)
        OnCreate(hwnd, e, *reinterpret_cast<const CREATESTRUCT*>(lparam));
        return 0;
    case WM_PAINT:           // void Paint(hwnd, e)
        Paint(hwnd, e);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:      // LRESULT DialogCode(hwnd, const MSG*)
        return DialogCode(hwnd, reinterpret_cast<const MSG*>(lparam));
    case WM_SETTEXT:         // BOOL OnSetText(hwnd, e, const char* text)
        return OnSetText(hwnd, e, text);
    case WM_GETTEXT:
        return CopyText(e.text, reinterpret_cast<LPSTR>(lparam), static_cast<int>(wparam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(e.text.size());
    case WM_CHAR:            // void OnChar(hwnd, e, WPARAM code)
        OnChar(hwnd, e, wparam);
        return 0;
    case WM_KEYDOWN:         // void OnKey(hwnd, e, WPARAM key)
        OnKey(hwnd, e, wparam);
        return 0;
    case WM_LBUTTONDOWN:     // void OnButtonDown(hwnd, e, WPARAM keys, POINT at)
        OnButtonDown(hwnd, e, wparam, PointParam(lparam));
        return 0;
    case WM_LBUTTONDBLCLK:   // void SelectWord(hwnd, e, size_t at)
        SelectWord(hwnd, e, PositionAtPoint(hwnd, e, PointParam(lparam)));
        return 0;
    case WM_MOUSEMOVE:       // void OnMouseMove(hwnd, e, POINT at)
        OnMouseMove(hwnd, e, PointParam(lparam));
        return 0;
    case WM_LBUTTONUP:       // void OnButtonUp(e)
        OnButtonUp(e);
        return 0;
    // Losing the capture some other way ends a drag just as a button release does.
    case WM_CAPTURECHANGED:
        e.selecting = false;
        return 0;
    case WM_SETFOCUS:        // void OnFocus(hwnd, e, bool focused)
        OnFocus(hwnd, e, true);
        return 0;
    case WM_KILLFOCUS:
        OnFocus(hwnd, e, false);
        return 0;
    case WM_ENABLE:
        Redraw(hwnd);
        return 0;
    case WM_COPY:            // void Copy(e)
        Copy(e);
        return 0;
    case WM_CUT:             // void OnCut(hwnd, e)
        OnCut(hwnd, e);
        return 0;
    case WM_PASTE:           // void OnPaste(hwnd, e)
        OnPaste(hwnd, e);
        return 0;
    case WM_CLEAR:           // void OnClear(hwnd, e)
        OnClear(hwnd, e);
        return 0;
    case EM_GETSEL:          // LRESULT OnGetSel(e, DWORD* start, DWORD* end)
        return OnGetSel(e, reinterpret_cast<DWORD*>(wparam), reinterpret_cast<DWORD*>(lparam));
    case EM_SETSEL:          // void OnSetSel(hwnd, e, long from, long to)
        OnSetSel(hwnd, e, static_cast<int>(wparam), static_cast<int>(lparam));
        return 0;
    case EM_REPLACESEL:      // void OnReplaceSel(hwnd, e, bool undoable, const char* text)
        OnReplaceSel(hwnd, e, wparam != 0, text);
        return 0;
    case EM_SCROLLCARET:     // BOOL OnScrollCaret(hwnd, e)
        return OnScrollCaret(hwnd, e);
    case EM_LIMITTEXT:       // void OnLimitText(e, size_t limit)
        OnLimitText(e, static_cast<size_t>(wparam));
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(e.limit);
    case EM_GETMODIFY:
        return e.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        e.modified = wparam != 0;
        return 0;
    case EM_SETREADONLY:     // BOOL OnSetReadOnly(hwnd, bool read_only)
        return OnSetReadOnly(hwnd, wparam != 0);
    case EM_SETPASSWORDCHAR: // void OnSetPasswordChar(hwnd, e, char password)
        OnSetPasswordChar(hwnd, e, static_cast<char>(wparam));
        return 0;
    case EM_GETPASSWORDCHAR:
        // Widened as unsigned so a mask character above 0x7F never reads as a negative answer.
        return static_cast<unsigned char>(e.password);
    case EM_GETLINECOUNT:    // LRESULT LineMessage(hwnd, e, UINT message, WPARAM index)
    case EM_LINEINDEX:
    case EM_LINEFROMCHAR:
    case EM_LINELENGTH:
        return LineMessage(hwnd, e, message, wparam);
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

// True for EM_GETSEL and EM_REPLACESEL, the messages here whose parameters carry pointers:
// EM_GETSEL's two out pointers and EM_REPLACESEL's text.
bool EditPointerMessages(UINT message)
{
    switch (message) {
    case EM_GETSEL:
    case EM_REPLACESEL:
        return true;
    default:
        return false;
    }
}

// Hands each message to ControlProc, with Edit as the state type and Handle as the handler.
LRESULT EditProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return ControlProc<Edit, Handle>(hwnd, message, wparam, lparam);
}

} // namespace win::user
