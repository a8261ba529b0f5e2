/*
 * Starts the programs named by the Run keys, first under the local machine root and then under the
 * current user root. RunValues reads one key's text values as (name, command) pairs, reusing one
 * buffer for names and one for data. StartSession walks them in order and wraps each CreateProcess
 * in a DetachedStreams scope. The started program inherits /dev/null as its standard streams, and
 * the tool's own streams are back before the result line is printed. Any failure, including an
 * empty command, makes the result 1.
 */
#include "SessionStart.h"

#include <platform/base/Errors.h>
#include <platform/kernel/Handles.h>
#include <platform/kernel/Process.h>
#include <platform/registry/Registry.h>
#include <platform/user/DesktopSession.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace win;

namespace {

constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr DWORD kMaxNameChars = 16383;
constexpr DWORD kMaxCommandBytes = 32767;

// The text values of one Run key, as (name, command line).
std::vector<std::pair<std::string, std::string>> RunValues(HKEY root)
{
    std::vector<std::pair<std::string, std::string>> values;
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    std::string name(kMaxNameChars + 1, '\0');
    std::string data(kMaxCommandBytes + 1, '\0');
    for (DWORD index = 0;; ++index) {
        // Both sizes are set again on each pass because RegEnumValue overwrites them with what it
        // wrote; the data size is one byte less than its buffer.
        DWORD name_size = kMaxNameChars + 1, data_size = kMaxCommandBytes, type = 0;
        const LSTATUS status = RegEnumValue(key, index, name.data(), &name_size, nullptr, &type,
                                           reinterpret_cast<BYTE*>(data.data()), &data_size);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        // A value that cannot be read, or is not a string type, is skipped without being reported
        // or counted as a failure.
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            continue;
        // The byte count can include the string's stored terminators, which are trimmed:
        // "app.exe\0" (8 bytes) becomes "app.exe".
        std::string command(data.data(), data_size);
        while (!command.empty() && command.back() == '\0')
            command.pop_back();
        values.emplace_back(std::string(name.data(), name_size), command);
    }
    RegCloseKey(key);
    return values;
}

// While it lives, the standard streams are /dev/null, so that a program started now does not hold
// the tool's own: a logon's programs belong to no terminal, and a caller that reads the tool's
// output to its end must not wait for them.
class DetachedStreams {
public:
    DetachedStreams()
    {
        // Flushed first, so output already buffered goes to the real streams and not to /dev/null.
        std::fflush(stdout);
        std::fflush(stderr);
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int fd = 0; fd < 3; ++fd) {
            // Each stream is copied to a descriptor of 3 or above, marked close-on-exec so the
            // started program does not inherit it. If /dev/null cannot be opened, the streams stay
            // as they are but are still saved and restored.
            m_saved[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 3);
            if (null >= 0)
                dup2(null, fd);
        }
        if (null >= 0)
            close(null);
    }
    ~DetachedStreams()
    {
        for (int fd = 0; fd < 3; ++fd)
            if (m_saved[fd] >= 0) {
                dup2(m_saved[fd], fd);
                close(m_saved[fd]);
            }
    }

private:
    int m_saved[3] = {-1, -1, -1};
};

} // namespace

int StartSession()
{
    int failures = 0;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        for (auto& [name, command] : RunValues(root)) {
            STARTUPINFO startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION process{};
            // CreateProcess takes a writable command line, so a copy is passed and command stays
            // intact for nothing else to see changed.
            std::string line = command;
            BOOL started = FALSE;
            DWORD error = 0;
            // An empty command is never started and is reported as a failure with error 0.
            if (!command.empty()) {
                // The scope ends just after the call, so the streams are restored before printf
                // writes the result line.
                DetachedStreams detached;
                started = CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                        &process);
                error = GetLastError();
            }
            if (!started) {
                std::printf("failed %s: error %u\n", name.c_str(), static_cast<unsigned>(error));
                ++failures;
                continue;
            }
            // Both handles are closed at once: the tool does not wait for the started program or
            // watch it.
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            std::printf("started %s\n", name.c_str());
        }
    }
    return failures ? 1 : 0;
}
