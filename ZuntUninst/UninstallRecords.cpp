#include "UninstallRecords.h"

#include <shared/installer/FileHelpers.h>
#include <shared/installer/InstallRecord.h>
#include <shared/installer/PartialDownload.h>
#include <shared/installer/RecordPath.h>

#include <platform/base/Text.h>
#include <platform/kernel/File.h>
#include <platform/registry/Registry.h>

#include <optional>
#include <set>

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

// A path is read only when it is UTF-8 text without control characters: the file layer would
// take a newline or a stray byte as part of some name, and the member could not be shown which.
bool IsReadablePath(const std::string& path)
{
    const std::optional<std::u16string> text = ToUtf16(path);
    if (!text)
        return false;
    for (char16_t c : *text)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// The path as it can be shown: what is not text becomes U+FFFD.
std::string Shown(const std::string& path)
{
    std::u16string text = ToUtf16Lossy(path);
    for (char16_t& c : text)
        if (c < 0x20 || c == 0x7F)
            c = u'\uFFFD';
    return FromUtf16Lossy(text);
}

// The folder of a record's file, its name's own separators included.
std::string FolderOf(const std::string& path)
{
    const std::size_t end = path.find_last_of("\\/");
    return end == std::string::npos ? std::string() : path.substr(0, end);
}

// What one record asks: the file's path when it is to be removed, and whether it is a library.
struct Removal {
    std::string path;
    bool readable = false; // text that can be taken as a path at all
    bool inside = false;   // resolved, below one of the installation's folders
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
    const bool readable = IsReadablePath(path);
    return Removal{path, readable, readable && LiesInside(path, allowed), type && (*type & kTypeRegister)};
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
// and it needs the runtime libraries beside it, which are recorded files too. The folders of the
// installation's files are collected on the way, for the partial files a download left there.
void UnregisterLibraries(HKEY key, const std::string& key_path, const std::vector<std::string>& allowed,
                         std::set<std::string>& folders)
{
    std::string name;
    for (DWORD index = 0; RecordName(key, index, &name); ++index) {
        std::optional<Removal> removal = ReadRecord(key, key_path, name, allowed);
        if (!removal || !removal->inside)
            continue;
        folders.insert(FolderOf(removal->path));
        if (removal->library)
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
    if (!removal->readable) {
        report.unreadable.push_back(Shown(path));
        return false;
    }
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
    std::set<std::string> folders;
    for (const std::string& folder : allowed)
        folders.insert(folder.back() == '\\' || folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder);
    UnregisterLibraries(key, key_path, allowed, folders);
    std::string name;
    for (DWORD index = 0; RecordName(key, index, &name);)
        if (!HandleRecord(key, key_path, name, allowed, report))
            ++index;
    RegCloseKey(key);
    // A killed update's download is no record's file; only the engine knows it by its name.
    for (const std::string& folder : folders)
        if (!folder.empty())
            RemoveStalePartialFiles(folder);
    return report;
}
