// One libFuzzer target per decoder, chosen at build time by FUZZ_DECODER: 1 BMP, 2 GIF, 3 JPEG.
// Every input must end in a failure value or a buffer, never a crash, a hang or a read outside.

#include <QvImgZunt/codec/ImageDecoders.h>

#include <cstddef>
#include <cstdint>

namespace {

// A real caller's allocation may refuse a size too: here anything above 4 megapixels, so that
// tiny inputs claiming huge pictures do not spend the run in memset.
constexpr long long kMaxFuzzPixels = 1LL << 22;

win::BYTE* FuzzAlloc(int width, int height, win::DWORD flags, int* stride)
{
    if (static_cast<long long>(width) * height > kMaxFuzzPixels)
        return nullptr;
    return ImgAllocPixels(width, height, flags, stride);
}

void Touch(win::BYTE* pixels, int height, int stride)
{
    volatile win::BYTE sink = 0;
    if (pixels && height > 0)
        sink = pixels[static_cast<std::size_t>(height - 1) * stride];
    (void)sink;
    ImgFreePixels(pixels);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int w = 0, h = 0, stride = 0;
#if FUZZ_DECODER == 1
    Touch(BmpDecode(data, size, &w, &h, &stride, IMG_FLAGS_32BPP, FuzzAlloc, ImgConvertRow), h, stride);
#elif FUZZ_DECODER == 2
    // The last byte chooses the frame, so that compositing is reached too.
    constexpr int kMaxFuzzFrame = 7;
    const int frame = size > 0 ? data[size - 1] % (kMaxFuzzFrame + 1) : 0;
    int delay = 0;
    Touch(GifDecode(data, size, frame, &delay, &w, &h, &stride, IMG_FLAGS_32BPP, FuzzAlloc, ImgConvertRow,
                    ImgApplyAlpha),
          h, stride);
#else
    Touch(JpegDecode(data, size, &w, &h, &stride, IMG_FLAGS_32BPP, FuzzAlloc, ImgConvertRow, ImgApplyAlpha), h,
          stride);
#endif
    int sub = 0, error = 0;
    (void)ImgDetectType(data, size, &sub, &error);
    return 0;
}
