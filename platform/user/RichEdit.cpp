// The rich edit control: formatted characters, their layout into lines, painting and rendering
// into another device context, editing with undo and redo, and the notices to the parent.

#include "ControlsInternal.h"
#include "UserInternal.h"

#include <platform/base/Text.h>
#include <platform/user/RichEdit.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace win::user {

namespace {

constexpr int kInset = 1;        // pixels between the client edge and the text
constexpr int kScreenDpi = 96;
constexpr int kTwipsPerInch = 1440;

struct Format {
    std::string face = "MS Shell Dlg";
    LONG twips = kRichEditDefaultTwips;
    DWORD effects = CFE_AUTOCOLOR; // CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE, CFE_AUTOCOLOR
    COLORREF colour = 0;
    BYTE charset = 0;
    bool operator==(const Format&) const = default;
};

struct Snapshot {
    std::u16string text;
    std::vector<Format> formats;
    LONG anchor = 0, caret = 0;
};

struct Glyph {
    int x = 0, width = 0;
};

struct Line {
    LONG first = 0, end = 0; // characters [first, end), the paragraph mark included when there is one
    int top = 0, height = 0, ascent = 0;
    std::vector<Glyph> glyphs;
};

struct Rich {
    std::u16string text;
    std::vector<Format> formats; // one per character
    Format default_format;
    Format typing; // the format the next typed character takes
    LONG anchor = 0, caret = 0;
    DWORD event_mask = 0;
    std::vector<Snapshot> undo, redo;
    bool typing_step = false; // the last undo step is typing that may grow
    bool group_typing = false; // EM_SETTYPINGGROUP: every key's edit joins the open typing step
    bool focused = false;
    bool selecting = false; // the left button went down inside and has the mouse captured
    COLORREF background = CLR_INVALID;
    SIZE last_request{-1, -1};
};

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
bool Multiline(HWND hwnd) { return Style(hwnd) & ES_MULTILINE; }

LONG Length(const Rich& r) { return static_cast<LONG>(r.text.size()); }
LONG SelStart(const Rich& r) { return std::min(r.anchor, r.caret); }
LONG SelEnd(const Rich& r) { return std::max(r.anchor, r.caret); }
LONG Clamp(const Rich& r, LONG at) { return at < 0 ? Length(r) : std::min(at, Length(r)); }

// The font of a format at the given vertical resolution.
HFONT FontOf(const Format& f, int dpi)
{
    int pixels = std::max(1, static_cast<int>((static_cast<long long>(f.twips) * dpi + kTwipsPerInch / 2) / kTwipsPerInch));
    return CreateFont(-pixels, 0, 0, 0, (f.effects & CFE_BOLD) ? FW_BOLD : FW_NORMAL, (f.effects & CFE_ITALIC) ? 1 : 0,
                      (f.effects & CFE_UNDERLINE) ? 1 : 0, 0, f.charset, 0, 0, ANTIALIASED_QUALITY, 0, f.face.c_str());
}

// Keeps one format's font selected into a DC while consecutive characters share it: fonts are
// costly to make, and runs of one format are the rule.
class FontInUse {
public:
    FontInUse(HDC hdc, int dpi) : m_hdc(hdc), m_dpi(dpi) {}
    ~FontInUse() { Release(); }
    const TEXTMETRIC& Use(const Format& f)
    {
        if (m_font && f == m_format)
            return m_metrics;
        Release();
        m_format = f;
        m_font = FontOf(f, m_dpi);
        m_old = SelectObject(m_hdc, m_font);
        GetTextMetrics(m_hdc, &m_metrics);
        return m_metrics;
    }

private:
    void Release()
    {
        if (!m_font)
            return;
        SelectObject(m_hdc, m_old);
        DeleteObject(m_font);
        m_font = nullptr;
    }
    HDC m_hdc;
    int m_dpi;
    Format m_format;
    HFONT m_font = nullptr;
    HGDIOBJ m_old = nullptr;
    TEXTMETRIC m_metrics{};
};

COLORREF ColourOf(const Format& f) { return (f.effects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : f.colour; }

std::string Utf8(char16_t c) { return FromUtf16Lossy(std::u16string_view(&c, 1)); }

// Breaks the text into lines no wider than width (when wrapping), measuring each character in
// its own font on hdc at dpi.
std::vector<Line> Layout(const Rich& r, HDC hdc, int dpi, int width, bool wrap, LONG first = 0, LONG last = -1)
{
    LONG end = last < 0 ? Length(r) : std::min(last, Length(r));
    std::vector<Line> lines;
    FontInUse fonts(hdc, dpi);
    Line line;
    line.first = first;
    int top = 0;
    auto finish = [&](LONG at) {
        line.end = at;
        if (line.height == 0) {
            const Format& f = line.first < Length(r) ? r.formats[line.first] : (line.first > 0 ? r.formats[line.first - 1] : r.typing);
            const TEXTMETRIC& m = fonts.Use(f);
            line.height = m.tmHeight;
            line.ascent = m.tmAscent;
        }
        line.top = top;
        top += line.height;
        lines.push_back(line);
        line = Line{};
        line.first = at;
    };
    int x = 0;
    LONG last_space = -1;
    for (LONG i = first; i < end; ++i) {
        char16_t c = r.text[static_cast<size_t>(i)];
        if (c == u'\r') {
            line.glyphs.push_back({x, 0});
            finish(i + 1);
            x = 0;
            last_space = -1;
            continue;
        }
        const TEXTMETRIC& m = fonts.Use(r.formats[static_cast<size_t>(i)]);
        std::string s = Utf8(c);
        SIZE size{};
        GetTextExtentPoint32(hdc, s.c_str(), static_cast<int>(s.size()), &size);
        if (wrap && x + size.cx > width && i > line.first) {
            LONG cut = last_space >= line.first ? last_space + 1 : i;
            line.glyphs.resize(static_cast<size_t>(cut - line.first));
            finish(cut);
            // The characters after the cut start the new line; measure them again from there.
            i = cut - 1;
            x = 0;
            last_space = -1;
            continue;
        }
        line.glyphs.push_back({x, size.cx});
        line.height = std::max<int>(line.height, m.tmHeight);
        line.ascent = std::max<int>(line.ascent, m.tmAscent);
        x += size.cx;
        if (c == u' ')
            last_space = i;
    }
    finish(end);
    return lines;
}

int ScreenDpi(HWND) { return kScreenDpi; }

std::vector<Line> ScreenLayout(HWND hwnd, const Rich& r)
{
    RECT client;
    GetClientRect(hwnd, &client);
    HDC dc = CreateCompatibleDC(nullptr);
    auto lines = Layout(r, dc, ScreenDpi(hwnd), client.right - 2 * kInset, Multiline(hwnd));
    DeleteDC(dc);
    return lines;
}

SIZE Extent(const std::vector<Line>& lines)
{
    int width = 0, height = 0;
    for (const Line& line : lines) {
        int w = line.glyphs.empty() ? 0 : line.glyphs.back().x + line.glyphs.back().width;
        width = std::max(width, w);
        height = line.top + line.height;
    }
    return {width, height};
}

size_t LineOf(const std::vector<Line>& lines, LONG at)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (at < lines[i].end || (at == lines[i].end && (i + 1 == lines.size())))
            return i;
    return lines.empty() ? 0 : lines.size() - 1;
}

POINT CaretPoint(const std::vector<Line>& lines, LONG at)
{
    const Line& line = lines[LineOf(lines, at)];
    size_t k = static_cast<size_t>(at - line.first);
    int x = k < line.glyphs.size() ? line.glyphs[k].x
                                   : (line.glyphs.empty() ? 0 : line.glyphs.back().x + line.glyphs.back().width);
    return {x, line.top};
}

// With the text given, a point past the end of a line that wraps inside a word (Hangul wraps
// between any two syllables) gives the wrap point, so that a drag there takes the line's last
// character; without it, and before a paragraph mark or a space at the wrap, the position stays
// on the line.
LONG CharAt(const std::vector<Line>& lines, POINT p, const std::u16string* text = nullptr)
{
    size_t i = 0;
    while (i + 1 < lines.size() && p.y >= lines[i].top + lines[i].height)
        ++i;
    const Line& line = lines[i];
    LONG last = line.end;
    if (last > line.first && i + 1 < lines.size()) {
        char16_t mark = text && static_cast<size_t>(last) <= text->size() ? (*text)[static_cast<size_t>(last - 1)] : u'\r';
        if (mark == u'\r' || mark == u' ')
            --last; // before the paragraph mark or the space of the wrap
    }
    for (size_t k = 0; k < line.glyphs.size(); ++k)
        if (p.x < line.glyphs[k].x + line.glyphs[k].width / 2)
            return std::min(line.first + static_cast<LONG>(k), last);
    return last;
}

// The character position nearest a client point (the point may lie outside the window while the
// mouse is captured).
LONG CharAtPoint(HWND hwnd, const Rich& r, POINT at)
{
    return CharAt(ScreenLayout(hwnd, r), {at.x - kInset, at.y - kInset}, &r.text);
}

// Draws lines [from, to) of the layout at origin; selected characters highlighted when asked.
void DrawLines(HDC hdc, const Rich& r, const std::vector<Line>& lines, POINT origin, int dpi, bool show_selection,
               int bottom = INT32_MAX)
{
    SetBkMode(hdc, TRANSPARENT);
    FontInUse fonts(hdc, dpi);
    for (const Line& line : lines) {
        if (origin.y + line.top + line.height > bottom && &line != &lines.front())
            break;
        for (size_t k = 0; k < line.glyphs.size(); ++k) {
            LONG i = line.first + static_cast<LONG>(k);
            char16_t c = r.text[static_cast<size_t>(i)];
            const Format& f = r.formats[static_cast<size_t>(i)];
            bool selected = show_selection && i >= SelStart(r) && i < SelEnd(r);
            int x = origin.x + line.glyphs[k].x, y = origin.y + line.top;
            if (selected) {
                RECT mark{x, y, x + std::max(line.glyphs[k].width, c == u'\r' ? 4 : 0), y + line.height};
                FillRect(hdc, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
            }
            if (c == u'\r')
                continue;
            const TEXTMETRIC& m = fonts.Use(f);
            SetTextColor(hdc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ColourOf(f));
            std::string s = Utf8(c);
            TextOut(hdc, x, y + line.ascent - m.tmAscent, s.c_str(), static_cast<int>(s.size()));
        }
    }
}

void Paint(HWND hwnd, Rich& r)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    bool transparent = GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT;
    if (!transparent) {
        HBRUSH brush = r.background != CLR_INVALID ? CreateSolidBrush(r.background) : nullptr;
        FillRect(hdc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
        if (brush)
            DeleteObject(brush);
    }
    auto lines = ScreenLayout(hwnd, r);
    bool show_selection = r.focused || (Style(hwnd) & ES_NOHIDESEL);
    DrawLines(hdc, r, lines, {kInset, kInset}, ScreenDpi(hwnd), show_selection);
    if (r.focused && r.anchor == r.caret && !(Style(hwnd) & ES_READONLY)) {
        POINT at = CaretPoint(lines, r.caret);
        const Line& line = lines[LineOf(lines, r.caret)];
        RECT caret{kInset + at.x, kInset + at.y, kInset + at.x + 1, kInset + at.y + line.height};
        FillRect(hdc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    EndPaint(hwnd, &ps);
}

void NotifyCommand(HWND hwnd, const Rich& r, WORD code, DWORD mask)
{
    if (r.event_mask & mask)
        NotifyParent(hwnd, code);
}

// Asks the parent for the size the text needs (EN_REQUESTRESIZE), when it changed or is asked for.
void RequestResize(HWND hwnd, Rich& r, bool always)
{
    if (!(r.event_mask & ENM_REQUESTRESIZE) && !always)
        return;
    auto lines = ScreenLayout(hwnd, r);
    SIZE need = Extent(lines);
    RECT client;
    GetClientRect(hwnd, &client);
    int width = Multiline(hwnd) ? client.right : need.cx + 2 * kInset + 1;
    SIZE request{width, need.cy + 2 * kInset};
    if (!always && request.cx == r.last_request.cx && request.cy == r.last_request.cy)
        return;
    r.last_request = request;
    REQRESIZE notice{{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), EN_REQUESTRESIZE}, {0, 0, request.cx, request.cy}};
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, WM_NOTIFY, notice.nmhdr.idFrom, reinterpret_cast<LPARAM>(&notice));
}

void Changed(HWND hwnd, Rich& r)
{
    InvalidateRect(hwnd, nullptr, TRUE);
    NotifyCommand(hwnd, r, EN_CHANGE, ENM_CHANGE);
    RequestResize(hwnd, r, false);
}

void SaveUndo(Rich& r, bool typing)
{
    if (typing && r.typing_step)
        return;
    r.undo.push_back({r.text, r.formats, r.anchor, r.caret});
    if (r.undo.size() > kRichEditUndoLimit)
        r.undo.erase(r.undo.begin());
    r.redo.clear();
    r.typing_step = typing;
}

bool Restore(HWND hwnd, Rich& r, std::vector<Snapshot>& from, std::vector<Snapshot>& to)
{
    if (from.empty())
        return false;
    to.push_back({r.text, r.formats, r.anchor, r.caret});
    Snapshot s = std::move(from.back());
    from.pop_back();
    r.text = std::move(s.text);
    r.formats = std::move(s.formats);
    r.anchor = s.anchor;
    r.caret = s.caret;
    r.typing_step = false;
    Changed(hwnd, r);
    return true;
}

// Normalises line ends to the paragraph mark.
std::u16string Paragraphs(std::string_view utf8)
{
    std::u16string in = ToUtf16Lossy(utf8), out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == u'\r' && i + 1 < in.size() && in[i + 1] == u'\n')
            ++i;
        out.push_back(in[i] == u'\n' ? u'\r' : in[i]);
    }
    return out;
}

// Replaces the selection with text in the typing format; the caret ends after it.
void Replace(HWND hwnd, Rich& r, const std::u16string& text, bool typing)
{
    std::u16string insert = text;
    if (!Multiline(hwnd))
        insert.erase(std::remove(insert.begin(), insert.end(), u'\r'), insert.end());
    SaveUndo(r, typing);
    LONG start = SelStart(r), end = SelEnd(r);
    Format format = start < end ? r.formats[static_cast<size_t>(start)] : r.typing;
    if (start < end)
        r.typing = format;
    r.text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), insert);
    r.formats.erase(r.formats.begin() + start, r.formats.begin() + end);
    r.formats.insert(r.formats.begin() + start, insert.size(), format);
    r.anchor = r.caret = start + static_cast<LONG>(insert.size());
    Changed(hwnd, r);
}

std::string TextWithLineEnds(const Rich& r)
{
    std::u16string out;
    for (char16_t c : r.text) {
        out.push_back(c);
        if (c == u'\r')
            out.push_back(u'\n');
    }
    return FromUtf16Lossy(out);
}

void SetSelection(HWND hwnd, Rich& r, LONG anchor, LONG caret)
{
    // EM_SETSEL (0, -1) selects everything; a negative start leaves nothing selected at the end.
    if (anchor < 0) {
        r.anchor = r.caret = Length(r);
    } else {
        r.anchor = Clamp(r, anchor);
        r.caret = Clamp(r, caret);
    }
    if (r.anchor == r.caret)
        r.typing = r.caret > 0 ? r.formats[static_cast<size_t>(r.caret - 1)]
                               : (Length(r) ? r.formats[0] : r.default_format);
    if (!r.group_typing)
        r.typing_step = false;
    InvalidateRect(hwnd, nullptr, TRUE);
}

void Apply(Format& f, const CHARFORMAT& cf)
{
    DWORD m = cf.dwMask;
    for (DWORD bit : {CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE})
        if (m & bit)
            f.effects = (f.effects & ~bit) | (cf.dwEffects & bit);
    if (m & CFM_COLOR) {
        f.effects = (f.effects & ~CFE_AUTOCOLOR) | (cf.dwEffects & CFE_AUTOCOLOR);
        f.colour = cf.crTextColor;
    }
    if ((m & CFM_SIZE) && cf.yHeight > 0)
        f.twips = cf.yHeight;
    if (m & CFM_FACE)
        f.face = std::string(cf.szFaceName, strnlen(cf.szFaceName, LF_FACESIZE));
    if (m & CFM_CHARSET)
        f.charset = cf.bCharSet;
}

void Fill(CHARFORMAT* cf, const Format& f, DWORD mask)
{
    cf->dwMask = mask;
    cf->dwEffects = f.effects;
    cf->yHeight = f.twips;
    cf->yOffset = 0;
    cf->crTextColor = f.colour;
    cf->bCharSet = f.charset;
    cf->bPitchAndFamily = 0;
    std::memset(cf->szFaceName, 0, LF_FACESIZE);
    std::memcpy(cf->szFaceName, f.face.data(), std::min<size_t>(f.face.size(), LF_FACESIZE - 1));
}

// The selection's format; the mask keeps only what every selected character shares.
void SelectionFormat(const Rich& r, CHARFORMAT* cf)
{
    LONG start = SelStart(r), end = SelEnd(r);
    if (start == end) {
        Fill(cf, r.typing, CFM_ALL);
        return;
    }
    const Format& first = r.formats[static_cast<size_t>(start)];
    DWORD mask = CFM_ALL;
    for (LONG i = start + 1; i < end; ++i) {
        const Format& f = r.formats[static_cast<size_t>(i)];
        for (DWORD bit : {CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE})
            if ((f.effects & bit) != (first.effects & bit))
                mask &= ~bit;
        if (f.colour != first.colour || (f.effects & CFE_AUTOCOLOR) != (first.effects & CFE_AUTOCOLOR))
            mask &= ~CFM_COLOR;
        if (f.twips != first.twips)
            mask &= ~CFM_SIZE;
        if (f.face != first.face)
            mask &= ~CFM_FACE;
        if (f.charset != first.charset)
            mask &= ~CFM_CHARSET;
    }
    Fill(cf, first, mask);
}

LRESULT SetCharFormat(HWND hwnd, Rich& r, WPARAM scope, const CHARFORMAT* cf)
{
    if (!cf || cf->cbSize != sizeof(CHARFORMAT) || (scope & ~(SCF_SELECTION | SCF_ALL)))
        return FALSE;
    if (scope == SCF_DEFAULT) {
        Apply(r.default_format, *cf);
        if (r.text.empty())
            r.typing = r.default_format;
        Changed(hwnd, r);
        return TRUE;
    }
    LONG start = (scope & SCF_ALL) ? 0 : SelStart(r), end = (scope & SCF_ALL) ? Length(r) : SelEnd(r);
    if (start < end) {
        SaveUndo(r, false);
        for (LONG i = start; i < end; ++i)
            Apply(r.formats[static_cast<size_t>(i)], *cf);
    }
    if (start == end || (scope & SCF_ALL))
        Apply(r.typing, *cf);
    Changed(hwnd, r);
    return TRUE;
}

// Renders the range into fr->hdc inside fr->rc (twips); the first character that did not fit.
LRESULT FormatRange(const Rich& r, BOOL render, const FORMATRANGE* fr)
{
    if (!fr)
        return 0;
    HDC hdc = fr->hdcTarget ? fr->hdcTarget : fr->hdc;
    if (!hdc)
        return 0;
    int dpi_x = GetDeviceCaps(hdc, LOGPIXELSX), dpi_y = GetDeviceCaps(hdc, LOGPIXELSY);
    dpi_x = dpi_x > 0 ? dpi_x : kScreenDpi;
    dpi_y = dpi_y > 0 ? dpi_y : kScreenDpi;
    auto px = [](LONG twips, int dpi) { return static_cast<int>(static_cast<long long>(twips) * dpi / kTwipsPerInch); };
    RECT area{px(fr->rc.left, dpi_x), px(fr->rc.top, dpi_y), px(fr->rc.right, dpi_x), px(fr->rc.bottom, dpi_y)};
    LONG first = std::clamp<LONG>(fr->chrg.cpMin, 0, Length(r));
    LONG last = fr->chrg.cpMax < 0 ? Length(r) : std::clamp<LONG>(fr->chrg.cpMax, first, Length(r));
    auto lines = Layout(r, hdc, dpi_y, area.right - area.left, true, first, last);
    LONG fitted = first;
    for (const Line& line : lines) {
        if (line.top + line.height > area.bottom - area.top && &line != &lines.front())
            break;
        fitted = line.end;
    }
    if (render && fr->hdc)
        DrawLines(fr->hdc, r, lines, {area.left, area.top}, dpi_y, false, area.bottom);
    return fitted;
}

LRESULT OnKey(HWND hwnd, Rich& r, WPARAM key)
{
    bool shift = GetKeyState(VK_SHIFT) < 0;
    LONG at = r.caret;
    switch (key) {
    case VK_LEFT:
        at = !shift && r.anchor != r.caret ? SelStart(r) : std::max<LONG>(0, at - 1);
        break;
    case VK_RIGHT:
        at = !shift && r.anchor != r.caret ? SelEnd(r) : std::min(Length(r), at + 1);
        break;
    case VK_HOME:
    case VK_END:
    case VK_UP:
    case VK_DOWN: {
        auto lines = ScreenLayout(hwnd, r);
        size_t i = LineOf(lines, at);
        POINT p = CaretPoint(lines, at);
        if (key == VK_HOME)
            at = lines[i].first;
        else if (key == VK_END)
            at = CharAt(lines, {INT32_MAX / 2, lines[i].top});
        else if (key == VK_UP && i > 0)
            at = CharAt(lines, {p.x, lines[i - 1].top});
        else if (key == VK_DOWN && i + 1 < lines.size())
            at = CharAt(lines, {p.x, lines[i + 1].top});
        break;
    }
    case VK_DELETE:
        if (Style(hwnd) & ES_READONLY)
            return 0;
        if (r.anchor == r.caret && r.caret < Length(r))
            r.caret += 1;
        if (r.anchor != r.caret)
            Replace(hwnd, r, u"", r.group_typing);
        return 0;
    default:
        return 0;
    }
    SetSelection(hwnd, r, shift ? r.anchor : at, at);
    return 0;
}

LRESULT OnChar(HWND hwnd, Rich& r, WPARAM code)
{
    if (Style(hwnd) & ES_READONLY)
        return 0;
    char16_t c = static_cast<char16_t>(code);
    if (c == u'\b') {
        if (r.anchor == r.caret && r.caret > 0)
            r.anchor -= 1;
        if (r.anchor != r.caret)
            Replace(hwnd, r, u"", r.group_typing);
        return 0;
    }
    if (c == u'\r' || c == u'\n') {
        if (Multiline(hwnd))
            Replace(hwnd, r, u"\r", r.group_typing);
        return 0;
    }
    if (c < 0x20 && c != u'\t')
        return 0;
    Replace(hwnd, r, std::u16string(1, c), true);
    return 0;
}

void OnCreate(Rich& r, const CREATESTRUCT* cs)
{
    r.default_format.face = "MS Shell Dlg";
    r.typing = r.default_format;
    if (cs && cs->lpszName && *cs->lpszName) {
        r.text = Paragraphs(cs->lpszName);
        r.formats.assign(r.text.size(), r.default_format);
    }
}

LRESULT DialogCode(HWND hwnd)
{
    return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL | (Multiline(hwnd) ? DLGC_WANTALLKEYS : 0);
}

void OnFocus(HWND hwnd, Rich& r, bool focused)
{
    r.focused = focused;
    InvalidateRect(hwnd, nullptr, TRUE);
}

void OnButtonDown(HWND hwnd, Rich& r, WPARAM keys, POINT at)
{
    SetFocus(hwnd);
    LONG position = CharAtPoint(hwnd, r, at);
    SetSelection(hwnd, r, (keys & MK_SHIFT) ? r.anchor : position, position);
    r.typing_step = false; // a click starts a new step, grouped or not
    // The drag that follows selects, wherever the mouse goes until the button comes up.
    SetCapture(hwnd);
    r.selecting = true;
}

void OnMouseMove(HWND hwnd, Rich& r, WPARAM keys, POINT at)
{
    if (r.selecting && (keys & MK_LBUTTON))
        SetSelection(hwnd, r, r.anchor, CharAtPoint(hwnd, r, at));
}

void OnButtonUp(Rich& r)
{
    if (!r.selecting)
        return;
    r.selecting = false;
    ReleaseCapture();
}

// New text takes the default format and forgets the undo steps of the text before.
BOOL OnSetText(HWND hwnd, Rich& r, const char* text)
{
    r.text = Paragraphs(text ? text : "");
    if (!Multiline(hwnd))
        r.text.erase(std::remove(r.text.begin(), r.text.end(), u'\r'), r.text.end());
    r.formats.assign(r.text.size(), r.default_format);
    r.typing = r.default_format;
    r.anchor = r.caret = 0;
    r.undo.clear();
    r.redo.clear();
    Changed(hwnd, r);
    return TRUE;
}

// The characters copied, without the terminator that always follows them.
LRESULT OnGetText(const Rich& r, size_t size, char* out)
{
    std::string text = TextWithLineEnds(r);
    if (!out || size == 0)
        return 0;
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

// The answer packs both ends in 16 bits each; the pointers take them whole.
LRESULT OnGetSel(const Rich& r, DWORD* start, DWORD* end)
{
    if (start)
        *start = static_cast<DWORD>(SelStart(r));
    if (end)
        *end = static_cast<DWORD>(SelEnd(r));
    return MAKELONG(std::min<LONG>(SelStart(r), 0xFFFF), std::min<LONG>(SelEnd(r), 0xFFFF));
}

void OnExGetSel(const Rich& r, CHARRANGE* range)
{
    if (range)
        *range = {SelStart(r), SelEnd(r)};
}

// The answer is the selection's end after it.
LRESULT OnExSetSel(HWND hwnd, Rich& r, const CHARRANGE* range)
{
    if (range)
        SetSelection(hwnd, r, range->cpMin, range->cpMax);
    return SelEnd(r);
}

void OnReplaceSel(HWND hwnd, Rich& r, const char* text)
{
    Replace(hwnd, r, Paragraphs(text ? text : ""), false);
}

LRESULT OnGetCharFormat(const Rich& r, WPARAM scope, CHARFORMAT* cf)
{
    if (!cf || cf->cbSize != sizeof(CHARFORMAT))
        return 0;
    if (scope == SCF_SELECTION)
        SelectionFormat(r, cf);
    else
        Fill(cf, r.default_format, CFM_ALL);
    return cf->dwMask;
}

// The answer is the mask before.
DWORD OnSetEventMask(Rich& r, DWORD mask)
{
    DWORD old = r.event_mask;
    r.event_mask = mask;
    return old;
}

// The answer is the colour before; asking for the system's colour forgets the one given.
COLORREF OnSetBackground(HWND hwnd, Rich& r, bool system, COLORREF colour)
{
    COLORREF old = r.background == CLR_INVALID ? GetSysColor(COLOR_WINDOW) : r.background;
    r.background = system ? CLR_INVALID : colour;
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

void OnSetTypingGroup(Rich& r, bool on)
{
    r.group_typing = on;
    r.typing_step = false;
}

void OnEmptyUndoBuffer(Rich& r)
{
    r.undo.clear();
    r.redo.clear();
}

BOOL OnSetReadOnly(HWND hwnd, bool read_only)
{
    DWORD style = Style(hwnd);
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(read_only ? style | ES_READONLY : style & ~ES_READONLY));
    return TRUE;
}

// Line -1 is the caret's; a line past the last gives -1.
LRESULT OnLineIndex(HWND hwnd, const Rich& r, LONG line)
{
    auto lines = ScreenLayout(hwnd, r);
    if (line == -1)
        return lines[LineOf(lines, r.caret)].first;
    return line >= 0 && line < static_cast<LONG>(lines.size()) ? lines[static_cast<size_t>(line)].first : -1;
}

// A negative position asks for the caret's line.
LRESULT OnLineFromChar(HWND hwnd, const Rich& r, LONG at)
{
    auto lines = ScreenLayout(hwnd, r);
    return static_cast<LRESULT>(LineOf(lines, at < 0 ? r.caret : Clamp(r, at)));
}

void OnCopy(HWND hwnd, Rich& r, bool cut)
{
    if (r.anchor == r.caret)
        return;
    SetClipboardText(FromUtf16Lossy(r.text.substr(static_cast<size_t>(SelStart(r)), static_cast<size_t>(SelEnd(r) - SelStart(r)))));
    if (cut && !(Style(hwnd) & ES_READONLY))
        Replace(hwnd, r, u"", false);
}

void OnPaste(HWND hwnd, Rich& r)
{
    if (!(Style(hwnd) & ES_READONLY))
        Replace(hwnd, r, Paragraphs(ClipboardText()), false);
}

LRESULT Handle(HWND hwnd, Rich& r, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto text = reinterpret_cast<const char*>(lparam);
    switch (message) {
    case WM_CREATE:          // void OnCreate(r, const CREATESTRUCT*)
        OnCreate(r, reinterpret_cast<const CREATESTRUCT*>(lparam));
        return 0;
    case WM_PAINT:           // void Paint(hwnd, r)
        Paint(hwnd, r);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:      // LRESULT DialogCode(hwnd)
        return DialogCode(hwnd);
    case WM_SETFOCUS:        // void OnFocus(hwnd, r, bool focused)
        OnFocus(hwnd, r, true);
        return 0;
    case WM_KILLFOCUS:
        OnFocus(hwnd, r, false);
        return 0;
    case WM_LBUTTONDOWN:     // void OnButtonDown(hwnd, r, WPARAM keys, POINT at)
        OnButtonDown(hwnd, r, wparam, PointParam(lparam));
        return 0;
    case WM_MOUSEMOVE:       // void OnMouseMove(hwnd, r, WPARAM keys, POINT at)
        OnMouseMove(hwnd, r, wparam, PointParam(lparam));
        return 0;
    case WM_LBUTTONUP:       // void OnButtonUp(r)
        OnButtonUp(r);
        return 0;
    case WM_CAPTURECHANGED:
        r.selecting = false;
        return 0;
    case WM_KEYDOWN:         // LRESULT OnKey(hwnd, r, WPARAM key)
        return OnKey(hwnd, r, wparam);
    case WM_CHAR:            // LRESULT OnChar(hwnd, r, WPARAM code)
        return OnChar(hwnd, r, wparam);
    case WM_SETTEXT:         // BOOL OnSetText(hwnd, r, const char* text)
        return OnSetText(hwnd, r, text);
    case WM_GETTEXT:         // LRESULT OnGetText(r, size_t size, char* out)
        return OnGetText(r, static_cast<size_t>(wparam), reinterpret_cast<char*>(lparam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(TextWithLineEnds(r).size());
    case EM_GETSEL:          // LRESULT OnGetSel(r, DWORD* start, DWORD* end)
        return OnGetSel(r, reinterpret_cast<DWORD*>(wparam), reinterpret_cast<DWORD*>(lparam));
    case EM_SETSEL:          // void SetSelection(hwnd, r, LONG anchor, LONG caret)
        SetSelection(hwnd, r, static_cast<LONG>(wparam), static_cast<LONG>(lparam));
        return 0;
    case EM_EXGETSEL:        // void OnExGetSel(r, CHARRANGE*)
        OnExGetSel(r, reinterpret_cast<CHARRANGE*>(lparam));
        return 0;
    case EM_EXSETSEL:        // LRESULT OnExSetSel(hwnd, r, const CHARRANGE*)
        return OnExSetSel(hwnd, r, reinterpret_cast<const CHARRANGE*>(lparam));
    case EM_REPLACESEL:      // void OnReplaceSel(hwnd, r, const char* text)
        OnReplaceSel(hwnd, r, text);
        return 0;
    case EM_SETCHARFORMAT:   // LRESULT SetCharFormat(hwnd, r, WPARAM scope, const CHARFORMAT*)
        return SetCharFormat(hwnd, r, wparam, reinterpret_cast<const CHARFORMAT*>(lparam));
    case EM_GETCHARFORMAT:   // LRESULT OnGetCharFormat(r, WPARAM scope, CHARFORMAT*)
        return OnGetCharFormat(r, wparam, reinterpret_cast<CHARFORMAT*>(lparam));
    case EM_SETEVENTMASK:    // DWORD OnSetEventMask(r, DWORD mask)
        return OnSetEventMask(r, static_cast<DWORD>(lparam));
    case EM_GETEVENTMASK:
        return r.event_mask;
    case EM_REQUESTRESIZE:   // void RequestResize(hwnd, r, bool always)
        RequestResize(hwnd, r, true);
        return 0;
    case EM_SETBKGNDCOLOR:   // COLORREF OnSetBackground(hwnd, r, bool system, COLORREF colour)
        return OnSetBackground(hwnd, r, wparam != 0, static_cast<COLORREF>(lparam));
    case EM_CANUNDO:
        return !r.undo.empty();
    case EM_CANREDO:
        return !r.redo.empty();
    case EM_UNDO:            // bool Restore(hwnd, r, from, to)
    case WM_UNDO:
        return Restore(hwnd, r, r.undo, r.redo);
    case EM_REDO:
        return Restore(hwnd, r, r.redo, r.undo);
    case EM_STOPGROUPTYPING:
        r.typing_step = false;
        return 0;
    case EM_SETTYPINGGROUP:  // void OnSetTypingGroup(r, bool on)
        OnSetTypingGroup(r, wparam != 0);
        return 0;
    case EM_EMPTYUNDOBUFFER: // void OnEmptyUndoBuffer(r)
        OnEmptyUndoBuffer(r);
        return 0;
    case EM_SETREADONLY:     // BOOL OnSetReadOnly(hwnd, bool read_only)
        return OnSetReadOnly(hwnd, wparam != 0);
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(ScreenLayout(hwnd, r).size());
    case EM_LINEINDEX:       // LRESULT OnLineIndex(hwnd, r, LONG line)
        return OnLineIndex(hwnd, r, static_cast<LONG>(wparam));
    case EM_LINEFROMCHAR:    // LRESULT OnLineFromChar(hwnd, r, LONG at)
        return OnLineFromChar(hwnd, r, static_cast<LONG>(wparam));
    case EM_FORMATRANGE:     // LRESULT FormatRange(r, BOOL render, const FORMATRANGE*)
        return FormatRange(r, static_cast<BOOL>(wparam), reinterpret_cast<const FORMATRANGE*>(lparam));
    case EM_DISPLAYBAND:
        return lparam ? TRUE : FALSE;
    case WM_COPY:            // void OnCopy(hwnd, r, bool cut)
        OnCopy(hwnd, r, false);
        return 0;
    case WM_CUT:
        OnCopy(hwnd, r, true);
        return 0;
    case WM_PASTE:           // void OnPaste(hwnd, r)
        OnPaste(hwnd, r);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

bool RichEditPointerMessages(UINT message)
{
    switch (message) {
    case EM_GETSEL:
    case EM_EXGETSEL:
    case EM_EXSETSEL:
    case EM_REPLACESEL:
    case EM_SETCHARFORMAT:
    case EM_GETCHARFORMAT:
    case EM_FORMATRANGE:
    case EM_DISPLAYBAND:
        return true;
    default:
        return false;
    }
}

LRESULT RichEditProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return ControlProc<Rich, Handle>(hwnd, message, wparam, lparam);
}

} // namespace win::user
