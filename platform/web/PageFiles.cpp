// What the web engine serves under its resource origin: modules' resources (res:// addresses), the
// web player that stands in for the Flash player (its script and engine, from the folder the build
// installs it into), and the local files that module pages name by Windows path, as pages of the
// old browser could.
//
// Local files go only to pages of modules' resources (res://), and only pictures and movies, as
// their first bytes say: no page from the web reads the member's files through this folder.

#include <platform/web/PageScript.h>
#include <platform/web/PageSession.h>

#include <platform/kernel/Module.h>
#include <platform/kernel/Path.h>
#include <platform/resources/Resource.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace win::web {

namespace {

// Files beyond this are neither pictures nor movies of ours.
constexpr long kMaxLocalFileBytes = 64L << 20;
constexpr long kMaxPlayerFileBytes = 64L << 20;

std::string Decoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool ReadFile(const std::string& path, long limit, std::string& out)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && size <= limit && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(static_cast<std::size_t>(size));
        ok = std::fread(out.data(), 1, out.size(), file) == out.size();
    }
    std::fclose(file);
    return ok;
}

// The picture or movie type of the bytes; nullptr for anything else.
const char* LocalContentType(const std::string& bytes)
{
    auto starts = [&](const char* magic, std::size_t n) { return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0; };
    if (starts("\xFF\xD8", 2))
        return "image/jpeg";
    if (starts("GIF8", 4))
        return "image/gif";
    if (starts("\x89PNG", 4))
        return "image/png";
    if (starts("BM", 2))
        return "image/bmp";
    if (starts("FWS", 3) || starts("CWS", 3) || starts("ZWS", 3))
        return "application/x-shockwave-flash";
    return nullptr;
}

std::string PlayerType(const std::string& name)
{
    auto ends = [&](const char* suffix) {
        const std::size_t n = std::strlen(suffix);
        return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
    };
    if (ends(".wasm"))
        return "application/wasm";
    if (ends(".js"))
        return "text/javascript";
    return "application/octet-stream";
}

// ZUNT_WEB_PLAYER, or the folder the build installs the player into, beside this library's
// folder.
std::string PlayerFolder()
{
    if (const char* folder = std::getenv("ZUNT_WEB_PLAYER"); folder && *folder)
        return folder;
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&PlayerFolder), &info) || !info.dli_fname)
        return {};
    std::string library = info.dli_fname;
    const std::size_t slash = library.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : library.substr(0, slash);
    return dir + "/../ruffle/node_modules/@ruffle-rs/ruffle";
}

std::string ContentType(const std::string& name)
{
    auto ends = [&](std::string_view suffix) {
        if (name.size() < suffix.size())
            return false;
        for (std::size_t i = 0; i < suffix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(name[name.size() - suffix.size() + i])) != suffix[i])
                return false;
        return true;
    };
    if (ends(".png"))
        return "image/png";
    if (ends(".gif"))
        return "image/gif";
    if (ends(".jpg") || ends(".jpeg"))
        return "image/jpeg";
    if (ends(".css"))
        return "text/css";
    if (ends(".js"))
        return "text/javascript";
    return "text/html";
}

// The module named in a res:// address: a loaded library, or the main program by its file name.
HMODULE ResourceModule(const std::string& name)
{
    if (HMODULE module = GetModuleHandle(name.c_str()))
        return module;
    char path[1024];
    const DWORD length = GetModuleFileName(nullptr, path, sizeof path);
    std::string main(path, length < sizeof path ? length : 0);
    if (auto slash = main.find_last_of("\\/"); slash != std::string::npos)
        main.erase(0, slash + 1);
    auto lower = [](std::string text) {
        for (auto& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    return lower(main) == lower(name) ? GetModuleHandle(nullptr) : nullptr;
}

} // namespace


void PageSession::OnPlayerFileRequest(const std::string& request, const std::string& name)
{
    const bool plain = !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos;
    const std::string folder = PlayerFolder();
    std::string bytes;
    if (!plain || folder.empty() || !ReadFile(folder + "/" + name, kMaxPlayerFileBytes, bytes)) {
        Fulfill(request, 404, "Not found.", "text/plain");
        return;
    }
    Fulfill(request, 200, bytes, PlayerType(name));
}

void PageSession::OnLocalFileRequest(const std::string& request, const std::string& path, const std::string& frame)
{
    auto found = frames_.find(frame);
    const bool module_page = found != frames_.end() && found->second.url.rfind("res://", 0) == 0;
    const auto file = module_page ? ToLinuxPath(Decoded(path)) : std::nullopt;
    std::string bytes;
    const char* type = nullptr;
    if (file && ReadFile(*file, kMaxLocalFileBytes, bytes))
        type = LocalContentType(bytes);
    if (!type) {
        Fulfill(request, 404, "Not found.", "text/plain");
        return;
    }
    Fulfill(request, 200, bytes, type);
}

void PageSession::OnResourceRequest(const Json& params)
{
    const std::string request = params.value("requestId", "");
    // res://<module>[/<type>]/<name>: the type defaults to HTML.
    std::string rest = FromEngineUrl(params["request"].value("url", "")).substr(6);
    if (auto query = rest.find_first_of("?"); query != std::string::npos)
        rest.erase(query);
    if (rest.rfind(kPlayerFolder, 0) == 0) {
        OnPlayerFileRequest(request, rest.substr(sizeof kPlayerFolder - 1));
        return;
    }
    if (rest.rfind(kLocalFolder, 0) == 0) {
        OnLocalFileRequest(request, rest.substr(sizeof kLocalFolder - 1), params.value("frameId", ""));
        return;
    }
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        std::size_t end = rest.find('/', start);
        parts.push_back(rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    HMODULE module = parts.size() >= 2 ? ResourceModule(parts[0]) : nullptr;
    const std::string& name = parts.back();
    HRSRC found = nullptr;
    if (module) {
        // A type of digits is a numbered type, as in res://module/23/page.htm.
        std::string type_text = parts.size() >= 3 ? parts[1] : std::string();
        if (!type_text.empty() && std::all_of(type_text.begin(), type_text.end(), ::isdigit))
            type_text = "#" + type_text;
        found = FindResource(module, name.c_str(), type_text.empty() ? RT_HTML : type_text.c_str());
    }
    const void* data = found ? LockResource(LoadResource(module, found)) : nullptr;
    if (!data) {
        Fulfill(request, 404, "Not found.", "text/plain");
        return;
    }
    Fulfill(request, 200, std::string(static_cast<const char*>(data), SizeofResource(module, found)), ContentType(name));
}

} // namespace win::web
