/*
 * Stateless helpers over Win32 calls: registering a server library, creating a folder chain,
 * reading a file's version block and size, formatting versions, and giving downloaded ELF programs
 * their execute bits through the Linux side of a path. CreateDirectoryTree recurses on its parent,
 * with CopyWithoutTrailingBackslash removing one trailing separator so that _splitpath sees the
 * last folder as the name part.
 */
#include <shared/installer/FileHelpers.h>

#include <shared/installer/InstallerLimits.h>

#include <platform/base/Errors.h>
#include <platform/com/Com.h>
#include <platform/kernel/File.h>
#include <platform/kernel/Find.h>
#include <platform/kernel/Module.h>
#include <platform/kernel/Path.h>
#include <platform/kernel/PathSplit.h>
#include <platform/resources/Version.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <vector>

using namespace win;

namespace {

using ServerEntry = HRESULT (*)();

// Copies path into a MAX_PATH buffer without one trailing backslash; false when it does not fit.
bool CopyWithoutTrailingBackslash(const char* path, char (&buffer)[MAX_PATH])
{
    std::size_t length = std::strlen(path);
    // The length check comes before the copy of length + 1 bytes, the terminator included.
    if (length > installer::kMaxDirectoryTreePath)
        return false;
    std::memcpy(buffer, path, length + 1);
    // "C:\A\B\" becomes "C:\A\B", so _splitpath later gives the name "B" and the folder "\A\";
    // only one separator is removed.
    if (length > 0 && (buffer[length - 1] == '\\' || buffer[length - 1] == '/'))
        buffer[length - 1] = '\0';
    return true;
}

} // namespace

HRESULT RegisterServerDll(const char* path, BOOL register_server)
{
    // A library's registration may create objects of the system, so OLE is up on the thread for
    // the call, and only as long as it lasts.
    HRESULT ole = OleInitialize(nullptr);
    if (FAILED(ole))
        return ole;
    HRESULT result = E_FAIL;
    if (HMODULE module = LoadLibraryEx(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
        // A non-zero register_server picks DllRegisterServer, zero picks DllUnregisterServer.
        auto entry = reinterpret_cast<ServerEntry>(
            GetProcAddress(module, register_server ? "DllRegisterServer" : "DllUnregisterServer"));
        if (entry)
            result = entry();
        // The library is freed before OLE is uninitialised, so its code is gone while OLE is still
        // up on the thread.
        FreeLibrary(module);
    }
    OleUninitialize();
    return result;
}

bool CreateDirectoryTree(const char* path)
{
    char buffer[MAX_PATH];
    if (!CopyWithoutTrailingBackslash(path, buffer))
        return false;
    // When the parent exists one call is enough; any failure, an existing folder included, falls
    // through to the walk.
    if (CreateDirectory(buffer, nullptr))
        return true;
    char drive[_MAX_DRIVE];
    char folder[_MAX_DIR];
    char name[_MAX_FNAME];
    char extension[_MAX_EXT];
    _splitpath(buffer, drive, folder, name, extension);
    // Nothing left after the last separator, as for "C:" or "C:\" once stripped, means a root, and
    // false ends the recursion there.
    if (name[0] == '\0' && extension[0] == '\0')
        return false;
    char parent[MAX_PATH];
    // The parent keeps its trailing backslash, which the recursive call strips again: "C:\A\B"
    // gives "C:\A\".
    std::snprintf(parent, sizeof parent, "%s%s", drive, folder);
    // The parent's own result does not matter: a root that exists cannot be made, yet the folder
    // below it can.
    if (parent[0] != '\0')
        CreateDirectoryTree(parent);
    // The result is not checked, so true does not prove that the folder now exists.
    CreateDirectory(buffer, nullptr);
    return true;
}

bool GetFileVersionNumbers(const char* path, DWORD* high, DWORD* low)
{
    *high = 0;
    *low = 0;
    DWORD handle = 0;
    // Zero means no version block or an unreadable file; both words are already 0.
    DWORD size = GetFileVersionInfoSize(path, &handle);
    if (size == 0)
        return false;
    std::vector<unsigned char> block(size);
    void* value = nullptr;
    UINT length = 0;
    // "\" asks for the root VS_FIXEDFILEINFO; the length check keeps the reads of its fields
    // inside the block.
    if (!GetFileVersionInfo(path, handle, size, block.data()) || !VerQueryValue(block.data(), "\\", &value, &length) ||
        length < sizeof(VS_FIXEDFILEINFO))
        return false;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    *high = fixed->dwFileVersionMS;
    *low = fixed->dwFileVersionLS;
    return true;
}

DWORD GetPlainFileSize(const char* path)
{
    WIN32_FIND_DATA data{};
    HANDLE search = FindFirstFile(path, &data);
    if (search == INVALID_HANDLE_VALUE)
        return 0xFFFFFFFF;
    FindClose(search);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return 0;
    // Only the low word is taken: a file of 0x140000000 bytes (5 GiB) reports 0x40000000 (1 GiB).
    return data.nFileSizeLow;
}

std::string WithBackslash(std::string folder)
{
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

std::string FormatVersionString(DWORD high, DWORD low)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", int(high >> 16), int(high & 0xFFFF), int(low >> 16),
                  int(low & 0xFFFF));
    return text;
}

bool MarkProgramRunnable(const char* path)
{
    std::optional<std::string> linux_path = win::ToLinuxPath(path);
    struct stat st{};
    // A path with no Linux form and a missing file are both reported as ERROR_FILE_NOT_FOUND.
    if (!linux_path || stat(linux_path->c_str(), &st) != 0) {
        win::SetLastError(win::ERROR_FILE_NOT_FOUND);
        return false;
    }
    char magic[4] = {};
    // magic starts zeroed, so a file shorter than four bytes cannot match and is left as it is.
    std::ifstream(*linux_path, std::ios::binary).read(magic, sizeof magic);
    if (std::memcmp(magic, "\x7f" "ELF", sizeof magic) != 0)
        return true;
    // Execute where read is allowed: r-- becomes r-x for the owner, the group and others.
    mode_t mode = st.st_mode | ((st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) >> 2);
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type bits
    // of st_mode.
    if (chmod(linux_path->c_str(), mode & 07777) != 0) {
        win::SetLastError(win::ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}
