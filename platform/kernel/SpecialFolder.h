#pragma once

// Special folders. The machine's folders are those of a Windows installation on drive C:; each
// user's folders live under C:\users\<login name>\ in the layout of current Windows:
//
//   CSIDL_DESKTOP, CSIDL_DESKTOPDIRECTORY  C:\users\<login>\Desktop
//   CSIDL_PERSONAL                         C:\users\<login>\Documents
//   CSIDL_MYPICTURES                       C:\users\<login>\Pictures
//   CSIDL_APPDATA                          C:\users\<login>\AppData\Roaming
//   CSIDL_LOCAL_APPDATA                    C:\users\<login>\AppData\Local
//   CSIDL_INTERNET_CACHE                   C:\users\<login>\AppData\Local\Microsoft\Windows\INetCache
//   CSIDL_STARTMENU                        C:\users\<login>\AppData\Roaming\Microsoft\Windows\Start Menu
//   CSIDL_PROGRAMS                         ...\Start Menu\Programs
//   CSIDL_STARTUP                          ...\Start Menu\Programs\Startup
//   Temp (GetTempPath)                     C:\users\<login>\AppData\Local\Temp
//   CSIDL_PROGRAM_FILES                    C:\Program Files
//   CSIDL_PROGRAM_FILES_COMMON             C:\Program Files\Common Files
//   CSIDL_COMMON_APPDATA                   C:\ProgramData
//   CSIDL_WINDOWS                          C:\windows
//   CSIDL_SYSTEM                           C:\windows\system32
//
// The login name is that of the Linux user. Paths come without a trailing backslash.

#include <platform/base/Types.h>

namespace win {

inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PROGRAMS = 0x0002;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_STARTUP = 0x0007;
inline constexpr int CSIDL_STARTMENU = 0x000b;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_APPDATA = 0x001a;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
inline constexpr int CSIDL_INTERNET_CACHE = 0x0020;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int CSIDL_WINDOWS = 0x0024;
inline constexpr int CSIDL_SYSTEM = 0x0025;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;
inline constexpr int CSIDL_MYPICTURES = 0x0027;
inline constexpr int CSIDL_PROGRAM_FILES_COMMON = 0x002b;
inline constexpr int CSIDL_FLAG_DONT_VERIFY = 0x4000;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;
inline constexpr int CSIDL_FLAG_MASK = 0xFF00;

inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;
inline constexpr DWORD SHGFP_TYPE_DEFAULT = 1;

// The folder into path (MAX_PATH characters). With create a missing folder is made (with its
// parents); without, a missing folder fails. FALSE for an unknown csidl.
BOOL SHGetSpecialFolderPath(HWND owner, LPSTR path, int csidl, BOOL create);

// S_OK with the path; S_FALSE when the folder does not exist (the path is filled all the same);
// E_INVALIDARG for an unknown csidl; the HRESULT of the failure when it cannot be made.
// csidl may carry CSIDL_FLAG_CREATE and CSIDL_FLAG_DONT_VERIFY; token and flags are ignored.
HRESULT SHGetFolderPath(HWND owner, int csidl, HANDLE token, DWORD flags, LPSTR path);

} // namespace win
