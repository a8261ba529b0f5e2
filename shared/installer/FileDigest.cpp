#include <shared/installer/FileDigest.h>

#include <shared/installer/InstallerLimits.h>

#include <platform/kernel/File.h>

#include <openssl/evp.h>

#include <memory>
#include <vector>

using namespace win;

namespace {

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

struct FileClose {
    void operator()(void* file) const { CloseHandle(file); }
};

std::string Hex(const unsigned char* bytes, unsigned int count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

} // namespace

std::optional<std::string> Sha256OfFile(const char* path)
{
    HANDLE handle = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::unique_ptr<void, FileClose> file(handle);
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    std::vector<char> piece(installer::kReadPieceBytes);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(handle, piece.data(), installer::kReadPieceBytes, &read, nullptr))
            return std::nullopt;
        if (read == 0)
            break;
        if (EVP_DigestUpdate(context.get(), piece.data(), read) != 1)
            return std::nullopt;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return std::nullopt;
    return Hex(digest, length);
}
