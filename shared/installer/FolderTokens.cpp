/*
 * Expands the manifest's folder tokens into real paths. kTokenFolders pairs by index with
 * kFolderTokens, which the static_assert checks by count only, so a new token needs its folder at
 * the same position. The text is upper-cased before matching, each token present is resolved once,
 * and all of its occurrences are replaced.
 */
#include <shared/installer/FolderTokens.h>

#include <shared/installer/ManifestRules.h>

#include <platform/base/Text.h>
#include <platform/kernel/SpecialFolder.h>

using namespace win;

namespace {

// The folder each token of kFolderTokens stands for; -1 is the application folder.
constexpr int kTokenFolders[] = {CSIDL_WINDOWS,
                                 CSIDL_SYSTEM,
                                 CSIDL_PROGRAM_FILES,
                                 CSIDL_PROGRAM_FILES_COMMON,
                                 CSIDL_DESKTOPDIRECTORY,
                                 CSIDL_STARTMENU,
                                 -1};
static_assert(std::size(kTokenFolders) == std::size(kFolderTokens));

void ReplaceAll(std::string& text, std::string_view token, const std::string& folder)
{
    // The search resumes after the inserted folder, so a folder whose path itself holds the token
    // is not expanded again in an endless loop.
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + folder.size()))
        text.replace(at, token.size(), folder);
}

} // namespace

std::optional<std::string> SpecialFolder(int csidl)
{
    char path[MAX_PATH];
    // TRUE asks the shell to create the folder when it is missing.
    if (!SHGetSpecialFolderPath(nullptr, path, csidl, TRUE))
        return std::nullopt;
    return std::string(path);
}

std::optional<std::string> ExpandFolderTokenText(std::string_view text, const std::string& application_folder)
{
    std::string expanded(text);
    MakeUpper(expanded);
    for (std::size_t i = 0; i < std::size(kFolderTokens); ++i) {
        if (expanded.find(kFolderTokens[i]) == std::string::npos)
            continue;
        std::optional<std::string> folder =
            kTokenFolders[i] < 0 ? std::optional<std::string>(application_folder) : SpecialFolder(kTokenFolders[i]);
        // An unknown or empty folder fails the whole expansion instead of leaving the token or an
        // empty prefix in the path.
        if (!folder || folder->empty())
            return std::nullopt;
        ReplaceAll(expanded, kFolderTokens[i], *folder);
    }
    return expanded;
}
