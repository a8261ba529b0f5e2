#include "UninstallRecords.h"

#include <shared/installer/FileHelpers.h>
#include <shared/installer/InstallRecord.h>
#include <shared/installer/RecordPath.h>

#include <platform/base/Text.h>
#include <platform/kernel/File.h>
#include <platform/registry/Registry.h>

#include <optional>

using namespace win;

namespace {

constexpr DWORD kNameBufferSize = 1024;
constexpr DWORD kTargetPathBufferSize = 1024;
constexpr DWORD kTypeRegister = 1;

std::optional<DWORD> ReadNumber(HKEY key, const char* name)
{
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return value;
}

bool Gone(const std::string& path)
{
    return GetFileAttributes(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// What one record asks: the file's path when it is to be removed, and whether it is a library.
struct Removal {
    std::string path;
    bool inside = false; // resolved, below one of the installation's folders
    bool library = false;
};

std::optional<Removal> ReadRecord(HKEY package_key, const std::string& key_path, const std::string& name,
                                  const std::vector<std::string>& allowed)
{
    HKEY record = nullptr;
    if (RegOpenKeyEx(package_key, name.c_str(), 0, KEY_READ, &record) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<DWORD> uninstall = ReadNumber(record, "Uninstall");
    std::optional<DWORD> type = ReadNumber(record, "Type");
    RegCloseKey(record);
    std::string target = ReadMachineText(key_path + "\\" + name, "TargetPath", kTargetPathBufferSize);
    if (!uninstall || *uninstall != 0 || target.empty())
        return std::nullopt;
    std::string path = RecordFilePath(target, name);
    return Removal{path, LiesInside(path, allowed), type && (*type & kTypeRegister)};
}

// The record's name at index; false past the last one.
bool RecordName(HKEY key, DWORD index, std::string* name)
{
    char buffer[kNameBufferSize];
    DWORD size = sizeof buffer;
    if (RegEnumKeyEx(key, index, buffer, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    *name = buffer;
    return true;
}

// Every library is unregistered before any file goes: a library's own code runs to unregister it,
// and it needs the runtime libraries beside it, which are recorded files too.
void UnregisterLibraries(HKEY key, const std::string& key_path, const std::vector<std::string>& allowed)
{
    std::string name;
    for (DWORD index = 0; RecordName(key, index, &name); ++index) {
        std::optional<Removal> removal = ReadRecord(key, key_path, name, allowed);
        if (removal && removal->inside && removal->library)
            RegisterServerDll(removal->path.c_str(), FALSE);
    }
}

// One record: true when its subkey was deleted (the next one moved into its index).
bool HandleRecord(HKEY package_key, const std::string& key_path, const std::string& name,
                  const std::vector<std::string>& allowed, UninstallReport& report)
{
    std::optional<Removal> removal = ReadRecord(package_key, key_path, name, allowed);
    if (!removal)
        return false;
    const std::string& path = removal->path;
    if (!removal->inside) {
        report.foreign.push_back(path);
        return false;
    }
    DeleteFile(path.c_str());
    if (!Gone(path)) {
        report.kept.push_back(path);
        return false;
    }
    report.removed.push_back(path);
    return RegDeleteTree(package_key, name.c_str()) == ERROR_SUCCESS;
}

} // namespace

UninstallReport RemoveRecordedFiles(const std::string& package)
{
    UninstallReport report;
    std::string key_path = kWebInstallerKeyPath + package;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return report;
    report.opened = true;
    std::vector<std::string> allowed = InstallationFolders(package);
    UnregisterLibraries(key, key_path, allowed);
    std::string name;
    for (DWORD index = 0; RecordName(key, index, &name);)
        if (!HandleRecord(key, key_path, name, allowed, report))
            ++index;
    RegCloseKey(key);
    return report;
}
