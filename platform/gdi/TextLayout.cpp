#include <platform/gdi/TextLayout.h>

#include <platform/gdi/GdiTypes.h>

namespace win::gdi {

namespace {

constexpr std::string_view kEllipsis = "...";

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The end of the UTF-8 character that starts at i.
std::size_t NextChar(std::string_view s, std::size_t i)
{
    ++i;
    while (i < s.size() && IsContinuation(s[i]))
        ++i;
    return i;
}

std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> Paragraphs(std::string_view text, bool single_line)
{
    std::vector<std::string_view> out;
    if (single_line) {
        out.push_back(text);
        return out;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        out.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    out.push_back(text.substr(start));
    return out;
}

// The longest run of whole characters from the start of s that fits; at least one character.
std::size_t FitChars(std::string_view s, int width, const TextLayout::Measure& measure)
{
    std::size_t end = NextChar(s, 0);
    for (std::size_t next = end; next < s.size();) {
        next = NextChar(s, next);
        if (measure(s.substr(0, next)) > width)
            break;
        end = next;
    }
    return std::min(end, s.size());
}

// Breaks one paragraph into lines no wider than width, between words where possible; a word
// wider than the whole line is broken between characters.
void Wrap(std::string_view para, int width, const TextLayout::Measure& measure, std::vector<std::string_view>& out)
{
    do {
        // Widths only grow with the text, so the first break that does not fit ends the search.
        std::size_t best = 0;
        for (std::size_t i = 1; i <= para.size(); ++i) {
            const bool boundary = i == para.size() || (para[i] != ' ' && para[i - 1] == ' ');
            if (!boundary)
                continue;
            if (measure(TrimRight(para.substr(0, i))) > width)
                break;
            best = i;
        }
        if (best == 0)
            best = FitChars(para, width, measure);
        out.push_back(TrimRight(para.substr(0, best)));
        para.remove_prefix(best);
        while (!para.empty() && para.front() == ' ')
            para.remove_prefix(1);
    } while (!para.empty());
}

} // namespace

std::string TextLayout::StripPrefix(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 >= text.size())
                break;
            ++i;
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string TextLayout::Ellipsize(std::string_view line, int width, bool at_word, const Measure& measure)
{
    if (measure(line) <= width)
        return std::string(line);
    std::size_t keep = 0;
    for (std::size_t i = 0; i < line.size(); i = NextChar(line, i)) {
        const bool word_end = i > 0 && line[i] == ' ' && line[i - 1] != ' ';
        if (at_word && !word_end)
            continue;
        std::string candidate(TrimRight(line.substr(0, i)));
        if (measure(candidate + std::string(kEllipsis)) > width)
            break;
        keep = i;
    }
    // A first word too long for the line is cut inside the word.
    if (at_word && keep == 0)
        return Ellipsize(line, width, false, measure);
    return std::string(TrimRight(line.substr(0, keep))) + std::string(kEllipsis);
}

std::vector<TextLayout::Line> TextLayout::Lines(std::string_view text, UINT format, int width, const Measure& measure)
{
    const bool single = (format & DT_SINGLELINE) != 0;
    std::vector<std::string_view> pieces;
    for (std::string_view para : Paragraphs(text, single)) {
        if ((format & DT_WORDBREAK) && !single)
            Wrap(para, width, measure, pieces);
        else
            pieces.push_back(para);
    }
    std::vector<Line> lines;
    const bool ellipsis = (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) != 0;
    for (std::string_view piece : pieces) {
        Line line;
        line.text = ellipsis ? Ellipsize(piece, width, (format & DT_WORD_ELLIPSIS) != 0, measure) : std::string(piece);
        line.width = measure(line.text);
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace win::gdi
