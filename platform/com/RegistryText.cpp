/*
 * Wraps the registry calls COM registration needs: reading and writing string values, and
 * creating, testing and removing keys. Each function opens any handle it needs and closes it
 * before returning, so nothing is held between calls. Removal treats a key that is absent as
 * nothing to do.
 */
#include <platform/com/RegistryText.h>

#include <vector>

namespace win {

std::optional<std::string> ReadRegistryText(HKEY root, const std::string& key, const char* value)
{
    DWORD type = 0;
    DWORD size = 0;
    // The first call passes no buffer and only learns the value's type and its size in bytes.
    if (SHGetValue(root, key.c_str(), value, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    // Any value type other than REG_SZ or REG_EXPAND_SZ counts as absent.
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return std::nullopt;
    // One spare zero byte, so text stored without its terminator still ends in one.
    std::vector<char> data(size + 1, 0);
    if (SHGetValue(root, key.c_str(), value, &type, data.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::string text(data.data(), size);
    // size is the byte count of the second read; a stored terminator, and anything after an
    // embedded zero, is cut: "abc" stored as 4 bytes gives "abc".
    if (auto end = text.find('\0'); end != std::string::npos)
        text.resize(end);
    return text;
}

bool WriteRegistryText(HKEY root, const std::string& key, const char* value, const std::string& text)
{
    // The size counts the terminator: "abc" is written as 4 bytes.
    return SHSetValue(root, key.c_str(), value, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1)) ==
           ERROR_SUCCESS;
}

bool CreateRegistryKey(HKEY root, const std::string& key)
{
    HKEY handle = nullptr;
    // RegCreateKey also opens a key that already exists, so that is success too; the handle is
    // needed only to close it.
    if (RegCreateKey(root, key.c_str(), &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

bool KeyExists(HKEY root, const std::string& key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

bool DeleteRegistryTree(HKEY root, const std::string& key)
{
    DWORD rc = SHDeleteKey(root, key.c_str());
    // ERROR_FILE_NOT_FOUND means the key was already gone.
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

void DeleteKeyIfEmpty(HKEY root, const std::string& key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return;
    DWORD sub_keys = 0;
    DWORD values = 0;
    LSTATUS rc = RegQueryInfoKey(handle, nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr, &values, nullptr,
                                 nullptr, nullptr, nullptr);
    RegCloseKey(handle);
    // The handle is closed before deleting; a key whose counts cannot be read, or that still holds
    // a subkey or a value, stays.
    if (rc == ERROR_SUCCESS && sub_keys == 0 && values == 0)
        RegDeleteKey(root, key.c_str());
}

} // namespace win
