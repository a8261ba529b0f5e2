#include <platform/gdiplus/GdiplusSession.h>

#include <platform/gdiplus/Gdiplus.h>

#include <cstdint>
#include <vector>

namespace win::Gdiplus {

GdiplusSession::GdiplusSession()
{
    GdiplusStartupInput input;
    ok_ = GdiplusStartup(&token_, &input, nullptr) == Status::Ok;
}

GdiplusSession::~GdiplusSession()
{
    if (ok_)
        GdiplusShutdown(token_);
}

std::optional<CLSID> FindEncoder(std::u16string_view mime_type)
{
    UINT count = 0, size = 0;
    if (GetImageEncodersSize(&count, &size) != Ok || size == 0)
        return std::nullopt;
    std::vector<std::uint8_t> block(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(block.data());
    if (GetImageEncoders(count, size, codecs) != Ok)
        return std::nullopt;
    for (UINT i = 0; i < count; ++i)
        if (codecs[i].MimeType && std::u16string_view(codecs[i].MimeType) == mime_type)
            return codecs[i].Clsid;
    return std::nullopt;
}

Status SaveJpeg(Image& picture, const char* path, std::optional<ULONG> quality)
{
    const auto encoder = FindEncoder(u"image/jpeg");
    if (!encoder)
        return UnknownImageFormat;
    ULONG value = quality.value_or(0);
    EncoderParameters params{};
    params.Count = 1;
    params.Parameter[0].Guid = EncoderQuality;
    params.Parameter[0].NumberOfValues = 1;
    params.Parameter[0].Type = EncoderParameterValueTypeLong;
    params.Parameter[0].Value = &value;
    return picture.Save(path, &*encoder, quality ? &params : nullptr);
}

} // namespace win::Gdiplus
