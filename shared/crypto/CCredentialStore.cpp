#include <shared/crypto/CCredentialStore.h>
#include <shared/crypto/CLfsrCipher.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string.h>

using namespace win;

namespace {

// One adapter text for the whole process: the notifier and the band ask the machine once.
std::mutex g_adapterTextLock;
std::string g_adapterText;

std::atomic<AdapterAddressSource> g_adapterSource{nullptr};

bool HasSeparator(const std::string& text)
{
    return text.find(CCredentialStore::kSeparator) != std::string::npos;
}

} // namespace

CCredentialStore::CCredentialStore() = default;

CCredentialStore::CCredentialStore(std::unique_ptr<CLfsrCipher> cipher, std::string_view prefix)
    : m_prefix(prefix), m_cipher(std::move(cipher))
{
}

CCredentialStore::~CCredentialStore() = default;

BOOL CCredentialStore::IsReady()
{
    return m_cipher ? m_cipher->IsReady() : FALSE;
}

void CCredentialStore::SetAdapterAddressSourceForTesting(AdapterAddressSource source)
{
    g_adapterSource.store(source);
}

void CCredentialStore::SetAdapterTextCacheForTesting(std::string_view text)
{
    std::lock_guard lock(g_adapterTextLock);
    g_adapterText.assign(text);
}

bool CCredentialStore::GetMacAddress(std::string& text)
{
    text.clear();
    const AdapterAddressSource source = g_adapterSource.load();
    AdapterAddress address{};
    if (!(source ? source(address) : ReadAdapterAddress(address)))
        return false;
    // The address fills the first bytes of the adapter status, as the adapter reports it.
    std::memcpy(m_adapterStatus, address.data(), address.size());
    char digits[2 * kAdapterAddressSize + 1];
    std::snprintf(digits, sizeof digits, "%02x%02x%02x%02x%02x%02x", m_adapterStatus[0], m_adapterStatus[1],
                  m_adapterStatus[2], m_adapterStatus[3], m_adapterStatus[4], m_adapterStatus[5]);
    text = digits;
    return true;
}

std::string CCredentialStore::AdapterText()
{
    std::lock_guard lock(g_adapterTextLock);
    if (g_adapterText.size() < kMinCachedAdapterText) {
        std::string text;
        GetMacAddress(text);
        g_adapterText = text;
    }
    return g_adapterText;
}

const char* CCredentialStore::SplitField(const char* text, char separator, char* field, std::size_t limit)
{
    field[0] = '\0';
    const char* end = std::strchr(text, separator);
    if (!end || separator == '\0' || static_cast<std::size_t>(end - text) > limit)
        return nullptr;
    std::memcpy(field, text, static_cast<std::size_t>(end - text));
    field[end - text] = '\0';
    return end + 1;
}

bool CCredentialStore::CanSeal(const std::string& adapterText) const
{
    return m_prefix.size() <= kMaxFieldLength && adapterText.size() <= kMaxFieldLength && !HasSeparator(m_prefix) &&
           !HasSeparator(adapterText) && m_prefix.find('\0') == std::string::npos;
}

BOOL CCredentialStore::Seal(const char* password, BYTE* output, DWORD* length)
{
    if (!m_cipher || !password || !output || !length)
        return FALSE;
    const std::string adapterText = AdapterText();
    if (!CanSeal(adapterText))
        return FALSE;
    const std::size_t passwordLength = std::strlen(password);
    const std::size_t plainLength = m_prefix.size() + 1 + adapterText.size() + 1 + passwordLength;
    if (plainLength > kMaxRecordLength)
        return FALSE;
    char plain[kRecordBufferSize];
    char* p = plain;
    p = std::copy(m_prefix.begin(), m_prefix.end(), p);
    *p++ = kSeparator;
    p = std::copy(adapterText.begin(), adapterText.end(), p);
    *p++ = kSeparator;
    std::memcpy(p, password, passwordLength + 1);
    const BOOL sealed = m_cipher->Encrypt(plain, output, length);
    explicit_bzero(plain, sizeof plain);
    return sealed;
}

BOOL CCredentialStore::Open(char* buffer, DWORD recordLength, DWORD* length)
{
    // Refused before anything is deciphered: no text longer than a record is read or written.
    if (!m_cipher || !buffer || !length || recordLength > kMaxRecordLength || buffer[recordLength] != '\0')
        return FALSE;
    DWORD plainLength = 0;
    if (!m_cipher->Decrypt(buffer, recordLength, &plainLength))
        return FALSE;
    char member[kFieldBufferSize];
    char adapter[kFieldBufferSize];
    const char* rest = SplitField(buffer, kSeparator, member, kMaxFieldLength);
    if (rest && m_prefix == member)
        rest = SplitField(rest, kSeparator, adapter, kMaxFieldLength);
    else
        rest = nullptr;
    if (!rest || AdapterText() != adapter) {
        explicit_bzero(buffer, plainLength);
        return FALSE;
    }
    const std::size_t passwordLength = std::strlen(rest);
    std::memmove(buffer, rest, passwordLength + 1);
    explicit_bzero(buffer + passwordLength + 1, plainLength - passwordLength - 1);
    *length = static_cast<DWORD>(passwordLength);
    return TRUE;
}
