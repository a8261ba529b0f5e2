#pragma once

// The package's entry in the system's list of installed programs, written by the notifier's
// engine from the file whose Type has bit 4.

#include <optional>
#include <string>

// The list's key under HKEY_LOCAL_MACHINE; the package name follows a backslash.
inline constexpr char kUninstallKeyPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr char kPublisherName[] = "Orvane";

struct UninstallEntry {
    std::string package;
    // The program the entry runs: the file's target folder, a backslash, its Name.
    std::string program_path;
    // DisplayVersion, left out when no file of the manifest is marked Default.
    std::optional<std::string> display_version;

    // DisplayName, UninstallString ("\"<path>\" -f\"<package>\""), Publisher and DisplayVersion.
    // Nothing is written when the list's key does not open, as on a system without one.
    bool Write() const;
};
