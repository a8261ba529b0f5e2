/*
 * Converts between the jar's cookie lines and the browser's cookie objects and keeps the two in
 * step. A jar line has seven tab-separated fields: host, subdomain flag, path, secure flag,
 * expiry, name, value, with HttpOnly lines prefixed by a marker. PushCookies loads the jar, sends
 * every line that parses to the browser and records the jar as the last exchange. PullCookies
 * reads the browser's cookies back into lines, has the jar merge them against that recorded
 * baseline and, on success, makes them the new baseline. Both go through one mutex, and a pull
 * compares against whatever the latest successful push or pull recorded.
 */
#include <platform/web/CookieSync.h>

#include <platform/web/Browser.h>

#include <platform/net/CookieJar.h>

#include <mutex>

namespace win::web {

namespace {

// A line starting with this marker is an HttpOnly cookie; CookieLine writes it in front of the
// host.
constexpr char kHttpOnlyMark[] = "#HttpOnly_";

// What browser and jar last agreed on, in the jar's form.
std::mutex exchange_mutex;
// Empty until the first successful push or pull.
std::vector<std::string> last_exchange;

Json BrowserCookie(const std::string& line)
{
    // rfind from position 0 only tests whether the line begins with the marker.
    const bool http_only = line.rfind(kHttpOnlyMark, 0) == 0;
    std::vector<std::string> f = CookieJar::Fields(line);
    if (f.empty())
        return nullptr;
    const bool secure = f[3] == "TRUE";
    Json cookie{{"name", f[5]}, {"value", f[6]}, {"path", f[2]}, {"secure", secure}, {"httpOnly", http_only}};
    std::string host = f[0];
    if (f[1] == "TRUE") {
        cookie["domain"] = host[0] == '.' ? host : "." + host;
    } else {
        if (!host.empty() && host[0] == '.')
            host.erase(0, 1);
        cookie["url"] = std::string(secure ? "https://" : "http://") + host + f[2];
    }
    // An expiry of 0 or text that does not parse leaves out "expires", so the browser keeps a
    // session cookie.
    const long long expires = std::atoll(f[4].c_str());
    if (expires > 0)
        cookie["expires"] = expires;
    return cookie;
}

} // namespace

std::string CookieLine(const std::string& name, const std::string& value, const std::string& domain,
                       const std::string& path, bool secure, bool http_only, long long expires)
{
    const bool subdomains = !domain.empty() && domain[0] == '.';
    // An expiry of zero or less is written as 0, which BrowserCookie reads back as a session
    // cookie.
    return std::string(http_only ? kHttpOnlyMark : "") + domain + '\t' + (subdomains ? "TRUE" : "FALSE") + '\t' +
           path + '\t' + (secure ? "TRUE" : "FALSE") + '\t' + std::to_string(expires > 0 ? expires : 0) + '\t' +
           name + '\t' + value;
}

bool PushCookies(Browser& browser)
{
    std::vector<std::string> jar = CookieJar::Load();
    Json cookies = Json::array();
    for (const std::string& line : jar)
        if (Json cookie = BrowserCookie(line); !cookie.is_null())
            cookies.push_back(cookie);
    // An empty jar skips the call but still records the empty baseline.
    if (!cookies.empty() && !browser.Call("Storage.setCookies", {{"cookies", cookies}}).ok)
        return false;
    std::lock_guard lock(exchange_mutex);
    last_exchange = std::move(jar);
    return true;
}

bool PullCookies(Browser& browser)
{
    CallResult got = browser.Call("Storage.getCookies");
    if (!got.ok)
        return false;
    std::vector<std::string> now;
    for (const Json& c : got.result["cookies"]) {
        // Session cookies are written with expiry 0; other expiries come as fractional seconds and
        // are truncated.
        const bool session = c.value("session", false);
        now.push_back(CookieLine(c.value("name", ""), c.value("value", ""), c.value("domain", ""), c.value("path", "/"),
                                 c.value("secure", false), c.value("httpOnly", false),
                                 session ? 0 : static_cast<long long>(c.value("expires", 0.0))));
    }
    std::lock_guard lock(exchange_mutex);
    // On a failed merge the baseline stays, so the next pull compares against the same earlier
    // state.
    if (!CookieJar::Merge(last_exchange, now))
        return false;
    last_exchange = std::move(now);
    return true;
}

} // namespace win::web
