#include <platform/gdiplus/Gdiplus.h>

#include <cstring>
#include <mutex>
#include <set>

namespace win::Gdiplus {

namespace {

constexpr std::uint32_t kMaxVersion = 2;

struct Tokens {
    std::mutex lock;
    std::set<ULONG_PTR> live;
    ULONG_PTR next = 1;
};

Tokens& TheTokens()
{
    static Tokens t;
    return t;
}

} // namespace

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output)
{
    if (!token || !input)
        return InvalidParameter;
    if (input->GdiplusVersion < 1 || input->GdiplusVersion > kMaxVersion)
        return UnsupportedGdiplusVersion;
    if (input->SuppressBackgroundThread && !output)
        return InvalidParameter;
    if (output)
        *output = GdiplusStartupOutput{};
    Tokens& t = TheTokens();
    std::lock_guard guard(t.lock);
    *token = t.next++;
    t.live.insert(*token);
    return Ok;
}

void GdiplusShutdown(ULONG_PTR token)
{
    Tokens& t = TheTokens();
    std::lock_guard guard(t.lock);
    t.live.erase(token);
}

bool GdiplusStarted()
{
    Tokens& t = TheTokens();
    std::lock_guard guard(t.lock);
    return !t.live.empty();
}

Status GetImageEncodersSize(UINT* count, UINT* size)
{
    if (!count || !size)
        return InvalidParameter;
    *count = static_cast<UINT>(codec::Encoders().size());
    *size = *count * static_cast<UINT>(sizeof(ImageCodecInfo));
    return Ok;
}

Status GetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders)
{
    const auto list = codec::Encoders();
    if (!encoders || count != list.size() || size < list.size() * sizeof(ImageCodecInfo))
        return InvalidParameter;
    std::memcpy(encoders, list.data(), list.size() * sizeof(ImageCodecInfo));
    return Ok;
}

} // namespace win::Gdiplus
