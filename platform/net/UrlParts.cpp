#include <platform/net/UrlParts.h>

#include <curl/curl.h>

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

} // namespace

std::optional<UrlParts> UrlParts::Parse(const std::string& text)
{
    CURLU* url = curl_url();
    if (!url)
        return std::nullopt;
    std::optional<UrlParts> parts;
    if (curl_url_set(url, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        parts.emplace();
        parts->scheme = Lower(Part(url, CURLUPART_SCHEME));
        parts->host = Lower(Part(url, CURLUPART_HOST));
        parts->path = Part(url, CURLUPART_PATH, 0, "/");
        if (parts->scheme == "file")
            parts->local_path = LocalPath(Part(url, CURLUPART_PATH, CURLU_URLDECODE));
    }
    curl_url_cleanup(url);
    return parts;
}

} // namespace win
