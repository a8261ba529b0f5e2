#include <shared/installer/UninstallEntry.h>

#include <platform/registry/Registry.h>

using namespace win;

namespace {

bool SetText(HKEY key, const char* name, const std::string& text)
{
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                         static_cast<DWORD>(text.size())) == ERROR_SUCCESS;
}

bool WriteValues(HKEY key, const UninstallEntry& entry)
{
    bool written = SetText(key, "DisplayName", entry.package);
    written &= SetText(key, "UninstallString", "\"" + entry.program_path + "\" -f\"" + entry.package + "\"");
    written &= SetText(key, "Publisher", kPublisherName);
    if (entry.display_version)
        written &= SetText(key, "DisplayVersion", *entry.display_version);
    return written;
}

} // namespace

bool UninstallEntry::Write() const
{
    HKEY list = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kUninstallKeyPath, 0, KEY_ALL_ACCESS, &list) != ERROR_SUCCESS)
        return false;
    HKEY key = nullptr;
    bool written = false;
    if (RegCreateKeyEx(list, package.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                       nullptr) == ERROR_SUCCESS) {
        written = WriteValues(key, *this);
        RegCloseKey(key);
    }
    RegCloseKey(list);
    return written;
}
