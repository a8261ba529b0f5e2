/*
 * Answers the control's requests on local pictures with GDI+ and Windows file calls. Each method
 * stands alone and reports failure through an empty string or a negative size. The methods that
 * load or write pictures open a GDI+ session on the stack, which ends when they return.
 * GetThumbnail runs ThumbnailSource, draw_thumbnail and save_jpeg in that order. GetFlashSnapshot
 * takes pixels from the snapshot source and copies them into a bitmap before the same JPEG save.
 * JudgeDrop reuses GetFileSize to vet each dropped file.
 */
#include <ZuntThumbnail/ImageServices.h>

#include <ZuntThumbnail/ThumbnailPaths.h>

#include <platform/base/Text.h>
#include <platform/gdiplus/Gdiplus.h>
#include <platform/gdiplus/GdiplusSession.h>
#include <platform/kernel/File.h>
#include <platform/kernel/Handles.h>

#include <cstring>
#include <memory>
#include <optional>

namespace zunt {
namespace G = win::Gdiplus;
namespace {

// Matched at the end of the path without regard to case, so "PHOTO.JPG" counts and "a.jpg.txt"
// does not.
const char* const kPictureExtensions[] = {".gif", ".jpg", ".bmp", ".png", ".jpeg"};

// Saves as JPEG of quality 100; false when the encoder is missing or the file was not written.
bool save_jpeg(G::Image& picture, const std::string& path) { return G::SaveJpeg(picture, path.c_str(), kJpegQuality) == G::Ok; }

// Scales the source rectangle onto the whole thumbnail. A failed draw is tried again with a new
// Graphics, up to kThumbnailDrawAttempts times, before the thumbnail is given up.
bool draw_thumbnail(G::Image& picture, G::Bitmap& thumbnail, const SourceRect& s)
{
    for (int attempt = 0; attempt < kThumbnailDrawAttempts; ++attempt) {
        G::Graphics graphics(&thumbnail);
        if (graphics.DrawImage(&picture, G::Rect(0, 0, static_cast<win::INT>(thumbnail.GetWidth()),
                                                 static_cast<win::INT>(thumbnail.GetHeight())),
                               s.x, s.y, s.width, s.height, G::UnitPixel) == G::Ok)
            return true;
    }
    return false;
}

// Bounds requested thumbnail sides and snapshot sides to 1..kMaxPictureSide, so 0, negative sides
// and 8193 are refused before any bitmap is made.
bool side_ok(int side) { return side > 0 && side <= kMaxPictureSide; }

bool has_picture_extension(const std::string& path)
{
    for (const char* ext : kPictureExtensions) {
        size_t n = std::strlen(ext);
        if (path.size() >= n && win::EqualsNoCase(std::string_view(path).substr(path.size() - n), ext))
            return true;
    }
    return false;
}

// Rows are copied one at a time because the locked bitmap's Stride may exceed width times four
// bytes. The caller has already checked that pixels holds exactly width times height DWORDs.
bool copy_pixels(const ElementPicture& from, G::Bitmap& to)
{
    G::Rect all(0, 0, from.width, from.height);
    G::BitmapData data{};
    if (to.LockBits(&all, G::ImageLockModeWrite, G::PixelFormat32bppARGB, &data) != G::Ok)
        return false;
    for (int y = 0; y < from.height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride,
                    from.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(from.width),
                    static_cast<size_t>(from.width) * sizeof(win::DWORD));
    return to.UnlockBits(&data) == G::Ok;
}

} // namespace

SourceRect ThumbnailSource(int pw, int ph, int width, int height, int ratio_type)
{
    SourceRect s{0, 0, pw, ph};
    // Any ratio type but 1, or a picture with no size, keeps the whole picture.
    if (ratio_type != 1 || pw <= 0 || ph <= 0)
        return s;
    // Compared as pw / ph against width / height without division.
    long long left = static_cast<long long>(pw) * height;
    long long right = static_cast<long long>(width) * ph;
    // Example: a 300x400 picture for a 100x100 thumbnail gives 30000 < 40000, so the top 300 rows
    // are kept at full width: {0, 0, 300, 300}.
    if (left < right) {
        s.height = static_cast<int>(static_cast<long long>(pw) * height / width);
    } else if (left > right) {
        s.width = static_cast<int>(static_cast<long long>(ph) * width / height);
        s.x = (pw - s.width) / 2;
    }
    return s;
}

std::string ImageServices::GetThumbnail(const std::string& path, int width, int height, int ratio_type)
{
    if (path.empty() || !side_ok(width) || !side_ok(height))
        return {};
    G::GdiplusSession gdiplus;
    if (!gdiplus.Ok())
        return {};
    G::Image picture(path.c_str());
    if (picture.GetLastStatus() != G::Ok)
        return {};
    SourceRect source = ThumbnailSource(static_cast<int>(picture.GetWidth()), static_cast<int>(picture.GetHeight()),
                                        width, height, ratio_type);
    G::Bitmap thumbnail(width, height, G::PixelFormat24bppRGB);
    if (thumbnail.GetLastStatus() != G::Ok || !draw_thumbnail(picture, thumbnail, source))
        return {};
    // The output path comes from ThumbnailPathOf(path), and it is returned only when the JPEG save
    // reports success.
    std::string out = ThumbnailPathOf(path);
    return save_jpeg(thumbnail, out) ? out : std::string();
}

void ImageServices::DeleteThumbnail(const std::string& path)
{
    // Any path whose name does not mark a thumbnail is left untouched, whatever the caller passes
    // in.
    if (IsThumbnailPath(path))
        win::DeleteFile(path.c_str());
}

win::LONG ImageServices::GetFileSize(const std::string& path)
{
    win::HANDLE file = win::CreateFile(path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                       win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == win::INVALID_HANDLE_VALUE)
        return kFileSizeUnopenable;
    win::LARGE_INTEGER size{};
    bool known = win::GetFileSizeEx(file, &size);
    win::CloseHandle(file);
    if (!known)
        return kFileSizeUnknown;
    // Sizes from 2^31 bytes up do not fit a LONG. A 2,147,483,648-byte file returns
    // kFileSizeTooLarge, while one byte less returns its size.
    if (size.QuadPart >= (1ll << 31))
        return kFileSizeTooLarge;
    return static_cast<win::LONG>(size.QuadPart);
}

std::string ImageServices::GetImageWH(const std::string& path)
{
    if (path.empty())
        return {};
    G::GdiplusSession gdiplus;
    G::Image picture(path.c_str());
    // A failed session or load still gives the well-formed answer "0,0", so the result always
    // holds a comma.
    bool ok = gdiplus.Ok() && picture.GetLastStatus() == G::Ok;
    unsigned w = ok ? picture.GetWidth() : 0;
    unsigned h = ok ? picture.GetHeight() : 0;
    return std::to_string(w) + "," + std::to_string(h);
}

std::string ImageServices::GetFlashSnapshot(const std::string& name, win::IDispatch* element,
                                            IElementSnapshotSource* source)
{
    std::string out = SnapshotPathOf(name);
    ElementPicture picture;
    // An empty out means SnapshotPathOf refused the name, and that check comes before any capture.
    if (out.empty() || !element || !source || !source->Snapshot(element, picture))
        return {};
    // The pixel count must match width times height exactly, since copy_pixels reads width DWORDs
    // per row with no further check.
    if (!side_ok(picture.width) || !side_ok(picture.height) ||
        picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height))
        return {};
    G::GdiplusSession gdiplus;
    G::Bitmap bitmap(picture.width, picture.height, G::PixelFormat32bppARGB);
    if (!gdiplus.Ok() || bitmap.GetLastStatus() != G::Ok || !copy_pixels(picture, bitmap))
        return {};
    return save_jpeg(bitmap, out) ? out : std::string();
}

std::string ImageServices::GetCachedPath(const std::string& url, const std::vector<std::string>& domains,
                                         IBrowserCache* cache)
{
    std::string lower = url;
    win::MakeLower(lower);
    bool listed = false;
    // Each domain is searched, as given, as a substring of the lower-cased address; empty domains
    // are skipped.
    for (const std::string& d : domains)
        listed = listed || (!d.empty() && lower.find(d) != std::string::npos);
    std::string local;
    // The cache is asked with the address as it was passed in. Every miss, refusal or empty answer
    // returns the lower-cased address instead.
    if (lower.empty() || !listed || !cache || !cache->FindEntry(url, local) || local.empty())
        return lower;
    return local;
}

DropVerdict ImageServices::JudgeDrop(const std::vector<std::string>& paths)
{
    DropVerdict verdict;
    for (const std::string& p : paths) {
        win::DWORD attributes = win::GetFileAttributes(p.c_str());
        // Directories, missing files and names without a picture extension are refused without
        // being opened.
        bool ok = attributes != win::INVALID_FILE_ATTRIBUTES && !(attributes & win::FILE_ATTRIBUTE_DIRECTORY) &&
                  has_picture_extension(p);
        win::LONG size = ok ? GetFileSize(p) : 0;
        // Only sizes from 1 to kMaxDroppedPictureBytes pass. Empty files, the negative GetFileSize
        // codes and a 600000-byte picture all set any_refused.
        if (ok && size >= 1 && size <= kMaxDroppedPictureBytes)
            verdict.accepted.push_back(p);
        else
            verdict.any_refused = true;
    }
    return verdict;
}

} // namespace zunt
