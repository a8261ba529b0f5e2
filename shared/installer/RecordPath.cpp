#include <shared/installer/RecordPath.h>

#include <shared/installer/FileHelpers.h>
#include <shared/installer/InstallRecord.h>

#include <platform/kernel/Path.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

// The Linux path a Windows path reaches on disk: the file layer's mapping (separators, dots,
// letter case), then every link of the part that exists followed.
std::optional<fs::path> Resolved(const std::string& windows_path)
{
    std::optional<std::string> linux_path = win::ToLinuxPath(windows_path);
    if (!linux_path)
        return std::nullopt;
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(*linux_path, error);
    if (error)
        return std::nullopt;
    return resolved;
}

bool IsStrictlyBelow(const fs::path& path, const fs::path& folder)
{
    auto [folder_end, path_at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    // A trailing separator leaves an empty last element in the folder; it matches nothing.
    if (folder_end != folder.end() && !folder_end->empty())
        return false;
    for (; path_at != path.end(); ++path_at)
        if (!path_at->empty())
            return true;
    return false;
}

} // namespace

std::string RecordFilePath(const std::string& target_path, const std::string& name)
{
    return WithBackslash(target_path) + name;
}

std::vector<std::string> InstallationFolders(const std::string& package)
{
    std::vector<std::string> folders;
    for (const std::string& folder :
         {ReadMachineText(kInstallKeyPath, kTivaroPathValue, kTivaroPathBufferSize),
          ReadMachineText(kWebInstallerKeyPath + package, kDefaultFolderValue, kDefaultFolderBufferSize)})
        if (!folder.empty())
            folders.push_back(folder);
    return folders;
}

bool LiesInside(const std::string& path, const std::vector<std::string>& folders)
{
    std::optional<fs::path> file = Resolved(path);
    if (!file)
        return false;
    for (const std::string& folder : folders)
        if (std::optional<fs::path> own = Resolved(folder); own && IsStrictlyBelow(*file, *own))
            return true;
    return false;
}
