#pragma once

// The JPEG files picture clips travel as: one file per picture in the member's temporary folder,
// named "img" + 16 random hexadecimal digits + ".jpg", reserved when it is made so that two
// browsers never share one. Files older than kPictureKeepSeconds are swept when the band starts
// in a process, by then the posting page has long taken them.

#include <platform/web/WebPicture.h>

#include <optional>
#include <string>

namespace zunt {

inline constexpr int kElementJpegQuality = 80;
inline constexpr long long kPictureKeepSeconds = 24 * 60 * 60;

// Writes the picture; the file's Windows path, or nothing when the file could not be made or
// the encoder failed (no half-written file is left). quality: none for the encoder's default.
std::optional<std::string> SavePictureFile(win::WebPicture picture, std::optional<int> quality);

// Deletes our picture files in the temporary folder that are older than keep_seconds.
void SweepPictureFiles(long long keep_seconds = kPictureKeepSeconds);

} // namespace zunt
