#pragma once

// The password protection of the notification sign-in: SEED keyed from a decimal key text, the
// password's bytes turned into upper-case hexadecimal that the server decrypts with the same key.

#include <shared/crypto/CSeedCipher.h>

#include <string>
#include <string_view>

class CSeedHexText {
public:
    // The key text the server expects unless the settings name another.
    static constexpr std::string_view kBuiltInKeyText = "5293746150294";

    // The setting that replaces kBuiltInKeyText: a text value under HKEY_LOCAL_MACHINE
    // "Software\Orvane\Zunt" (the server must hold the same key). Callers construct the
    // cipher with ConfiguredKeyText().
    static constexpr char kKeyTextSetting[] = "SeedKeyText";
    static std::string ConfiguredKeyText();

    explicit CSeedHexText(std::string_view keyText = kBuiltInKeyText);
    ~CSeedHexText();

    CSeedHexText(const CSeedHexText&) = delete;
    CSeedHexText& operator=(const CSeedHexText&) = delete;

    // The hexadecimal text of the bytes (CSeedCipher::EncryptToHex), kept as the last result
    // until the next call.
    const std::string& Encrypt(const win::BYTE* bytes, std::size_t length);
    const std::string& Encrypt(std::string_view text)
    {
        return Encrypt(reinterpret_cast<const win::BYTE*>(text.data()), text.size());
    }

    const std::string& LastResult() const { return m_result; }

private:
    std::string m_result;
    CSeedCipher m_cipher;
};
