/*
 * Turns a manifest's Version text into the number to record and starts the notifier from the
 * folder and program name kept under the install key. StartNotifier reads both values again on
 * each call, builds the quoted command line from them and does not wait for the started process.
 */
#include "UpdaterSettings.h"

#include <shared/installer/InstallRecord.h>

#include <platform/kernel/Handles.h>
#include <platform/kernel/Process.h>

#include <cstdlib>

using namespace win;

std::optional<DWORD> PackageVersionToWrite(const std::string& version_text)
{
    long value = std::strtol(version_text.c_str(), nullptr, 10);
    // Text without leading digits, such as "abc" or "", also reads 0 and writes nothing.
    if (value == 0)
        return std::nullopt;
    return static_cast<DWORD>(value);
}

std::string NotifierCommandLine(const std::string& folder, const std::string& file_name)
{
    return "\"" + folder + "\\" + file_name + "\"";
}

bool StartNotifier()
{
    std::string folder = ReadMachineText(kInstallKeyPath, kTivaroPathValue, kTivaroPathBufferSize);
    std::string file = ReadMachineText(kInstallKeyPath, kTivaroFileNameValue, kTivaroFileNameBufferSize);
    if (folder.empty() || file.empty())
        return false;
    std::string command = NotifierCommandLine(folder, file);
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcess(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // Both handles are closed at once; the notifier runs on by itself.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}
