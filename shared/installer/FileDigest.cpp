/*
 * Computes SHA-256 with OpenSSL's EVP interface, either piece by piece through a Sha256Stream or
 * over a whole file read in installer::kReadPieceBytes pieces. The stream keeps one flag, ok_,
 * that turns false at the first failed step and stays false, so Finish reports any earlier
 * failure.
 */
#include <shared/installer/FileDigest.h>

#include <shared/installer/InstallerLimits.h>

#include <platform/kernel/File.h>

#include <openssl/evp.h>

#include <vector>

using namespace win;

namespace {

struct FileClose {
    void operator()(void* file) const { CloseHandle(file); }
};

// Two lower-case hex digits per byte, high nibble first: the byte 0xA7 becomes "a7", so a 32-byte
// SHA-256 digest gives 64 characters.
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

void Sha256Stream::Free::operator()(evp_md_ctx_st* context) const
{
    EVP_MD_CTX_free(context);
}

Sha256Stream::Sha256Stream() : context_(EVP_MD_CTX_new())
{
    // A failed allocation or initialisation leaves ok_ false, so every later Add and Finish fails
    // without using the context.
    ok_ = context_ && EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) == 1;
}

Sha256Stream::~Sha256Stream() = default;

bool Sha256Stream::Add(const void* bytes, std::size_t count)
{
    ok_ = ok_ && EVP_DigestUpdate(context_.get(), bytes, count) == 1;
    return ok_;
}

std::optional<std::string> Sha256Stream::Finish()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    bool done = ok_ && EVP_DigestFinal_ex(context_.get(), digest, &length) == 1;
    // Cleared whatever the outcome, so a second Finish returns nothing instead of finalising the
    // context again.
    ok_ = false;
    if (!done)
        return std::nullopt;
    return Hex(digest, length);
}

std::optional<std::string> Sha256OfFile(const char* path)
{
    HANDLE handle = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::unique_ptr<void, FileClose> file(handle);
    Sha256Stream digest;
    std::vector<char> piece(installer::kReadPieceBytes);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(handle, piece.data(), installer::kReadPieceBytes, &read, nullptr))
            return std::nullopt;
        // A successful read of zero bytes is the end of the file.
        if (read == 0)
            break;
        if (!digest.Add(piece.data(), read))
            return std::nullopt;
    }
    return digest.Finish();
}
