#include <platform/base/Errors.h>
#include <platform/base/Prefix.h>
#include <platform/base/Text.h>
#include <platform/kernel/KernelInternal.h>
#include <platform/kernel/Path.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace win {

namespace {

constexpr char kPrefixDrive = 'C';
constexpr char kRootDrive = 'Z';

struct ParsedPath {
    char drive = 0;
    std::vector<std::string> parts;
    bool trailing = false;
};

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool valid_component(std::string_view part)
{
    for (unsigned char c : part)
        if (c < 32 || std::strchr("<>:\"|?*", c))
            return false;
    return true;
}

// Windows drops trailing dots and spaces of a component, except of "." and "..".
std::string trim_component(std::string_view part)
{
    if (part == "." || part == "..")
        return std::string(part);
    size_t end = part.size();
    while (end > 0 && (part[end - 1] == '.' || part[end - 1] == ' '))
        --end;
    return std::string(part.substr(0, end));
}

// Adds the components of text to path, resolving "." and "..".
bool append_components(ParsedPath& path, std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        size_t end = i;
        while (end < text.size() && !is_separator(text[end]))
            ++end;
        std::string part = trim_component(text.substr(i, end - i));
        i = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!path.parts.empty())
                path.parts.pop_back();
            continue;
        }
        if (!valid_component(part)) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        path.parts.push_back(std::move(part));
    }
    return true;
}

std::optional<ParsedPath> parse_current_directory();

std::optional<ParsedPath> parse(std::string_view text)
{
    if (text.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    ParsedPath path;
    path.trailing = is_separator(text.back());
    if (text.size() >= 2 && is_separator(text[0]) && is_separator(text[1])) {
        SetLastError(ERROR_PATH_NOT_FOUND); // UNC and device paths
        return std::nullopt;
    }
    if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))) {
        path.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        text.remove_prefix(2);
        if (text.empty() || !is_separator(text[0])) { // "C:x": relative to the drive's current folder
            auto current = parse_current_directory();
            if (current && current->drive == path.drive)
                path.parts = current->parts;
        }
    } else if (is_separator(text[0])) {
        auto current = parse_current_directory();
        if (!current)
            return std::nullopt;
        path.drive = current->drive;
    } else {
        auto current = parse_current_directory();
        if (!current)
            return std::nullopt;
        path = *current;
        path.trailing = is_separator(text.back());
    }
    if (path.drive != kPrefixDrive && path.drive != kRootDrive) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    if (!append_components(path, text))
        return std::nullopt;
    return path;
}

std::optional<ParsedPath> parse_current_directory()
{
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) {
        SetLastError(Win32ErrorFromErrno(errno));
        return std::nullopt;
    }
    std::string windows = ToWindowsPath(buffer);
    ParsedPath path;
    path.drive = windows[0];
    append_components(path, std::string_view(windows).substr(2));
    return path;
}

std::string drive_c_folder() { return PrefixDirectory() + "/drive_c"; }

std::string drive_root(char drive)
{
    if (drive == kRootDrive)
        return "";
    std::string root = drive_c_folder();
    mkdir(root.c_str(), 0755);
    return root;
}

// The name in folder that equals part without regard to case: the exact spelling when it
// exists, else the lowest in byte order, else nothing.
std::optional<std::string> find_on_disk(const std::string& folder, const std::string& part)
{
    std::string exact = folder + "/" + part;
    struct stat st{};
    if (lstat(exact.c_str(), &st) == 0)
        return part;
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir)
        return std::nullopt;
    std::optional<std::string> found;
    while (dirent* entry = readdir(dir)) {
        if (EqualsNoCase(entry->d_name, part) && (!found || *found > entry->d_name))
            found = entry->d_name;
    }
    closedir(dir);
    return found;
}

// Folds "." and ".." and repeated slashes of an absolute Linux path.
std::string normalize_linux(const std::string& path)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t end = path.find('/', i);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(i, end - i);
        i = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else {
            parts.push_back(part);
        }
    }
    std::string out;
    for (auto& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

// The rest of path below folder ("" for the folder itself), when path lies in it.
std::optional<std::string> below(const std::string& path, const std::string& folder)
{
    if (path == folder)
        return std::string();
    if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/')
        return path.substr(folder.size() + 1);
    return std::nullopt;
}

std::string backslashed(std::string text)
{
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

std::string join(const ParsedPath& path)
{
    std::string out{path.drive, ':', '\\'};
    for (size_t i = 0; i < path.parts.size(); ++i)
        out += (i ? "\\" : "") + path.parts[i];
    if (path.trailing && !path.parts.empty())
        out += '\\';
    return out;
}

DWORD copy_out(const std::string& text, DWORD buffer_size, LPSTR buffer)
{
    if (!buffer || buffer_size <= text.size())
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

} // namespace

std::optional<std::string> CanonicalWindowsPath(std::string_view path, bool keep_trailing)
{
    auto parsed = parse(path);
    if (!parsed)
        return std::nullopt;
    parsed->trailing = parsed->trailing && keep_trailing;
    return join(*parsed);
}

std::optional<std::string> ToLinuxPath(std::string_view windows_path)
{
    auto parsed = parse(windows_path);
    if (!parsed)
        return std::nullopt;
    std::string out = drive_root(parsed->drive);
    bool exists = true;
    for (auto& part : parsed->parts) {
        std::optional<std::string> on_disk;
        if (exists)
            on_disk = find_on_disk(out, part);
        exists = on_disk.has_value();
        out += "/" + (on_disk ? *on_disk : part);
    }
    if (parsed->parts.empty())
        out += "/";
    return out;
}

std::string ToWindowsPath(std::string_view linux_path)
{
    std::string path(linux_path);
    if (path.empty() || path[0] != '/') {
        char buffer[PATH_MAX];
        std::string current = getcwd(buffer, sizeof buffer) ? buffer : "/";
        path = current + "/" + path;
    }
    path = normalize_linux(path);
    std::string drive_c = normalize_linux(drive_c_folder());
    auto rest = below(path, drive_c);
    if (!rest) {
        char real[PATH_MAX];
        if (realpath(drive_c.c_str(), real))
            rest = below(path, real);
    }
    if (rest)
        return "C:\\" + backslashed(*rest);
    return "Z:" + backslashed(path);
}

DWORD GetFullPathName(LPCSTR path, DWORD buffer_size, LPSTR buffer, LPSTR* file_part)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto full = CanonicalWindowsPath(path, true);
    if (!full)
        return 0;
    DWORD length = copy_out(*full, buffer_size, buffer);
    if (file_part && length == full->size()) {
        size_t slash = full->rfind('\\');
        *file_part = slash + 1 < full->size() ? buffer + slash + 1 : nullptr;
    }
    return length;
}

DWORD GetCurrentDirectory(DWORD buffer_size, LPSTR buffer)
{
    char current[PATH_MAX];
    if (!getcwd(current, sizeof current)) {
        SetLastError(Win32ErrorFromErrno(errno));
        return 0;
    }
    return copy_out(ToWindowsPath(current), buffer_size, buffer);
}

BOOL SetCurrentDirectory(LPCSTR path)
{
    auto linux_path = path ? ToLinuxPath(path) : std::nullopt;
    if (!linux_path)
        return FALSE;
    if (chdir(linux_path->c_str()) != 0) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : FileError(*linux_path, errno));
        return FALSE;
    }
    return TRUE;
}

DWORD FileError(const std::string& linux_path, int err)
{
    if (err == ENOTDIR)
        return ERROR_PATH_NOT_FOUND;
    if (err != ENOENT)
        return Win32ErrorFromErrno(err);
    size_t slash = linux_path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : linux_path.substr(0, slash);
    struct stat st{};
    if (folder.empty() || (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        return ERROR_FILE_NOT_FOUND;
    return ERROR_PATH_NOT_FOUND;
}

} // namespace win
