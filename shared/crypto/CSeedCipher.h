#pragma once

// SEED, the 128-bit block cipher of RFC 4269, in electronic codebook mode, and the hexadecimal
// form in which the notification sign-in carries an encrypted password.

#include <platform/base/Types.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CSeedCipher {
public:
    static constexpr std::size_t kBlockSize = 16;
    static constexpr std::size_t kKeySize = 16;
    static constexpr std::size_t kRoundKeyCount = 32;
    // Hexadecimal digits per block: four 32-bit groups of eight digits.
    static constexpr std::size_t kHexDigitsPerBlock = 2 * kBlockSize;
    // Key bytes derived from a key text; each becomes the highest byte of one key word.
    static constexpr std::size_t kKeyTextBytes = 4;

    using Key = std::array<win::BYTE, kKeySize>;

    CSeedCipher();
    virtual ~CSeedCipher();

    // Keys the cipher from a text: the bytes b0..b3 of KeyBytesFromText, each followed by three
    // zero bytes, make the 128-bit key.
    void SetKeyText(std::string_view text);
    // The SEED key schedule: the 32 round-key words of a 16-byte key.
    void KeySchedule(const win::BYTE key[kKeySize]);

    // Encrypts one block, or `count` consecutive blocks, in place.
    void EncryptBlock(win::BYTE block[kBlockSize]) const;
    void EncryptBlocks(win::BYTE* blocks, std::size_t count) const;

    // Encrypts the bytes, zero-padded to whole blocks, and writes each block as four 32-bit
    // groups read little-endian and printed as eight upper-case digits: a block's bytes c0 c1 c2 c3
    // print as the digits of c3 c2 c1 c0. An empty input gives an empty text.
    std::string EncryptToHex(const win::BYTE* bytes, std::size_t length) const;

    // b0..b3 start at 1; character i of the text (its terminating zero counted as character L)
    // multiplies b[i mod 4], modulo 256. So b[L mod 4] always ends as 0.
    static std::array<win::BYTE, kKeyTextBytes> KeyBytesFromText(std::string_view text);
    static Key KeyFromText(std::string_view text);

    const std::array<win::DWORD, kRoundKeyCount>& RoundKeys() const { return m_roundKeys; }

private:
    std::array<win::DWORD, kRoundKeyCount> m_roundKeys{};
};

// A zero-filled copy of the bytes padded to whole 16-byte blocks, with one more zero byte after the
// last block; `blockCount` receives the number of blocks (0 for an empty input).
std::vector<win::BYTE> PadTo16Blocks(const win::BYTE* bytes, std::size_t length, std::size_t* blockCount);
