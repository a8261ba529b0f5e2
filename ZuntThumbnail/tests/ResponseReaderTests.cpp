#include <ZuntThumbnail/ResponseReader.h>

#include <gtest/gtest.h>

#include <string>

namespace zunt {
namespace {

using State = ResponseReader::State;

// Reads a whole answer, fed in pieces of the given size, to its end.
State Read(const std::string& bytes, size_t piece, std::string* body = nullptr)
{
    ResponseReader reader;
    for (size_t at = 0; at < bytes.size(); at += piece)
        reader.Feed(std::string_view(bytes).substr(at, piece));
    reader.End();
    if (body)
        *body = reader.Pending();
    return reader.GetState();
}

// A head of exactly `size` bytes, its last header padded out.
std::string HeadOf(size_t size)
{
    const std::string start = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nX-Pad: ", end = "\r\n\r\n";
    return start + std::string(size - start.size() - end.size(), 'p') + end;
}

// A chunked body whose one chunk-size line is `size` bytes long, padded with an extension.
std::string ChunkLineOf(size_t size)
{
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;" + std::string(size - 2, 'x') +
           "\r\nabc\r\n0\r\n\r\n";
}

// The limits hold however the bytes arrive: one piece, or a byte at a time.
TEST(ResponseReader, LimitsDoNotDependOnHowTheBytesArrive)
{
    struct Case {
        const char* name;
        std::string bytes;
        State state;
    };
    const Case cases[] = {
        {"a head at the limit", HeadOf(kMaxResponseHeaderBytes), State::Done},
        {"a head a byte over", HeadOf(kMaxResponseHeaderBytes + 1), State::Error},
        {"a chunk line at the limit", ChunkLineOf(kMaxChunkLineBytes), State::Done},
        {"a chunk line a byte over", ChunkLineOf(kMaxChunkLineBytes + 1), State::Error},
    };
    for (const Case& c : cases)
        for (size_t piece : {c.bytes.size(), size_t{1}})
            EXPECT_EQ(Read(c.bytes, piece), c.state) << c.name << ", pieces of " << piece;
}

TEST(ResponseReader, ChunkSizesAreHexadecimalDigitsOnly)
{
    const std::pair<const char*, State> cases[] = {
        {"3", State::Done},   {"03 ;ext=1", State::Done}, {"-1", State::Error}, {"+3", State::Error},
        {" 3", State::Error}, {"0x3", State::Error},      {"", State::Error},
    };
    for (const auto& [size, state] : cases) {
        std::string answer =
            std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n") + size + "\r\nabc\r\n0\r\n\r\n";
        EXPECT_EQ(Read(answer, answer.size()), state) << '"' << size << '"';
    }
}

TEST(ResponseReader, InterimAnswersAreSkipped)
{
    std::string interim;
    for (int i = 0; i < 2000; ++i)
        interim += "HTTP/1.1 100 Continue\r\n\r\n";
    std::string body;
    EXPECT_EQ(Read(interim + "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 4096, &body), State::Done);
    EXPECT_EQ(body, "ok");
}

} // namespace
} // namespace zunt
