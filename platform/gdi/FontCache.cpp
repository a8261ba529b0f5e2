#include <platform/gdi/FontCache.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <platform/base/Text.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace win::gdi {

namespace {

constexpr const char* kSansFamily = "DejaVu Sans";
constexpr const char* kHangulFamily = "NanumGothic";
constexpr const char* kMonoFamily = "DejaVu Sans Mono";
// The em height of a font that asks for height 0.
constexpr int kDefaultEmPixels = 12;
constexpr int kMaxEmPixels = 1000;
constexpr FT_Fixed kItalicShear = 0x3333; // 0.2 in 16.16: about 11 degrees

// Windows face names and the family that stands in for each. Deliverables name these faces in
// their Korean or English spelling.
struct FaceAlias {
    const char* face;
    const char* family;
};
constexpr FaceAlias kAliases[] = {
    {"굴림", kHangulFamily},       {"굴림체", kHangulFamily},   {"돋움", kHangulFamily},
    {"돋움체", kHangulFamily},     {"바탕", kHangulFamily},     {"맑은 고딕", kHangulFamily},
    {"Gulim", kHangulFamily},      {"GulimChe", kHangulFamily}, {"Dotum", kHangulFamily},
    {"DotumChe", kHangulFamily},   {"Batang", kHangulFamily},   {"Malgun Gothic", kHangulFamily},
    {"Verdana", kSansFamily},      {"MS Shell Dlg", kSansFamily}, {"MS Shell Dlg 2", kSansFamily},
    {"MS Sans Serif", kSansFamily}, {"Tahoma", kSansFamily},     {"Arial", kSansFamily},
    {"System", kSansFamily},       {"Courier New", kMonoFamily}, {"", kSansFamily},
};

// FreeType's library object and fontconfig's configuration are shared by every thread. Taken
// inside an instance's own lock (a fallback face is opened while a glyph renders), never around
// it, and never together with the font cache's lock.
std::mutex& LibraryLock()
{
    static std::mutex m;
    return m;
}

FT_Library Library()
{
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        FcInit();
        return l;
    }();
    return lib;
}

struct Match {
    std::string file;
    int index = 0;
    bool bold = false;
    bool italic = false;
    bool hangul = false;   // the face has U+AC00, the first Hangul syllable
    bool covers = false;   // the face has the character the match was asked to cover
    bool truetype = false; // an outline format that the font list calls TrueType
};

bool OutlineFormat(const FcChar8* format)
{
    const std::string_view f = format ? reinterpret_cast<const char*>(format) : "";
    return f == "TrueType" || f == "CFF";
}

// The face fontconfig gives a family, weight class and slant; with `covering`, one that has that
// character (and, with `lang`, suits that language) among the faces of the family's kind.
Match MatchFile(const std::string& family, LONG weight, bool italic, char32_t covering = 0, const char* lang = nullptr)
{
    Match m;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, weight >= FW_SEMIBOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (covering) {
        FcCharSet* chars = FcCharSetCreate();
        FcCharSetAddChar(chars, covering);
        FcPatternAddCharSet(pat, FC_CHARSET, chars);
        FcCharSetDestroy(chars);
    }
    if (lang)
        FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pat, &result);
    FcChar8* file = nullptr;
    if (found && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
        m.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(found, FC_INDEX, 0, &m.index);
        int w = FC_WEIGHT_REGULAR, s = FC_SLANT_ROMAN;
        FcPatternGetInteger(found, FC_WEIGHT, 0, &w);
        FcPatternGetInteger(found, FC_SLANT, 0, &s);
        m.bold = w >= FC_WEIGHT_DEMIBOLD;
        m.italic = s != FC_SLANT_ROMAN;
        FcCharSet* chars = nullptr;
        if (FcPatternGetCharSet(found, FC_CHARSET, 0, &chars) == FcResultMatch) {
            m.hangul = FcCharSetHasChar(chars, 0xAC00);
            m.covers = covering && FcCharSetHasChar(chars, covering);
        }
        FcChar8* format = nullptr;
        FcPatternGetString(found, FC_FONTFORMAT, 0, &format);
        m.truetype = OutlineFormat(format);
    }
    if (found)
        FcPatternDestroy(found);
    FcPatternDestroy(pat);
    return m;
}

// The match for a family, weight class and slant, asked of fontconfig once: its match is a
// good part of making a font. Called with the library lock held.
Match FindFile(const std::string& family, LONG weight, bool italic)
{
    static std::map<std::tuple<std::string, bool, bool>, Match> matches;
    const auto key = std::make_tuple(family, weight >= FW_SEMIBOLD, italic);
    auto it = matches.find(key);
    if (it == matches.end())
        it = matches.emplace(key, MatchFile(family, weight, italic)).first;
    return it->second;
}

// A sans face that has the character, or an empty match when no face has it. Called with the
// library lock held.
Match FindCovering(char32_t c, const char* lang, LONG weight)
{
    static std::map<std::tuple<char32_t, bool>, Match> matches;
    const auto key = std::make_tuple(c, weight >= FW_SEMIBOLD);
    auto it = matches.find(key);
    if (it == matches.end()) {
        Match m = MatchFile("sans-serif", weight, false, c, lang);
        it = matches.emplace(key, m.covers ? m : Match{}).first;
    }
    return it->second;
}

// The face of the Korean faces: NanumGothic where installed, else the face fontconfig has for
// Korean, so that a desktop with other Korean fonts does not draw its Korean as boxes. Called
// with the library lock held.
Match FindKorean(LONG weight, bool italic)
{
    const Match named = FindFile(kHangulFamily, weight, italic);
    if (named.hangul)
        return named;
    const Match any = FindCovering(0xAC00, "ko", weight);
    return any.file.empty() ? named : any;
}

// The face a family resolves to. Called with the library lock held.
Match Resolve(const std::string& family, LONG weight, bool italic)
{
    return family == kHangulFamily ? FindKorean(weight, italic) : FindFile(family, weight, italic);
}

// What decides a FreeType size: instances agreeing on all of it are shared.
struct InstanceKey {
    std::string file;
    int index;
    int em_x, em_y;
    bool embolden, slant, underline, strike;
    LONG weight;
    auto Tie() const { return std::tie(file, index, em_x, em_y, embolden, slant, underline, strike, weight); }
    bool operator<(const InstanceKey& o) const { return Tie() < o.Tie(); }
};

long Scale(long units, int ppem, long upem) { return (units * ppem + upem / 2) / upem; }

class FreeTypeInstance : public FontInstance {
public:
    FreeTypeInstance(const InstanceKey& key, FT_Face face) : key_(key), face_(face) { ComputeMetrics(); }
    ~FreeTypeInstance() override
    {
        std::lock_guard guard(LibraryLock());
        FT_Done_Face(face_);
        for (const Fallback& f : fallbacks_)
            FT_Done_Face(f.face);
    }
    const std::string& File() const override { return key_.file; }
    const TEXTMETRIC& Metrics() const override { return metrics_; }

    const Glyph& GlyphFor(char32_t c) override
    {
        std::lock_guard guard(lock_);
        auto it = glyphs_.find(c);
        if (it != glyphs_.end())
            return it->second;
        return glyphs_.emplace(c, Render(c)).first->second;
    }

private:
    // A face that gives the characters this one lacks, at the same pixel size.
    struct Fallback {
        std::string file;
        int index = 0;
        FT_Face face = nullptr;
        bool embolden = false;
    };
    // Faces beyond the Korean one that a single instance opens for stray characters.
    static constexpr std::size_t kMaxFallbacks = 6;

    void ComputeMetrics();
    Glyph Render(char32_t c);
    FT_Face FaceFor(char32_t c, FT_UInt& index, bool& embolden);
    // Opens a match as a fallback unless it is this face or one opened already. Called with
    // lock_ and the library lock held.
    void AddFallback(const Match& m);

    InstanceKey key_;
    FT_Face face_;
    std::vector<Fallback> fallbacks_; // the Korean face first, then faces asked for by character
    bool korean_tried_ = false;
    TEXTMETRIC metrics_{};
    std::mutex lock_;
    std::unordered_map<char32_t, Glyph> glyphs_;
};

void FreeTypeInstance::ComputeMetrics()
{
    const long upem = face_->units_per_EM ? face_->units_per_EM : 2048;
    long asc = face_->ascender, desc = -face_->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2)); os2 && os2->usWinAscent) {
        asc = os2->usWinAscent;
        desc = os2->usWinDescent;
    }
    TEXTMETRIC& tm = metrics_;
    tm.tmAscent = Scale(asc, key_.em_y, upem);
    tm.tmDescent = Scale(desc, key_.em_y, upem);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max(0L, long{tm.tmHeight - key_.em_y});
    tm.tmWeight = key_.weight;
    tm.tmItalic = key_.slant;
    tm.tmUnderlined = key_.underline;
    tm.tmStruckOut = key_.strike;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0x7E;
    tm.tmDefaultChar = '?';
    tm.tmBreakChar = ' ';
    tm.tmCharSet = DEFAULT_CHARSET;
    tm.tmMaxCharWidth = Scale(face_->max_advance_width, key_.em_x, upem);
    tm.tmAveCharWidth = std::max(1, Measure("x"));
}

void FreeTypeInstance::AddFallback(const Match& m)
{
    if (m.file.empty() || (m.file == key_.file && m.index == key_.index))
        return;
    for (const Fallback& f : fallbacks_)
        if (f.file == m.file && f.index == m.index)
            return;
    Fallback f{m.file, m.index, nullptr, key_.weight >= FW_SEMIBOLD && !m.bold};
    if (FT_New_Face(Library(), m.file.c_str(), m.index, &f.face) != 0)
        return;
    FT_Set_Pixel_Sizes(f.face, static_cast<FT_UInt>(key_.em_x), static_cast<FT_UInt>(key_.em_y));
    fallbacks_.push_back(std::move(f));
}

FT_Face FreeTypeInstance::FaceFor(char32_t c, FT_UInt& index, bool& embolden)
{
    embolden = key_.embolden;
    index = FT_Get_Char_Index(face_, c);
    if (index || c < 0x80)
        return face_;
    auto from_fallbacks = [&]() -> FT_Face {
        for (const Fallback& f : fallbacks_)
            if (const FT_UInt i = FT_Get_Char_Index(f.face, c)) {
                index = i;
                embolden = f.embolden;
                return f.face;
            }
        return nullptr;
    };
    // Korean text in a Latin face: take the glyph from the Korean face at the same size, of the
    // weight asked for: a bold label keeps its Korean bold, from the Korean face's own bold cut
    // or, without one, made bold as the Latin face would be.
    if (!korean_tried_) {
        korean_tried_ = true;
        std::lock_guard guard(LibraryLock());
        AddFallback(FindKorean(key_.weight, false));
    }
    if (FT_Face face = from_fallbacks())
        return face;
    // Neither has it: the face fontconfig has for this character, once per instance and face.
    if (fallbacks_.size() <= kMaxFallbacks) {
        std::lock_guard guard(LibraryLock());
        AddFallback(FindCovering(c, nullptr, key_.weight));
    }
    if (FT_Face face = from_fallbacks())
        return face;
    embolden = key_.embolden;
    return face_;
}

Glyph FreeTypeInstance::Render(char32_t c)
{
    Glyph g;
    FT_UInt index = 0;
    bool emboldened = false;
    FT_Face face = FaceFor(c, index, emboldened);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0)
        return g;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (emboldened)
            FT_Outline_Embolden(&slot->outline, key_.em_y * 64 / 24);
        if (key_.slant) {
            FT_Matrix shear{0x10000, kItalicShear, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6) + (emboldened ? std::max(1, key_.em_y / 24) : 0);
    g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
    for (int y = 0; y < g.rows; ++y) {
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        std::copy(row, row + g.width, g.coverage.begin() + static_cast<std::ptrdiff_t>(y) * g.width);
    }
    return g;
}

// The em size in pixels for a LOGFONT height, which counts the cell when positive.
int EmPixels(FT_Face face, LONG height)
{
    if (height < 0)
        return std::min<int>(kMaxEmPixels, static_cast<int>(-height));
    if (height == 0)
        return kDefaultEmPixels;
    long asc = face->ascender, desc = -face->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->usWinAscent) {
        asc = os2->usWinAscent;
        desc = os2->usWinDescent;
    }
    const long upem = face->units_per_EM ? face->units_per_EM : 2048;
    const long cell = std::max(1L, asc + desc);
    return std::clamp<int>(static_cast<int>((height * upem + cell / 2) / cell), 1, kMaxEmPixels);
}

// The horizontal em size that gives the asked-for average character width.
int EmPixelsX(FT_Face face, LONG width, int em_y)
{
    if (width <= 0)
        return em_y;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const long upem = face->units_per_EM ? face->units_per_EM : 2048;
    const long avg = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
    return std::clamp<int>(static_cast<int>((width * upem + avg / 2) / avg), 1, kMaxEmPixels);
}

std::string FaceName(const LOGFONT& f)
{
    const char* end = std::find(f.lfFaceName, f.lfFaceName + LF_FACESIZE, '\0');
    return std::string(f.lfFaceName, end);
}

} // namespace

int FontInstance::Measure(std::string_view text)
{
    int width = 0;
    for (std::size_t i = 0; i < text.size();)
        width += GlyphFor(NextCodePoint(text, i)).advance;
    return width;
}

std::string FontCache::FamilyFor(std::string_view face)
{
    for (const FaceAlias& a : kAliases) {
        if (EqualsNoCase(face, a.face))
            return a.family;
    }
    return std::string(face);
}

std::string FontCache::FileFor(std::string_view face, LONG weight, bool italic)
{
    Library();
    std::lock_guard guard(LibraryLock());
    return Resolve(FamilyFor(face), weight, italic).file;
}

std::vector<std::pair<std::string, bool>> FontCache::Faces()
{
    Library();
    struct Family {
        std::string name;                // the English name where the font has one
        std::vector<std::string> names;  // every name, in every language the font gives
        bool truetype = false;
    };
    std::vector<Family> installed;
    Match korean;
    {
        std::lock_guard guard(LibraryLock());
        FcPattern* pat = FcPatternCreate();
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FONTFORMAT, nullptr);
        FcFontSet* set = FcFontList(nullptr, pat, os);
        for (int i = 0; set && i < set->nfont; i++) {
            // Fontconfig puts the name in the locale's language first (나눔고딕 before
            // NanumGothic under a Korean locale): the list and our table go by the English one.
            Family font;
            FcChar8* value = nullptr;
            for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &value) == FcResultMatch; ++k) {
                font.names.emplace_back(reinterpret_cast<const char*>(value));
                FcChar8* lang = nullptr;
                if (font.name.empty() && FcPatternGetString(set->fonts[i], FC_FAMILYLANG, k, &lang) == FcResultMatch &&
                    std::string_view(reinterpret_cast<const char*>(lang)) == "en")
                    font.name = font.names.back();
            }
            if (font.names.empty())
                continue;
            if (font.name.empty())
                font.name = font.names.front();
            FcChar8* format = nullptr;
            FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format);
            font.truetype = OutlineFormat(format);
            auto same = std::find_if(installed.begin(), installed.end(), [&](const Family& f) { return f.name == font.name; });
            if (same == installed.end()) {
                installed.push_back(std::move(font));
                continue;
            }
            same->truetype = same->truetype || font.truetype;
            for (auto& n : font.names)
                if (std::find(same->names.begin(), same->names.end(), n) == same->names.end())
                    same->names.push_back(std::move(n));
        }
        if (set)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(os);
        FcPatternDestroy(pat);
        korean = FindKorean(FW_NORMAL, false);
    }
    std::sort(installed.begin(), installed.end(), [](const Family& a, const Family& b) { return a.name < b.name; });
    std::vector<std::pair<std::string, bool>> faces;
    for (const FaceAlias& a : kAliases) {
        if (!*a.face || EqualsNoCase(a.face, "System") || std::string_view(a.face).substr(0, 3) == "MS ")
            continue;
        auto it = std::find_if(installed.begin(), installed.end(), [&](const Family& f) {
            return std::find(f.names.begin(), f.names.end(), a.family) != f.names.end();
        });
        if (it != installed.end())
            faces.emplace_back(a.face, it->truetype);
        else if (a.family == std::string_view(kHangulFamily) && korean.hangul)
            faces.emplace_back(a.face, korean.truetype); // drawn with the Korean face the desktop has
    }
    for (const Family& f : installed)
        faces.emplace_back(f.name, f.truetype);
    return faces;
}

std::shared_ptr<FontInstance> FontCache::Open(const LOGFONT& font)
{
    // Guards the instances, the recent list and the known sizes. It and the library lock are
    // never held together: an instance closes its faces under the library lock when its last
    // reference goes, and the last reference may be one this function lets go of.
    static std::mutex cache_lock;
    static std::map<InstanceKey, std::weak_ptr<FontInstance>> cache;
    // The pixel sizes a file gives a requested height and width, so that a font asked for again
    // is found without opening its file: that parse is most of a dialog's font cost.
    using SizeKey = std::tuple<std::string, int, LONG, LONG>;
    static std::map<SizeKey, std::pair<int, int>> em_sizes;
    // The faces used last stay open with their rendered glyphs even while no font holds them, so
    // a dialog that makes and deletes its font each time it opens does not render its text anew.
    static std::deque<std::shared_ptr<FontInstance>> recent;
    constexpr std::size_t kKeptInstances = 24;

    // What the recent list lets go of, released only once no guard below is held: declared
    // before them, it is destroyed after them.
    std::vector<std::shared_ptr<FontInstance>> dropped;
    FT_Library lib = Library();
    const bool italic = font.lfItalic != 0;
    const LONG weight = font.lfWeight == FW_DONTCARE ? FW_NORMAL : font.lfWeight;
    Match m;
    {
        std::lock_guard guard(LibraryLock());
        m = Resolve(FamilyFor(FaceName(font)), weight, italic);
        if (m.file.empty())
            m = FindFile(kSansFamily, weight, italic);
    }
    if (m.file.empty())
        return nullptr;
    // Called with cache_lock held.
    auto keep = [&](const std::shared_ptr<FontInstance>& instance) {
        auto it = std::find(recent.begin(), recent.end(), instance);
        if (it != recent.end())
            recent.erase(it);
        recent.push_front(instance);
        if (recent.size() > kKeptInstances) {
            dropped.push_back(std::move(recent.back()));
            recent.pop_back();
        }
    };
    auto key_for = [&](int em_x, int em_y) {
        return InstanceKey{m.file, m.index, em_x, em_y, weight >= FW_SEMIBOLD && !m.bold, italic && !m.italic,
                           font.lfUnderline != 0, font.lfStrikeOut != 0, weight};
    };
    // Called with cache_lock held.
    auto cached = [&](const InstanceKey& key) -> std::shared_ptr<FontInstance> {
        auto it = cache.find(key);
        if (it == cache.end())
            return nullptr;
        auto shared = it->second.lock();
        if (shared)
            keep(shared);
        else
            cache.erase(it);
        return shared;
    };
    const SizeKey size_key{m.file, m.index, font.lfHeight, font.lfWidth};
    {
        std::lock_guard cache_guard(cache_lock);
        if (auto it = em_sizes.find(size_key); it != em_sizes.end())
            if (auto shared = cached(key_for(it->second.first, it->second.second)))
                return shared;
    }
    FT_Face face = nullptr;
    {
        std::lock_guard guard(LibraryLock());
        if (FT_New_Face(lib, m.file.c_str(), m.index, &face) != 0)
            return nullptr;
    }
    const int em_y = EmPixels(face, font.lfHeight);
    const int em_x = EmPixelsX(face, font.lfWidth, em_y);
    const InstanceKey key = key_for(em_x, em_y);
    std::shared_ptr<FontInstance> shared;
    {
        std::lock_guard cache_guard(cache_lock);
        em_sizes[size_key] = {em_x, em_y};
        shared = cached(key);
    }
    if (shared) {
        std::lock_guard guard(LibraryLock());
        FT_Done_Face(face);
        return shared;
    }
    FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(em_x), static_cast<FT_UInt>(em_y));
    // Made outside the cache's lock (its metrics render a glyph); another thread that made the
    // same instance meanwhile wins, and this one closes once the guard is left.
    std::shared_ptr<FontInstance> instance = std::make_shared<FreeTypeInstance>(key, face);
    std::lock_guard cache_guard(cache_lock);
    if (auto other = cached(key))
        return other;
    cache[key] = instance;
    keep(instance);
    return instance;
}

char32_t NextCodePoint(std::string_view s, std::size_t& i)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return len == 1 ? c : 0xFFFD;
    }
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        if ((b(i + static_cast<std::size_t>(k)) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b(i + static_cast<std::size_t>(k)) & 0x3F);
    }
    i += static_cast<std::size_t>(len);
    return cp;
}

} // namespace win::gdi
