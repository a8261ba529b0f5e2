// Feeds arbitrary bytes to the picture decoders; any crash, leak or undefined behaviour is a bug.
// Built with clang only: cmake -DCMAKE_CXX_COMPILER=clang++ -DZUNT_SANITIZE=ON, then
// bin/gdiplus_decode_fuzzer platform/gdiplus/fuzz/corpus

#include <platform/gdiplus/ImageCodecs.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    win::Gdiplus::codec::Picture picture;
    if (win::Gdiplus::codec::Decode({data, size}, picture) == win::Gdiplus::Ok) {
        // A decoded picture always has a buffer of exactly its size.
        if (picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height)
            __builtin_trap();
    }
    return 0;
}
