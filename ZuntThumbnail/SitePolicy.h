#pragma once

// Which pages the control serves: those whose host is one of the service's sites or below one.
// The list is the setting HKLM\Software\Orvane\Zunt\Thumbnail "ServiceSites" (host names
// separated by ";"), with the service's own domain as its default.

#include <string>
#include <vector>

namespace zunt {

inline constexpr char kSitePolicyKey[] = "Software\\Orvane\\Zunt\\Thumbnail";
inline constexpr char kSitePolicyValue[] = "ServiceSites";
inline constexpr char kDefaultServiceSites[] = "zunt.com";

class SitePolicy {
public:
    // Reads the setting.
    static SitePolicy FromSettings();
    explicit SitePolicy(const std::string& sites);

    bool AllowsPage(const std::string& page_url) const;
    const std::vector<std::string>& Sites() const { return sites_; }

private:
    std::vector<std::string> sites_;
};

// The host of an http or https address as libcurl reads it, lower-cased; "" for anything else,
// including an address with user information.
std::string HostOfUrl(const std::string& url);

} // namespace zunt
