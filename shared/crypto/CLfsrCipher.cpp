#include <shared/crypto/CLfsrCipher.h>

#include <cstring>
#include <string.h>

using namespace win;

namespace {

// One step of a register; returns its output bit.
inline bool Step(DWORD& r, DWORD feedback, DWORD mask, DWORD set)
{
    if (r & 1) {
        r = set | ((r ^ feedback) >> 1);
        return true;
    }
    r = (r >> 1) & mask;
    return false;
}

inline DWORD LoadBigEndian(const std::string& text, std::size_t at)
{
    DWORD v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<BYTE>(text[at + i]);
    return v;
}

void Wipe(std::string& text)
{
    explicit_bzero(text.data(), text.size());
    text.clear();
}

} // namespace

CLfsrCipher::CLfsrCipher(std::string_view keyText)
    : m_cipherKey(keyText), m_a(kRegisterA.start), m_b(kRegisterB.start), m_c(kRegisterC.start),
      m_feedbackA(kRegisterA.feedback), m_feedbackB(kRegisterB.feedback), m_feedbackC(kRegisterC.feedback),
      m_maskA(kRegisterA.mask), m_maskB(kRegisterB.mask), m_maskC(kRegisterC.mask), m_setA(kRegisterA.set),
      m_setB(kRegisterB.set), m_setC(kRegisterC.set)
{
}

CLfsrCipher::CLfsrCipher() : CLfsrCipher(std::string_view())
{
    std::optional<std::string> configured = ConfiguredKeyText();
    m_ready = configured.has_value();
    if (configured) {
        m_cipherKey = *configured;
        Wipe(*configured);
    }
}

CLfsrCipher::~CLfsrCipher()
{
    Wipe(m_key);
    Wipe(m_cipherKey);
    m_a = m_b = m_c = 0;
}

void CLfsrCipher::SetKey(std::string_view key)
{
    m_key.assign(key);
    std::string working(key.empty() ? kFallbackKeyText : key);
    // A short key repeats itself from its first character on: abcde becomes abcdeabcdeab.
    for (std::size_t i = 0; working.size() < kKeyLength; ++i)
        working.push_back(working[i]);
    m_a = LoadBigEndian(working, 0);
    m_b = LoadBigEndian(working, 4);
    m_c = LoadBigEndian(working, 8);
    // A zero register would never leave zero.
    if (m_a == 0)
        m_a = kRegisterA.start;
    if (m_b == 0)
        m_b = kRegisterB.start;
    if (m_c == 0)
        m_c = kRegisterC.start;
    Wipe(working);
}

void CLfsrCipher::CryptByte(BYTE& x)
{
    bool outB = m_b & 1;
    bool outC = m_c & 1;
    unsigned k = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (Step(m_a, m_feedbackA, m_maskA, m_setA))
            outB = Step(m_b, m_feedbackB, m_maskB, m_setB);
        else
            outC = Step(m_c, m_feedbackC, m_maskC, m_setC);
        k = (k << 1) | static_cast<unsigned>(outB != outC);
    }
    // XOR would turn this byte into zero: it stays, which keeps the transformation an involution
    // on non-zero bytes and a record free of zero bytes.
    if (x != k)
        x = static_cast<BYTE>(x ^ k);
}

DWORD CLfsrCipher::Crypt(std::string_view key, char* text, DWORD length)
{
    SetKey(key);
    for (DWORD i = 0; i < length; ++i) {
        BYTE b = static_cast<BYTE>(text[i]);
        CryptByte(b);
        text[i] = static_cast<char>(b);
    }
    return length;
}

BOOL CLfsrCipher::Encrypt(const char* input, BYTE* output, DWORD* length)
{
    if (!m_ready || !input || !output || !length)
        return FALSE;
    const std::size_t n = std::strlen(input);
    if (n > kMaxRecordLength)
        return FALSE;
    char work[kRecordBufferSize];
    std::memcpy(work, input, n);
    *length = Crypt(GetKey(), work, static_cast<DWORD>(n));
    std::memcpy(output, work, n);
    explicit_bzero(work, sizeof work);
    return TRUE;
}

BOOL CLfsrCipher::Decrypt(char* buffer, DWORD size, DWORD* length)
{
    if (!m_ready || !buffer || !length)
        return FALSE;
    *length = Crypt(GetKey(), buffer, static_cast<DWORD>(strnlen(buffer, size)));
    return TRUE;
}
