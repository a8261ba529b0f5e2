// Sends one scrap to the running notifier, as the band does: ScrapSender CODE even|odd TEXT.
// Exit code 0 when the window was found and answered 0.

#include <platform/base/Text.h>
#include <shared/channels/ZuntChannels.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace win;

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    HWND notifier = FindWindow(zunt::kNotifierWindowClass, nullptr);
    if (!notifier)
        return 3;
    std::u16string text = ToUtf16Lossy(argv[3]);
    std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(text.data()),
                            reinterpret_cast<const BYTE*>(text.data() + text.size()));
    if (std::string(argv[2]) == "odd")
        bytes.push_back('Z');
    COPYDATASTRUCT data{static_cast<ULONG_PTR>(std::atoi(argv[1])), static_cast<DWORD>(bytes.size()), bytes.data()};
    LRESULT answer = SendMessage(notifier, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    return answer == 0 ? 0 : 4;
}
