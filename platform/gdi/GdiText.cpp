// Fonts and text: TextOut, DrawText and measuring.

#include <platform/gdi/DeviceContext.h>
#include <platform/gdi/FontCache.h>
#include <platform/gdi/Gdi.h>
#include <platform/gdi/Raster.h>
#include <platform/gdi/TextLayout.h>

#include <platform/base/Errors.h>

#include <algorithm>
#include <cstring>

namespace win {

using namespace gdi;

namespace {

FontInstance* InstanceOf(FontObject& font)
{
    std::call_once(font.opened, [&font] { font.instance = FontCache::Open(font.logfont); });
    return font.instance.get();
}

std::string_view TextArg(LPCSTR text, int count)
{
    if (!text)
        return {};
    return count < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(count));
}

// Blends glyph coverage in the text colour: dst = text * c + dst * (1 - c), alpha byte 0.
void BlendGlyph(const Canvas& canvas, const Region& clip, const RECT& limit, const Glyph& g, int x, int y, PIXEL colour)
{
    const RECT box{x, y, x + g.width, y + g.rows};
    RECT r;
    if (!IntersectRect(&r, &box, &limit))
        return;
    const PIXEL cb = colour & 255, cg = (colour >> 8) & 255, cr = (colour >> 16) & 255;
    raster::ForEachSpan(clip, r, [&](int row, int x0, int x1) {
        const BYTE* cov = g.coverage.data() + static_cast<std::ptrdiff_t>(row - y) * g.width + (x0 - x);
        PIXEL* d = canvas.Row(row) + x0;
        for (int i = 0; i < x1 - x0; ++i) {
            const unsigned c = cov[i], inv = 255 - c;
            if (c == 0)
                continue;
            const PIXEL p = d[i];
            d[i] = (raster::Mul255(cb, c) + raster::Mul255(p & 255, inv)) |
                   ((raster::Mul255(cg, c) + raster::Mul255((p >> 8) & 255, inv)) << 8) |
                   ((raster::Mul255(cr, c) + raster::Mul255((p >> 16) & 255, inv)) << 16);
        }
    });
}

// Draws one line with its top-left corner at (x, y) in surface coordinates, inside limit.
void DrawLine(DeviceContext& dc, const Canvas& canvas, FontInstance& font, std::string_view text, int x, int y, const RECT& limit)
{
    const TEXTMETRIC& tm = font.Metrics();
    const Region& clip = dc.Clip();
    if (dc.bk_mode == OPAQUE) {
        RECT cell{x, y, x + font.Measure(text), y + tm.tmHeight};
        RECT r;
        if (IntersectRect(&r, &cell, &limit))
            raster::ForEachSpan(clip, r, [&](int row, int x0, int x1) { std::fill(canvas.Row(row) + x0, canvas.Row(row) + x1, PixelOf(dc.bk_colour)); });
    }
    const PIXEL colour = PixelOf(dc.text_colour);
    const int baseline = y + tm.tmAscent;
    int pen = x;
    for (std::size_t i = 0; i < text.size();) {
        const Glyph& g = font.GlyphFor(NextCodePoint(text, i));
        BlendGlyph(canvas, clip, limit, g, pen + g.left, baseline - g.top, colour);
        pen += g.advance;
    }
    const int thickness = std::max(1L, long{tm.tmHeight / 14});
    auto rule = [&](int top) {
        RECT r{x, top, pen, top + thickness}, c;
        if (IntersectRect(&c, &r, &limit))
            raster::ForEachSpan(clip, c, [&](int row, int x0, int x1) { std::fill(canvas.Row(row) + x0, canvas.Row(row) + x1, colour); });
    };
    if (tm.tmUnderlined)
        rule(baseline + std::max(1L, long{tm.tmDescent / 3}));
    if (tm.tmStruckOut)
        rule(baseline - tm.tmAscent / 3);
}

constexpr RECT kNoLimit{-(1 << 24), -(1 << 24), 1 << 24, 1 << 24};

} // namespace

HFONT CreateFontIndirect(const LOGFONT* lf)
{
    if (!lf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto font = std::make_unique<FontObject>();
    font->logfont = *lf;
    font->logfont.lfFaceName[LF_FACESIZE - 1] = '\0';
    return static_cast<HFONT>(Register(std::move(font)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision, DWORD quality,
                 DWORD pitch_and_family, LPCSTR face)
{
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic != 0);
    lf.lfUnderline = static_cast<BYTE>(underline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(strike_out != 0);
    lf.lfCharSet = static_cast<BYTE>(charset);
    lf.lfOutPrecision = static_cast<BYTE>(out_precision);
    lf.lfClipPrecision = static_cast<BYTE>(clip_precision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
    if (face)
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    FontInstance* font = dc && tm ? InstanceOf(*dc->font) : nullptr;
    if (!font)
        return FALSE;
    *tm = font->Metrics();
    return TRUE;
}

BOOL GetTextExtentPoint32(HDC hdc, LPCSTR text, int count, SIZE* size)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    FontInstance* font = dc && size && (text || count == 0) ? InstanceOf(*dc->font) : nullptr;
    if (!font)
        return FALSE;
    *size = {font->Measure(TextArg(text, count)), font->Metrics().tmHeight};
    return TRUE;
}

BOOL GetTextExtentExPoint(HDC hdc, LPCSTR text, int count, int max_extent, int* fit, int* dx, SIZE* size)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    FontInstance* font = dc && size && (text || count == 0) ? InstanceOf(*dc->font) : nullptr;
    if (!font)
        return FALSE;
    const std::string_view s = TextArg(text, count);
    int width = 0;
    int fitting = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        width += font->GlyphFor(NextCodePoint(s, i)).advance;
        if (width <= max_extent && fitting == static_cast<int>(start))
            fitting = static_cast<int>(i);
        if (dx)
            std::fill(dx + start, dx + i, width);
    }
    if (fit)
        *fit = fitting;
    *size = {width, font->Metrics().tmHeight};
    return TRUE;
}

int GetTextFace(HDC hdc, int size, LPSTR face)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (!dc)
        return 0;
    const char* name = dc->font->logfont.lfFaceName;
    const int length = static_cast<int>(std::strlen(name));
    if (!face)
        return length + 1;
    if (size <= 0)
        return 0;
    const int n = std::min(length, size - 1);
    std::memcpy(face, name, static_cast<std::size_t>(n));
    face[n] = '\0';
    return n;
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    FontInstance* font = dc ? InstanceOf(*dc->font) : nullptr;
    if (!font || (!text && count != 0))
        return FALSE;
    DrawScope scope(*dc);
    if (!scope)
        return FALSE;
    const std::string_view s = TextArg(text, count);
    POINT p = dc->ToSurface(x, y);
    const UINT align = dc->text_align;
    if ((align & TA_CENTER) == TA_CENTER)
        p.x -= font->Measure(s) / 2;
    else if (align & TA_RIGHT)
        p.x -= font->Measure(s);
    if ((align & TA_BASELINE) == TA_BASELINE)
        p.y -= font->Metrics().tmAscent;
    else if (align & TA_BOTTOM)
        p.y -= font->Metrics().tmHeight;
    DrawLine(*dc, scope.canvas(), *font, s, p.x, p.y, kNoLimit);
    return TRUE;
}

namespace {

struct TextBlock {
    std::vector<TextLayout::Line> lines;
    int line_height = 0;
    int height = 0;
    int widest = 0;
};

TextBlock LayOut(FontInstance& font, std::string_view text, UINT format, int width)
{
    TextBlock block;
    const auto measure = [&font](std::string_view s) { return font.Measure(s); };
    block.lines = TextLayout::Lines(text, format, width, measure);
    const TEXTMETRIC& tm = font.Metrics();
    block.line_height = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    block.height = block.line_height * static_cast<int>(block.lines.size());
    for (const auto& l : block.lines)
        block.widest = std::max(block.widest, l.width);
    return block;
}

// DT_MODIFYSTRING: the caller's buffer holds count + 4 bytes, as the Windows contract demands.
void WriteBack(LPCSTR text, const TextBlock& block, const std::string& stripped, UINT format)
{
    if (!(format & DT_MODIFYSTRING) || !(format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) || block.lines.size() != 1 ||
        block.lines[0].text == stripped)
        return;
    char* out = const_cast<char*>(text);
    std::memcpy(out, block.lines[0].text.data(), block.lines[0].text.size());
    out[block.lines[0].text.size()] = '\0';
}

// Vertical placement applies to single lines only, as on Windows.
int TopOf(const RECT& rect, UINT format, int height)
{
    if (!(format & DT_SINGLELINE))
        return rect.top;
    if (format & DT_BOTTOM)
        return rect.bottom - height;
    if (format & DT_VCENTER)
        return rect.top + (rect.bottom - rect.top - height) / 2;
    return rect.top;
}

int LeftOf(const RECT& rect, UINT format, int width)
{
    if (format & DT_CENTER)
        return rect.left + (rect.right - rect.left - width) / 2;
    if (format & DT_RIGHT)
        return rect.right - width;
    return rect.left;
}

} // namespace

int DrawText(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    FontInstance* font = dc ? InstanceOf(*dc->font) : nullptr;
    if (!font || !rect || (!text && count != 0))
        return 0;
    const std::string_view original = TextArg(text, count);
    const std::string stripped = (format & DT_NOPREFIX) ? std::string(original) : TextLayout::StripPrefix(original);
    const TextBlock block = LayOut(*font, stripped, format, rect->right - rect->left);
    WriteBack(text, block, stripped, format);
    if (format & DT_CALCRECT) {
        rect->right = rect->left + block.widest;
        rect->bottom = rect->top + block.height;
        return block.height;
    }
    DrawScope scope(*dc);
    if (!scope)
        return 0;
    const RECT limit = (format & DT_NOCLIP) ? kNoLimit : dc->ToSurface(*rect);
    const int top = TopOf(*rect, format, block.height);
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        const POINT p = dc->ToSurface(LeftOf(*rect, format, block.lines[i].width), top + static_cast<int>(i) * block.line_height);
        DrawLine(*dc, scope.canvas(), *font, block.lines[i].text, p.x, p.y, limit);
    }
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)))
        return top - rect->top + block.height;
    return block.height;
}

} // namespace win
