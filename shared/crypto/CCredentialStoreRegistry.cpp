// The registry side of the credential store: the sealed record as a REG_BINARY value under
// HKEY_CURRENT_USER, and the two key texts as settings of the installation.

#include <shared/crypto/CCredentialStore.h>
#include <shared/crypto/CLfsrCipher.h>
#include <shared/crypto/CSeedHexText.h>

#include <platform/registry/Registry.h>

#include <cstring>
#include <optional>
#include <string>

using namespace win;

namespace {

// Closes the key on every path out of a save or a load.
class OpenKey {
public:
    OpenKey() = default;
    ~OpenKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY* out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// A text setting of HKEY_LOCAL_MACHINE "Software\Orvane\Zunt": the fallback when it is missing
// or empty, nothing when it is there but cannot be the text it names (longer than
// kMaxSettingLength characters, or not a text). REG_SZ keeps what was written, so a stored
// terminator is dropped here; the buffer has room for the longest text with one.
std::optional<std::string> TextSetting(const char* name, std::string_view fallback)
{
    DWORD type = 0;
    char buffer[kMaxSettingLength + 1] = {};
    DWORD size = sizeof buffer;
    const DWORD error = SHGetValue(HKEY_LOCAL_MACHINE, kSettingsKeyPath, name, &type, buffer, &size);
    if (error == ERROR_FILE_NOT_FOUND)
        return std::string(fallback);
    if (error != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    std::string text(buffer, size);
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    if (text.size() > kMaxSettingLength)
        return std::nullopt;
    return text.empty() ? std::string(fallback) : text;
}

} // namespace

std::optional<std::string> CLfsrCipher::ConfiguredKeyText()
{
    return TextSetting(kKeyTextSetting, kBuiltInKeyText);
}

std::optional<std::string> CSeedHexText::ConfiguredKeyText()
{
    return TextSetting(kKeyTextSetting, kBuiltInKeyText);
}

BOOL CCredentialStore::SaveToRegistry(const char* password, DWORD* length, const char* keyPath, const char* valueName)
{
    BYTE record[kRecordBufferSize] = {};
    DWORD sealed = 0;
    BOOL ok = FALSE;
    if (Seal(password, record, &sealed)) {
        OpenKey key;
        if (RegCreateKeyEx(HKEY_CURRENT_USER, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                           key.out(), nullptr) == ERROR_SUCCESS)
            ok = RegSetValueEx(key.get(), valueName, 0, REG_BINARY, record, sealed) == ERROR_SUCCESS;
    }
    explicit_bzero(record, sizeof record);
    if (length)
        *length = ok ? sealed : 0;
    return ok;
}

BOOL CCredentialStore::LoadFromRegistry(char* buffer, DWORD* length, const char* keyPath, const char* valueName)
{
    OpenKey key;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath, 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS)
        return FALSE;
    BYTE record[kRecordBufferSize] = {};
    DWORD size = sizeof record;
    if (RegQueryValueEx(key.get(), valueName, nullptr, nullptr, record, &size) != ERROR_SUCCESS) {
        explicit_bzero(record, sizeof record);
        return FALSE;
    }
    // The caller's buffer is zero-filled and as large as ours, so the record is followed by a
    // zero byte unless it fills all of it, which Open refuses.
    std::memcpy(buffer, record, size);
    explicit_bzero(record, sizeof record);
    return Open(buffer, size, length);
}
