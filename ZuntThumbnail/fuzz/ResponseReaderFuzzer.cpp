// Feeds arbitrary bytes to the answer's reader, once whole and once in pieces whose size the
// first byte chooses: it must never crash, never give more body than it was fed, and reach the
// same end with the same body however the bytes arrived.

#include <ZuntThumbnail/ResponseReader.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct Outcome {
    zunt::ResponseReader::State state;
    int status;
    std::string head;
    std::string body;
};

Outcome read_all(std::string_view bytes, size_t piece)
{
    zunt::ResponseReader reader;
    std::string body;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        reader.Feed(bytes.substr(at, piece));
        // The body is taken as it comes, as the transport does.
        body += reader.Pending();
        reader.Pending().clear();
    }
    reader.End();
    body += reader.Pending();
    return {reader.GetState(), reader.Status(), reader.Head(), body};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    size_t piece = 1 + data[0] % 64;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    Outcome whole = read_all(bytes, bytes.size() + 1);
    Outcome pieces = read_all(bytes, piece);
    if (whole.body.size() > bytes.size() || whole.head.size() > zunt::kMaxResponseHeaderBytes)
        std::abort();
    if (whole.state != pieces.state || whole.status != pieces.status || whole.head != pieces.head)
        std::abort();
    // A reader that failed midway may have passed on less of the body; one that did not, the same.
    if (whole.state != zunt::ResponseReader::State::Error && whole.body != pieces.body)
        std::abort();
    return 0;
}
