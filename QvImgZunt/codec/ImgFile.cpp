#include <QvImgZunt/codec/ImgFile.h>
#include <QvImgZunt/codec/ImgLimits.h>

#include <cstdio>
#include <cstring>

namespace imgcodec {

win::BOOL ReadWholeFile(const char* path, std::size_t limit, std::vector<win::BYTE>& out)
{
    if (!path)
        return win::FALSE;
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return win::FALSE;
    out.clear();
    win::BYTE chunk[65536];
    std::size_t got = 0;
    bool ok = true;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (out.size() + got > limit) {
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + got);
    }
    ok = ok && !std::ferror(f);
    std::fclose(f);
    return ok ? win::TRUE : win::FALSE;
}

win::BYTE* AllocOutput(ImgAllocProc alloc, int width, int height, win::DWORD flags, int* stride)
{
    if (!alloc || width > kMaxDimension || height > kMaxDimension || !win::PictureFits(width, height))
        return nullptr;
    int chosen = 0;
    win::BYTE* pixels = alloc(width, height, flags, &chosen);
    if (!pixels)
        return nullptr;
    if (chosen < width * kOutputBytesPerPixel) {
        DropOutput(pixels, flags);
        return nullptr;
    }
    std::memset(pixels, 0, static_cast<std::size_t>(chosen) * height);
    if (stride)
        *stride = chosen;
    return pixels;
}

void DropOutput(win::BYTE* pixels, win::DWORD flags)
{
    if (!(flags & IMG_FLAGS_CALLER_BUFFER))
        ImgFreePixels(pixels);
}

} // namespace imgcodec
