/*
 * Reads the list of allowed sites from the machine's registry, or the built-in default when it
 * cannot be read, and splits it into trimmed, lowercased host names. A page is allowed when its
 * host equals one of them or ends in "." followed by one. IsWebAddress uses the same URL parser,
 * so pages and fetched addresses are judged the same way.
 */
#include <QvImgZunt/control/EditorSitePolicy.h>

#include <platform/base/Text.h>
#include <platform/net/UrlParts.h>
#include <platform/registry/Registry.h>

#include <optional>

namespace {

constexpr win::DWORD kMaxSettingBytes = 4096;

std::string ReadSetting()
{
    // One byte more than the size handed to SHGetValue, all zero, so the text stays terminated
    // even when the value fills all 4096 bytes.
    std::vector<char> data(kMaxSettingBytes + 1, 0);
    win::DWORD size = kMaxSettingBytes, type = 0;
    // A missing value, one too long for the buffer, or one that is not a plain string all fall
    // back to the default list.
    if (win::SHGetValue(win::HKEY_LOCAL_MACHINE, kEditorSitesKey, kEditorSitesValue, &type, data.data(), &size) !=
            win::ERROR_SUCCESS ||
        type != win::REG_SZ)
        return kEditorDefaultSites;
    return std::string(data.data());
}

std::string Trimmed(std::string s)
{
    s.erase(0, s.find_first_not_of(" \t"));
    // For an all-blank piece the first erase has already emptied the string, and npos + 1 wraps to
    // 0, so nothing more is removed.
    s.erase(s.find_last_not_of(" \t") + 1);
    return s;
}

} // namespace

EditorSitePolicy EditorSitePolicy::FromSettings() { return EditorSitePolicy(ReadSetting()); }

EditorSitePolicy::EditorSitePolicy(const std::string& sites)
{
    std::size_t pos = 0;
    for (;;) {
        const std::size_t end = sites.find(';', pos);
        // For "a.com; ;B.org" the pieces are "a.com", "" and "B.org"; the blank one is dropped and
        // the last becomes "b.org".
        std::string site = Trimmed(sites.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        win::MakeLower(site);
        if (!site.empty())
            sites_.push_back(site);
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
}

// A page address with user information is no site's: readers disagree on where its host ends.
bool EditorSitePolicy::AllowsPage(const std::string& page_url) const
{
    const std::optional<win::UrlParts> parts = win::ParseWebUrl(page_url);
    if (!parts || parts->host.empty())
        return false;
    const std::string& host = parts->host;
    for (const std::string& site : sites_)
        if (host == site || (host.size() > site.size() && host.compare(host.size() - site.size(), site.size(), site) == 0 &&
                             host[host.size() - site.size() - 1] == '.'))
            return true;
    return false;
}

bool IsWebAddress(const std::string& url)
{
    const std::optional<win::UrlParts> parts = win::ParseWebUrl(url);
    return parts && !parts->host.empty();
}
