/*
 * Reads and writes the options sheet's integer settings in the current user's hive, and falls back
 * to the header's default table when a value is missing or is not a REG_DWORD. It also manages the
 * machine-wide value that starts the notifier with each session. Each name is looked up in
 * kDefaults to choose its key: toolbar entries use kToolbarKey, and every other name, including
 * names absent from the table, uses the profile settings key. Machine-wide writes and deletes go
 * through a replaceable writer pointer.
 */
#include "OptionSettings.h"

#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <platform/base/Errors.h>
#include <platform/registry/Registry.h>
#include <shared/installer/InstallRecord.h>

#include <cstring>

using namespace win;

namespace OptionSettings {

namespace {

// A null text deletes the value, and a value that is already gone counts as success, so turning
// the option off twice reports nothing.
LONG WriteMachineValue(const char* key, const char* value, const std::string* text)
{
    if (!text) {
        const DWORD result = SHDeleteValue(HKEY_LOCAL_MACHINE, key, value);
        return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<LONG>(result);
    }
    return static_cast<LONG>(
        SHSetValue(HKEY_LOCAL_MACHINE, key, value, REG_SZ, text->data(), static_cast<DWORD>(text->size())));
}

// Starts as the real registry writer; SetMachineWriter swaps it, and passing null puts this one
// back.
MachineWriter g_writer = WriteMachineValue;

const Default* Find(const char* name)
{
    for (const Default& d : kDefaults)
        if (std::strcmp(d.name, name) == 0)
            return &d;
    return nullptr;
}

const char* KeyOf(const Default* d)
{
    // A name missing from kDefaults gives null here, so it lands in the profile key.
    return d && d->where == Where::Toolbar ? kToolbarKey : CServiceEndpoints::kSettingsKey;
}

} // namespace

DWORD DefaultOf(const char* name)
{
    const Default* d = Find(name);
    return d ? d->value : 0;
}

DWORD RestoredOf(const char* name)
{
    for (const Default& d : kRestored)
        if (std::strcmp(d.name, name) == 0)
            return d.value;
    return 0;
}

DWORD Read(const char* name)
{
    DWORD value = 0, type = 0, size = sizeof value;
    if (SHGetValue(HKEY_CURRENT_USER, KeyOf(Find(name)), name, &type, &value, &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return DefaultOf(name);
    return value;
}

bool IsStored(const char* name)
{
    DWORD type = 0, size = 0;
    return SHGetValue(HKEY_CURRENT_USER, KeyOf(Find(name)), name, &type, nullptr, &size) == ERROR_SUCCESS;
}

void Write(const char* name, DWORD value)
{
    SHSetValue(HKEY_CURRENT_USER, KeyOf(Find(name)), name, REG_DWORD, &value, sizeof value);
}

bool StartsWithSession()
{
    char buffer[kRunValueReadSize] = {};
    DWORD type = 0, size = sizeof buffer;
    const DWORD result = SHGetValue(HKEY_LOCAL_MACHINE, kRunKey, kRunValue, &type, buffer, &size);
    // ERROR_MORE_DATA means the value exists but is longer than the buffer, so it still counts as
    // present.
    return result == ERROR_SUCCESS || result == ERROR_MORE_DATA;
}

std::string StartupCommand()
{
    const std::string folder = ReadMachineText(kInstallKeyPath, kTivaroPathValue, kTivaroPathBufferSize);
    const std::string file = ReadMachineText(kInstallKeyPath, kTivaroFileNameValue, kTivaroFileNameBufferSize);
    if (folder.empty() || file.empty())
        return {};
    return "\"" + folder + "\\" + file + "\"";
}

LONG SetStartWithSession(bool on)
{
    const std::string command = StartupCommand();
    if (command.empty())
        return ERROR_SUCCESS;
    if (!on)
        return StartsWithSession() ? g_writer(kRunKey, kRunValue, nullptr) : ERROR_SUCCESS;
    char stored[kRunValueReadSize] = {};
    DWORD type = 0, size = sizeof stored;
    // The comparison stops at the first null within the bytes read, so a stored terminator does
    // not make equal commands differ; an equal value returns before g_writer is called.
    if (SHGetValue(HKEY_LOCAL_MACHINE, kRunKey, kRunValue, &type, stored, &size) == ERROR_SUCCESS &&
        std::string(stored, strnlen(stored, size)) == command)
        return ERROR_SUCCESS;
    return g_writer(kRunKey, kRunValue, &command);
}

void SetMachineWriter(MachineWriter writer) { g_writer = writer ? writer : WriteMachineValue; }

} // namespace OptionSettings
