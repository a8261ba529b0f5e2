/*
 * Packs the capture anchor into an LPARAM and carries scrap text through WM_COPYDATA. The text is
 * read back into a buffer with a zeroed spare unit.
 */
#include <shared/channels/ZuntChannels.h>

#include <cstring>
#include <vector>

namespace zunt {

using namespace win;

LPARAM PackAnchor(POINT point)
{
    // Each coordinate is cut to 16-bit two's complement. (-5, 7) packs as 0xFFFB0007, and
    // unpacking through SHORT restores -5.
    auto x = static_cast<WORD>(static_cast<SHORT>(point.x));
    auto y = static_cast<WORD>(static_cast<SHORT>(point.y));
    return static_cast<LPARAM>((static_cast<DWORD>(x) << 16) | y);
}

POINT UnpackAnchor(LPARAM lparam)
{
    auto bits = static_cast<DWORD>(lparam);
    return {static_cast<SHORT>(bits >> 16), static_cast<SHORT>(bits & 0xFFFF)};
}

std::u16string ReadScrapText(const COPYDATASTRUCT& data)
{
    if (!data.lpData || data.cbData == 0)
        return {};
    // For example, 5 bytes give 3 units in a zeroed 4-unit buffer, and the third unit's high byte
    // stays zero.
    size_t units = (static_cast<size_t>(data.cbData) + 1) / 2;
    std::vector<char16_t> buffer(units + 1, 0);
    std::memcpy(buffer.data(), data.lpData, data.cbData);
    return std::u16string(buffer.data(), units);
}

LRESULT SendScrap(HWND notifier, HWND sender, ScrapCode code, const std::u16string& text)
{
    COPYDATASTRUCT data{code, static_cast<DWORD>(text.size() * sizeof(char16_t)),
                        const_cast<char16_t*>(text.data())};
    return SendMessage(notifier, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&data));
}

} // namespace zunt
