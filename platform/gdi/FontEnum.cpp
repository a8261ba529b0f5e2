#include <platform/gdi/FontCache.h>
#include <platform/gdi/Gdi.h>

#include <cstring>

namespace win {

int EnumFontFamiliesEx(HDC, const LOGFONT* filter, FONTENUMPROC proc, LPARAM data, DWORD)
{
    if (!proc)
        return 0;
    const std::string wanted = filter ? std::string(filter->lfFaceName, strnlen(filter->lfFaceName, LF_FACESIZE)) : "";
    int answer = 1;
    for (const auto& [face, truetype] : gdi::FontCache::Faces()) {
        if (!wanted.empty() && face != wanted)
            continue;
        LOGFONT font{};
        font.lfHeight = -12;
        font.lfWeight = FW_NORMAL;
        font.lfCharSet = DEFAULT_CHARSET;
        std::strncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
        TEXTMETRIC metrics{};
        metrics.tmWeight = FW_NORMAL;
        metrics.tmCharSet = DEFAULT_CHARSET;
        if (!wanted.empty())
            if (auto instance = gdi::FontCache::Open(font))
                metrics = instance->Metrics();
        answer = proc(&font, &metrics, truetype ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE, data);
        if (answer == 0)
            break;
    }
    return answer;
}

} // namespace win
