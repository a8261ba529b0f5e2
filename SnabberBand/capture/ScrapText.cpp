/*
 * Builds the script-call texts that carry a scrap, from UTF-8 pieces. Each call builder wraps
 * every argument with Quoted, which escapes it through EscapeScriptString. StyleArgument
 * concatenates the page's sheets after FilterStyleSheet. That function splits each sheet at every
 * "}" and passes rules naming table or box tags to RemoveBackground. The file helpers turn Windows
 * paths into forward-slash file references and join them with "|", dropping repeats.
 */
#include "ScrapText.h"

#include <algorithm>
#include <cctype>

namespace zunt {

namespace {

constexpr std::string_view kFileScheme = "file:///";
// Matched as substrings of the upper-cased selector, so a THEAD rule contains "TH" and is filtered
// too.
const char* const kBackgroundSelectors[] = {"BODY", "TD", "TABLE", "DIV", "TH"};

std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

void EraseAll(std::string* text, const std::string& piece)
{
    // After an erase, the search resumes at the same position, since the following text has moved
    // into it.
    for (std::size_t at = text->find(piece); at != std::string::npos; at = text->find(piece, at))
        text->erase(at, piece.size());
}

std::string Quoted(const std::string& text) { return "'" + EscapeScriptString(text) + "'"; }

} // namespace

std::string EscapeScriptString(std::string_view text)
{
    // Everything from the first NUL on is dropped.
    text = text.substr(0, text.find('\0'));
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '<': out += "\\x3C"; break;
        default:
            // U+2028 and U+2029 in UTF-8: E2 80 A8 and E2 80 A9.
            if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
                out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
                i += 2;
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string RemoveBackground(std::string rule)
{
    std::size_t from = 0;
    for (;;) {
        // Upper keeps the length, so positions in the upper-cased copy match rule. Resuming at at
        // after an erase avoids rescanning the kept text.
        const std::size_t at = Upper(rule).find("BACKGROUND", from);
        if (at == std::string::npos)
            return rule;
        const std::size_t semicolon = rule.find(';', at);
        if (semicolon != std::string::npos) {
            // The erased text runs from "background" through the ";", so "background-color:red;"
            // goes entirely. Every identical copy elsewhere in the rule is erased as well.
            EraseAll(&rule, rule.substr(at, semicolon - at + 1));
            from = at;
            continue;
        }
        // The last declaration without its ";": up to the blanks before the closing brace.
        std::size_t end = rule.rfind('}');
        if (end == std::string::npos || end < at)
            end = rule.size();
        while (end > at && std::isspace(static_cast<unsigned char>(rule[end - 1])))
            --end;
        EraseAll(&rule, rule.substr(at, end - at));
        return rule;
    }
}

std::string FilterStyleSheet(const std::string& sheet)
{
    std::string out;
    std::size_t start = 0;
    for (std::size_t close = sheet.find('}'); close != std::string::npos; close = sheet.find('}', start)) {
        std::string rule = sheet.substr(start, close - start + 1);
        // A rule's selector is its text before its first "{". Each rule starts right after the
        // previous "}".
        const std::string selector = Upper(rule.substr(0, rule.find('{')));
        const bool names_box = std::any_of(std::begin(kBackgroundSelectors), std::end(kBackgroundSelectors),
                                           [&](const char* word) { return selector.find(word) != std::string::npos; });
        out += names_box ? RemoveBackground(std::move(rule)) : rule;
        start = close + 1;
    }
    // Text after the last "}", such as an unclosed rule, is kept unfiltered.
    return out + sheet.substr(start);
}

std::string StyleArgument(const std::vector<std::string>& sheets)
{
    std::string style = "<STYLE>";
    for (const std::string& sheet : sheets)
        style += FilterStyleSheet(sheet);
    return style + "</STYLE>";
}

std::string WrapTableMarkup(const std::string& markup)
{
    std::size_t open = markup.find('<');
    if (open == std::string::npos)
        open = 0;
    // substr clamps at the end, so markup shorter than three characters (even empty) compares
    // safely.
    const std::string head = Upper(std::string_view(markup).substr(open, 3));
    if (head == "<TR")
        return "<table cellpadding=0 cellspacing=0 border=0>" + markup;
    // A cell gets a row too: "<td>x</td>" becomes "<table cellpadding=0 cellspacing=0
    // border=0><tr><td>x</td>".
    if (head == "<TD")
        return "<table cellpadding=0 cellspacing=0 border=0><tr>" + markup;
    return markup;
}

std::string ForwardSlashes(const std::string& path)
{
    std::string forward = path;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    return forward;
}

std::string LocalFileReference(const std::string& path) { return std::string(kFileScheme) + ForwardSlashes(path); }

std::string JoinFileReferences(const std::vector<std::string>& references)
{
    std::string joined;
    for (const std::string& reference : references) {
        if (joined.find(reference) != std::string::npos)
            continue;
        if (!joined.empty())
            joined += '|';
        joined += reference;
    }
    return joined;
}

std::string StyledContentCall(const std::string& style, const std::string& markup, const std::string& address,
                              const std::string& title, const std::string& files)
{
    // The fifth and sixth arguments are fixed: an empty string and 'text'.
    return "AddStyledContent( " + Quoted(style) + ", " + Quoted(markup) + ", " + Quoted(address) + ", " + Quoted(title) +
           ", '', 'text', " + Quoted(files) + ");";
}

std::string PictureCall(const std::string& file, const std::string& address, const std::string& title)
{
    return "AddScrappedPhoto(" + Quoted(file) + ", " + Quoted(address) + ", " + Quoted(title) + ");";
}

std::string PageAddressCall(const std::string& address, const std::string& title)
{
    return "AddScrappedUrl( " + Quoted(address) + " , " + Quoted(title) + ");";
}

std::string BlogAddressCall(const std::string& address) { return "SetRssUrl( " + Quoted(address) + ");"; }

} // namespace zunt
