#include <platform/base/Errors.h>
#include <platform/base/Text.h>
#include <platform/kernel/MutexFile.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

// Names live under ZUNT_KERNEL_OBJECTS (tests and separate installations set it) or this
// folder: "global" for Global\ names (mode 1777, files 0666: every user of the machine shares
// them) and "user-<uid>" for the others (mode 0700).
constexpr const char* kDefaultObjectsFolder = "/tmp/zunt-objects";
constexpr mode_t kSharedFolderMode = 01777;
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kGlobalFileMode = 0666;
constexpr mode_t kPrivateFileMode = 0600;
constexpr off_t kNameByte = 0;
constexpr off_t kOwnerByte = 1;
constexpr size_t kMaxNameLength = MAX_PATH;
constexpr size_t kMaxPlainFileName = 200;
// A name whose file was removed under us is opened again; more turns than this means something
// keeps removing it.
constexpr int kOpenAttempts = 100;

struct Scope {
    bool global;
    std::string rest;
};

bool starts_with_no_case(const std::string& text, std::string_view head)
{
    return text.size() >= head.size() && EqualsNoCase(std::string_view(text).substr(0, head.size()), head);
}

Scope scope_of(const std::string& name)
{
    if (starts_with_no_case(name, "Global\\"))
        return {true, name.substr(7)};
    if (starts_with_no_case(name, "Local\\"))
        return {false, name.substr(6)};
    return {false, name};
}

bool make_folder(const std::string& path, mode_t mode)
{
    if (mkdir(path.c_str(), mode) == 0)
        chmod(path.c_str(), mode); // past the umask
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> folder_of(bool global)
{
    const char* env = std::getenv("ZUNT_KERNEL_OBJECTS");
    std::string base = env && *env ? env : kDefaultObjectsFolder;
    if (!make_folder(base, kSharedFolderMode))
        return std::nullopt;
    if (global) {
        std::string folder = base + "/global";
        return make_folder(folder, kSharedFolderMode) ? std::optional(folder) : std::nullopt;
    }
    std::string folder = base + "/user-" + std::to_string(getuid());
    struct stat st{};
    if (!make_folder(folder, kPrivateFolderMode) || stat(folder.c_str(), &st) != 0 || st.st_uid != getuid())
        return std::nullopt; // someone else's folder under our name: do not trust it
    return folder;
}

// File names keep letters, digits, '-', '_' and '.'; anything else is %XX. Long names keep their
// head and add a hash of the whole.
std::string file_name_of(const std::string& rest)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out = "m-";
    for (unsigned char c : rest) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.')
            out += static_cast<char>(c);
        else
            out += {'%', hex[c >> 4], hex[c & 15]};
    }
    if (out.size() <= kMaxPlainFileName)
        return out;
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (unsigned char c : rest)
        hash = (hash ^ c) * 1099511628211ull;
    char tail[17];
    snprintf(tail, sizeof tail, "%016llx", static_cast<unsigned long long>(hash));
    return out.substr(0, kMaxPlainFileName - 17) + "-" + tail;
}

bool lock_byte(int fd, off_t byte, short type, bool wait)
{
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Opens the file of an existing name as it is, and makes a missing one only with O_EXCL. An
// existing file is never opened with O_CREAT: in the shared sticky folder the kernel refuses that
// for another user's file (fs.protected_regular), although opening it plainly is allowed. A
// symbolic link is no name's file, and following one could truncate whatever it points at.
int open_name_file(const std::string& path, bool create, mode_t mode, bool* made)
{
    constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
    int fd = open(path.c_str(), kFlags);
    if (fd >= 0 || errno != ENOENT || !create)
        return fd;
    fd = open(path.c_str(), kFlags | O_CREAT | O_EXCL, mode);
    *made = fd >= 0;
    return fd;
}

std::optional<std::string> path_of(const std::string& name)
{
    if (name.size() > kMaxNameLength) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return std::nullopt;
    }
    Scope scope = scope_of(name);
    auto folder = folder_of(scope.global);
    if (!folder) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    return *folder + "/" + file_name_of(scope.rest);
}

} // namespace

std::string MutexFile::KeyOf(const std::string& name)
{
    Scope scope = scope_of(name);
    return (scope.global ? "G" : "L") + file_name_of(scope.rest);
}

std::unique_ptr<MutexFile> MutexFile::Open(const std::string& name, bool create, bool take_ownership,
                                           bool* existed, bool* owned)
{
    auto path = path_of(name);
    if (!path)
        return nullptr;
    bool global = scope_of(name).global;
    *owned = false;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        bool made = false;
        int fd = open_name_file(*path, create, global ? kGlobalFileMode : kPrivateFileMode, &made);
        if (fd < 0 && errno == EEXIST)
            continue; // made by someone else since we looked: open theirs
        if (fd < 0) {
            SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno));
            return nullptr;
        }
        if (made && global)
            fchmod(fd, kGlobalFileMode); // past the umask
        std::unique_ptr<MutexFile> file(new MutexFile(fd, *path));
        if (lock_byte(fd, kNameByte, F_WRLCK, false)) {
            // Alone with the name: it does not exist, whatever file an earlier holder left.
            if (!file->StillNamed())
                continue;
            if (!create) {
                unlink(path->c_str());
                SetLastError(ERROR_FILE_NOT_FOUND);
                return nullptr;
            }
            if (ftruncate(fd, 0) != 0) {
                SetLastError(Win32ErrorFromErrno(errno));
                return nullptr;
            }
            if (take_ownership && lock_byte(fd, kOwnerByte, F_WRLCK, false)) {
                file->SetHeldMark(true);
                *owned = true;
            }
            lock_byte(fd, kNameByte, F_RDLCK, false); // an atomic downgrade for OFD locks
            *existed = false;
            return file;
        }
        // Someone holds the name; an exclusive holder is only creating or removing it.
        if (!lock_byte(fd, kNameByte, F_RDLCK, true)) {
            SetLastError(Win32ErrorFromErrno(errno));
            return nullptr;
        }
        if (file->StillNamed()) {
            *existed = true;
            return file;
        }
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}

MutexFile::~MutexFile()
{
    if (lock_byte(m_fd, kNameByte, F_WRLCK, false) && StillNamed())
        unlink(m_path.c_str());
    close(m_fd);
}

bool MutexFile::StillNamed() const
{
    struct stat by_fd{};
    struct stat by_path{};
    return fstat(m_fd, &by_fd) == 0 && stat(m_path.c_str(), &by_path) == 0 && by_fd.st_dev == by_path.st_dev &&
           by_fd.st_ino == by_path.st_ino;
}

void MutexFile::SetHeldMark(bool held)
{
    char mark = held ? 1 : 0;
    (void)!pwrite(m_fd, &mark, 1, 0);
}

bool MutexFile::TryLockOwner(bool* abandoned)
{
    if (!lock_byte(m_fd, kOwnerByte, F_WRLCK, false))
        return false;
    char mark = 0;
    *abandoned = pread(m_fd, &mark, 1, 0) == 1 && mark == 1;
    SetHeldMark(true);
    return true;
}

void MutexFile::UnlockOwner(bool abandoned)
{
    if (!abandoned)
        SetHeldMark(false);
    lock_byte(m_fd, kOwnerByte, F_UNLCK, false);
}

} // namespace win
