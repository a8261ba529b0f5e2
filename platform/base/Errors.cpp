#include <platform/base/Errors.h>

#include <cerrno>

namespace win {

namespace {
thread_local DWORD t_last_error = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_last_error; }
void SetLastError(DWORD error) { t_last_error = error; }

const char* ErrorText(DWORD error)
{
    switch (error) {
#define WIN_ERROR(name, value, text)                                                                         \
    case value:                                                                                              \
        return text;
#include <platform/base/ErrorCodes.def>
#undef WIN_ERROR
    }
    return "Unknown error.";
}

const char* HResultText(HRESULT hr)
{
    switch (static_cast<DWORD>(hr)) {
#define WIN_HRESULT(name, value, text)                                                                       \
    case value##u:                                                                                           \
        return text;
#include <platform/base/HResults.def>
#undef WIN_HRESULT
    }
    if ((static_cast<DWORD>(hr) >> 16) == (0x8000u | FACILITY_WIN32))
        return ErrorText(static_cast<DWORD>(hr) & 0xFFFF);
    return "Unknown error.";
}

DWORD Win32ErrorFromErrno(int err)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    default: return ERROR_INVALID_FUNCTION;
    }
}

} // namespace win
