#pragma once

// The settings the options sheet shows and writes, with their two tables: what a value missing
// from the registry reads as (a fresh profile), and what restore-defaults writes, which are not the
// same (restore-defaults turns automatic sign-in and starting with the session on and the
// billboard off).

#include <platform/base/Types.h>

#include <string>

namespace OptionSettings {

// HKCU "Software\Orvane\Zunt\Toolbar", read by the band.
inline constexpr char kToolbarKey[] = "Software\\Orvane\\Zunt\\Toolbar";
// HKLM: the programs started with every session.
inline constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char kRunValue[] = "ZuntTV";
inline constexpr win::DWORD kRunValueReadSize = 260;

// ButtonFlag bits, one per toolbar button.
inline constexpr win::DWORD kAllButtons = 63;

enum class Where { Profile, Toolbar };

struct Default {
    const char* name;
    Where where;
    win::DWORD value;
};

// Every integer setting of the sheet and its default.
inline constexpr Default kDefaults[] = {
    {"AutoLogin", Where::Profile, 0},
    {"MiniSnabberState", Where::Profile, 1},
    {"BoardWindowState", Where::Profile, 1},
    {"AlwaysOnTop", Where::Profile, 0},
    {"ButtonType", Where::Toolbar, 0},
    {"ButtonFlag", Where::Toolbar, kAllButtons},
};
// Starting with the session is off until the member turns it on: without the value nothing starts.
inline constexpr bool kDefaultStartWithSession = false;

// What restore-defaults writes, at once.
inline constexpr Default kRestored[] = {
    {"AutoLogin", Where::Profile, 1},
    {"MiniSnabberState", Where::Profile, 1},
    {"BoardWindowState", Where::Profile, 0},
    {"AlwaysOnTop", Where::Profile, 0},
    {"ButtonType", Where::Toolbar, 0},
    {"ButtonFlag", Where::Toolbar, kAllButtons},
};
inline constexpr bool kRestoredStartWithSession = true;

// The default of a setting of the table (0 for a name it does not hold).
win::DWORD DefaultOf(const char* name);
// What restore-defaults writes for a setting (0 for a name it does not hold).
win::DWORD RestoredOf(const char* name);
// The stored value, or its default when it is missing or not a REG_DWORD.
win::DWORD Read(const char* name);
// Whether the value is stored at all.
bool IsStored(const char* name);
void Write(const char* name, win::DWORD value);

// The start-with-the-session value: whether it is there, and the command it should hold (the
// notifier's full path in double quotes; empty when TivaroPath or TivaroFileName is missing).
bool StartsWithSession();
std::string StartupCommand();
// Writes the value (on) or deletes it (off): ERROR_SUCCESS, or the registry's error. Without an
// installation path turning it on changes nothing and succeeds. A value that is already as asked
// is not written again, so a member without rights to the machine's keys is only told when the
// choice changes.
win::LONG SetStartWithSession(bool on);

// How machine-wide values are written; tests put a writer in its place that refuses, as the
// registry refuses a member without the rights. text null deletes.
using MachineWriter = win::LONG (*)(const char* key, const char* value, const std::string* text);
void SetMachineWriter(MachineWriter writer);

} // namespace OptionSettings
