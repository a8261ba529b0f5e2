#include "PictureFile.h"

#include <platform/gdiplus/Bitmap.h>
#include <platform/gdiplus/Gdiplus.h>
#include <platform/gdiplus/GdiplusSession.h>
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
    const DWORD length = GetTempPath(sizeof folder, folder);
    return length > 0 && length < sizeof folder ? std::string(folder, length) : std::string();
}

bool IsOurName(const std::string& name)
{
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
    static std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        char digits[kRandomDigits + 1];
        std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
        const std::string path = folder + kPrefix + digits + ".jpg";
        HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return path;
        }
    }
    return std::nullopt;
}

bool WritePixels(G::Bitmap& bitmap, const WebPicture& picture)
{
    G::Rect all(0, 0, picture.width, picture.height);
    G::BitmapData data{};
    if (bitmap.LockBits(&all, G::ImageLockModeWrite, G::PixelFormat32bppARGB, &data) != G::Ok)
        return false;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(static_cast<BYTE*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride,
                    picture.pixels.data() + static_cast<std::size_t>(y) * picture.width,
                    static_cast<std::size_t>(picture.width) * 4);
    return bitmap.UnlockBits(&data) == G::Ok;
}

} // namespace

std::optional<std::string> SavePictureFile(const WebPicture& picture, std::optional<int> quality)
{
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return std::nullopt;
    G::GdiplusSession gdiplus;
    if (!gdiplus.Ok())
        return std::nullopt;
    G::Bitmap bitmap(picture.width, picture.height, G::PixelFormat24bppRGB);
    if (bitmap.GetLastStatus() != G::Ok || !WritePixels(bitmap, picture))
        return std::nullopt;
    const auto path = ReserveName();
    if (!path)
        return std::nullopt;
    // A quality of 0 or less is the lowest the encoder has, not its default.
    std::optional<ULONG> value;
    if (quality)
        value = static_cast<ULONG>(std::max(*quality, 0));
    if (G::SaveJpeg(bitmap, path->c_str(), value) != G::Ok) {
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
    const auto now = fs::file_time_type::clock::now();
    for (const auto& entry : fs::directory_iterator(*folder, error)) {
        if (!entry.is_regular_file(error) || !IsOurName(entry.path().filename().string()))
            continue;
        const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - entry.last_write_time(error)).count();
        if (!error && age > keep_seconds)
            fs::remove(entry.path(), error);
    }
}

} // namespace zunt
