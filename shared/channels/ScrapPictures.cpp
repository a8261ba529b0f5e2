/*
 * Finds the picture files that a scrap call names in its text, and deletes them. The temporary
 * folder is rewritten with forward slashes. Each place where the call contains it must be followed
 * by a valid picture name. Only regular files at the matching Windows paths, reached through their
 * Linux form, are removed.
 */
#include <shared/channels/ScrapPictures.h>

#include <platform/base/Text.h>
#include <platform/kernel/File.h>
#include <platform/kernel/Path.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zunt {

namespace {

constexpr std::string_view kPrefix = "img";
constexpr std::string_view kExtension = ".jpg";
constexpr std::size_t kDigits = 16;
// The name is 3 + 16 + 4 = 23 characters, for example img0123456789abcdef.jpg.
constexpr std::size_t kNameLength = kPrefix.size() + kDigits + kExtension.size();

std::string TempFolder()
{
    char folder[win::MAX_PATH] = {};
    const win::DWORD length = win::GetTempPath(sizeof folder, folder);
    // GetTempPath returns 0 on failure and a length beyond the buffer when the path does not fit.
    // Either case gives an empty folder, so the call names no pictures.
    return length > 0 && length < sizeof folder ? std::string(folder, length) : std::string();
}

} // namespace

bool IsScrapPictureName(std::string_view name)
{
    if (name.size() != kNameLength || name.substr(0, kPrefix.size()) != kPrefix ||
        name.substr(name.size() - kExtension.size()) != kExtension)
        return false;
    const std::string_view digits = name.substr(kPrefix.size(), kDigits);
    // Only lower-case hex passes, so img0123456789ABCDEF.jpg is rejected.
    return std::all_of(digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::vector<std::string> ScrapPicturePaths(std::u16string_view call)
{
    std::vector<std::string> paths;
    const std::string folder = TempFolder();
    if (folder.empty())
        return paths;
    // The call names the folder as the band wrote it, with forward slashes.
    std::string written = folder;
    std::replace(written.begin(), written.end(), '\\', '/');
    const std::string text = win::FromUtf16Lossy(call);
    // Every occurrence of the folder is tried, moving on by one character each time. A name cut
    // short by the end of the text fails the length test.
    for (std::size_t at = text.find(written); at != std::string::npos; at = text.find(written, at + 1)) {
        const std::string name = text.substr(at + written.size(), kNameLength);
        if (!IsScrapPictureName(name))
            continue;
        // The folder keeps its backslashes. With temp folder C:\Temp\, a call naming
        // C:/Temp/img0123456789abcdef.jpg gives C:\Temp\img0123456789abcdef.jpg.
        const std::string path = folder + name;
        // A picture named twice is listed once.
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    return paths;
}

int RemoveScrapPictures(std::u16string_view call)
{
    int removed = 0;
    for (const std::string& path : ScrapPicturePaths(call)) {
        const auto linux_path = win::ToLinuxPath(path);
        if (!linux_path)
            continue;
        std::error_code error;
        // Never through a link: only the file the band made goes.
        if (std::filesystem::symlink_status(*linux_path, error).type() != std::filesystem::file_type::regular)
            continue;
        // The error_code overload reports failure through its return value, so a file already gone
        // adds nothing and nothing throws.
        removed += std::filesystem::remove(*linux_path, error) ? 1 : 0;
    }
    return removed;
}

} // namespace zunt
