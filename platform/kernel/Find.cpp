#include <platform/base/Errors.h>
#include <platform/base/Text.h>
#include <platform/kernel/File.h>
#include <platform/kernel/Find.h>
#include <platform/kernel/KernelInternal.h>
#include <platform/kernel/Path.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace win {

namespace {

// Seconds between 1601-01-01 (the FILETIME epoch) and 1970-01-01.
constexpr ULONGLONG kEpochDifference = 11644473600ull;
constexpr ULONGLONG kTicksPerSecond = 10000000ull;
constexpr ULONGLONG kNanosecondsPerTick = 100;

class FindObject : public KernelObject {
public:
    std::vector<WIN32_FIND_DATA> found;
    size_t next = 0;
};

FILETIME filetime_of(const timespec& time)
{
    ULONGLONG ticks = (static_cast<ULONGLONG>(time.tv_sec) + kEpochDifference) * kTicksPerSecond +
                      static_cast<ULONGLONG>(time.tv_nsec) / kNanosecondsPerTick;
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

bool fill(const std::string& folder, const std::string& name, WIN32_FIND_DATA& data)
{
    if (name.size() >= MAX_PATH)
        return false;
    struct stat st{};
    std::string path = folder + "/" + name;
    if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0)
        return false;
    data = {};
    data.dwFileAttributes = FileAttributesOf(name, st);
    data.ftCreationTime = filetime_of(st.st_ctim);
    data.ftLastAccessTime = filetime_of(st.st_atim);
    data.ftLastWriteTime = filetime_of(st.st_mtim);
    ULONGLONG size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
    std::memcpy(data.cFileName, name.c_str(), name.size() + 1);
    return true;
}

// Folder and pattern of "C:\dir\*.txt"; a pattern without a folder part is in the current one.
std::pair<std::string, std::string> split_pattern(const std::string& pattern)
{
    size_t slash = pattern.find_last_of("\\/");
    if (slash == std::string::npos) {
        if (pattern.size() >= 2 && pattern[1] == ':')
            return {pattern.substr(0, 2), pattern.substr(2)};
        return {".", pattern};
    }
    return {pattern.substr(0, slash + 1), pattern.substr(slash + 1)};
}

std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir))
        names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        bool a_dots = a == "." || a == "..";
        bool b_dots = b == "." || b == "..";
        if (a_dots != b_dots)
            return a_dots;
        int order = CompareNoCase(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

} // namespace

bool MatchesWildcard(const char* pattern, const char* name)
{
    if (std::strcmp(pattern, "*.*") == 0)
        return true;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' ||
                   std::tolower(static_cast<unsigned char>(*pattern)) == std::tolower(static_cast<unsigned char>(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data)
{
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto [folder, wildcard] = split_pattern(pattern);
    auto linux_folder = ToLinuxPath(folder);
    if (!linux_folder)
        return INVALID_HANDLE_VALUE;
    struct stat st{};
    if (stat(linux_folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || wildcard.empty()) {
        SetLastError(wildcard.empty() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto canonical = CanonicalWindowsPath(folder);
    bool drive_root = canonical && canonical->size() == 3;
    auto search = std::make_shared<FindObject>();
    for (const auto& name : names_in(*linux_folder)) {
        if (drive_root && (name == "." || name == ".."))
            continue;
        WIN32_FIND_DATA entry;
        if (MatchesWildcard(wildcard.c_str(), name.c_str()) && fill(*linux_folder, name, entry))
            search->found.push_back(entry);
    }
    if (search->found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = search->found[0];
    search->next = 1;
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(std::move(search));
}

BOOL FindNextFile(HANDLE search, LPWIN32_FIND_DATA data)
{
    auto object = LookupHandleOf<FindObject>(search);
    if (!object)
        return FALSE;
    if (object->next >= object->found.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = object->found[object->next++];
    return TRUE;
}

BOOL FindClose(HANDLE search)
{
    if (!LookupHandleOf<FindObject>(search))
        return FALSE;
    RemoveHandle(search);
    return TRUE;
}

} // namespace win
