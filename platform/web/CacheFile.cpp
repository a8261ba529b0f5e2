/*
 * Copies the body an address returns into a file under a Temporary Internet Files folder and hands
 * back that file's Windows path. GetCacheFileForUrl asks the page session to load the address for
 * the top frame. It reads the resulting stream chunk by chunk and closes it. It then writes the
 * bytes to the path that CacheFolder and CacheName build from the address. The session must be
 * live, and each call overwrites the file made for the same address before.
 */
#include <platform/web/CacheFile.h>

#include <platform/web/Base64.h>
#include <platform/web/PageSession.h>

#include <platform/kernel/File.h>
#include <platform/kernel/Path.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace win {

namespace {

// "name[1].ext" from the address's last path segment, as the cache names its files.
std::string CacheName(const std::string& url)
{
    std::string path = url.substr(0, url.find_first_of("?#"));
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::string clean;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')
            clean.push_back(c);
    if (clean.empty())
        clean = "index";
    // Only the last dot splits off the extension: "a.tar.gz" gives "a.tar[1].gz", and "data" with
    // no dot gives "data[1]".
    const std::size_t dot = clean.find_last_of('.');
    const std::string stem = dot == std::string::npos ? clean : clean.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : clean.substr(dot);
    return stem + "[1]" + ext;
}

std::string CacheFolder(const std::string& url)
{
    char temp[1024];
    DWORD length = GetTempPath(sizeof temp, temp);
    // A length of zero (failure) or one that does not fit the buffer leaves the folder empty.
    std::string folder(temp, length < sizeof temp ? length : 0);
    // The Temp folder sits beside Microsoft\Windows\Temporary Internet Files, under AppData\Local.
    if (folder.size() >= 5)
        folder.erase(folder.size() - 5);
    char bucket[16];
    // The bucket is the low 32 bits of the address's hash as 8 uppercase hex digits, so within one
    // run an address always maps to the same folder.
    std::snprintf(bucket, sizeof bucket, "%08zX", std::hash<std::string>{}(url) & 0xFFFFFFFFu);
    return folder + "Microsoft\\Windows\\Temporary Internet Files\\Content.IE5\\" + bucket + "\\";
}

} // namespace

HRESULT GetCacheFileForUrl(WebBrowser* browser, const std::string& url, std::string* windows_path)
{
    web::PageSession& session = browser->Session();
    // With no live session nothing is sent and *windows_path is left untouched.
    if (!session.Live())
        return E_FAIL;
    // The cache is allowed and credentials are included, so an uncached address is fetched with
    // the page's cookies.
    web::CallResult loaded = session.Call(
        "Network.loadNetworkResource",
        {{"frameId", session.TopFrame()},
         {"url", url},
         {"options", {{"disableCache", false}, {"includeCredentials", true}}}});
    // A failed call and a resource that reports no success both come back as not found.
    if (!loaded.ok || !loaded.result["resource"].value("success", false))
        return INET_E_RESOURCE_NOT_FOUND;
    const std::string stream = loaded.result["resource"].value("stream", "");
    std::string body;
    for (;;) {
        // Each read asks for at most 1 MiB (1 << 20 bytes).
        web::CallResult chunk = session.Call("IO.read", {{"handle", stream}, {"size", 1 << 20}});
        // A failed read ends the loop, and what was read up to then is written as the body.
        if (!chunk.ok)
            break;
        std::string data = chunk.result.value("data", "");
        if (chunk.result.value("base64Encoded", false)) {
            auto decoded = web::Base64Decode(data);
            // A chunk flagged as base64 that does not decode adds nothing.
            data = decoded ? *decoded : std::string();
        }
        body += data;
        // The size is checked after each append, so up to one chunk beyond the limit is held
        // before the stream is closed and the call refused.
        if (body.size() > kMaxCacheFileBytes) {
            session.Post("IO.close", {{"handle", stream}});
            return E_OUTOFMEMORY;
        }
        // A reply without an eof field counts as the end.
        if (chunk.result.value("eof", true))
            break;
    }
    session.Post("IO.close", {{"handle", stream}});

    const std::string path = CacheFolder(url) + CacheName(url);
    auto linux_path = ToLinuxPath(path);
    if (!linux_path)
        return E_FAIL;
    std::error_code error;
    // A failure to create the folders is ignored here; the stream check below catches the file not
    // opening.
    std::filesystem::create_directories(std::filesystem::path(*linux_path).parent_path(), error);
    std::ofstream out(*linux_path, std::ios::binary | std::ios::trunc);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    // This catches both a file that would not open and a failed write; on failure the path is not
    // returned.
    if (!out)
        return E_FAIL;
    *windows_path = path;
    return S_OK;
}

} // namespace win
