#pragma once

// Writes the alpha extension of our built-in pictures: the run-length alpha stream, and the
// "VRN2TR00" application extension of a GIF or the "VRN2ALPA" APP15 marker of a JPEG. Used by
// the build-time tool qvalpha and by the decoders' tests.

#include <cstdint>
#include <string>
#include <vector>

namespace qvalpha {

using Bytes = std::vector<std::uint8_t>;

// The stream for a width x height picture of alpha values (rows from the top). Runs of 0 and
// 255 are coded as (value, count); every other value stands alone; no run crosses a row.
Bytes EncodeAlphaStream(const Bytes& alpha, int width, int height);

// The GIF with one alpha stream per frame in an application extension placed just before the
// trailer, so that it follows every frame. False when the GIF's blocks cannot be walked or the
// payload would not fit its 24-bit size.
bool AddGifAlpha(const Bytes& gif, const std::vector<Bytes>& streams, Bytes& out);

// The JPEG with the APP15 alpha marker right after its start-of-image marker. False when the
// data is not a JPEG or the stream does not fit one marker.
bool AddJpegAlpha(const Bytes& jpeg, const Bytes& stream, Bytes& out);

// Reads a binary PGM (P5, 8 bits) as alpha values.
bool ReadPgm(const std::string& path, Bytes& alpha, int& width, int& height);

} // namespace qvalpha
