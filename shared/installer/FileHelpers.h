#pragma once

// The file helpers the installer engine stands on, also linked by the updater and the uninstaller.
// They hold no state, show nothing and report by their results. Paths are Windows paths.

#include <platform/base/Types.h>

#include <string>

// Loads the library at path and calls its DllRegisterServer (register non-zero) or
// DllUnregisterServer, with OLE initialised on the thread around the call. The entry point's
// HRESULT; OleInitialize's failure (RPC_E_CHANGED_MODE on a thread already in the
// multithreaded apartment) before anything is loaded; E_FAIL when the library does not load or
// lacks the entry point. The library is freed and OLE uninitialised on every path after them.
win::HRESULT RegisterServerDll(const char* path, win::BOOL register_server);

// Creates the folder and every missing parent. True when the folder was made or its parent chain
// walked up to a root; false for a path longer than installer::kMaxDirectoryTreePath or one with
// no folder part left (a drive root that cannot be made).
bool CreateDirectoryTree(const char* path);

// The file version words of the file's version block; false and both 0 when it has none.
bool GetFileVersionNumbers(const char* path, win::DWORD* high, win::DWORD* low);

// The low 32 bits of the file's size; 0 for a folder; 0xFFFFFFFF when nothing is found.
win::DWORD GetPlainFileSize(const char* path);

// The folder with a backslash at its end, added when it lacks one. An empty folder stays empty:
// it names no folder, while a lone backslash names the root of the current drive, where a file
// joined to it would land instead of being refused for having no folder.
std::string WithBackslash(std::string folder);

// "a.b.c.d" from the high and low version words.
std::string FormatVersionString(win::DWORD high, win::DWORD low);

// Gives a downloaded file the execute permission where it has read permission when it is an ELF
// file: Windows runs a program by its name, Linux by its mode, and the engine's downloads are made
// without it, so an updated program would otherwise no longer start. Other files are left as
// they are. False when the file cannot be read or its mode cannot be changed.
bool MarkProgramRunnable(const char* path);
