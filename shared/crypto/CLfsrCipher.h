#pragma once

// The stream cipher of the credential record: three 32-bit shift registers, of which A decides at
// each step whether B or C steps; the key stream is the XOR of B's and C's last outputs. A byte
// equal to its key-stream byte is left as it is, so a non-zero byte never becomes zero and a
// record never holds a zero byte; the transformation is its own inverse on non-zero bytes.

#include <shared/crypto/CCredentialStore.h>

#include <optional>
#include <string>
#include <string_view>

// One register's design values: its start value (taken when the key loads it as zero), its
// feedback word (XORed in before the shift when the lowest bit is 1), its mask (applied after a
// plain shift) and its set word (ORed in after a feedback shift).
struct LfsrRegisterDesign {
    win::DWORD start;
    win::DWORD feedback;
    win::DWORD mask;
    win::DWORD set;
};

class CLfsrCipher : public CCredentialStore {
public:
    // The key of every record unless the settings name another.
    static constexpr std::string_view kBuiltInKeyText = "{A3F90B14-D6C8-4E71-9A5B-F2E0C7D3B918}";

    // The design values, the same in every deliverable that reads or writes a record. Each
    // register is a full 32-bit Galois register (the set word restores the top bit the shift
    // empties) over a primitive polynomial, so no state but zero repeats early and none falls to
    // zero once started.
    static constexpr LfsrRegisterDesign kRegisterA = {0x6A09E667, 0x00400007, 0x7FFFFFFF, 0x80000000};
    static constexpr LfsrRegisterDesign kRegisterB = {0xBB67AE85, 0x000000AF, 0x7FFFFFFF, 0x80000000};
    static constexpr LfsrRegisterDesign kRegisterC = {0x3C6EF372, 0xC0000401, 0x7FFFFFFF, 0x80000000};
    // The key text SetKey uses in place of an empty one.
    static constexpr std::string_view kFallbackKeyText = "TivaroSealKey2005";
    // Key characters loaded into the registers: four each, big-endian.
    static constexpr std::size_t kKeyLength = 12;

    // The setting that replaces kBuiltInKeyText: a text value under HKEY_LOCAL_MACHINE
    // kSettingsKeyPath. The built-in text when the value is missing or empty; nothing when it is
    // there but unusable (longer than kMaxSettingLength, or not a text), so that a record is
    // never sealed or opened with another key than the one configured.
    static constexpr char kKeyTextSetting[] = "CredentialKeyText";
    static std::optional<std::string> ConfiguredKeyText();

    // Keyed with ConfiguredKeyText(); not ready, and failing every seal and open, when it gives
    // nothing.
    CLfsrCipher();
    // Keyed with a text of the caller's, who then stands for it being the configured one.
    explicit CLfsrCipher(std::string_view keyText);
    ~CLfsrCipher() override;

    // The cipher's fill of the store's slots.
    win::BOOL IsReady() override { return m_ready ? win::TRUE : win::FALSE; }
    win::BOOL Seal(const char* input, win::BYTE* output, win::DWORD* length) override
    {
        return Encrypt(input, output, length);
    }
    win::BOOL Open(char* buffer, win::DWORD size, win::DWORD* length) override { return Decrypt(buffer, size, length); }

    // SetKey, then CryptByte on each of the `length` bytes in order; returns the length. Every
    // call starts again from the key, so equal inputs give equal outputs.
    virtual win::DWORD Crypt(std::string_view key, char* text, win::DWORD length);

    // Enciphers a zero-terminated input of at most kMaxRecordLength bytes with GetKey into
    // `output`, without a terminator; `length` receives the count. Both fail when not ready.
    win::BOOL Encrypt(const char* input, win::BYTE* output, win::DWORD* length);
    // Deciphers in place the text at the start of the buffer: its bytes up to the first zero byte,
    // at most `size` of them; the byte after them is left as it was.
    win::BOOL Decrypt(char* buffer, win::DWORD size, win::DWORD* length);

    // The key text of the records (the setting; kBuiltInKeyText by default), empty when not ready.
    const std::string& GetKey() const { return m_cipherKey; }

    // Loads the registers from the key text (or kFallbackKeyText when it is empty), repeated to
    // kKeyLength characters; a register loaded as zero takes its start value.
    void SetKey(std::string_view key);
    // Transforms one byte with the next eight key-stream bits.
    void CryptByte(win::BYTE& x);

    struct Registers {
        win::DWORD a, b, c;
    };
    Registers GetRegisters() const { return {m_a, m_b, m_c}; }

private:
    bool m_ready = true;
    std::string m_cipherKey;
    std::string m_key;
    win::DWORD m_a, m_b, m_c;
    win::DWORD m_feedbackA, m_feedbackB, m_feedbackC;
    win::DWORD m_maskA, m_maskB, m_maskC;
    win::DWORD m_setA, m_setB, m_setC;
};
