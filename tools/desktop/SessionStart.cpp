#include "SessionStart.h"

#include <platform/base/Errors.h>
#include <platform/kernel/Handles.h>
#include <platform/kernel/Process.h>
#include <platform/registry/Registry.h>
#include <platform/user/DesktopSession.h>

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
        DWORD name_size = kMaxNameChars + 1, data_size = kMaxCommandBytes, type = 0;
        const LSTATUS status = RegEnumValue(key, index, name.data(), &name_size, nullptr, &type,
                                           reinterpret_cast<BYTE*>(data.data()), &data_size);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            continue;
        std::string command(data.data(), data_size);
        while (!command.empty() && command.back() == '\0')
            command.pop_back();
        values.emplace_back(std::string(name.data(), name_size), command);
    }
    RegCloseKey(key);
    return values;
}

} // namespace

int StartSession()
{
    int failures = 0;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        for (auto& [name, command] : RunValues(root)) {
            STARTUPINFO startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION process{};
            std::string line = command;
            if (command.empty() ||
                !CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
                std::printf("failed %s: error %u\n", name.c_str(), static_cast<unsigned>(GetLastError()));
                ++failures;
                continue;
            }
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            std::printf("started %s\n", name.c_str());
        }
    }
    return failures ? 1 : 0;
}
