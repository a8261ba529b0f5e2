#pragma once

// Which pages may script the editor: those whose host is one of the service's sites or below
// one. The same setting as the upload control's: HKLM\Software\Orvane\Zunt\Thumbnail
// "ServiceSites" (host names separated by ";"), the service's own domain by default.

#include <string>
#include <vector>

inline constexpr char kEditorSitesKey[] = "Software\\Orvane\\Zunt\\Thumbnail";
inline constexpr char kEditorSitesValue[] = "ServiceSites";
inline constexpr char kEditorDefaultSites[] = "zunt.com";

class EditorSitePolicy {
public:
    static EditorSitePolicy FromSettings();
    explicit EditorSitePolicy(const std::string& sites);
    bool AllowsPage(const std::string& page_url) const;
    // The first site: the host name the domain stamp shows by default.
    std::string FirstSite() const { return sites_.empty() ? kEditorDefaultSites : sites_.front(); }

private:
    std::vector<std::string> sites_;
};

// The scheme is http or https and the address parses as the system's URL reader reads it.
bool IsWebAddress(const std::string& url);
