#include <shared/crypto/CSeedHexText.h>

CSeedHexText::CSeedHexText(std::string_view keyText)
{
    m_cipher.SetKeyText(keyText);
}

CSeedHexText::CSeedHexText()
{
    const std::optional<std::string> configured = ConfiguredKeyText();
    m_ready = configured.has_value();
    if (configured)
        m_cipher.SetKeyText(*configured);
}

CSeedHexText::~CSeedHexText() = default;

const std::string& CSeedHexText::Encrypt(const win::BYTE* bytes, std::size_t length)
{
    m_result = m_ready ? m_cipher.EncryptToHex(bytes, length) : std::string();
    return m_result;
}
