#pragma once

// The band's settings in the registry: small typed reads and writes, and the service's
// addresses. The hosts are the notifier's settings (HKCU ...\Tivaro), read the same way, so that
// both reach the same service; the paths below them are fixed.

#include <platform/registry/Registry.h>

#include <optional>
#include <string>

namespace zunt {

std::optional<win::DWORD> ReadDword(win::HKEY root, const char* key, const char* value);
void WriteDword(win::HKEY root, const char* key, const char* value, win::DWORD data);
// A REG_SZ value whole, however long, without its terminator; nothing when missing or not text.
std::optional<std::string> ReadString(win::HKEY root, const char* key, const char* value);
void WriteString(win::HKEY root, const char* key, const char* value, const std::string& text);

struct BandEndpoints {
    std::string signInServer; // base address of the sign-in servlet
    std::string serviceBase;  // base address of the account and storage pages
    std::string searchBase;   // the portal's search host
    std::string statisticsHost;
    unsigned short statisticsPort = 80;
    std::string loginSiteDomain1; // e-mail domains of the two other login sites
    std::string loginSiteDomain2;

    // Missing or empty values take the built-in defaults (this machine, where the stand-in runs).
    static BandEndpoints Load();
    std::string SignInServletUrl() const { return signInServer + "/servlets/LoginServlet"; }
};

} // namespace zunt
