#pragma once

// Searching a folder with a wildcard pattern, as FindFirstFile does.

#include <platform/base/Types.h>

namespace win {

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime; // the status-change time: Linux keeps no creation time we can rely on
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14]; // always empty: there are no short names
};
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;

// The last component of pattern may hold '*' and '?', matched without regard to case ("*.*"
// matches every name, with or without a dot); the folder part is mapped as any path. Names come
// as they are on disk, in case-insensitive order, with "." and ".." first in folders other than
// a drive root, as Windows gives them. Names too long for cFileName are left out. No match gives
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND, a missing folder ERROR_PATH_NOT_FOUND.
HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data);
// FALSE with ERROR_NO_MORE_FILES after the last name.
BOOL FindNextFile(HANDLE search, LPWIN32_FIND_DATA data);
BOOL FindClose(HANDLE search);

// The '*' and '?' match of one name, without regard to case.
bool MatchesWildcard(const char* pattern, const char* name);

} // namespace win
