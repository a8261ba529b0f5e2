#include <ZuntThumbnail/SitePolicy.h>

#include <platform/base/Text.h>
#include <platform/registry/Registry.h>

#include <vector>

namespace zunt {
namespace {

constexpr win::DWORD kMaxSettingBytes = 4096;

std::string read_setting()
{
    std::vector<char> data(kMaxSettingBytes + 1, 0);
    win::DWORD size = kMaxSettingBytes;
    win::DWORD type = 0;
    if (win::SHGetValue(win::HKEY_LOCAL_MACHINE, kSitePolicyKey, kSitePolicyValue, &type, data.data(), &size) !=
            win::ERROR_SUCCESS ||
        type != win::REG_SZ)
        return kDefaultServiceSites;
    return std::string(data.data());
}

} // namespace

SitePolicy SitePolicy::FromSettings() { return SitePolicy(read_setting()); }

SitePolicy::SitePolicy(const std::string& sites)
{
    size_t pos = 0;
    while (pos <= sites.size()) {
        size_t end = sites.find(';', pos);
        std::string site = sites.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        win::MakeLower(site);
        site.erase(0, site.find_first_not_of(" \t"));
        site.erase(site.find_last_not_of(" \t") + 1);
        if (!site.empty())
            sites_.push_back(site);
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
}

std::string HostOfUrl(const std::string& url)
{
    std::string lower = url;
    win::MakeLower(lower);
    for (const char* scheme : {"http://", "https://"}) {
        std::string s = scheme;
        if (lower.compare(0, s.size(), s) != 0)
            continue;
        std::string rest = lower.substr(s.size());
        // A backslash ends the host as it does for the browser: "http://a.example\@b/" is on a.example.
        rest = rest.substr(0, rest.find_first_of("/?#\\"));
        // Credentials before "@" and a port after ":" are not part of the host.
        if (size_t at = rest.rfind('@'); at != std::string::npos)
            rest = rest.substr(at + 1);
        return rest.substr(0, rest.find(':'));
    }
    return {};
}

bool SitePolicy::AllowsPage(const std::string& page_url) const
{
    std::string host = HostOfUrl(page_url);
    if (host.empty())
        return false;
    for (const std::string& site : sites_)
        if (host == site ||
            (host.size() > site.size() && host.compare(host.size() - site.size(), site.size(), site) == 0 &&
             host[host.size() - site.size() - 1] == '.'))
            return true;
    return false;
}

} // namespace zunt
