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

// FreeType's library object and fontconfig's configuration are shared by every thread.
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
};

Match MatchFile(const std::string& family, LONG weight, bool italic)
{
    Match m;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, weight >= FW_SEMIBOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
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
        if (fallback_)
            FT_Done_Face(fallback_);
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
    void ComputeMetrics();
    Glyph Render(char32_t c);
    FT_Face FaceFor(char32_t c, FT_UInt& index);

    InstanceKey key_;
    FT_Face face_;
    FT_Face fallback_ = nullptr;
    bool fallback_tried_ = false;
    bool fallback_embolden_ = false;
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

FT_Face FreeTypeInstance::FaceFor(char32_t c, FT_UInt& index)
{
    index = FT_Get_Char_Index(face_, c);
    if (index || c < 0x80)
        return face_;
    // Korean text in a Latin face: take the glyph from the Korean face at the same size.
    if (!fallback_tried_) {
        fallback_tried_ = true;
        std::lock_guard guard(LibraryLock());
        // Of the weight asked for: a bold label keeps its Korean bold, from the Korean face's
        // own bold cut or, without one, made bold as the Latin face would be.
        const Match m = FindFile(kHangulFamily, key_.weight, false);
        if (!m.file.empty() && FT_New_Face(Library(), m.file.c_str(), m.index, &fallback_) == 0)
            FT_Set_Pixel_Sizes(fallback_, static_cast<FT_UInt>(key_.em_x), static_cast<FT_UInt>(key_.em_y));
        else
            fallback_ = nullptr;
        fallback_embolden_ = key_.weight >= FW_SEMIBOLD && !m.bold;
    }
    if (fallback_) {
        const FT_UInt i = FT_Get_Char_Index(fallback_, c);
        if (i) {
            index = i;
            return fallback_;
        }
    }
    return face_;
}

Glyph FreeTypeInstance::Render(char32_t c)
{
    Glyph g;
    FT_UInt index = 0;
    FT_Face face = FaceFor(c, index);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0)
        return g;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (face == face_ ? key_.embolden : fallback_embolden_)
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
    const bool emboldened = face == face_ ? key_.embolden : fallback_embolden_;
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
    return FindFile(FamilyFor(face), weight, italic).file;
}

std::vector<std::pair<std::string, bool>> FontCache::Faces()
{
    Library();
    std::vector<std::pair<std::string, bool>> installed;
    {
        std::lock_guard guard(LibraryLock());
        FcPattern* pat = FcPatternCreate();
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr);
        FcFontSet* set = FcFontList(nullptr, pat, os);
        for (int i = 0; set && i < set->nfont; i++) {
            FcChar8* family = nullptr;
            FcChar8* format = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
                continue;
            FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format);
            const std::string name = reinterpret_cast<const char*>(family);
            const bool truetype = format && (std::string_view(reinterpret_cast<const char*>(format)) == "TrueType" ||
                                             std::string_view(reinterpret_cast<const char*>(format)) == "CFF");
            bool seen = false;
            for (auto& f : installed)
                if (f.first == name) {
                    f.second = f.second || truetype;
                    seen = true;
                }
            if (!seen)
                installed.emplace_back(name, truetype);
        }
        if (set)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(os);
        FcPatternDestroy(pat);
    }
    std::sort(installed.begin(), installed.end());
    std::vector<std::pair<std::string, bool>> faces;
    for (const FaceAlias& a : kAliases) {
        if (!*a.face || EqualsNoCase(a.face, "System") || std::string_view(a.face).substr(0, 3) == "MS ")
            continue;
        for (const auto& f : installed)
            if (f.first == a.family)
                faces.emplace_back(a.face, f.second);
    }
    faces.insert(faces.end(), installed.begin(), installed.end());
    return faces;
}

std::shared_ptr<FontInstance> FontCache::Open(const LOGFONT& font)
{
    static std::mutex cache_lock;
    static std::map<InstanceKey, std::weak_ptr<FontInstance>> cache;
    // The pixel sizes a file gives a requested height and width, so that a font asked for again
    // is found without opening its file: that parse is most of a dialog's font cost.
    using SizeKey = std::tuple<std::string, int, LONG, LONG>;
    static std::map<SizeKey, std::pair<int, int>> em_sizes;
    FT_Library lib = Library();
    const bool italic = font.lfItalic != 0;
    const LONG weight = font.lfWeight == FW_DONTCARE ? FW_NORMAL : font.lfWeight;
    // An instance pushed out of the recent ones may be the last of it: its closing takes the
    // library's lock, so it is released here, after the locks below are left (declared first).
    std::vector<std::shared_ptr<FontInstance>> pushed_out;
    std::unique_lock guard(LibraryLock());
    Match m = FindFile(FamilyFor(FaceName(font)), weight, italic);
    if (m.file.empty())
        m = FindFile(kSansFamily, weight, italic);
    if (m.file.empty())
        return nullptr;
    // The faces used last stay open with their rendered glyphs even while no font holds them, so
    // a dialog that makes and deletes its font each time it opens does not render its text anew.
    static std::deque<std::shared_ptr<FontInstance>> recent;
    constexpr std::size_t kKeptInstances = 24;
    auto keep = [&](const std::shared_ptr<FontInstance>& instance) {
        auto it = std::find(recent.begin(), recent.end(), instance);
        if (it != recent.end())
            recent.erase(it);
        recent.push_front(instance);
        if (recent.size() > kKeptInstances) {
            pushed_out.push_back(std::move(recent.back()));
            recent.pop_back();
        }
    };
    auto key_for = [&](int em_x, int em_y) {
        return InstanceKey{m.file, m.index, em_x, em_y, weight >= FW_SEMIBOLD && !m.bold, italic && !m.italic,
                           font.lfUnderline != 0, font.lfStrikeOut != 0, weight};
    };
    auto cached = [&](const InstanceKey& key) -> std::shared_ptr<FontInstance> {
        auto it = cache.find(key);
        auto shared = it != cache.end() ? it->second.lock() : nullptr;
        if (shared)
            keep(shared);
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
    if (FT_New_Face(lib, m.file.c_str(), m.index, &face) != 0)
        return nullptr;
    const int em_y = EmPixels(face, font.lfHeight);
    const int em_x = EmPixelsX(face, font.lfWidth, em_y);
    InstanceKey key = key_for(em_x, em_y);
    std::lock_guard cache_guard(cache_lock);
    em_sizes[size_key] = {em_x, em_y};
    if (auto shared = cached(key)) {
        FT_Done_Face(face);
        return shared;
    }
    FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(em_x), static_cast<FT_UInt>(em_y));
    guard.unlock();
    auto instance = std::make_shared<FreeTypeInstance>(key, face);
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
