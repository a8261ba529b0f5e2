#include <shared/installer/UrlOrigin.h>

#include <platform/base/Text.h>

#include <optional>
#include <string>

namespace {

struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
};

std::optional<Origin> ParseOrigin(std::string_view url)
{
    Origin origin;
    std::size_t colon = url.find("://");
    if (colon == std::string_view::npos)
        return std::nullopt;
    origin.scheme = std::string(url.substr(0, colon));
    win::MakeLower(origin.scheme);
    if (origin.scheme != "http" && origin.scheme != "https")
        return std::nullopt;
    std::string_view authority = url.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#\\"));
    if (authority.empty() || authority.find('@') != std::string_view::npos)
        return std::nullopt;
    std::size_t port_at = authority.rfind(':');
    if (port_at != std::string_view::npos && authority.find(']', port_at) == std::string_view::npos) {
        origin.port = std::string(authority.substr(port_at + 1));
        authority = authority.substr(0, port_at);
    }
    if (origin.port.empty())
        origin.port = origin.scheme == "http" ? "80" : "443";
    if (origin.port.find_first_not_of("0123456789") != std::string::npos || authority.empty())
        return std::nullopt;
    origin.host = std::string(authority);
    win::MakeLower(origin.host);
    return origin;
}

} // namespace

bool IsSameOrigin(std::string_view url, std::string_view base)
{
    std::optional<Origin> a = ParseOrigin(url);
    std::optional<Origin> b = ParseOrigin(base);
    return a && b && a->scheme == b->scheme && a->host == b->host && a->port == b->port;
}
