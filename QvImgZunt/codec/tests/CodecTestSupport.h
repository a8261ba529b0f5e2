#pragma once

// Helpers of the decoder tests: a temporary folder with its own prefix, running the reference
// tools, decoded pictures as plain vectors, and giflib's reading of the same files.

#include <QvImgZunt/codec/ImageDecoders.h>

#include <cstdint>
#include <string>
#include <vector>

namespace codectest {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary folder, with ZUNT_PREFIX pointing inside it;
// removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs a shell command line; true when it exits with 0.
bool Run(const std::string& command);
Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);

// A decoded picture: pixels as 0xAARRGGBB values, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    int delay = 0;
    std::vector<std::uint32_t> pixels;
    bool ok = false;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Takes over a decoder's buffer (freeing it) as a Picture.
Picture TakePixels(win::BYTE* buffer, int width, int height, int stride);

Picture DecodeBmp(const Bytes& file);
Picture DecodeJpeg(const Bytes& file, bool withAlpha = true);
Picture DecodeGif(const Bytes& file, int frame, bool withAlpha = true);

// Reads a binary PPM (P6) or PGM (P5) as opaque pixels, as djpeg and convert write them.
Picture ReadPnm(const std::string& path);
// Reads an RGBA stream written by convert ("rgba:" output) of the given size.
Picture ReadRgba(const std::string& path, int width, int height);

// Frame `frame` composited from giflib's DGifSlurp under the decoder's rules; ok false when
// giflib cannot read the file.
Picture GiflibComposite(const std::string& path, int frame);

// Writes a GIF with giflib: one colour map, and frames given as index rasters.
struct GifFrameSpec {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    int disposal = -1;        // -1: no graphic control extension
    int transparentIndex = -1;
    int delay = 0;
    std::vector<std::uint8_t> indexes;
    std::vector<std::uint8_t> localColours; // r, g, b triples; empty for none
};
bool WriteGif(const std::string& path, int width, int height, const std::vector<std::uint8_t>& globalColours,
              const std::vector<GifFrameSpec>& frames);

// The largest difference of a colour channel between two pictures of the same size (alpha
// compared too); -1 when the sizes differ.
int MaxDifference(const Picture& a, const Picture& b);

} // namespace codectest
