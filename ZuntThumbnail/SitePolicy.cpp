/*
 * Builds a list of allowed sites from a ";"-separated registry string and decides whether a page's
 * host is one of those sites or a subdomain of one. The default list is used when the value is
 * missing, unreadable or not a string. FromSettings reads the registry, the constructor normalises
 * each entry, and AllowsPage compares the parsed host with each stored entry.
 */
#include <ZuntThumbnail/SitePolicy.h>

#include <platform/base/Text.h>
#include <platform/net/UrlParts.h>
#include <platform/registry/Registry.h>

#include <optional>
#include <vector>

namespace zunt {
namespace {

constexpr win::DWORD kMaxSettingBytes = 4096;

std::string read_setting()
{
    // One byte beyond the size handed to SHGetValue stays zero, so the text is terminated even
    // when the value fills the whole buffer.
    std::vector<char> data(kMaxSettingBytes + 1, 0);
    win::DWORD size = kMaxSettingBytes;
    win::DWORD type = 0;
    // A failed read, a value too long for the buffer, or a value of any type other than REG_SZ
    // gives the default list.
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
        // Entries are lower-cased and trimmed of spaces and tabs; empty ones, as in "a.com;;b.com"
        // or after a trailing ";", are dropped.
        win::MakeLower(site);
        site.erase(0, site.find_first_not_of(" \t"));
        // When the entry was all blanks, the first erase has already emptied it; npos + 1 wraps to
        // 0, so this erase then removes nothing.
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
    // Read as libcurl reads it; an address with user information is nobody's page, since readers
    // disagree on where such a host ends ("http://zunt.com\@evil.example/").
    std::optional<win::UrlParts> parts = win::ParseWebUrl(url);
    return parts ? parts->host : std::string();
}

bool SitePolicy::AllowsPage(const std::string& page_url) const
{
    std::string host = HostOfUrl(page_url);
    if (host.empty())
        return false;
    // A host matches a site exactly, or by ending in "." plus the site: with the site "zunt.com",
    // "img.zunt.com" passes, while "evilzunt.com" fails the dot check.
    for (const std::string& site : sites_)
        if (host == site ||
            (host.size() > site.size() && host.compare(host.size() - site.size(), site.size(), site) == 0 &&
             host[host.size() - site.size() - 1] == '.'))
            return true;
    return false;
}

} // namespace zunt
