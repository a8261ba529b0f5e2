#include <platform/net/Internet.h>

#include <platform/base/Errors.h>
#include <platform/net/CookieJar.h>
#include <platform/net/UrlParts.h>

#include <cstring>
#include <ctime>
#include <curl/curl.h>
#include <sstream>

namespace win {
namespace {

enum Field { kDomain, kSubdomains, kPath, kSecure, kExpires, kName, kValue };

bool DomainMatches(const std::string& host, std::string domain, bool subdomains)
{
    if (!domain.empty() && domain[0] == '.')
        domain.erase(0, 1);
    if (host == domain)
        return true;
    return subdomains && host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
}

bool PathMatches(const std::string& path, const std::string& cookie_path)
{
    if (!path.starts_with(cookie_path))
        return false;
    return path.size() == cookie_path.size() || cookie_path.ends_with('/') || path[cookie_path.size()] == '/';
}

bool Sends(const std::vector<std::string>& f, const UrlParts& url)
{
    return DomainMatches(url.host, f[kDomain], f[kSubdomains] == "TRUE") && PathMatches(url.path, f[kPath]) &&
           (f[kSecure] != "TRUE" || url.scheme == "https");
}

std::string Trimmed(std::string text)
{
    std::size_t first = text.find_first_not_of(" \t");
    std::size_t last = text.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// A jar line from a Set-Cookie style text: "v; path=/; domain=x; expires=...; max-age=n; secure".
std::string JarLine(const UrlParts& url, const std::string& name, const std::string& text)
{
    std::istringstream stream(text);
    std::string value;
    std::getline(stream, value, ';');
    std::string domain = url.host, path = "/", secure = "FALSE", subdomains = "FALSE";
    long long expires = 0;
    std::string attribute;
    while (std::getline(stream, attribute, ';')) {
        std::string key = Trimmed(attribute.substr(0, attribute.find('=')));
        std::string arg = attribute.find('=') == std::string::npos ? "" : Trimmed(attribute.substr(attribute.find('=') + 1));
        for (char& c : key)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (key == "domain" && !arg.empty())
            domain = (arg[0] == '.' ? "" : ".") + arg, subdomains = "TRUE";
        else if (key == "path" && !arg.empty())
            path = arg;
        else if (key == "secure")
            secure = "TRUE";
        else if (key == "expires")
            expires = curl_getdate(arg.c_str(), nullptr) <= 0 ? 1 : curl_getdate(arg.c_str(), nullptr);
        else if (key == "max-age")
            expires = static_cast<long long>(std::time(nullptr)) + std::atoll(arg.c_str());
    }
    return domain + '\t' + subdomains + '\t' + path + '\t' + secure + '\t' + std::to_string(expires) + '\t' + name +
           '\t' + Trimmed(value);
}

} // namespace

BOOL InternetGetCookie(LPCSTR url, LPCSTR name, LPSTR data, DWORD* size)
{
    if (!url || !size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<UrlParts> parts = UrlParts::Parse(url);
    if (!parts || parts->host.empty()) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
    }
    std::string text;
    for (const std::string& line : CookieJar::Load()) {
        std::vector<std::string> f = CookieJar::Fields(line);
        if (!Sends(f, *parts) || (name && *name && f[kName] != name))
            continue;
        text += (text.empty() ? "" : "; ") + f[kName] + '=' + f[kValue];
    }
    if (text.empty()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    if (!data || *size < text.size() + 1) {
        *size = static_cast<DWORD>(text.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, text.c_str(), text.size() + 1);
    *size = static_cast<DWORD>(text.size());
    return TRUE;
}

BOOL InternetSetCookie(LPCSTR url, LPCSTR name, LPCSTR value)
{
    if (!url || !value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<UrlParts> parts = UrlParts::Parse(url);
    if (!parts || parts->host.empty()) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
    }
    std::string cookie_name = name ? name : "";
    std::string text = value;
    if (!name) {
        std::size_t equals = text.find('=');
        if (equals == std::string::npos || equals > text.find(';')) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        cookie_name = Trimmed(text.substr(0, equals));
        text.erase(0, equals + 1);
    }
    if (cookie_name.empty() || cookie_name.find_first_of("\t\r\n") != std::string::npos ||
        text.find_first_of("\t\r\n") != std::string::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!CookieJar::Put(JarLine(*parts, cookie_name, text))) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}

} // namespace win
