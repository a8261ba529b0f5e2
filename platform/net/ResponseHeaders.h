#pragma once

// The header block of the last response, built from the lines libcurl hands over. A status line
// starts a new block, so after redirects and interim (1xx) answers only the final one is kept.

#include <platform/base/Types.h>

#include <optional>
#include <string>
#include <string_view>

namespace win {

// The most header bytes one response may send; a server that sends more is refused.
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

class ResponseHeaders {
public:
    // One line with its CRLF. False when the block would grow beyond kMaxHeaderBytes.
    bool Add(std::string_view line);

    // The blank line that ends the block has been seen.
    bool Complete() const { return complete_; }
    int Status() const { return status_; }
    std::string StatusText() const;
    // The first value of the named field (compared without regard to case), trimmed.
    std::optional<std::string> Find(std::string_view name) const;
    // Only a plain run of decimal digits that fits a signed 64-bit count; anything else is absent.
    std::optional<ULONGLONG> ContentLength() const;
    // The whole block, status line first, each line ended by CRLF, and the blank line.
    const std::string& Raw() const { return raw_; }

private:
    void Start(std::string_view status_line);

    std::string raw_;
    int status_ = 0;
    bool complete_ = false;
};

} // namespace win
