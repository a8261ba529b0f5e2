#include <platform/base/Errors.h>
#include <platform/base/Tick.h>
#include <platform/kernel/File.h>
#include <platform/kernel/KernelInternal.h>
#include <platform/kernel/Path.h>
#include <platform/kernel/Thread.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kNewFolderMode = 0777;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr size_t kCopyChunk = 64 * 1024;
constexpr size_t kTempPrefixLength = 3;
constexpr UINT kTempNumbers = 0xFFFF;

class FileObject : public KernelObject {
public:
    FileObject(int fd, std::string delete_on_close) : m_fd(fd), m_delete_on_close(std::move(delete_on_close)) {}
    ~FileObject() override
    {
        close(m_fd);
        if (!m_delete_on_close.empty())
            unlink(m_delete_on_close.c_str());
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
    std::string m_delete_on_close;
};

bool fail(DWORD error)
{
    SetLastError(error);
    return false;
}

std::optional<std::string> linux_path_of(LPCSTR path)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    return ToLinuxPath(path);
}

bool is_read_only(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR); }

bool read_only_file(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && is_read_only(st);
}

bool wants_read(DWORD access) { return access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA); }
bool wants_write(DWORD access) { return access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA); }

int open_flags(DWORD access)
{
    bool read = wants_read(access);
    bool write = wants_write(access);
    return (write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY) | O_CLOEXEC;
}

// The open(2) of one disposition; *existed tells CREATE_ALWAYS and OPEN_ALWAYS apart.
int open_by_disposition(const std::string& path, int flags, DWORD disposition, mode_t mode, bool* existed)
{
    *existed = false;
    switch (disposition) {
    case CREATE_NEW:
        return open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
    case OPEN_EXISTING:
        return open(path.c_str(), flags);
    case TRUNCATE_EXISTING:
        return open(path.c_str(), flags | O_TRUNC);
    case CREATE_ALWAYS:
    case OPEN_ALWAYS: {
        int fd = open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
        *existed = true;
        return open(path.c_str(), flags | (disposition == CREATE_ALWAYS ? O_TRUNC : 0));
    }
    default:
        errno = EINVAL;
        return -1;
    }
}

// What Windows refuses before any file is touched.
DWORD check_open(const std::string& path, DWORD access, DWORD disposition, DWORD flags)
{
    struct stat st{};
    if (stat(path.c_str(), &st) != 0)
        return disposition == TRUNCATE_EXISTING && !wants_write(access) ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    if (S_ISDIR(st.st_mode))
        return (flags & FILE_FLAG_BACKUP_SEMANTICS) && !wants_write(access) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    if (disposition == CREATE_NEW)
        return ERROR_FILE_EXISTS;
    bool writes = wants_write(access) || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    if (writes && is_read_only(st))
        return ERROR_ACCESS_DENIED;
    if (disposition == TRUNCATE_EXISTING && !wants_write(access))
        return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

std::shared_ptr<FileObject> file_of(HANDLE handle) { return LookupHandleOf<FileObject>(handle); }

bool write_all(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool seek(int fd, LONGLONG distance, DWORD method, LONGLONG* position)
{
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (method > FILE_END)
        return fail(ERROR_INVALID_PARAMETER);
    off_t result = lseek(fd, distance, whence[method]);
    if (result < 0)
        return fail(Win32ErrorFromErrno(errno));
    *position = result;
    return true;
}

bool copy_contents(int from, int to)
{
    std::vector<char> buffer(kCopyChunk);
    for (;;) {
        ssize_t n = read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!write_all(to, buffer.data(), static_cast<size_t>(n)))
            return false;
    }
}

// Copies a Linux file; open_flags decide whether an existing target is refused or truncated.
bool copy_linux_file(const std::string& from, const std::string& to, int target_flags)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(FileError(from, errno));
    struct stat st{};
    fstat(in, &st);
    if (S_ISDIR(st.st_mode)) {
        close(in);
        return fail(ERROR_ACCESS_DENIED);
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | target_flags, kNewFileMode);
    if (out < 0) {
        int err = errno;
        close(in);
        return fail(err == EEXIST ? ERROR_FILE_EXISTS : FileError(to, err));
    }
    bool copied = copy_contents(in, out);
    int err = errno;
    if (copied) {
        fchmod(out, st.st_mode & 07777);
        timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
    }
    close(in);
    if (close(out) != 0 && copied) {
        copied = false;
        err = errno;
    }
    return copied || fail(Win32ErrorFromErrno(err));
}

// A file moved to another file system: copied beside the target, renamed over it, the source
// removed.
bool move_by_copy(const std::string& from, const std::string& to, bool replace)
{
    std::string temporary = to + ".zunt-move-" + std::to_string(getpid());
    if (!copy_linux_file(from, temporary, O_EXCL))
        return false;
    int renamed = replace ? rename(temporary.c_str(), to.c_str())
                          : renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (renamed != 0) {
        int err = errno;
        unlink(temporary.c_str());
        return fail(err == EEXIST ? ERROR_ALREADY_EXISTS : FileError(to, err));
    }
    unlink(from.c_str());
    return true;
}

bool exists(const std::string& path)
{
    struct stat st{};
    return lstat(path.c_str(), &st) == 0;
}

std::string format_temp_name(std::string folder, LPCSTR prefix, UINT number)
{
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    char digits[8];
    snprintf(digits, sizeof digits, "%X", number);
    std::string head = prefix ? std::string(prefix).substr(0, kTempPrefixLength) : std::string();
    return folder + head + digits + ".tmp";
}

} // namespace

HANDLE CreateFile(LPCSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition,
                  DWORD flags_and_attributes, HANDLE)
{
    auto linux_path = linux_path_of(path);
    if (!linux_path)
        return INVALID_HANDLE_VALUE;
    if (DWORD refused = check_open(*linux_path, access, disposition, flags_and_attributes)) {
        SetLastError(refused);
        return INVALID_HANDLE_VALUE;
    }
    mode_t mode = (flags_and_attributes & FILE_ATTRIBUTE_READONLY) ? kNewFileMode & ~kWriteBits : kNewFileMode;
    bool existed = false;
    int fd = open_by_disposition(*linux_path, open_flags(access), disposition, mode, &existed);
    if (fd < 0) {
        SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : FileError(*linux_path, errno));
        return INVALID_HANDLE_VALUE;
    }
    std::string delete_on_close = (flags_and_attributes & FILE_FLAG_DELETE_ON_CLOSE) ? *linux_path : "";
    HANDLE handle = InsertHandle(std::make_shared<FileObject>(fd, delete_on_close));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, DWORD* read_count, void* overlapped)
{
    auto object = file_of(file);
    if (!object)
        return FALSE;
    if (overlapped || (!buffer && size > 0))
        return fail(ERROR_INVALID_PARAMETER);
    if (read_count)
        *read_count = 0;
    size_t total = 0;
    while (total < size) {
        ssize_t n = read(object->fd(), static_cast<char*>(buffer) + total, size - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno == EBADF ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(errno));
        if (n == 0)
            break;
        total += static_cast<size_t>(n);
    }
    if (read_count)
        *read_count = static_cast<DWORD>(total);
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, DWORD* written, void* overlapped)
{
    auto object = file_of(file);
    if (!object)
        return FALSE;
    if (overlapped || (!buffer && size > 0))
        return fail(ERROR_INVALID_PARAMETER);
    if (written)
        *written = 0;
    if (!write_all(object->fd(), static_cast<const char*>(buffer), size))
        return fail(errno == EBADF ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(errno));
    if (written)
        *written = size;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distance_high, DWORD method)
{
    auto object = file_of(file);
    if (!object)
        return INVALID_SET_FILE_POINTER;
    LONGLONG move = distance_high
                        ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distance_high)) << 32) |
                                                static_cast<DWORD>(distance))
                        : distance;
    LONGLONG position = 0;
    if (!seek(object->fd(), move, method, &position))
        return INVALID_SET_FILE_POINTER;
    if (distance_high)
        *distance_high = static_cast<LONG>(position >> 32);
    SetLastError(ERROR_SUCCESS); // lets callers tell a position of 0xFFFFFFFF from a failure
    return static_cast<DWORD>(position);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* new_position, DWORD method)
{
    auto object = file_of(file);
    if (!object)
        return FALSE;
    LONGLONG position = 0;
    if (!seek(object->fd(), distance.QuadPart, method, &position))
        return FALSE;
    if (new_position)
        new_position->QuadPart = position;
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size)
{
    auto object = file_of(file);
    if (!object)
        return FALSE;
    struct stat st{};
    if (!size || fstat(object->fd(), &st) != 0)
        return fail(size ? Win32ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
    size->QuadPart = st.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* size_high)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size))
        return INVALID_FILE_SIZE;
    if (size_high)
        *size_high = static_cast<DWORD>(size.HighPart);
    SetLastError(ERROR_SUCCESS);
    return size.LowPart;
}

BOOL FlushFileBuffers(HANDLE file)
{
    auto object = file_of(file);
    if (!object)
        return FALSE;
    return fsync(object->fd()) == 0 || fail(Win32ErrorFromErrno(errno));
}

BOOL SetEndOfFile(HANDLE file)
{
    auto object = file_of(file);
    if (!object)
        return FALSE;
    off_t position = lseek(object->fd(), 0, SEEK_CUR);
    if (position < 0 || ftruncate(object->fd(), position) != 0)
        return fail(errno == EBADF || errno == EINVAL ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(errno));
    return TRUE;
}

BOOL DeleteFile(LPCSTR path)
{
    auto linux_path = linux_path_of(path);
    if (!linux_path)
        return FALSE;
    if (read_only_file(*linux_path))
        return fail(ERROR_ACCESS_DENIED);
    return unlink(linux_path->c_str()) == 0 || fail(FileError(*linux_path, errno));
}

BOOL CopyFile(LPCSTR from, LPCSTR to, BOOL fail_if_exists)
{
    auto source = linux_path_of(from);
    auto target = source ? linux_path_of(to) : std::nullopt;
    if (!target)
        return FALSE;
    if (!fail_if_exists && read_only_file(*target))
        return fail(ERROR_ACCESS_DENIED);
    return copy_linux_file(*source, *target, fail_if_exists ? O_EXCL : O_TRUNC);
}

BOOL MoveFile(LPCSTR from, LPCSTR to) { return MoveFileEx(from, to, MOVEFILE_COPY_ALLOWED); }

BOOL MoveFileEx(LPCSTR from, LPCSTR to, DWORD flags)
{
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT)
        return fail(ERROR_NOT_SUPPORTED);
    auto source = linux_path_of(from);
    auto target = source && to ? linux_path_of(to) : std::nullopt;
    if (!target)
        return source && !to ? fail(ERROR_INVALID_PARAMETER) : FALSE;
    if (!exists(*source))
        return fail(FileError(*source, ENOENT));
    bool replace = flags & MOVEFILE_REPLACE_EXISTING;
    if (replace && read_only_file(*target))
        return fail(ERROR_ACCESS_DENIED);
    int renamed = replace ? rename(source->c_str(), target->c_str())
                          : renameat2(AT_FDCWD, source->c_str(), AT_FDCWD, target->c_str(), RENAME_NOREPLACE);
    if (renamed == 0) {
        if (flags & MOVEFILE_WRITE_THROUGH)
            sync();
        return TRUE;
    }
    if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED))
        return move_by_copy(*source, *target, replace);
    if (errno == EEXIST)
        return fail(ERROR_ALREADY_EXISTS);
    return fail(FileError(*target, errno));
}

BOOL CreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES)
{
    auto linux_path = linux_path_of(path);
    if (!linux_path)
        return FALSE;
    return mkdir(linux_path->c_str(), kNewFolderMode) == 0 || fail(FileError(*linux_path, errno));
}

BOOL RemoveDirectory(LPCSTR path)
{
    auto linux_path = linux_path_of(path);
    if (!linux_path)
        return FALSE;
    if (rmdir(linux_path->c_str()) == 0)
        return TRUE;
    return fail(errno == ENOTDIR ? ERROR_DIRECTORY : errno == EEXIST ? ERROR_DIR_NOT_EMPTY
                                                                      : FileError(*linux_path, errno));
}

DWORD FileAttributesOf(const std::string& name, const struct stat& st)
{
    DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (is_read_only(st))
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

DWORD GetFileAttributes(LPCSTR path)
{
    auto linux_path = linux_path_of(path);
    if (!linux_path)
        return INVALID_FILE_ATTRIBUTES;
    struct stat st{};
    if (stat(linux_path->c_str(), &st) != 0) {
        SetLastError(FileError(*linux_path, errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string name = linux_path->substr(linux_path->find_last_of('/') + 1);
    return FileAttributesOf(name, st);
}

BOOL SetFileAttributes(LPCSTR path, DWORD attributes)
{
    auto linux_path = linux_path_of(path);
    if (!linux_path)
        return FALSE;
    struct stat st{};
    if (stat(linux_path->c_str(), &st) != 0)
        return fail(FileError(*linux_path, errno));
    if (S_ISDIR(st.st_mode))
        return TRUE;
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        mode &= ~kWriteBits;
    } else if (!(mode & S_IWUSR)) {
        mode_t mask = umask(0);
        umask(mask);
        mode |= S_IWUSR | (((mode & (S_IRGRP | S_IROTH)) >> 1) & ~mask);
    }
    return chmod(linux_path->c_str(), mode) == 0 || fail(Win32ErrorFromErrno(errno));
}

bool CreateFolderTree(const std::string& windows_path)
{
    auto linux_path = ToLinuxPath(windows_path);
    if (!linux_path)
        return false;
    for (size_t i = 1; i <= linux_path->size(); ++i) {
        if (i < linux_path->size() && (*linux_path)[i] != '/')
            continue;
        std::string folder = linux_path->substr(0, i);
        if (mkdir(folder.c_str(), kNewFolderMode) != 0 && errno != EEXIST)
            return fail(FileError(folder, errno));
    }
    return true;
}

DWORD GetTempPath(DWORD buffer_size, LPSTR buffer)
{
    std::string folder = TempFolderWindowsPath();
    if (!CreateFolderTree(folder))
        return 0;
    std::string path = folder + "\\";
    if (!buffer || buffer_size <= path.size())
        return static_cast<DWORD>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

UINT GetTempFileName(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR out)
{
    auto folder = linux_path_of(path);
    if (!folder || !out)
        return folder ? fail(ERROR_INVALID_PARAMETER) : 0;
    struct stat st{};
    if (stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(ERROR_DIRECTORY);
    auto store = [&](const std::string& name) {
        if (name.size() >= MAX_PATH)
            return fail(ERROR_FILENAME_EXCED_RANGE);
        std::memcpy(out, name.c_str(), name.size() + 1);
        return true;
    };
    if (unique != 0) {
        UINT number = unique & kTempNumbers;
        return store(format_temp_name(path, prefix, number)) ? number : 0;
    }
    // Start somewhere that differs between processes and calls, then walk the numbers.
    UINT start = (GetTickCount() ^ (GetCurrentThreadId() << 4)) % kTempNumbers;
    for (UINT step = 0; step < kTempNumbers; ++step) {
        UINT number = (start + step) % kTempNumbers + 1;
        std::string name = format_temp_name(path, prefix, number);
        auto linux_name = ToLinuxPath(name);
        if (!linux_name)
            return 0;
        int fd = open(linux_name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (fd >= 0) {
            close(fd);
            if (!store(name)) {
                unlink(linux_name->c_str());
                return 0;
            }
            return number;
        }
        if (errno != EEXIST)
            return fail(FileError(*linux_name, errno));
    }
    return fail(ERROR_FILE_EXISTS);
}

} // namespace win
