#include <tests/support/HostilePictures.h>

#include <tests/support/HostileJpeg.h>

namespace testsupport {

std::vector<std::uint8_t> ClaimingGif()
{
    return {
        'G', 'I', 'F', '8', '9', 'a',
        0x00, 0x40, 0x00, 0x40,             // screen 16384 x 16384
        0x80, 0x00, 0x00,                   // a global table of two entries, background, aspect
        0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, // the table
        0x2C, 0, 0, 0, 0, 0x00, 0x40, 0x00, 0x40, 0x00, // an image of the whole screen
        0x02, 0x02, 0x4C, 0x01, 0x00,       // LZW code size 2, one block of two bytes
        0x3B,                               // trailer
    };
}

std::vector<std::uint8_t> ClaimingRleBmp()
{
    return {
        'B', 'M', 64, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0, // file header: size, reserved, pixels at 58
        40, 0, 0, 0,                                  // info header size
        0x00, 0x40, 0, 0, 0x00, 0x40, 0, 0,           // 16384 x 16384
        1, 0, 8, 0,                                   // one plane, 8 bits
        1, 0, 0, 0,                                   // BI_RLE8
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,           // image size, resolution
        1, 0, 0, 0, 0, 0, 0, 0,                       // one colour used
        0x20, 0x40, 0x60, 0,                          // the palette
        0, 0, 0, 0,                                   // two ends of line
        0, 1,                                         // end of bitmap
    };
}

std::vector<HostilePicture> HostilePictures()
{
    return {
        {"a GIF screen of 16384 x 16384", "gif", ClaimingGif()},
        {"an RLE BMP of 16384 x 16384", "bmp", ClaimingRleBmp()},
        {"a JPEG of 16384 x 16384 cut after its scan header", "jpg", ClaimingJpegHeader(16384, 16384)},
        // Each a few hundred kilobytes, under what a page may drop on the upload control.
        {"a JPEG repeating its refining last scan 20000 times", "jpg",
         RepeatedScanJpeg(16, 12, ScanScript::Refining, 20000)},
        {"a JPEG repeating a full-precision scan 20000 times", "jpg",
         RepeatedScanJpeg(32, 24, ScanScript::FullPrecision, 20000)},
    };
}

} // namespace testsupport
