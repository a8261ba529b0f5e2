#pragma once

// Picture files that ask for far more than they weigh, for the tests of every decoder: headers
// that claim 16384 x 16384 pixels (a gigabyte of pixels) in a few dozen bytes, and a progressive
// JPEG that repeats its last scan until its decode would take minutes.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct HostilePicture {
    std::string name;
    std::string extension; // "gif", "bmp", "jpg"
    std::vector<std::uint8_t> bytes;
};

// A 40-byte GIF whose screen and one image claim 16384 x 16384 pixels.
std::vector<std::uint8_t> ClaimingGif();
// A 64-byte RLE8 BMP of 16384 x 16384 pixels that ends its bitmap at once.
std::vector<std::uint8_t> ClaimingRleBmp();
// The three claiming headers (the GIF, the RLE BMP, a JPEG cut after its scan header) and two
// progressive JPEGs whose last scan is repeated 20,000 times, one refining, one at full precision.
std::vector<HostilePicture> HostilePictures();

} // namespace testsupport
