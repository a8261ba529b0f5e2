#pragma once

// An HTTP response read incrementally: feed it bytes as they arrive; it finds the end of the
// header block, then takes the body apart by Content-Length, chunked transfer coding, or the
// end of the connection.

#include <cstdint>
#include <string>
#include <string_view>

namespace zunt {

inline constexpr size_t kMaxResponseHeaderBytes = 64 * 1024;
inline constexpr size_t kMaxChunkLineBytes = 1024;

class ResponseReader {
public:
    enum class State {
        Head,       // collecting the status line and headers
        Body,       // headers complete; body bytes go to the decoded buffer
        Done,       // the body has ended; the connection may close
        Error,      // the response cannot be taken apart
    };

    // Feeds bytes from the connection. A 1xx interim response is skipped.
    void Feed(std::string_view bytes);
    // The connection ended: a close-delimited body is complete, anything else is an error.
    void End();

    State GetState() const { return state_; }
    const std::string& Head() const { return head_; }
    // The status code of the final response, or -1 when its status line is malformed.
    int Status() const { return status_; }
    // Decoded body bytes not taken yet.
    std::string& Pending() { return pending_; }

private:
    void feed_head();
    void start_body();
    void feed_body(std::string_view bytes);
    void feed_chunked();

    enum class Framing { Length, Chunked, Close };
    enum class ChunkState { Size, Data, DataEnd, Trailer };

    State state_ = State::Head;
    int status_ = -1;
    std::string buffer_;
    std::string head_;
    std::string pending_;
    Framing framing_ = Framing::Close;
    std::uint64_t remaining_ = 0;
    ChunkState chunk_ = ChunkState::Size;
};

} // namespace zunt
