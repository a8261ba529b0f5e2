#pragma once

// Files, folders and temporary names, on Windows paths (see Path.h).
//
// Where Linux is laxer than Windows, the Windows rule is kept where our programs can see the
// difference: a read-only file (no owner write bit) is not opened for writing, replaced, moved
// over or deleted (ERROR_ACCESS_DENIED), even by root. Share modes are accepted and not enforced
// (Linux has no mandatory sharing): a file may be replaced or deleted while open, and whoever
// has it open keeps reading the old one.

#include <platform/base/Types.h>
#include <platform/kernel/Handles.h>

namespace win {

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
};

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD GENERIC_ALL = 0x10000000;
inline constexpr DWORD FILE_READ_DATA = 0x0001;
inline constexpr DWORD FILE_WRITE_DATA = 0x0002;
inline constexpr DWORD FILE_APPEND_DATA = 0x0004;

inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
inline constexpr DWORD FILE_SHARE_DELETE = 0x00000004;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

inline constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
inline constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x00000002;
inline constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x00000004;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008;

// Opens or creates a file. CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed with
// ERROR_ALREADY_EXISTS as the last error; CREATE_NEW on one fails with ERROR_FILE_EXISTS. A
// folder opens only with FILE_FLAG_BACKUP_SEMANTICS. FILE_ATTRIBUTE_READONLY makes a new file
// read-only; FILE_FLAG_DELETE_ON_CLOSE removes the file when the handle closes. Returns
// INVALID_HANDLE_VALUE on failure.
HANDLE CreateFile(LPCSTR path, DWORD access, DWORD share_mode, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                  DWORD flags_and_attributes, HANDLE template_file);
// Synchronous reads and writes only: overlapped must be null. Reading at the end gives TRUE and
// 0 bytes.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, DWORD* written, void* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distance_high, DWORD method);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* new_position, DWORD method);
DWORD GetFileSize(HANDLE file, DWORD* size_high);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
BOOL FlushFileBuffers(HANDLE file);
// Cuts or extends the file at the current position.
BOOL SetEndOfFile(HANDLE file);

BOOL DeleteFile(LPCSTR path);
// Copies contents, the read-only attribute and the last-write time.
BOOL CopyFile(LPCSTR from, LPCSTR to, BOOL fail_if_exists);
// Fails with ERROR_ALREADY_EXISTS when to exists.
BOOL MoveFile(LPCSTR from, LPCSTR to);
// With MOVEFILE_REPLACE_EXISTING the target is replaced by one atomic rename; with
// MOVEFILE_COPY_ALLOWED a file moves to another file system by a copy beside the target, a
// rename over it and the removal of the source. MOVEFILE_DELAY_UNTIL_REBOOT is not supported
// (ERROR_NOT_SUPPORTED): nothing here stays locked by a running program.
BOOL MoveFileEx(LPCSTR from, LPCSTR to, DWORD flags);
BOOL CreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectory(LPCSTR path);

// FILE_ATTRIBUTE_DIRECTORY for folders, ARCHIVE for files, READONLY without the owner write bit,
// HIDDEN for names starting with a dot. SetFileAttributes changes READONLY (the write bits) and
// accepts and ignores the others.
DWORD GetFileAttributes(LPCSTR path);
BOOL SetFileAttributes(LPCSTR path, DWORD attributes);

// The user's Temp folder (see SpecialFolder.h), made when missing, with a trailing backslash.
// Returns the length, or the size needed with the terminator when the buffer is too small.
// TMPDIR is not used: temporary files stay inside the prefix with everything else.
DWORD GetTempPath(DWORD buffer_size, LPSTR buffer);
// "<path>\<up to 3 characters of prefix><hex>.tmp" into out (MAX_PATH characters). With unique 0
// a free number is found and the file is created (O_EXCL, so two processes never get one name);
// otherwise the name is only formed from the low 16 bits of unique. Returns the number used, 0 on
// failure (ERROR_DIRECTORY when the folder does not exist).
UINT GetTempFileName(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR out);

} // namespace win
