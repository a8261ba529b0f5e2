/*
 * Implements the incremental reader as a state machine. Feed routes bytes to feed_head until a
 * final head is found; start_body then picks the framing from its headers. After that, feed_body
 * hands bytes to pending_ directly or through feed_chunked. buffer_ holds undecided bytes in both
 * the head stage and the chunked stage. remaining_ counts what is left of a Content-Length body or
 * of the current chunk. Once the state is Done or Error, further bytes are ignored.
 */
#include <ZuntThumbnail/ResponseReader.h>

#include <platform/base/Text.h>

#include <cstdlib>

namespace zunt {
namespace {

// The value of a header in the head block, or nothing.
bool header_value(const std::string& head, std::string_view name, std::string& value)
{
    // The first line is the status line and is skipped. The first matching header wins, its name
    // compared without regard to case and its value stripped of blanks at both ends.
    size_t pos = head.find("\r\n");
    while (pos != std::string::npos && pos + 2 < head.size()) {
        size_t start = pos + 2;
        size_t end = head.find("\r\n", start);
        std::string_view line(head.data() + start, (end == std::string::npos ? head.size() : end) - start);
        size_t colon = line.find(':');
        if (colon != std::string_view::npos && win::EqualsNoCase(line.substr(0, colon), name)) {
            std::string_view v = line.substr(colon + 1);
            while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
                v.remove_prefix(1);
            while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
                v.remove_suffix(1);
            value = v;
            return true;
        }
        pos = end;
    }
    return false;
}

bool parse_decimal(const std::string& text, std::uint64_t& out)
{
    // Nineteen digits at most keep the value below 10^19, which fits in 64 bits, so no overflow
    // check is needed; signs, blanks and empty text are refused.
    if (text.empty() || text.size() > 19)
        return false;
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

int status_of(const std::string& head)
{
    // Example: "HTTP/1.1 200 OK" passes the prefix and the space at index 8, then reads 200 from
    // indexes 9 to 11. "HTTP/2 200" gives -1.
    if (head.size() < 12 || head.compare(0, 7, "HTTP/1.") != 0 || head[8] != ' ')
        return -1;
    int status = 0;
    for (size_t i = 9; i < 12; ++i) {
        if (head[i] < '0' || head[i] > '9')
            return -1;
        status = status * 10 + (head[i] - '0');
    }
    return status;
}

} // namespace

void ResponseReader::Feed(std::string_view bytes)
{
    if (state_ == State::Head) {
        buffer_.append(bytes);
        feed_head();
    } else if (state_ == State::Body) {
        feed_body(bytes);
    }
}

void ResponseReader::End()
{
    // Only a close-delimited body can end with the connection. An unfinished head, a short
    // Content-Length body or unfinished chunks become Error, and Done stays Done.
    if (state_ == State::Body && framing_ == Framing::Close)
        state_ = State::Done;
    else if (state_ != State::Done)
        state_ = State::Error;
}

// The limit holds however the bytes arrive: a head found whole in one piece is measured too.
void ResponseReader::feed_head()
{
    for (;;) {
        size_t end = buffer_.find("\r\n\r\n");
        // A head that is found but is longer than the limit is treated as not yet found. The
        // buffer is then over the limit too, so the state becomes Error.
        if (end == std::string::npos || end + 4 > kMaxResponseHeaderBytes) {
            if (buffer_.size() > kMaxResponseHeaderBytes)
                state_ = State::Error;
            return;
        }
        head_ = buffer_.substr(0, end + 4);
        buffer_.erase(0, end + 4);
        // status_ is overwritten by every head, so after a 100 Continue followed by a 200 it holds
        // 200.
        int status = status_ = status_of(head_);
        if (status < 0) {
            state_ = State::Error;
            return;
        }
        // An interim 1xx response is followed by another head.
        if (status >= 200)
            break;
        head_.clear();
    }
    // The bytes after the final head are body bytes. buffer_ is cleared explicitly because a
    // chunked body reuses it and a moved-from string need not be empty.
    std::string rest = std::move(buffer_);
    buffer_.clear();
    start_body();
    if (state_ == State::Body)
        feed_body(rest);
}

void ResponseReader::start_body()
{
    state_ = State::Body;
    std::string value;
    // Chunked coding takes precedence over Content-Length when both are present. Only the exact
    // value chunked, in any case, selects it.
    if (header_value(head_, "Transfer-Encoding", value) && win::EqualsNoCase(value, "chunked")) {
        framing_ = Framing::Chunked;
    } else if (header_value(head_, "Content-Length", value)) {
        framing_ = Framing::Length;
        if (!parse_decimal(value, remaining_))
            state_ = State::Error;
        else if (remaining_ == 0)
            state_ = State::Done;
    } else {
        int status = status_of(head_);
        framing_ = Framing::Close;
        // Without a length or chunking, the body runs to the end of the connection, except for 204
        // and 304, which are Done at once.
        if (status == 204 || status == 304)
            state_ = State::Done;
    }
}

void ResponseReader::feed_body(std::string_view bytes)
{
    if (framing_ == Framing::Close) {
        pending_.append(bytes);
    } else if (framing_ == Framing::Length) {
        // Bytes past the announced length are dropped. With 5 bytes remaining, a piece of 8 adds 5
        // to pending_, reaches Done, and ignores the other 3.
        size_t take = bytes.size() < remaining_ ? bytes.size() : static_cast<size_t>(remaining_);
        pending_.append(bytes.substr(0, take));
        remaining_ -= take;
        if (remaining_ == 0)
            state_ = State::Done;
    } else {
        buffer_.append(bytes);
        feed_chunked();
    }
}

// Chunked coding (RFC 9112 section 7.1): a hexadecimal size line, that many bytes, CRLF; a
// zero size ends the chunks, followed by trailer lines and an empty line.
void ResponseReader::feed_chunked()
{
    for (;;) {
        if (chunk_ == ChunkState::Data) {
            size_t take = buffer_.size() < remaining_ ? buffer_.size() : static_cast<size_t>(remaining_);
            pending_.append(buffer_, 0, take);
            buffer_.erase(0, take);
            remaining_ -= take;
            if (remaining_ > 0)
                return;
            chunk_ = ChunkState::DataEnd;
            continue;
        }
        size_t eol = buffer_.find("\r\n");
        if (eol == std::string::npos || eol > kMaxChunkLineBytes) {
            // A line too long is refused as soon as it is, a last CR not counting.
            size_t line = buffer_.size() - (!buffer_.empty() && buffer_.back() == '\r' ? 1 : 0);
            if (line > kMaxChunkLineBytes)
                state_ = State::Error;
            return;
        }
        std::string line = buffer_.substr(0, eol);
        buffer_.erase(0, eol + 2);
        if (chunk_ == ChunkState::DataEnd) {
            // The CRLF that closes a chunk's data must follow that data directly.
            if (!line.empty())
                return void(state_ = State::Error);
            chunk_ = ChunkState::Size;
        } else if (chunk_ == ChunkState::Trailer) {
            // Trailer lines are read and discarded until the empty line that ends the response.
            if (line.empty())
                return void(state_ = State::Done);
        } else {
            // Hexadecimal digits only, blanks allowed before an extension: strtoull alone would
            // also take a sign, a "0x" or leading blanks, and "-1" would announce 2^64 - 1 bytes.
            std::string digits = line.substr(0, line.find(';'));
            digits.erase(digits.find_last_not_of(" \t") + 1);
            if (digits.empty() || digits.size() > 15 ||
                digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return void(state_ = State::Error);
            unsigned long long size = std::strtoull(digits.c_str(), nullptr, 16);
            remaining_ = size;
            chunk_ = size == 0 ? ChunkState::Trailer : ChunkState::Data;
        }
    }
}

} // namespace zunt
