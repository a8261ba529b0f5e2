#include <QvImgZunt/codec/tests/CodecTestSupport.h>

#include <gif_lib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace codectest {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qvimg-codec-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    m_path = pattern;
    std::filesystem::create_directories(m_path + "/prefix");
    setenv("ZUNT_PREFIX", (m_path + "/prefix").c_str(), 1);
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Picture TakePixels(win::BYTE* buffer, int width, int height, int stride)
{
    Picture p;
    if (!buffer)
        return p;
    p.ok = true;
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(&p.pixels[static_cast<std::size_t>(y) * width], buffer + static_cast<std::size_t>(y) * stride,
                    static_cast<std::size_t>(width) * 4);
    ImgFreePixels(buffer);
    return p;
}

Picture DecodeBmp(const Bytes& file)
{
    int w = 0, h = 0, s = 0;
    win::BYTE* b = BmpDecode(file.data(), file.size(), &w, &h, &s, IMG_FLAGS_32BPP, ImgAllocPixels, ImgConvertRow);
    return TakePixels(b, w, h, s);
}

Picture DecodeJpeg(const Bytes& file, bool withAlpha)
{
    int w = 0, h = 0, s = 0;
    win::BYTE* b = JpegDecode(file.data(), file.size(), &w, &h, &s, IMG_FLAGS_32BPP, ImgAllocPixels, ImgConvertRow,
                              withAlpha ? ImgApplyAlpha : nullptr);
    return TakePixels(b, w, h, s);
}

Picture DecodeGif(const Bytes& file, int frame, bool withAlpha)
{
    int w = 0, h = 0, s = 0, delay = -1;
    win::BYTE* b = GifDecode(file.data(), file.size(), frame, &delay, &w, &h, &s, IMG_FLAGS_32BPP, ImgAllocPixels,
                             ImgConvertRow, withAlpha ? ImgApplyAlpha : nullptr);
    Picture p = TakePixels(b, w, h, s);
    p.delay = delay;
    return p;
}

namespace {

bool ReadPnmToken(std::FILE* f, int& value)
{
    int c = std::fgetc(f);
    while (c == '#' || std::isspace(c)) {
        if (c == '#')
            while (c != '\n' && c != EOF)
                c = std::fgetc(f);
        c = std::fgetc(f);
    }
    value = 0;
    if (!std::isdigit(c))
        return false;
    while (std::isdigit(c)) {
        value = value * 10 + (c - '0');
        c = std::fgetc(f);
    }
    return true;
}

} // namespace

Picture ReadPnm(const std::string& path)
{
    Picture p;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return p;
    char magic[2] = {};
    int maxval = 0;
    if (std::fread(magic, 1, 2, f) == 2 && magic[0] == 'P' && (magic[1] == '5' || magic[1] == '6') &&
        ReadPnmToken(f, p.width) && ReadPnmToken(f, p.height) && ReadPnmToken(f, maxval) && maxval == 255) {
        const int channels = magic[1] == '6' ? 3 : 1;
        std::vector<std::uint8_t> raw(static_cast<std::size_t>(p.width) * p.height * channels);
        if (std::fread(raw.data(), 1, raw.size(), f) == raw.size()) {
            p.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
            for (std::size_t i = 0; i < p.pixels.size(); ++i) {
                const std::uint8_t* v = &raw[i * channels];
                const std::uint32_t r = v[0], g = v[channels > 1 ? 1 : 0], b = v[channels > 1 ? 2 : 0];
                p.pixels[i] = 0xFF000000u | r << 16 | g << 8 | b;
            }
            p.ok = true;
        }
    }
    std::fclose(f);
    return p;
}

Picture ReadRgba(const std::string& path, int width, int height)
{
    Picture p;
    const Bytes raw = ReadFile(path);
    if (raw.size() != static_cast<std::size_t>(width) * height * 4)
        return p;
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        const std::uint8_t* v = &raw[i * 4];
        p.pixels[i] = static_cast<std::uint32_t>(v[3]) << 24 | v[0] << 16 | v[1] << 8 | v[2];
    }
    p.ok = true;
    return p;
}

namespace {

void DrawSaved(const SavedImage& image, const ColorMapObject* global, int transparent, Picture& out)
{
    const GifImageDesc& d = image.ImageDesc;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : global;
    for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) {
            const int sx = d.Left + x, sy = d.Top + y;
            if (sx >= out.width || sy >= out.height)
                continue;
            const int index = image.RasterBits[static_cast<std::size_t>(y) * d.Width + x];
            if (index == transparent)
                continue;
            std::uint32_t c = 0xFF000000u;
            if (map && index < map->ColorCount) {
                const GifColorType& e = map->Colors[index];
                c |= static_cast<std::uint32_t>(e.Red) << 16 | e.Green << 8 | e.Blue;
            }
            out.pixels[static_cast<std::size_t>(sy) * out.width + sx] = c;
        }
}

void ClearSaved(const SavedImage& image, Picture& out)
{
    const GifImageDesc& d = image.ImageDesc;
    for (int y = d.Top; y < d.Top + d.Height && y < out.height; ++y)
        for (int x = d.Left; x < d.Left + d.Width && x < out.width; ++x)
            out.pixels[static_cast<std::size_t>(y) * out.width + x] = 0;
}

} // namespace

Picture GiflibComposite(const std::string& path, int frame)
{
    Picture p;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        return p;
    if (DGifSlurp(gif) == GIF_OK && frame < gif->ImageCount) {
        p.width = gif->SWidth;
        p.height = gif->SHeight;
        p.pixels.assign(static_cast<std::size_t>(p.width) * p.height, 0);
        for (int k = 0; k <= frame; ++k) {
            GraphicsControlBlock gcb{};
            const bool hasGcb = DGifSavedExtensionToGCB(gif, k, &gcb) == GIF_OK &&
                                gif->SavedImages[k].ExtensionBlockCount > 0;
            if (k < frame && (!hasGcb || gcb.DisposalMode == DISPOSE_PREVIOUS))
                continue;
            if (k < frame && gcb.DisposalMode == DISPOSE_BACKGROUND) {
                ClearSaved(gif->SavedImages[k], p);
                continue;
            }
            DrawSaved(gif->SavedImages[k], gif->SColorMap, hasGcb ? gcb.TransparentColor : -1, p);
        }
        p.ok = true;
    }
    DGifCloseFile(gif, &error);
    return p;
}

namespace {

ColorMapObject* MakeMap(const std::vector<std::uint8_t>& colours)
{
    const int count = static_cast<int>(colours.size() / 3);
    std::vector<GifColorType> entries(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        entries[i] = GifColorType{colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]};
    return GifMakeMapObject(count, entries.data());
}

bool PutFrame(GifFileType* gif, const GifFrameSpec& f)
{
    if (f.disposal >= 0) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = f.disposal;
        gcb.DelayTime = f.delay;
        gcb.TransparentColor = f.transparentIndex;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) != GIF_OK)
            return false;
    }
    ColorMapObject* local = f.localColours.empty() ? nullptr : MakeMap(f.localColours);
    const bool ok = EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local) == GIF_OK;
    GifFreeMapObject(local);
    if (!ok)
        return false;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(f.width));
    // giflib wants interlaced rows in the four passes' order.
    std::vector<int> order;
    if (f.interlaced) {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int r = start[pass]; r < f.height; r += step[pass])
                order.push_back(r);
    } else {
        for (int r = 0; r < f.height; ++r)
            order.push_back(r);
    }
    for (const int row : order) {
        std::memcpy(line.data(), &f.indexes[static_cast<std::size_t>(row) * f.width], line.size());
        if (EGifPutLine(gif, line.data(), f.width) != GIF_OK)
            return false;
    }
    return true;
}

} // namespace

bool WriteGif(const std::string& path, int width, int height, const std::vector<std::uint8_t>& globalColours,
              const std::vector<GifFrameSpec>& frames)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif)
        return false;
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = globalColours.empty() ? nullptr : MakeMap(globalColours);
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, global) == GIF_OK;
    GifFreeMapObject(global);
    for (const GifFrameSpec& f : frames)
        ok = ok && PutFrame(gif, f);
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

int MaxDifference(const Picture& a, const Picture& b)
{
    if (!a.ok || !b.ok || a.width != b.width || a.height != b.height)
        return -1;
    int worst = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = static_cast<int>((a.pixels[i] >> shift) & 0xFF) - static_cast<int>((b.pixels[i] >> shift) & 0xFF);
            worst = std::max(worst, d < 0 ? -d : d);
        }
    return worst;
}

} // namespace codectest
