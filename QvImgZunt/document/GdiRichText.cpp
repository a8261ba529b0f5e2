/*
 * Measures and draws runs of formatted text with GDI, and converts sizes between pixels and twips
 * using the device's dots per inch. Layout splits each run at newlines into pieces, each with a
 * font made from its format, and builds lines from them. It either only measures (RequestedSize)
 * or also draws into a clip rectangle (FormatRange). Format changes copy only the attributes
 * picked by a mask onto every run.
 */
#include <QvImgZunt/document/IRichText.h>

#include <platform/gdi/Gdi.h>

#include <algorithm>
#include <cstring>

using namespace win;

namespace {

int Scale(int value, int numerator, int denominator)
{
    // The product is formed in 64 bits so large values do not overflow before the division, and
    // the result truncates. Example: 240 twips at 96 dpi gives 240*96/1440 = 16 pixels.
    return static_cast<int>(static_cast<long long>(value) * numerator / denominator);
}

HFONT FontFor(HDC dc, const CharFormat& f)
{
    LOGFONT lf{};
    // GDI reads a negative height as the character height, and it is held to at least 1 pixel.
    lf.lfHeight = -std::max(1, Scale(f.twips, GetDeviceCaps(dc, LOGPIXELSY), 1440));
    lf.lfWeight = f.bold ? 700 : 400;
    lf.lfItalic = f.italic;
    lf.lfUnderline = f.underline;
    // The structure starts zeroed and at most one less than the buffer is copied, so the face name
    // stays terminated.
    std::strncpy(lf.lfFaceName, f.face.c_str(), sizeof lf.lfFaceName - 1);
    return CreateFontIndirect(&lf);
}

} // namespace

CharFormat CharFormatFromPixels(HDC dc, const std::string& face, int pixels, bool bold, bool italic, bool underline,
                                COLORREF colour)
{
    CharFormat f;
    f.face = face.substr(0, 31);
    // Example: 16 pixels at 96 dpi gives 16*1440/96 = 240 twips; the dpi is held to at least 1.
    f.twips = Scale(pixels, 1440, std::max(GetDeviceCaps(dc, LOGPIXELSY), 1));
    f.bold = bold;
    f.italic = italic;
    f.underline = underline;
    f.colour = colour;
    return f;
}

void ApplyMaskedFormat(CharFormat& target, const CharFormat& format, DWORD mask)
{
    // Each set bit of the mask copies one attribute from format, and attributes whose bit is clear
    // keep their values.
    if (mask & 0x20000000u)
        target.face = format.face;
    if (mask & 0x80000000u)
        target.twips = format.twips;
    if (mask & 0x1u)
        target.bold = format.bold;
    if (mask & 0x2u)
        target.italic = format.italic;
    if (mask & 0x4u)
        target.underline = format.underline;
    if (mask & 0x40000000u)
        target.colour = format.colour;
}

void IRichText::ApplyFormat(const CharFormat& format, DWORD mask)
{
    // Every run takes the format, not just a selection; SetRuns then receives the changed copy.
    std::vector<TextRun> runs = Runs();
    for (TextRun& run : runs)
        ApplyMaskedFormat(run.format, format, mask);
    SetRuns(std::move(runs));
}

void IRichText::SelectionStyle(bool& bold, bool& italic) const
{
    const std::vector<TextRun>& runs = Runs();
    // Both start true and stay true only if every run has the style; with no runs both stay true.
    bold = italic = true;
    for (const TextRun& run : runs) {
        bold = bold && run.format.bold;
        italic = italic && run.format.italic;
    }
}

void GdiRichText::SelectionStyle(bool& bold, bool& italic) const
{
    // With no runs, the box's default format answers instead of that all-true result.
    if (runs_.empty()) {
        bold = default_.bold;
        italic = default_.italic;
        return;
    }
    IRichText::SelectionStyle(bold, italic);
}

RECT PixelsToTwips(HDC dc, const RECT& r)
{
    const int x = GetDeviceCaps(dc, LOGPIXELSX), y = GetDeviceCaps(dc, LOGPIXELSY);
    return {Scale(r.left, 1440, x), Scale(r.top, 1440, y), Scale(r.right, 1440, x), Scale(r.bottom, 1440, y)};
}

RECT TwipsToPixels(HDC dc, const RECT& r)
{
    const int x = GetDeviceCaps(dc, LOGPIXELSX), y = GetDeviceCaps(dc, LOGPIXELSY);
    return {Scale(r.left, x, 1440), Scale(r.top, y, 1440), Scale(r.right, x, 1440), Scale(r.bottom, y, 1440)};
}

SIZE GdiRichText::Layout(HDC dc, const POINT* at, const RECT* clip) const
{
    SIZE total{0, 0};
    int line_width = 0, line_height = 0;
    // Each piece keeps its font alive until its line ends, because drawing needs the font again
    // once the line height is known.
    std::vector<std::pair<HFONT, std::pair<std::string, COLORREF>>> pieces; // one line's pieces
    auto end_line = [&] {
        // An empty line, from a blank line or from no runs, gets the height of a space in the last
        // run's font, or in a default format if there are no runs.
        if (line_height == 0) {
            HFONT font = FontFor(dc, runs_.empty() ? CharFormat{} : runs_.back().format);
            HGDIOBJ old = SelectObject(dc, font);
            SIZE s{};
            GetTextExtentPoint32(dc, " ", 1, &s);
            SelectObject(dc, old);
            DeleteObject(font);
            line_height = s.cy;
        }
        if (at) {
            int x = at->x;
            for (auto& [font, piece] : pieces) {
                HGDIOBJ old = SelectObject(dc, font);
                SIZE s{};
                GetTextExtentPoint32(dc, piece.first.c_str(), static_cast<int>(piece.first.size()), &s);
                // Pieces sit on the line's bottom edge, so a shorter piece is moved down by the
                // height it lacks. A line is drawn only if its bottom fits above the clip's
                // bottom, and widths are not clipped.
                if (!clip || at->y + total.cy + line_height <= clip->bottom) {
                    SetTextColor(dc, piece.second);
                    TextOut(dc, x, at->y + total.cy + line_height - s.cy, piece.first.c_str(),
                            static_cast<int>(piece.first.size()));
                }
                x += s.cx;
                SelectObject(dc, old);
            }
        }
        for (auto& piece : pieces)
            DeleteObject(piece.first);
        pieces.clear();
        total.cx = std::max<LONG>(total.cx, line_width);
        total.cy += line_height;
        line_width = line_height = 0;
    };
    // Example: the run "ab\ncd" yields the piece "ab", ends a line at the newline, yields "cd",
    // and the final end_line closes the second line. A trailing newline leaves one more empty
    // line.
    for (const TextRun& run : runs_) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t stop = run.text.find('\n', start);
            const std::string part = run.text.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
            if (!part.empty()) {
                HFONT font = FontFor(dc, run.format);
                HGDIOBJ old = SelectObject(dc, font);
                SIZE s{};
                GetTextExtentPoint32(dc, part.c_str(), static_cast<int>(part.size()), &s);
                SelectObject(dc, old);
                line_width += s.cx;
                line_height = std::max<int>(line_height, s.cy);
                pieces.push_back({font, {part, run.format.colour}});
            }
            if (stop == std::string::npos)
                break;
            end_line();
            start = stop + 1;
        }
    }
    end_line();
    return total;
}

SIZE GdiRichText::RequestedSize(HDC dc) const { return Layout(dc, nullptr, nullptr); }

void GdiRichText::FormatRange(HDC dc, const RECT& layout_twips) const
{
    const RECT r = TwipsToPixels(dc, layout_twips);
    // Text is drawn with a transparent background, and the earlier mode is restored afterwards.
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const POINT at{r.left, r.top};
    Layout(dc, &at, &r);
    SetBkMode(dc, old_mode);
}
