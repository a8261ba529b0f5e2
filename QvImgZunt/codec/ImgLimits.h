#pragma once

// Every bound the decoders work to, in one place. Pictures come from web pages, so sizes are
// capped before anything is allocated for them.

#include <platform/base/PictureLimits.h>

#include <cstddef>

namespace imgcodec {

// Largest width or height of a decoded picture, in pixels; and the system's bound on its pixel
// count, which a header's claim is held to before anything is allocated for it.
inline constexpr int kMaxDimension = 16384;
inline constexpr std::size_t kMaxPixels = win::kMaxPicturePixels;
// Bytes per output pixel of the control's buffers.
inline constexpr int kOutputBytesPerPixel = 4;
// Sniffing looks at this many leading bytes of a file.
inline constexpr std::size_t kSniffBytes = 256;
// A file read whole into memory (BMP, GIF) may be at most this large.
inline constexpr std::size_t kMaxFileBytes = 256u << 20;

// Colour tables are always handed to the row converter at full size, so that an index read from
// the data can never leave them.
inline constexpr int kPaletteEntries = 256;
inline constexpr int kBmpPaletteEntryBytes = 4;
inline constexpr int kGifPaletteEntryBytes = 3;

// BMP headers.
inline constexpr std::size_t kBmpFileHeaderBytes = 14;
inline constexpr std::size_t kBmpInfoHeaderBytes = 40;

// GIF LZW: codes are at most 12 bits wide, so the table has 4096 entries.
inline constexpr int kLzwMaxBits = 12;
inline constexpr int kLzwTableSize = 1 << kLzwMaxBits;
// Minimum code sizes accepted; above 11 the clear code would not leave room in the table.
inline constexpr int kLzwMinCodeSizeLow = 1;
inline constexpr int kLzwMinCodeSizeHigh = 11;

// JPEG: saved APP15 markers, the library's message buffer, and the memory the library may take
// for its own work arrays (progressive pictures keep all coefficients).
inline constexpr unsigned kJpegMarkerLimit = 0x10000;
inline constexpr std::size_t kJpegMessageBytes = 200;
inline constexpr long kJpegMaxLibraryMemory = 512L << 20;
// A progressive JPEG is read scan by scan, each over the whole picture. Encoders write ten or so
// and none more than a few hundred; a file that repeats a scan thousands of times costs minutes
// of the page's thread while it weighs a few hundred kilobytes, so past this it is refused.
inline constexpr int kJpegMaxScans = 500;
// A JPEG written into memory starts with this much room and doubles it as it goes.
inline constexpr std::size_t kJpegOutputChunkBytes = 16384;
inline constexpr int kJpegMaxMarkerNumber = 15;
inline constexpr std::size_t kJpegMaxMarkerBytes = 65533;
inline constexpr int kJpegMaxEncodeDimension = 65500;

} // namespace imgcodec
