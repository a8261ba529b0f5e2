/*
 * Reads the notifier's host settings from the registry into a CServiceEndpoints, giving each a
 * fallback when its value is absent or unusable.
 */
#include <ZuntNotiClient/connection/CServiceEndpoints.h>

#include <platform/registry/Registry.h>

#include <vector>

using namespace win;

namespace {

constexpr DWORD kMaxSettingBytes = 2048;

// A text value as the notifier writes them, with or without a terminator.
std::string ReadText(const char* name, const char* fallback)
{
    std::vector<char> data(kMaxSettingBytes);
    DWORD type = 0;
    // size goes in as the buffer size and comes back as the bytes stored. A read that does not
    // succeed, or a value that is not REG_SZ, gives the fallback.
    DWORD size = kMaxSettingBytes;
    if (SHGetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, &type, data.data(), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return fallback;
    std::string text(data.data(), size);
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text.empty() ? std::string(fallback) : text;
}

} // namespace

CServiceEndpoints CServiceEndpoints::Load()
{
    CServiceEndpoints endpoints;
    endpoints.signInServer = ReadText(kSignInServerValue, kDefaultSignInServer);
    endpoints.serviceBase = ReadText(kServiceBaseValue, kDefaultServiceBase);
    // The statistics base falls back to the service base read just before, so it has to be loaded
    // after it.
    endpoints.statisticsBase = ReadText(kStatisticsBaseValue, endpoints.serviceBase.c_str());
    endpoints.notiServer = ReadText(kNotiServerValue, kDefaultNotiServer);
    return endpoints;
}
