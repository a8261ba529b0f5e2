/*
 * Derives a thumbnail's file name from a picture path and a snapshot's file name from a bare name.
 * Two helpers locate the file name and its extension dot within the last path component only.
 */
#include <ZuntThumbnail/ThumbnailPaths.h>

#include <cstring>

namespace zunt {
namespace {

// Where the file name starts, and where its extension's "." stands (npos when none).
size_t name_start(const std::string& path)
{
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? 0 : cut + 1;
}

size_t extension_dot(const std::string& path)
{
    size_t dot = path.rfind('.');
    // A dot before the start of the name belongs to a folder: "C:\a.b\pic" has no extension, so
    // its thumbnail is "C:\a.b\pic_ZuntThumbnail.jpg".
    return dot == std::string::npos || dot < name_start(path) ? std::string::npos : dot;
}

} // namespace

std::string ThumbnailPathOf(const std::string& picture_path)
{
    size_t dot = extension_dot(picture_path);
    return picture_path.substr(0, dot) + kThumbnailFileEnd;
}

bool IsThumbnailPath(const std::string& path)
{
    size_t dot = extension_dot(path);
    size_t start = name_start(path);
    size_t length = std::strlen(kThumbnailSuffix);
    // The length check keeps the compare inside the file name: "x_ZuntThumbnail.jpg" has start 0
    // and dot 15, so the 14-character suffix is compared from 1.
    if (dot == std::string::npos || dot - start < length)
        return false;
    return path.compare(dot - length, length, kThumbnailSuffix) == 0;
}

std::string SnapshotPathOf(const std::string& name)
{
    // Any drive colon or separator anywhere in the name rejects it, as do the names "." and "..".
    if (name.empty() || name == "." || name == ".." || name.find_first_of(":\\/") != std::string::npos)
        return {};
    return kSnapshotFolder + name + kSnapshotFileEnd;
}

} // namespace zunt
