#include <platform/web/PageScript.h>

#include <cctype>
#include <string_view>

// The page-side scripts, embedded from js/ at build (zunt_embed_texts).
extern "C" const char zunt_web_bridge_js[];
extern "C" const char zunt_web_flash_object_js[];
extern "C" const char zunt_web_reading_js[];
extern "C" const char zunt_web_title_js[];

namespace win::web {

const std::string& BridgeScript()
{
    // The page refuses what the host would: its bounds are the host's own.
    static const std::string script = [] {
        std::string text = zunt_web_bridge_js;
        const std::string line = "const maxCallBytes = 2097152, maxEntries = 10000;";
        // Only the first occurrence of this exact line is replaced; if the text lacks it, the
        // script is served unpatched with whatever bounds it already has.
        const std::size_t at = text.find(line);
        if (at != std::string::npos)
            text.replace(at, line.size(),
                         "const maxCallBytes = " + std::to_string(kMaxCallBytes) +
                             ", maxEntries = " + std::to_string(kMaxCollectionEntries) + ";");
        return text;
    }();
    return script;
}

const std::string& ReadingScript()
{
    static const std::string script = zunt_web_reading_js;
    return script;
}

const std::string& FlashObjectScript()
{
    static const std::string script = zunt_web_flash_object_js;
    return script;
}

const std::string& TitleScript()
{
    static const std::string script = zunt_web_title_js;
    return script;
}

std::string ToEngineUrl(const std::string& url)
{
    constexpr std::string_view scheme = "res://";
    if (url.size() < scheme.size())
        return url;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return url;
    std::string rest = url.substr(scheme.size());
    // A module given by path keeps only its file name: resources are found by module name.
    const std::size_t name_end = rest.find('/');
    std::string module = rest.substr(0, name_end);
    if (auto slash = module.find_last_of("\\"); slash != std::string::npos)
        module.erase(0, slash + 1);
    std::string path = name_end == std::string::npos ? std::string() : rest.substr(name_end);
    std::string escaped;
    // '#' becomes %23 so the engine keeps it in the path instead of reading it as a fragment. The
    // example above ends as kResourceBase + "mod.dll/icon/a%23b".
    for (char c : path)
        escaped += c == '#' ? std::string("%23") : std::string(1, c);
    return std::string(kResourceBase) + module + escaped;
}

std::string FromEngineUrl(const std::string& url)
{
    if (url.rfind(kResourceBase, 0) != 0)
        return url;
    // sizeof counts the terminating null, hence the minus one to skip exactly the prefix.
    std::string rest = url.substr(sizeof kResourceBase - 1);
    std::string plain;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // Only %23 is turned back; any other escape passes through as it is.
        if (rest.compare(i, 3, "%23") == 0) {
            plain.push_back('#');
            i += 2;
        } else {
            plain.push_back(rest[i]);
        }
    }
    // The scheme comes back lowercase and the module as its file name only, so a round trip need
    // not give back the original text.
    return "res://" + plain;
}

} // namespace win::web
