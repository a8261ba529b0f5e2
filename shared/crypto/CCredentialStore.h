#pragma once

// The remembered password of the member: the record that the notifier's login panel and the band
// keep in the settings. The record is member ID, 0x18, the machine's adapter address as 12
// lower-case hexadecimal digits (empty when the machine has no adapter), 0x18, password, run
// through the stream cipher of CLfsrCipher; it opens only for the same member on the same machine.
//
// CCredentialStore is also the interface that the cipher implements: its virtual slots are, in
// order, the destructor, IsReady, Seal (the cipher's Encrypt) and Open (the cipher's Decrypt).

#include <platform/base/Types.h>
#include <shared/crypto/AdapterAddress.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class CLfsrCipher;

// Where the record lives, for the notifier's login panel and the band alike.
inline constexpr char kCredentialKeyPath[] = "Software\\Orvane\\Zunt\\Tivaro";
inline constexpr char kCredentialValueName[] = "Data";
// The installation's settings under HKEY_LOCAL_MACHINE, among them the ciphers' key texts, and
// the longest key text a setting may hold (a record's limit): a longer one is refused, not cut.
inline constexpr char kSettingsKeyPath[] = "Software\\Orvane\\Zunt";
inline constexpr std::size_t kMaxSettingLength = 255;

class CCredentialStore {
public:
    static constexpr std::size_t kAdapterStatusSize = 600;
    // A record and its terminator; Seal's output and Open's buffer hold at least this much.
    static constexpr std::size_t kRecordBufferSize = 256;
    static constexpr std::size_t kMaxRecordLength = kRecordBufferSize - 1;
    // The member ID and the adapter text, each the first fields of a record.
    static constexpr std::size_t kMaxFieldLength = 23;
    static constexpr std::size_t kFieldBufferSize = kMaxFieldLength + 1;
    static constexpr char kSeparator = 0x18;
    // The process-wide adapter text is trusted once it is longer than this; an empty one (no
    // adapter seen yet) makes every seal and open ask the machine again.
    static constexpr std::size_t kMinCachedAdapterText = 12;

    // Takes ownership of the cipher; the prefix is the member ID records are bound to.
    CCredentialStore(std::unique_ptr<CLfsrCipher> cipher, std::string_view prefix);
    virtual ~CCredentialStore();

    CCredentialStore(const CCredentialStore&) = delete;
    CCredentialStore& operator=(const CCredentialStore&) = delete;

    // Whether the store has a working cipher; callers check it before use.
    virtual win::BOOL IsReady();

    // Seals a zero-terminated password into `output` (kRecordBufferSize bytes): the record's
    // bytes, without a terminator, and their count in `length`. Fails, writing nothing, when the
    // record would be longer than kMaxRecordLength, or when the member ID or the adapter text is
    // longer than kMaxFieldLength or holds the separator: such a record could never be opened.
    virtual win::BOOL Seal(const char* password, win::BYTE* output, win::DWORD* length);

    // Opens the record of `recordLength` bytes at the start of `buffer`, which holds a zero byte
    // right after them. On success the buffer holds the password as a zero-terminated text and
    // `length` its length. A record longer than kMaxRecordLength is refused untouched; any other
    // failure clears the decrypted bytes, so that no plain text is left behind.
    virtual win::BOOL Open(char* buffer, win::DWORD recordLength, win::DWORD* length);

    // Copies the zero-terminated text up to the separator into `field` (zero-terminated, room for
    // limit + 1 bytes) and returns the position after the separator; nullptr, with `field` left
    // empty, when the text ends without a separator or the field is longer than `limit`.
    static const char* SplitField(const char* text, char separator, char* field, std::size_t limit);

    // The machine's adapter address as 12 lower-case hexadecimal digits; false, with the text
    // empty, when the machine has no adapter.
    bool GetMacAddress(std::string& text);

    // Seals the password and writes the record as the REG_BINARY value under HKEY_CURRENT_USER
    // keyPath; `length` receives the record's length. Nothing is written when sealing fails.
    win::BOOL SaveToRegistry(const char* password, win::DWORD* length, const char* keyPath, const char* valueName);
    // Reads the record into `buffer` (at least kRecordBufferSize zero-filled bytes) and opens it;
    // on success the buffer holds the password and `length` its length.
    win::BOOL LoadFromRegistry(char* buffer, win::DWORD* length, const char* keyPath, const char* valueName);

    const std::string& Prefix() const { return m_prefix; }

    // Where GetMacAddress asks for the address; nullptr gives back the machine's own.
    static void SetAdapterAddressSourceForTesting(AdapterAddressSource source);
    // Puts a text in the process-wide adapter-text cache; an empty text clears it.
    static void SetAdapterTextCacheForTesting(std::string_view text);

protected:
    // For the cipher, which implements the interface but keeps no store of its own.
    CCredentialStore();

private:
    // The cached adapter text, asking the machine when the cache holds no real address yet.
    std::string AdapterText();
    bool CanSeal(const std::string& adapterText) const;

    win::BYTE m_adapterStatus[kAdapterStatusSize] = {};
    std::string m_prefix;
    std::unique_ptr<CLfsrCipher> m_cipher;
};
