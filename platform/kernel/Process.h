#pragma once

// Processes: starting programs by Windows path and command line, waiting for them, ending them,
// and the shell's ShellExecute for programs and documents.
//
// An installed program is an ordinary ELF file with its Windows name (ZuntNotiClient.exe). It
// receives the words of its Windows command line as argv, split by the rules of the C runtime
// (CommandLineToArgv below).

#include <platform/base/Types.h>
#include <platform/kernel/Handles.h>

#include <string>
#include <string_view>
#include <vector>

namespace win {

inline constexpr DWORD PROCESS_TERMINATE = 0x0001;
inline constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
inline constexpr DWORD PROCESS_ALL_ACCESS = 0x001FFFFF;

inline constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
inline constexpr DWORD CREATE_NO_WINDOW = 0x08000000;
inline constexpr DWORD DETACHED_PROCESS = 0x00000008;
inline constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;

inline constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;

// The show commands of ShowWindow, ShellExecute and STARTUPINFO; the window layer uses these.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

// ShellExecute's failures (values up to 32).
inline constexpr int SE_ERR_FNF = 2;
inline constexpr int SE_ERR_PNF = 3;
inline constexpr int SE_ERR_ACCESSDENIED = 5;
inline constexpr int SE_ERR_OOM = 8;
inline constexpr int SE_ERR_NOASSOC = 31;

struct STARTUPINFO {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE* lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFO = STARTUPINFO*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts a program. application, when given, is the program's path (no search, no ".exe"
// added); otherwise the first word of command_line names it and is looked for, with ".exe" added
// when it has no extension, in the calling program's folder, the current directory, the System
// and Windows folders of the prefix and the folders of PATH. environment is a Windows block
// ("a=b\0c=d\0\0"), null to inherit; current_directory a Windows path, null to inherit.
// CREATE_SUSPENDED is not supported (ERROR_NOT_SUPPORTED); other flags, the security
// attributes, inheritance and STARTUPINFO are accepted and ignored. hThread is a second handle
// of the process (it signals when the process ends) and dwThreadId equals dwProcessId, which is
// the id of a Linux process's first thread. A missing program fails with ERROR_FILE_NOT_FOUND,
// a file that is not a program with ERROR_BAD_EXE_FORMAT.
BOOL CreateProcess(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES process_security,
                   LPSECURITY_ATTRIBUTES thread_security, BOOL inherit_handles, DWORD flags, LPVOID environment,
                   LPCSTR current_directory, LPSTARTUPINFO startup_info, LPPROCESS_INFORMATION process_info);

// STILL_ACTIVE while the process runs, then its exit code. A process killed by a signal has the
// code TerminateProcess gave it, or 128 + the signal number (the shells' convention). The exit
// code of a process that is not our child cannot be read on Linux: it is 0 once it has ended.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exit_code);
// Kills the process (SIGKILL); its exit code becomes exit_code. An ended process gives
// ERROR_ACCESS_DENIED. With GetCurrentProcess() the caller ends at once.
BOOL TerminateProcess(HANDLE process, UINT exit_code);
// A handle of a running process by id (a pidfd), or null with ERROR_INVALID_PARAMETER.
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD process_id);
DWORD GetProcessId(HANDLE process);
// Ends the process with exit(3): static destructors and atexit handlers run.
[[noreturn]] void ExitProcess(UINT exit_code);

// Opens a file as the shell does. verb is null, "" or "open" (or "explore" for a folder);
// another verb gives SE_ERR_NOASSOC. A URL goes to the handler set with SetShellUrlHandler
// (KernelInternal.h), else to xdg-open. A program (.exe, .com, .bat, or an executable file
// without extension) is started with parameters and directory; anything else (a document, a
// folder) is handed to xdg-open, which the desktop resolves to its program. Returns a value
// above 32 on success, else an SE_ERR_ code (SE_ERR_NOASSOC when there is no xdg-open).
HINSTANCE ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show);

// The words of a Windows command line by the C runtime's rules: words are separated by spaces
// and tabs; double quotes group and are removed; 2n backslashes before a quote give n
// backslashes and the quote groups, 2n+1 give n and a literal quote; other backslashes are
// literal; inside quotes "" is a literal quote. The first word (the program) ends at the first
// space outside quotes and takes backslashes literally.
std::vector<std::string> CommandLineToArgv(std::string_view command_line);
// The reverse: words quoted where needed so that CommandLineToArgv gives them back.
std::string ArgvToCommandLine(const std::vector<std::string>& words);
// The calling process's command line, made from its argv.
LPSTR GetCommandLine();

} // namespace win
