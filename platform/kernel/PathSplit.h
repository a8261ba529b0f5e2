#pragma once

// Windows path splitting: the C runtime's _splitpath and _makepath, and the path helpers of the
// shell's light-weight utility library. They work on text alone and never look at the disk,
// except PathFileExists and PathIsDirectory. '\' and '/' both separate; buffers are MAX_PATH
// characters unless said otherwise.

#include <platform/base/Types.h>

namespace win {

inline constexpr size_t _MAX_PATH = 260;
inline constexpr size_t _MAX_DRIVE = 3;
inline constexpr size_t _MAX_DIR = 256;
inline constexpr size_t _MAX_FNAME = 256;
inline constexpr size_t _MAX_EXT = 256;

// "C:\dir\name.ext" into "C:", "\dir\", "name", ".ext"; any output may be null, and each is cut
// to its _MAX_ size.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
// The reverse, into _MAX_PATH characters: a backslash is added after dir and a dot before ext
// when missing.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);

// The last component ("C:\dir\" gives "dir\"), or the path itself when it has none.
LPSTR PathFindFileName(LPCSTR path);
// The last dot of the last component, or the terminator when there is none (a dot followed by a
// space does not start an extension).
LPSTR PathFindExtension(LPCSTR path);
// Cuts the last component and its backslash, keeping a root ("C:\file" gives "C:\"); TRUE when
// something was cut.
BOOL PathRemoveFileSpec(LPSTR path);
// Cuts one trailing backslash unless it is a root's; returns the new end (or the last
// character when there was no backslash to cut).
LPSTR PathRemoveBackslash(LPSTR path);
// Adds a backslash when missing; returns the terminator, or null when it would not fit.
LPSTR PathAddBackslash(LPSTR path);
// dir and file joined by one backslash, with "." and ".." folded; a file with a drive replaces
// dir, one starting with '\' goes to dir's root. Returns out, or null (out empty) when the result
// would not fit.
LPSTR PathCombine(LPSTR out, LPCSTR dir, LPCSTR file);
// path + '\' + more, as PathCombine but a leading backslash of more does not mean the root.
BOOL PathAppend(LPSTR path, LPCSTR more);
// Folds "." and ".." of path into out; the root is never climbed above.
BOOL PathCanonicalize(LPSTR out, LPCSTR path);
BOOL PathFileExists(LPCSTR path);
BOOL PathIsDirectory(LPCSTR path);

} // namespace win
