#include "UninstallCheck.h"

#include "Deliverables.h"
#include "Installation.h"

#include <shared/installer/InstallRecord.h>
#include <shared/installer/RecordPath.h>
#include <shared/installer/UninstallEntry.h>

#include <platform/kernel/Path.h>
#include <platform/registry/Registry.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using namespace win;

namespace {

bool Exists(const std::string& windows_path)
{
    std::optional<std::string> path = ToLinuxPath(windows_path);
    std::error_code error;
    return path && fs::exists(*path, error);
}

// Windows paths compare without regard to case.
std::string Fold(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool KeyExists(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void RecordLines(std::vector<std::string>& lines, std::set<std::string>& recorded)
{
    std::string package = std::string(kWebInstallerKeyPath) + kPackageName;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, package.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    std::vector<std::string> folders = InstallationFolders(kPackageName);
    for (DWORD index = 0;; ++index) {
        char name[1024];
        DWORD size = sizeof name;
        if (RegEnumKeyEx(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        std::string path = RecordFilePath(ReadMachineText(package + "\\" + name, "TargetPath", 1024), name);
        // A record that resolves outside the installation says nothing of what is installed,
        // and what lies there is not looked at.
        if (!LiesInside(path, folders)) {
            lines.push_back("record  " + path + "  foreign");
            continue;
        }
        recorded.insert(Fold(path));
        lines.push_back("record  " + path + "  " + (Exists(path) ? "present" : "missing"));
    }
    RegCloseKey(key);
}

void FolderLines(std::vector<std::string>& lines, const std::set<std::string>& recorded)
{
    std::string folder = InstallationFolder();
    std::optional<std::string> linux_folder = ToLinuxPath(folder);
    std::error_code error;
    if (!linux_folder)
        return;
    for (const fs::directory_entry& entry : fs::directory_iterator(*linux_folder, error)) {
        std::string path = folder + "\\" + entry.path().filename().string();
        if (!recorded.count(Fold(path)))
            lines.push_back("file    " + path + "  unrecorded");
    }
}

} // namespace

std::vector<std::string> UninstallCheckLines()
{
    std::vector<std::string> lines;
    std::set<std::string> recorded;
    RecordLines(lines, recorded);
    FolderLines(lines, recorded);
    if (KeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallKeyPath) + "\\" + kPackageName))
        lines.push_back(std::string("entry   HKLM\\") + kUninstallKeyPath + "\\" + kPackageName + "  present");
    if (KeyExists(HKEY_CURRENT_USER, kContextMenuKey))
        lines.push_back(std::string("entry   HKCU\\") + kContextMenuKey + "  present");
    if (Exists(DesktopLinkPath()))
        lines.push_back("entry   " + DesktopLinkPath() + "  present");
    return lines;
}
