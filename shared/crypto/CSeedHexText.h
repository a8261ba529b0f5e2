#pragma once

// The password protection of the notification sign-in: SEED keyed from a decimal key text, the
// password's bytes turned into upper-case hexadecimal that the server decrypts with the same key.

#include <shared/crypto/CSeedCipher.h>

#include <optional>
#include <string>
#include <string_view>

class CSeedHexText {
public:
    // The key text the server expects unless the settings name another.
    static constexpr std::string_view kBuiltInKeyText = "5293746150294";

    // The setting that replaces kBuiltInKeyText: a text value under HKEY_LOCAL_MACHINE
    // "Software\Orvane\Zunt" (the server must hold the same key). The built-in text when the
    // value is missing or empty; nothing when it is there but unusable (longer than
    // kMaxSettingLength, or not a text), rather than a key the server does not hold.
    static constexpr char kKeyTextSetting[] = "SeedKeyText";
    static std::optional<std::string> ConfiguredKeyText();

    // Keyed with ConfiguredKeyText(); not ready when it gives nothing.
    CSeedHexText();
    // Keyed with a text of the caller's, who then stands for it being the one the server holds.
    explicit CSeedHexText(std::string_view keyText);
    ~CSeedHexText();

    CSeedHexText(const CSeedHexText&) = delete;
    CSeedHexText& operator=(const CSeedHexText&) = delete;

    // Whether the cipher has its key; callers check it before use.
    bool IsReady() const { return m_ready; }

    // The hexadecimal text of the bytes (CSeedCipher::EncryptToHex), kept as the last result
    // until the next call; empty when not ready.
    const std::string& Encrypt(const win::BYTE* bytes, std::size_t length);
    const std::string& Encrypt(std::string_view text)
    {
        return Encrypt(reinterpret_cast<const win::BYTE*>(text.data()), text.size());
    }

    const std::string& LastResult() const { return m_result; }

private:
    bool m_ready = true;
    std::string m_result;
    CSeedCipher m_cipher;
};
