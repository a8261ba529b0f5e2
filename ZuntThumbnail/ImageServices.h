#pragma once

// The control's synchronous services on local files: thumbnails, sizes, element snapshots,
// cache paths and the rule for dropped pictures. Each call starts GDI+ and shuts it down around
// its own work. Paths are Windows paths in the platform's 8-bit text.

#include <ZuntThumbnail/IBrowserCache.h>
#include <ZuntThumbnail/IElementSnapshotSource.h>

#include <platform/base/Types.h>

#include <string>
#include <vector>

namespace zunt {

inline constexpr int kThumbnailDrawAttempts = 10;
inline constexpr win::ULONG kJpegQuality = 100;
// The largest thumbnail or snapshot side; script asks for the size, so it is bounded.
inline constexpr int kMaxPictureSide = 8192;
inline constexpr std::int64_t kMaxDroppedPictureBytes = 512000;

inline constexpr win::LONG kFileSizeUnopenable = -1;
inline constexpr win::LONG kFileSizeUnknown = -2;
inline constexpr win::LONG kFileSizeTooLarge = -3;

struct DropVerdict {
    std::vector<std::string> accepted;
    bool any_refused = false;
};

class ImageServices {
public:
    // The thumbnail's path, or "" when nothing was written (bad arguments, a picture GDI+ cannot
    // load or draw, or a file that could not be saved).
    static std::string GetThumbnail(const std::string& path, int width, int height, int ratio_type);
    // Deletes the file only when its name marks it as a thumbnail.
    static void DeleteThumbnail(const std::string& path);
    static win::LONG GetFileSize(const std::string& path);
    // "width,height", "0,0" for no picture, "" for an empty path.
    static std::string GetImageWH(const std::string& path);
    // The snapshot's path, or "" when the name is not plain or nothing was written.
    static std::string GetFlashSnapshot(const std::string& name, win::IDispatch* element, IElementSnapshotSource* source);
    // The cached file of an address holding one of the domains, else the address lower-cased.
    static std::string GetCachedPath(const std::string& url, const std::vector<std::string>& domains, IBrowserCache* cache);
    // Splits a drop into the pictures to report and whether any was refused.
    static DropVerdict JudgeDrop(const std::vector<std::string>& paths);
};

// The source rectangle of a thumbnail: with ratio type 1, cut to the requested aspect (the top
// of a taller picture, the centre of a wider one); else the whole picture.
struct SourceRect {
    int x, y, width, height;
    friend bool operator==(const SourceRect&, const SourceRect&) = default;
};
SourceRect ThumbnailSource(int picture_width, int picture_height, int width, int height, int ratio_type);

} // namespace zunt
