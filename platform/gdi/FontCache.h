#pragma once

// Fonts: a LOGFONT becomes a face file through fontconfig (after our own table of the face
// names the deliverables ask for) and an open FreeType face at the size Windows would give it.
// Instances with the same file, size and style are shared between fonts.

#include <platform/gdi/GdiTypes.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace win::gdi {

// One rendered glyph: 8-bit coverage, placed relative to the pen position on the baseline.
struct Glyph {
    int width = 0;
    int rows = 0;
    int left = 0;    // from the pen position to the first column
    int top = 0;     // from the baseline up to the first row
    int advance = 0; // pen movement in pixels
    std::vector<BYTE> coverage;
};

class FontInstance {
public:
    virtual ~FontInstance() = default;
    virtual const std::string& File() const = 0;
    virtual const TEXTMETRIC& Metrics() const = 0;
    // The glyph of a code point, from the face or, when it lacks one, the fallback face; the
    // reference stays valid for the life of the instance.
    virtual const Glyph& GlyphFor(char32_t c) = 0;
    // Width of UTF-8 text in pixels, the sum of the advances.
    int Measure(std::string_view text);
};

class FontCache {
public:
    // Never null: a face that cannot be found falls back to the sans face.
    static std::shared_ptr<FontInstance> Open(const LOGFONT& font);
    // The fontconfig family that a Windows face name is looked up as.
    static std::string FamilyFor(std::string_view face);
    // The file a face name resolves to, for diagnostics and tests.
    static std::string FileFor(std::string_view face, LONG weight, bool italic);
    // The faces a program may offer the member, each once with whether it is TrueType: the
    // Windows faces of our table whose family is installed (the Korean ones whenever a face
    // covers Korean), then the installed families under their English names.
    static std::vector<std::pair<std::string, bool>> Faces();
};

// The next code point of UTF-8 text at i, advancing i; malformed bytes give U+FFFD one at a time.
char32_t NextCodePoint(std::string_view text, std::size_t& i);

} // namespace win::gdi
