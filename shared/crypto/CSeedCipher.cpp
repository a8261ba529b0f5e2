#include <shared/crypto/CSeedCipher.h>
#include <shared/crypto/SeedTables.h>

#include <cstring>
#include <string.h>

using namespace win;

namespace {

inline DWORD G(DWORD x)
{
    return seed::kSS[0][x & 0xFF] ^ seed::kSS[1][(x >> 8) & 0xFF] ^ seed::kSS[2][(x >> 16) & 0xFF] ^
           seed::kSS[3][x >> 24];
}

inline DWORD LoadBigEndian(const BYTE* p)
{
    return (DWORD{p[0]} << 24) | (DWORD{p[1]} << 16) | (DWORD{p[2]} << 8) | DWORD{p[3]};
}

inline void StoreBigEndian(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v >> 24);
    p[1] = static_cast<BYTE>(v >> 16);
    p[2] = static_cast<BYTE>(v >> 8);
    p[3] = static_cast<BYTE>(v);
}

// One Feistel round: the F function of the right half (r0, r1) under round keys k[0], k[1] is
// XORed into the left half.
inline void Round(DWORD& l0, DWORD& l1, DWORD r0, DWORD r1, const DWORD* k)
{
    DWORD t0 = r0 ^ k[0];
    DWORD t1 = (r1 ^ k[1]) ^ t0;
    t1 = G(t1);
    t0 = G(t0 + t1);
    t1 = G(t1 + t0);
    t0 += t1;
    l0 ^= t0;
    l1 ^= t1;
}

void EncryptOne(const DWORD* roundKeys, BYTE* block)
{
    DWORD l0 = LoadBigEndian(block), l1 = LoadBigEndian(block + 4);
    DWORD r0 = LoadBigEndian(block + 8), r1 = LoadBigEndian(block + 12);
    // Two rounds per pass, so that the halves swap by naming instead of by moving.
    for (std::size_t i = 0; i < CSeedCipher::kRoundKeyCount; i += 4) {
        Round(l0, l1, r0, r1, roundKeys + i);
        Round(r0, r1, l0, l1, roundKeys + i + 2);
    }
    // The last round does not swap: the output is the right half, then the left.
    StoreBigEndian(block, r0);
    StoreBigEndian(block + 4, r1);
    StoreBigEndian(block + 8, l0);
    StoreBigEndian(block + 12, l1);
}

} // namespace

CSeedCipher::CSeedCipher() = default;

CSeedCipher::~CSeedCipher()
{
    explicit_bzero(m_roundKeys.data(), sizeof m_roundKeys);
}

std::array<BYTE, CSeedCipher::kKeyTextBytes> CSeedCipher::KeyBytesFromText(std::string_view text)
{
    std::array<BYTE, kKeyTextBytes> b = {1, 1, 1, 1};
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const unsigned code = i < text.size() ? static_cast<BYTE>(text[i]) : 0u;
        b[i % kKeyTextBytes] = static_cast<BYTE>(b[i % kKeyTextBytes] * code);
    }
    return b;
}

CSeedCipher::Key CSeedCipher::KeyFromText(std::string_view text)
{
    const auto b = KeyBytesFromText(text);
    Key key{};
    for (std::size_t i = 0; i < kKeyTextBytes; ++i)
        key[4 * i] = b[i];
    return key;
}

void CSeedCipher::SetKeyText(std::string_view text)
{
    Key key = KeyFromText(text);
    KeySchedule(key.data());
    explicit_bzero(key.data(), key.size());
}

void CSeedCipher::KeySchedule(const BYTE key[kKeySize])
{
    DWORD a = LoadBigEndian(key), b = LoadBigEndian(key + 4);
    DWORD c = LoadBigEndian(key + 8), d = LoadBigEndian(key + 12);
    for (std::size_t i = 0; i < seed::kRounds; ++i) {
        m_roundKeys[2 * i] = G(a + c - seed::kKC[i]);
        m_roundKeys[2 * i + 1] = G(b - d + seed::kKC[i]);
        // Rounds 1, 3, 5... (i even here) rotate A||B right by 8; the others rotate C||D left by 8.
        if (i % 2 == 0) {
            const DWORD t = a;
            a = (a >> 8) | (b << 24);
            b = (b >> 8) | (t << 24);
        } else {
            const DWORD t = c;
            c = (c << 8) | (d >> 24);
            d = (d << 8) | (t >> 24);
        }
    }
}

void CSeedCipher::EncryptBlock(BYTE block[kBlockSize]) const
{
    EncryptOne(m_roundKeys.data(), block);
}

void CSeedCipher::EncryptBlocks(BYTE* blocks, std::size_t count) const
{
    for (std::size_t i = 0; i < count; ++i)
        EncryptOne(m_roundKeys.data(), blocks + i * kBlockSize);
}

std::string CSeedCipher::EncryptToHex(const BYTE* bytes, std::size_t length) const
{
    std::size_t count = 0;
    std::vector<BYTE> padded = PadTo16Blocks(bytes, length, &count);
    EncryptBlocks(padded.data(), count);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex(count * kHexDigitsPerBlock, '\0');
    char* out = hex.data();
    // Each group of four bytes prints as a little-endian number: its last byte first.
    for (std::size_t group = 0; group < count * kBlockSize; group += 4)
        for (std::size_t k = 4; k-- > 0;) {
            const BYTE v = padded[group + k];
            *out++ = kDigits[v >> 4];
            *out++ = kDigits[v & 0x0F];
        }
    explicit_bzero(padded.data(), padded.size());
    return hex;
}

std::vector<BYTE> PadTo16Blocks(const BYTE* bytes, std::size_t length, std::size_t* blockCount)
{
    const std::size_t count = length / CSeedCipher::kBlockSize + (length % CSeedCipher::kBlockSize != 0 ? 1 : 0);
    std::vector<BYTE> padded(count * CSeedCipher::kBlockSize + 1, 0);
    if (length != 0)
        std::memcpy(padded.data(), bytes, length);
    if (blockCount)
        *blockCount = count;
    return padded;
}
