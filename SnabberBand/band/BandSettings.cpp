/*
 * Gives typed registry reads and writes, and builds the service addresses from the notifier's
 * settings key. Each address has trailing slashes removed and falls back to a default when it is
 * missing or empty. The statistics address is also split into a host and a port.
 */
#include "BandSettings.h"

#include "SnabberBandIds.h"

#include <cstdlib>
#include <vector>

using namespace win;

namespace zunt {

namespace {

constexpr const char* kDefaultHost = "http://127.0.0.1";
constexpr const char* kDefaultDomain1 = "mail1.invalid";
constexpr const char* kDefaultDomain2 = "mail2.invalid";

std::string Setting(const char* value, const std::string& fallback)
{
    std::string text = ReadString(HKEY_CURRENT_USER, kTivaroSettingsKey, value).value_or("");
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text.empty() ? fallback : text;
}

// "http://host[:port][/...]" into its host and port.
void SplitHost(const std::string& base, std::string* host, unsigned short* port)
{
    std::string rest = base;
    // The scheme is optional. Without "://", the whole string is taken as host, port and path.
    if (const auto scheme = rest.find("://"); scheme != std::string::npos)
        rest = rest.substr(scheme + 3);
    rest = rest.substr(0, rest.find('/'));
    const auto colon = rest.rfind(':');
    *host = rest.substr(0, colon);
    *port = 80;
    if (colon != std::string::npos) {
        const unsigned long number = std::strtoul(rest.c_str() + colon + 1, nullptr, 10);
        // A port that is not a number, is 0, or is 65536 or above leaves the default 80.
        if (number > 0 && number < 65536)
            *port = static_cast<unsigned short>(number);
    }
}

} // namespace

// Returns nothing when the value is missing, is not REG_DWORD, or is not exactly four bytes long.
std::optional<DWORD> ReadDword(HKEY root, const char* key, const char* value)
{
    DWORD data = 0, size = sizeof data, type = 0;
    if (SHGetValue(root, key, value, &type, &data, &size) != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data)
        return std::nullopt;
    return data;
}

// Creates the key when it is missing. A failure to open or write is silent, and the caller sees no
// result.
void WriteDword(HKEY root, const char* key, const char* value, DWORD data)
{
    HKEY handle = nullptr;
    if (RegCreateKeyEx(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueEx(handle, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(handle);
}

// Reads in two passes: the first call only asks for the size, and the second fills a buffer one
// byte larger than that size.
std::optional<std::string> ReadString(HKEY root, const char* key, const char* value)
{
    DWORD type = 0, size = 0;
    if (SHGetValue(root, key, value, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    std::vector<char> data(size + 1);
    if (SHGetValue(root, key, value, &type, data.data(), &size) != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    // The second call has set size to the byte count actually copied. Trailing NULs are then
    // dropped, so a stored terminator is never returned.
    std::string text(data.data(), size);
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

void WriteString(HKEY root, const char* key, const char* value, const std::string& text)
{
    HKEY handle = nullptr;
    if (RegCreateKeyEx(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return;
    // Writes exactly text.size() bytes. ReadString accepts the value with or without a trailing
    // NUL because it trims NULs.
    RegSetValueEx(handle, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()));
    RegCloseKey(handle);
}

// serviceBase is read before searchBase and the statistics address, because both fall back to it.
BandEndpoints BandEndpoints::Load()
{
    BandEndpoints e;
    e.signInServer = Setting("SignInServer", kDefaultHost);
    e.serviceBase = Setting("ServiceBase", kDefaultHost);
    e.searchBase = Setting("SearchBase", e.serviceBase);
    SplitHost(Setting("StatisticsBase", e.serviceBase), &e.statisticsHost, &e.statisticsPort);
    e.loginSiteDomain1 = Setting("LoginSiteDomain1", kDefaultDomain1);
    e.loginSiteDomain2 = Setting("LoginSiteDomain2", kDefaultDomain2);
    return e;
}

} // namespace zunt
