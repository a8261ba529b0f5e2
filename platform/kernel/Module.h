#pragma once

// Modules: libraries loaded with dlopen, named by Windows paths.
//
// An HMODULE is the module's load base as dladdr reports it (dli_fbase), just as a Windows
// module handle is its base address: the resources of a module are found by comparing the
// dli_fbase of an address with it. GetModuleHandle(nullptr) is the main program's base.

#include <platform/base/Types.h>

#include <string>

namespace win {

using FARPROC = void (*)();

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;

inline constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
inline constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;

// Loads a library. A name with a folder part is a Windows path; a bare name is looked for
// (without regard to case) in the calling program's folder, then the System folder of the
// prefix, and last handed to dlopen as it is, for the system's own libraries. Each load counts:
// the library goes with the last FreeLibrary. A missing file fails with ERROR_MOD_NOT_FOUND, one
// that does not load with ERROR_BAD_EXE_FORMAT.
// A library that exports DllMain has it called with DLL_PROCESS_ATTACH when it first loads (a
// FALSE answer unloads it again and fails with ERROR_DLL_INIT_FAILED) and with
// DLL_PROCESS_DETACH before its last FreeLibrary.
HMODULE LoadLibrary(LPCSTR name);
// flags 0 or LOAD_WITH_ALTERED_SEARCH_PATH (a library's own dependencies are found through its
// run path, as Linux does, which already covers its folder); the others give ERROR_NOT_SUPPORTED.
HMODULE LoadLibraryEx(LPCSTR name, HANDLE reserved, DWORD flags);
BOOL FreeLibrary(HMODULE module);

// A function or variable exported by the module itself (not by the libraries it uses), by
// name; ordinals do not exist here. Null with ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// The main program (null), or a loaded module by its file name or path, compared without
// regard to case; ".dll" is added to a name without extension. Null with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandle(LPCSTR name);

// The module's Windows path (Z:\... outside the prefix). Returns its length; when the buffer is
// too small, the path is cut to size - 1 characters and the result is size, with
// ERROR_INSUFFICIENT_BUFFER. 0 with ERROR_MOD_NOT_FOUND for an unknown module.
DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size);

// Ours: the Windows path of the module that holds the address, so that a library finds its own
// file from one of its functions; "" when no module holds it or the path passes MAX_PATH.
std::string ModuleFileOf(const void* address);

} // namespace win
