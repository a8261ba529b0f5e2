#pragma once

// The line rules of DrawText, apart from any font: prefix characters, line breaks, word
// wrapping and ellipses. Widths come from a measuring function, so the rules can be checked
// with any font, or none.

#include <platform/base/Types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace win::gdi {

class TextLayout {
public:
    using Measure = std::function<int(std::string_view)>;

    struct Line {
        std::string text;
        int width = 0;
    };

    // Removes the single '&' of mnemonic prefixes and turns "&&" into "&".
    static std::string StripPrefix(std::string_view text);
    // The lines the text is drawn as in a rectangle `width` wide, with ellipses applied.
    static std::vector<Line> Lines(std::string_view text, UINT format, int width, const Measure& measure);
    // A line cut so that it and "..." fit the width: at any character, or at a word's end.
    static std::string Ellipsize(std::string_view line, int width, bool at_word, const Measure& measure);
};

} // namespace win::gdi
