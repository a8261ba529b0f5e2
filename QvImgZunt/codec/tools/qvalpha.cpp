// qvalpha: writes the alpha extension of a built-in picture.
//
//   qvalpha gif  <in.gif>  <out.gif> <alpha.pgm>...   one alpha picture per frame, screen-sized
//   qvalpha jpeg <in.jpg>  <out.jpg> <alpha.pgm>      the picture's size
//
// Alpha pictures are binary PGM files (P5, 8 bits), white opaque.

#include <QvImgZunt/codec/tools/AlphaExtensionWriter.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

int Fail(const char* message)
{
    std::fprintf(stderr, "qvalpha: %s\n", message);
    return 1;
}

bool ReadAll(const char* path, qvalpha::Bytes& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteAll(const char* path, const qvalpha::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || (std::strcmp(argv[1], "gif") != 0 && std::strcmp(argv[1], "jpeg") != 0))
        return Fail("usage: qvalpha gif|jpeg <in> <out> <alpha.pgm>...");
    const bool gif = std::strcmp(argv[1], "gif") == 0;
    if (!gif && argc != 5)
        return Fail("a JPEG takes exactly one alpha picture");
    qvalpha::Bytes input;
    if (!ReadAll(argv[2], input))
        return Fail("cannot read the picture");
    std::vector<qvalpha::Bytes> streams;
    for (int i = 4; i < argc; ++i) {
        qvalpha::Bytes alpha;
        int w = 0, h = 0;
        if (!qvalpha::ReadPgm(argv[i], alpha, w, h))
            return Fail("cannot read an alpha picture (binary PGM expected)");
        streams.push_back(qvalpha::EncodeAlphaStream(alpha, w, h));
    }
    qvalpha::Bytes output;
    const bool ok = gif ? qvalpha::AddGifAlpha(input, streams, output)
                        : qvalpha::AddJpegAlpha(input, streams[0], output);
    if (!ok)
        return Fail(gif ? "not a GIF whose blocks can be walked, or alpha too large"
                        : "not a JPEG, or alpha too large for one marker");
    if (!WriteAll(argv[3], output))
        return Fail("cannot write the output");
    return 0;
}
