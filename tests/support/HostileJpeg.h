#pragma once

// Pictures that cost more to decode than they weigh, made by the tests themselves with libjpeg.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum class ScanScript {
    // libjpeg's own progression: its last scan refines one bit, so a repeat of it asks for a bit
    // that is no longer there (a progression the library only warns of).
    Refining,
    // Every scan at full precision (Al = 0): a repeat of the last one is a scan like any other,
    // and the library would read it without a word.
    FullPrecision,
};

// A progressive JPEG of width x height pixels (a colour gradient) whose last scan follows it
// `repeats` more times before the end-of-image marker.
std::vector<std::uint8_t> RepeatedScanJpeg(int width, int height, ScanScript script, int repeats);

// A small baseline JPEG whose frame header claims width x height pixels, cut right after its scan
// header: a few hundred bytes that ask for the whole picture.
std::vector<std::uint8_t> ClaimingJpegHeader(int width, int height);

// A baseline JPEG of width x height pixels of slow colour waves, written to `path` a row at a
// time, so that a camera-size picture costs the test no more than a row. The colour of a pixel
// is SmoothColour's. False when the file cannot be written.
bool WriteSmoothJpeg(const std::string& path, int width, int height);
// Red, green and blue of the wave picture at (x, y), as 0xRRGGBB.
std::uint32_t SmoothColour(int x, int y);

} // namespace testsupport
