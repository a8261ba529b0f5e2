/*
 * Encodes a captured web picture as a JPEG file in the temporary folder, and deletes such files
 * once they are old. SavePictureFile checks the size, hands the pixel buffer to the encoder, then
 * asks ReserveName for a fresh name, which it claims by creating an empty file. WriteBytes then
 * overwrites that file, and a failed write deletes it. SweepPictureFiles recognises the files only
 * by IsOurName's exact pattern and removes those last written more than keep_seconds ago.
 */
#include "PictureFile.h"

#include <platform/gdiplus/ImageCodecs.h>
#include <platform/kernel/File.h>
#include <platform/kernel/Path.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>

using namespace win;
namespace G = win::Gdiplus;
namespace fs = std::filesystem;

namespace zunt {

namespace {

constexpr const char* kPrefix = "img";
constexpr std::size_t kRandomDigits = 16;
constexpr int kNameAttempts = 16;

std::string TempFolder()
{
    char folder[MAX_PATH] = {};
    // GetTempPath answers 0 on failure, or a size larger than the buffer when the path does not
    // fit, and both give an empty string. On success the path ends in a backslash, which
    // ReserveName's concatenation relies on.
    const DWORD length = GetTempPath(sizeof folder, folder);
    return length > 0 && length < sizeof folder ? std::string(folder, length) : std::string();
}

bool IsOurName(const std::string& name)
{
    // The exact length is 3 + 16 + 4 = 23 characters. The prefix and extension are compared
    // case-sensitively, while isxdigit accepts hex digits in either case.
    if (name.size() != 3 + kRandomDigits + 4 || name.compare(0, 3, kPrefix) != 0 || name.compare(name.size() - 4, 4, ".jpg") != 0)
        return false;
    for (std::size_t i = 3; i < 3 + kRandomDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// A new empty file of our naming, made with CREATE_NEW so that the name is ours alone.
std::optional<std::string> ReserveName()
{
    const std::string folder = TempFolder();
    if (folder.empty())
        return std::nullopt;
    // Seeded once per process, so every later name continues the same sequence.
    static std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        char digits[kRandomDigits + 1];
        // "%016llx" always gives 16 zero-padded lowercase hex digits, so each name passes
        // IsOurName. The array's 17th byte holds the NUL.
        std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
        const std::string path = folder + kPrefix + digits + ".jpg";
        // CREATE_NEW fails when the name already exists, so a collision simply tries another
        // random name.
        HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return path;
        }
    }
    // Reached after kNameAttempts failed creations, for example when the folder cannot be written.
    return std::nullopt;
}

bool WriteBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
    // CREATE_ALWAYS truncates the reserved empty file.
    HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    for (std::size_t at = 0; ok && at < bytes.size();) {
        // WriteFile takes a DWORD count, so at most 1 GiB goes per call. A 2.5 GiB buffer needs at
        // least three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, std::size_t{1} << 30));
        DWORD written = 0;
        // A call that writes nothing counts as failure, so the loop cannot spin without progress.
        ok = WriteFile(file, bytes.data() + at, chunk, &written, nullptr) && written > 0;
        at += written;
    }
    // The handle is closed on every path, and a failed close also answers false.
    return CloseHandle(file) && ok;
}

} // namespace

std::optional<std::string> SavePictureFile(WebPicture picture, std::optional<int> quality)
{
    // The buffer must hold exactly one element per pixel: width × height.
    if (!PictureSizeFits(picture.width, picture.height) ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return std::nullopt;
    // Encoded straight from the engine's pixels: a picture may be as tall as a JPEG can be, past
    // what a drawing surface of ours holds, and it is not drawn on any more.
    G::codec::Picture pixels;
    pixels.width = static_cast<UINT>(picture.width);
    pixels.height = static_cast<UINT>(picture.height);
    pixels.format = G::PixelFormat24bppRGB;
    pixels.pixels = std::move(picture.pixels);
    // A quality of 0 or less is the lowest the encoder has, not its default.
    std::vector<BYTE> jpeg;
    // A given quality is clamped to 0..100, so 150 becomes 100 and -5 becomes 0. An empty result
    // counts as failure too.
    if (G::codec::EncodeJpeg(pixels, quality ? std::clamp(*quality, 0, 100) : G::codec::kDefaultJpegQuality, jpeg) !=
            G::Ok ||
        jpeg.empty())
        return std::nullopt;
    // Releases the raw pixels before the file work, so only the JPEG bytes stay held.
    pixels.pixels = {};
    const auto path = ReserveName();
    if (!path)
        return std::nullopt;
    if (!WriteBytes(*path, jpeg)) {
        // Removes the reserved file, which may be empty or partly written.
        DeleteFile(path->c_str());
        return std::nullopt;
    }
    return path;
}

void SweepPictureFiles(long long keep_seconds)
{
    const auto folder = ToLinuxPath(TempFolder());
    if (!folder)
        return;
    std::error_code error;
    // Taken once, so every entry's age is measured against the same instant.
    const auto now = fs::file_time_type::clock::now();
    // A folder that cannot be opened sets error and yields no entries.
    for (const auto& entry : fs::directory_iterator(*folder, error)) {
        if (!entry.is_regular_file(error) || !IsOurName(entry.path().filename().string()))
            continue;
        // A file whose write time cannot be read keeps error set and is not removed. With
        // keep_seconds 86400, a file written 86401 seconds ago is deleted.
        const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - entry.last_write_time(error)).count();
        if (!error && age > keep_seconds)
            fs::remove(entry.path(), error);
    }
}

} // namespace zunt
