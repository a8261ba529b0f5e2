#include <platform/base/Errors.h>
#include <platform/kernel/File.h>
#include <platform/kernel/PathSplit.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace win {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

void copy_cut(char* out, std::string_view text, size_t size)
{
    if (!out)
        return;
    size_t length = std::min(text.size(), size - 1);
    if (length > 0) // an empty view may have no data at all
        std::memcpy(out, text.data(), length);
    out[length] = 0;
}

bool has_drive(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }
bool is_unc(std::string_view path) { return path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]); }

// The length of the root of path: "C:\" 3, "C:" 2, "\" 1, "\\server\share" up to the share's end.
size_t root_length(std::string_view path)
{
    if (is_unc(path)) {
        size_t separators = 0;
        for (size_t i = 2; i < path.size(); ++i)
            if (is_separator(path[i]) && ++separators == 2)
                return i;
        return path.size();
    }
    if (has_drive(path))
        return path.size() > 2 && is_separator(path[2]) ? 3 : 2;
    return !path.empty() && is_separator(path[0]) ? 1 : 0;
}

std::string canonical(std::string_view path)
{
    size_t root = root_length(path);
    std::string out(path.substr(0, root));
    for (char& c : out)
        if (c == '/')
            c = '\\';
    std::vector<std::string_view> parts;
    size_t i = root;
    while (i < path.size()) {
        size_t end = i;
        while (end < path.size() && !is_separator(path[end]))
            ++end;
        std::string_view part = path.substr(i, end - i);
        i = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    bool unc_root = is_unc(path) && !parts.empty();
    for (size_t n = 0; n < parts.size(); ++n)
        out += std::string(n || unc_root ? "\\" : "") + std::string(parts[n]);
    if (!parts.empty() && is_separator(path.back()))
        out += '\\';
    return out;
}

bool store(char* out, const std::string& text)
{
    if (text.size() >= _MAX_PATH) {
        out[0] = 0;
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext)
{
    std::string_view rest(path ? path : "");
    copy_cut(drive, has_drive(rest) ? rest.substr(0, 2) : std::string_view(), _MAX_DRIVE);
    if (has_drive(rest))
        rest.remove_prefix(2);
    size_t slash = rest.find_last_of("\\/");
    size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
    copy_cut(dir, rest.substr(0, name_start), _MAX_DIR);
    std::string_view name = rest.substr(name_start);
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        dot = name.size();
    copy_cut(fname, name.substr(0, dot), _MAX_FNAME);
    copy_cut(ext, name.substr(dot), _MAX_EXT);
}

void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext)
{
    std::string out;
    if (drive && *drive)
        out += {drive[0], ':'};
    if (dir && *dir) {
        out += dir;
        if (!is_separator(out.back()))
            out += '\\';
    }
    if (fname)
        out += fname;
    if (ext && *ext) {
        if (ext[0] != '.')
            out += '.';
        out += ext;
    }
    copy_cut(path, out, _MAX_PATH);
}

LPSTR PathFindFileName(LPCSTR path)
{
    if (!path)
        return nullptr;
    const char* last = path;
    for (const char* p = path; *p; ++p)
        if ((is_separator(*p) || *p == ':') && p[1] && !is_separator(p[1]))
            last = p + 1;
    return const_cast<LPSTR>(last);
}

LPSTR PathFindExtension(LPCSTR path)
{
    if (!path)
        return nullptr;
    const char* dot = nullptr;
    const char* p = path;
    for (; *p; ++p) {
        if (is_separator(*p) || *p == ' ')
            dot = nullptr;
        else if (*p == '.')
            dot = p;
    }
    return const_cast<LPSTR>(dot ? dot : p);
}

BOOL PathRemoveFileSpec(LPSTR path)
{
    if (!path || !*path)
        return FALSE;
    std::string_view text(path);
    size_t root = root_length(text);
    size_t slash = text.find_last_of("\\/");
    size_t cut = slash == std::string_view::npos || slash < root ? root : slash;
    if (cut >= text.size())
        return FALSE;
    path[cut] = 0;
    return TRUE;
}

LPSTR PathRemoveBackslash(LPSTR path)
{
    if (!path)
        return nullptr;
    size_t length = std::strlen(path);
    if (length == 0)
        return path;
    if (is_separator(path[length - 1]) && length > root_length(path)) {
        path[length - 1] = 0;
        return path + length - 1;
    }
    return path + length - 1;
}

LPSTR PathAddBackslash(LPSTR path)
{
    if (!path)
        return nullptr;
    size_t length = std::strlen(path);
    if (length > 0 && !is_separator(path[length - 1])) {
        if (length + 1 >= _MAX_PATH)
            return nullptr;
        path[length++] = '\\';
        path[length] = 0;
    }
    return path + length;
}

BOOL PathCanonicalize(LPSTR out, LPCSTR path)
{
    if (!out || !path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return store(out, canonical(path));
}

LPSTR PathCombine(LPSTR out, LPCSTR dir, LPCSTR file)
{
    if (!out || (!dir && !file)) {
        if (out)
            out[0] = 0;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string_view d(dir ? dir : "");
    std::string_view f(file ? file : "");
    std::string joined;
    if (has_drive(f) || is_unc(f)) {
        joined = f;
    } else if (!f.empty() && is_separator(f[0])) {
        joined = std::string(d.substr(0, has_drive(d) ? 2 : 0)) + std::string(f);
    } else {
        joined = d;
        if (!joined.empty() && !f.empty() && !is_separator(joined.back()))
            joined += '\\';
        joined += f;
    }
    return store(out, canonical(joined)) ? out : nullptr;
}

BOOL PathAppend(LPSTR path, LPCSTR more)
{
    if (!path || !more)
        return FALSE;
    while (is_separator(*more) && !is_unc(more))
        ++more;
    return PathCombine(path, path, more) != nullptr;
}

BOOL PathFileExists(LPCSTR path) { return path && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

BOOL PathIsDirectory(LPCSTR path)
{
    DWORD attributes = path ? GetFileAttributes(path) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace win
