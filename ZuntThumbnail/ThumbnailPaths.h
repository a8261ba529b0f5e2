#pragma once

// The names of the control's files: a thumbnail beside its picture, a snapshot in the root of
// drive C:. Every rule looks only at the last component of the path, so that a "." in a folder
// name is never taken for the extension and no rule reads before the start of its text.

#include <string>

namespace zunt {

inline constexpr char kThumbnailSuffix[] = "_ZuntThumbnail";
inline constexpr char kThumbnailFileEnd[] = "_ZuntThumbnail.jpg";
inline constexpr char kSnapshotFileEnd[] = "_ZuntFlashSnapshot.jpg";
inline constexpr char kSnapshotFolder[] = "C:\\";

// The path up to the file name's last "." followed by "_ZuntThumbnail.jpg"; a file name
// without "." keeps its folder and gets the suffix after its whole name.
std::string ThumbnailPathOf(const std::string& picture_path);
// Whether the file name, before its last ".", ends in "_ZuntThumbnail".
bool IsThumbnailPath(const std::string& path);
// "C:\" + name + "_ZuntFlashSnapshot.jpg", or "" when the name is not a plain file name (empty,
// with a drive, a separator, or a "." or ".." component).
std::string SnapshotPathOf(const std::string& name);

} // namespace zunt
