#pragma once

// SHA-256, for the digests an update manifest may give: of a file, or of bytes as they pass.

#include <memory>
#include <optional>
#include <string>

struct evp_md_ctx_st;

// The digest of bytes given piece by piece, so that a download is checked as it is written
// rather than read back.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    bool Add(const void* bytes, std::size_t count);
    // Lower-case hexadecimal digest of everything added; nothing when a step failed. Ends the
    // stream.
    std::optional<std::string> Finish();

private:
    struct Free {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context_;
    bool ok_ = false;
};

// Lower-case hexadecimal digest of the file at a Windows path; nothing when it cannot be read.
std::optional<std::string> Sha256OfFile(const char* path);
