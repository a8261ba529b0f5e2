/*
 * Keeps each installed file's record and the installation's settings under HKEY_LOCAL_MACHINE.
 * InstallRecord::Write sends all eight values of one file in a single RegSetKeyValues call, and
 * ReadVersion reads one back through ReadMachineText. The other helpers read or write single
 * values of any key. Every helper opens its own key and closes it through KeyGuard, so no handle
 * is shared between calls and none has to be opened first.
 */
#include <shared/installer/InstallRecord.h>

#include <platform/registry/Registry.h>

#include <cstdio>
#include <ctime>
#include <iterator>
#include <vector>

using namespace win;

namespace {

// Closes a registry key on every path out.
class KeyGuard {
public:
    KeyGuard() = default;
    ~KeyGuard()
    {
        if (key_)
            RegCloseKey(key_);
    }
    // Copying is deleted so that two guards never close the same handle.
    KeyGuard(const KeyGuard&) = delete;
    KeyGuard& operator=(const KeyGuard&) = delete;
    // Hands the handle's address to an open or create call to fill; the guard then closes whatever
    // was stored there.
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

bool SetText(HKEY key, const char* name, const std::string& text)
{
    // The size is the text's length, so the value is stored without a terminator; ReadMachineText
    // ends such a value with its zeroed spare byte.
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                         static_cast<DWORD>(text.size())) == ERROR_SUCCESS;
}

std::string LocalTimeText()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, hence the shifts; the 15 characters and the
    // terminator fit in the 32-byte buffer.
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string RecordKeyPath(const std::string& package, const std::string& file_name)
{
    // kWebInstallerKeyPath already ends in a backslash, so package Tools and file a.exe give that
    // path followed by Tools\a.exe.
    return kWebInstallerKeyPath + package + "\\" + file_name;
}

} // namespace

// The record is one write of the registry: a reader (the uninstaller, the next update) finds all
// eight values or none, and a run over many files costs one transaction per file.
bool InstallRecord::Write(const std::string& package, const std::string& file_name) const
{
    const std::string time = LocalTimeText();
    // Each entry points into this record's members or into the local time string, and all of them
    // live until RegSetKeyValues returns.
    auto text = [](const char* name, const std::string& value) {
        return REGVALUEWRITE{name, REG_SZ, reinterpret_cast<const BYTE*>(value.data()), static_cast<DWORD>(value.size())};
    };
    // Takes the number by reference so the entry points at the member itself, not at a lambda
    // parameter that would end with the lambda call.
    auto number = [](const char* name, const DWORD& value) {
        return REGVALUEWRITE{name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value};
    };
    const REGVALUEWRITE values[] = {
        text("Version", version),         number("Size", size),   text("TargetPath", target_path),
        number("Type", type),             number("Shortcut", shortcut), text("Alias", alias),
        number("Uninstall", uninstall),   text("DownloadTime", time),
    };
    return RegSetKeyValues(HKEY_LOCAL_MACHINE, RecordKeyPath(package, file_name).c_str(), values,
                           static_cast<DWORD>(std::size(values))) == ERROR_SUCCESS;
}

std::string InstallRecord::ReadVersion(const std::string& package, const std::string& file_name)
{
    // Uses the 256-byte buffer of the default-folder value; a missing key or value gives an empty
    // text.
    return ReadMachineText(RecordKeyPath(package, file_name), "Version", kDefaultFolderBufferSize);
}

std::string ReadMachineText(const std::string& key_path, const char* value_name, DWORD buffer_size)
{
    KeyGuard key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS)
        return {};
    // The zero fill supplies the terminator that the spare byte relies on; the result stops at the
    // first zero byte, so anything after an embedded zero is dropped.
    std::vector<char> buffer(buffer_size, '\0');
    DWORD type = 0;
    // One byte stays free, so that a text stored without a terminator still ends.
    DWORD size = buffer_size - 1;
    // A missing key, a failed query and a value of another type all give an empty text, as an
    // empty stored text does; REG_EXPAND_SZ comes back unexpanded.
    if (RegQueryValueEx(key.get(), value_name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    return std::string(buffer.data());
}

std::optional<DWORD> ReadMachineNumber(const std::string& key_path, const char* value_name)
{
    KeyGuard key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD number = 0;
    DWORD type = 0;
    DWORD size = sizeof number;
    // The size check also refuses a value stored with some other length.
    if (RegQueryValueEx(key.get(), value_name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof number)
        return std::nullopt;
    return number;
}

std::string UpdateHost()
{
    std::string host = ReadMachineText(kInstallKeyPath, kUpdateHostValue, kTivaroPathBufferSize);
    // An empty stored host counts as missing, since ReadMachineText returns empty for both.
    return host.empty() ? kDefaultUpdateHost : host;
}

bool CreateMachineKey(const std::string& key_path)
{
    KeyGuard key;
    // Also opens the key when it already exists; the guard closes it at once, since only its
    // existence is wanted.
    return RegCreateKeyEx(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                          nullptr, key.out(), nullptr) == ERROR_SUCCESS;
}

bool WriteMachineText(const std::string& key_path, const char* value_name, const std::string& text)
{
    KeyGuard key;
    // Creating rather than opening lets the first write of a setting make its key.
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                       nullptr, key.out(), nullptr) != ERROR_SUCCESS)
        return false;
    return SetText(key.get(), value_name, text);
}
