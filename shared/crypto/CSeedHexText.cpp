#include <shared/crypto/CSeedHexText.h>

CSeedHexText::CSeedHexText(std::string_view keyText)
{
    m_cipher.SetKeyText(keyText);
}

CSeedHexText::~CSeedHexText() = default;

const std::string& CSeedHexText::Encrypt(const win::BYTE* bytes, std::size_t length)
{
    m_result = m_cipher.EncryptToHex(bytes, length);
    return m_result;
}
