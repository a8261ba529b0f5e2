/*
 * Reads the browser's extensions from the registry. Sub-key or value names under a key are listed
 * as strings and kept only when they parse as GUIDs. The shown-band flags are read and written as
 * per-user REG_DWORD values named by the band's GUID string. Each opened key is closed before
 * returning, and a key that cannot be opened yields an empty list or false instead of an error.
 */
#include "BrowserExtensions.h"

#include <platform/registry/Registry.h>

using namespace win;

namespace browser {

namespace {

// Buffer sizes in bytes, terminator included, for a key or value name and for a menu entry's
// address.
constexpr DWORD kNameLimit = 256;
constexpr DWORD kAddressLimit = 2048;

std::vector<std::string> SubKeys(HKEY root, const char* path)
{
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    char name[kNameLimit];
    // Counts up from index 0 until the enumeration reports anything but success; size comes back
    // as the name's length without the terminator, which is why it is reset before each call.
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        if (RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    RegCloseKey(key);
    return names;
}

std::vector<std::string> ValueNames(HKEY root, const char* path)
{
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    char name[kNameLimit];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        if (RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    RegCloseKey(key);
    return names;
}

// Names that do not parse as a GUID are dropped without notice, so the list may be shorter than
// the names given.
std::vector<CLSID> Clsids(const std::vector<std::string>& names)
{
    std::vector<CLSID> out;
    for (const std::string& name : names)
        if (auto clsid = GuidFromString(name))
            out.push_back(*clsid);
    return out;
}

} // namespace

std::vector<CLSID> RegisteredHelperObjects() { return Clsids(SubKeys(HKEY_LOCAL_MACHINE, kHelperObjectsKey)); }
std::vector<CLSID> RegisteredBands() { return Clsids(ValueNames(HKEY_LOCAL_MACHINE, kToolbarKey)); }

bool BandShown(const CLSID& band)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kShownBandsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    const LSTATUS status = RegQueryValueEx(key, GuidToString(band).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A missing key, a missing value, a value of another type or a zero all read as not shown.
    return status == ERROR_SUCCESS && type == REG_DWORD && value != 0;
}

void SetBandShown(const CLSID& band, bool shown)
{
    HKEY key = nullptr;
    // Creates the per-user key when it is missing; hiding a band writes 0 instead of deleting the
    // value.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kShownBandsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    const DWORD value = shown ? 1 : 0;
    RegSetValueEx(key, GuidToString(band).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

std::vector<MenuEntry> MenuExtEntries()
{
    std::vector<MenuEntry> entries;
    for (const std::string& name : SubKeys(HKEY_CURRENT_USER, kMenuExtKey)) {
        const std::string path = std::string(kMenuExtKey) + "\\" + name;
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        char address[kAddressLimit];
        // One byte is held back so that the terminator can be written at address[size] even when
        // the stored string fills the whole read.
        DWORD size = sizeof address - 1;
        DWORD type = 0;
        if (RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(address), &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            address[size] = 0;
            MenuEntry entry{name, address};
            DWORD contexts = 0;
            size = sizeof contexts;
            // type is reused here; an entry whose Contexts is missing or is not a REG_DWORD keeps
            // kMenuContextAll.
            if (RegQueryValueEx(key, "Contexts", nullptr, &type, reinterpret_cast<BYTE*>(&contexts), &size) == ERROR_SUCCESS &&
                type == REG_DWORD)
                entry.contexts = contexts;
            // Keys without a string default value are skipped, so the entries follow registry
            // order with those left out.
            entries.push_back(entry);
        }
        RegCloseKey(key);
    }
    return entries;
}

} // namespace browser
