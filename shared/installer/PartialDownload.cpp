/*
 * Creates and clears the engine's temporary download files in a folder. CreatePartialFile makes an
 * empty file under a fresh random name and returns its path for the caller to reopen.
 * RemoveStalePartialFiles deletes such files left by an earlier run and matches only names that
 * IsPartialFileName accepts, names that no manifest may give an installed file.
 */
#include <shared/installer/PartialDownload.h>

#include <shared/installer/ManifestRules.h>

#include <platform/base/Errors.h>
#include <platform/kernel/File.h>
#include <platform/kernel/Find.h>
#include <platform/kernel/Handles.h>

#include <cstdio>
#include <random>

using namespace win;

namespace {

constexpr int kCreateAttempts = 8;

std::string RandomName()
{
    // Seeded once per thread from random_device; %016llx gives exactly 16 lower-case digits,
    // zero-padded, as IsPartialFileName requires.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    char digits[kPartialRandomDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(generator()));
    return std::string(kPartialPrefix) + digits + std::string(kPartialSuffix);
}

} // namespace

std::optional<std::string> CreatePartialFile(const std::string& folder)
{
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        std::string path = folder + "\\" + RandomName();
        // CREATE_NEW fails when the name is taken, so an existing file is never reused; the handle
        // is closed at once and only the path is returned.
        HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return path;
        }
        // Only a name clash is retried, up to kCreateAttempts times; any other failure ends the
        // attempts.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return std::nullopt;
    }
    return std::nullopt;
}

void RemoveStalePartialFiles(const std::string& folder)
{
    std::string pattern = folder + "\\" + std::string(kPartialPrefix) + "*" + std::string(kPartialSuffix);
    WIN32_FIND_DATA found{};
    HANDLE search = FindFirstFile(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // The wildcard can match names that are not exact temporary names, so each one is checked
        // again and folders are skipped; a failed delete is ignored.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsPartialFileName(found.cFileName))
            DeleteFile((folder + "\\" + found.cFileName).c_str());
    } while (FindNextFile(search, &found));
    FindClose(search);
}
