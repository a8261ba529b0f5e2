#pragma once

// Windows paths over the Linux file system.
//
// Drive C: is the folder drive_c of the prefix (win::PrefixDirectory()); drive Z: is the Linux
// root, the one window on files outside the prefix (a program started from a build folder sees
// its own path as Z:\...). Other drives and UNC paths (\\server\share) do not exist
// (ERROR_PATH_NOT_FOUND).
//
// Both '\' and '/' separate components; "." and ".." are resolved lexically and never climb above
// the drive root ("C:\.." is "C:\"); trailing dots and spaces of a component are dropped, as
// Windows does. Each component is matched without regard to case against what exists on disk
// (an exact match wins), so an existing "Program Files" is found as "PROGRAM FILES"; components
// that do not exist yet keep their spelling. A relative path is taken against the current
// directory, "\x" against its drive's root.

#include <platform/base/Types.h>

#include <optional>
#include <string>
#include <string_view>

namespace win {

// The Linux path of a Windows path; nothing (with ERROR_PATH_NOT_FOUND, or ERROR_INVALID_NAME for
// a component holding one of <>:"|?* or a control character) when it cannot exist. C:\ gives
// "<prefix>/drive_c/", which is made when missing.
std::optional<std::string> ToLinuxPath(std::string_view windows_path);

// The Windows path of a Linux path: C:\... inside the prefix's drive_c, Z:\... elsewhere.
// Relative paths are taken against the current directory.
std::string ToWindowsPath(std::string_view linux_path);

// The absolute form of a path, without looking at the disk. Returns its length, or the size
// needed (with the terminator) when the buffer is too small, or 0 with the last error.
// file_part, when given, points at the last component in buffer (null when the path ends in a
// backslash).
DWORD GetFullPathName(LPCSTR path, DWORD buffer_size, LPSTR buffer, LPSTR* file_part);

// The process's current directory is the Linux one, seen through ToWindowsPath.
DWORD GetCurrentDirectory(DWORD buffer_size, LPSTR buffer);
BOOL SetCurrentDirectory(LPCSTR path);

} // namespace win
