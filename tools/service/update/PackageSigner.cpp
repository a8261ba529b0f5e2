/*
 * Makes Ed25519 keys as hex text and signs update package files with them. GenerateSigningKey
 * draws a random 32-byte seed and returns it with the public key derived from it, each as 64
 * lowercase hex digits. SignBytes rebuilds the key from that seed text and makes a 64-byte
 * signature. SignPackageFolder signs each regular .xml file directly inside a folder, writing the
 * raw signature beside it as name.xml.sig. OpenSSL objects sit in unique_ptrs with freeing
 * deleters, so every return path releases them.
 */
#include <tools/service/update/PackageSigner.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kSignatureBytes = 64;

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

std::string Hex(const unsigned char* bytes, std::size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        // Two digits per byte, high nibble first: 0xA5 gives "a5".
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

KeyPtr PrivateKey(const std::string& hex)
{
    // Accepts only exactly 64 hex digits, two per seed byte.
    if (hex.size() != kKeyBytes * 2)
        return nullptr;
    unsigned char seed[kKeyBytes];
    for (std::size_t i = 0; i < kKeyBytes; ++i) {
        unsigned value = 0;
        if (std::sscanf(hex.c_str() + 2 * i, "%2x", &value) != 1)
            return nullptr;
        seed[i] = static_cast<unsigned char>(value);
    }
    // The Ed25519 private key is the seed itself; OpenSSL derives the public half from it.
    return KeyPtr(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, kKeyBytes));
}

std::optional<std::string> ReadWhole(const fs::path& file)
{
    std::ifstream input(file, std::ios::binary);
    if (!input)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
}

} // namespace

std::optional<SigningKey> GenerateSigningKey()
{
    unsigned char seed[kKeyBytes];
    // Fails when the random generator cannot supply the bytes.
    if (RAND_bytes(seed, kKeyBytes) != 1)
        return std::nullopt;
    KeyPtr key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, kKeyBytes));
    unsigned char raw[kKeyBytes];
    std::size_t length = sizeof raw;
    // Also checks that the public key OpenSSL reports back is exactly 32 bytes.
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1 || length != kKeyBytes)
        return std::nullopt;
    return SigningKey{Hex(seed, kKeyBytes), Hex(raw, kKeyBytes)};
}

std::optional<std::string> SignBytes(const std::string& data, const std::string& private_hex)
{
    KeyPtr key = PrivateKey(private_hex);
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // Ed25519 signs the message whole, so no digest type is named.
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return std::nullopt;
    std::string signature(kSignatureBytes, '\0');
    std::size_t length = signature.size();
    // One-shot signing of the whole data; any length other than 64 counts as failure.
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1 ||
        length != kSignatureBytes)
        return std::nullopt;
    return signature;
}

bool SignPackageFolder(const fs::path& folder, const std::string& private_hex)
{
    std::error_code error;
    bool signed_all = true;
    // With the error_code form, a missing or unreadable folder ends the loop at once and is
    // reported through the return value.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml")
            continue;
        std::optional<std::string> data = ReadWhole(entry.path());
        std::optional<std::string> signature = data ? SignBytes(*data, private_hex) : std::nullopt;
        // A file that cannot be read or signed makes the result false, but the loop goes on to the
        // others.
        if (!signature) {
            signed_all = false;
            continue;
        }
        fs::path target = entry.path();
        target += ".sig";
        // trunc replaces any older signature file.
        std::ofstream output(target, std::ios::binary | std::ios::trunc);
        if (!(output << *signature) || !output.flush())
            signed_all = false;
    }
    // True only when every .xml file got a signature and listing raised no error; a folder with no
    // .xml files gives true.
    return signed_all && !error;
}
