#include <platform/net/UrlParts.h>

#include <curl/curl.h>

#include <cstdlib>

namespace win {
namespace {

std::string Part(CURLU* url, CURLUPart which, unsigned flags = 0, const char* fallback = "")
{
    char* text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK || !text || !*text) {
        curl_free(text);
        return fallback;
    }
    std::string value(text);
    curl_free(text);
    return value;
}

bool HasPart(CURLU* url, CURLUPart which)
{
    char* text = nullptr;
    bool present = curl_url_get(url, which, &text, 0) == CURLUE_OK && text;
    curl_free(text);
    return present;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return text;
}

std::string LocalPath(const std::string& path)
{
    if (path.size() >= 3 && path[0] == '/' && path[2] == ':')
        return std::string(std::string_view(path).substr(1));
    return path;
}

void Fill(CURLU* url, UrlParts& parts)
{
    parts.scheme = Lower(Part(url, CURLUPART_SCHEME));
    parts.host = Lower(Part(url, CURLUPART_HOST));
    parts.port = static_cast<unsigned>(std::strtoul(Part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str(), nullptr, 10));
    parts.has_user_info =
        HasPart(url, CURLUPART_USER) || HasPart(url, CURLUPART_PASSWORD) || HasPart(url, CURLUPART_OPTIONS);
    parts.path = Part(url, CURLUPART_PATH, 0, "/");
    parts.query = Part(url, CURLUPART_QUERY);
    if (parts.scheme == "file")
        parts.local_path = LocalPath(Part(url, CURLUPART_PATH, CURLU_URLDECODE));
}

} // namespace

std::optional<UrlParts> UrlParts::Parse(const std::string& text)
{
    CURLU* url = curl_url();
    if (!url)
        return std::nullopt;
    std::optional<UrlParts> parts;
    if (curl_url_set(url, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
        Fill(url, parts.emplace());
    curl_url_cleanup(url);
    return parts;
}

// libcurl forgives "http:/host" and "http:///host"; a plain address has its host right after "//".
static bool HasPlainAuthority(const std::string& url)
{
    std::size_t at = url.find("://");
    return at != std::string::npos && at + 3 < url.size() && url[at + 3] != '/';
}

std::optional<UrlParts> ParseWebUrl(const std::string& url)
{
    if (!HasPlainAuthority(url))
        return std::nullopt;
    std::optional<UrlParts> parts = UrlParts::Parse(url);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https") || parts->host.empty() ||
        parts->has_user_info || parts->port == 0)
        return std::nullopt;
    return parts;
}

bool IsSameOrigin(const std::string& url, const std::string& base)
{
    std::optional<UrlParts> a = ParseWebUrl(url);
    std::optional<UrlParts> b = ParseWebUrl(base);
    return a && b && a->scheme == b->scheme && a->host == b->host && a->port == b->port;
}

} // namespace win
