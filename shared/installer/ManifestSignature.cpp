/*
 * Reads the stored public key and checks a manifest's detached Ed25519 signature with OpenSSL. The
 * key text is decoded from hexadecimal into 32 raw bytes and turned into an EVP_PKEY, which then
 * verifies the manifest bytes as they were fetched in one EVP_DigestVerify call. The unique_ptr
 * deleters free the key and the context on every return.
 */
#include <shared/installer/ManifestSignature.h>

#include <platform/base/Text.h>

#include <shared/installer/InstallRecord.h>

#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace {

// Holds the 64 digits of a key with room to spare.
constexpr win::DWORD kKeyBufferBytes = 256;

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::optional<std::vector<unsigned char>> FromHex(const std::string& text, std::size_t bytes)
{
    // A key text of any other length, that is not 64 digits for 32 bytes, is refused before
    // decoding.
    if (text.size() != bytes * 2)
        return std::nullopt;
    std::vector<unsigned char> out(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        int high = win::HexDigitValue(text[2 * i]);
        int low = win::HexDigitValue(text[2 * i + 1]);
        // Traced for 0A: high 0, low 10, byte 0x0A; any character that is not a hexadecimal digit
        // gives nothing.
        if (high < 0 || low < 0)
            return std::nullopt;
        out[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return out;
}

} // namespace

std::optional<std::string> ReadUpdateKey()
{
    std::string key = ReadMachineText(kInstallKeyPath, kUpdateKeyValue, kKeyBufferBytes);
    return key.empty() ? std::nullopt : std::optional<std::string>(key);
}

bool IsManifestSignedBy(std::string_view manifest, std::string_view signature, const std::string& key_hex)
{
    std::optional<std::vector<unsigned char>> raw = FromHex(key_hex, kEd25519KeyBytes);
    if (!raw || signature.size() != kEd25519SignatureBytes)
        return false;
    std::unique_ptr<EVP_PKEY, KeyFree> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw->data(), raw->size()));
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest, hence the null digest here and the single verify call
    // below, with no update steps.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a good signature; 0 and negative error results both give false.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(manifest.data()), manifest.size()) == 1;
}
