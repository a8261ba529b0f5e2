#pragma once

// The package's entry in the system's list of installed programs, written by the notifier's
// engine when a file's Type has bit 4.

#include <optional>
#include <string>

// The list's key under HKEY_LOCAL_MACHINE; the package name follows a backslash.
inline constexpr char kUninstallKeyPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr char kPublisherName[] = "Orvane";
// The uninstaller every entry runs, in the installation folder.
inline constexpr char kUninstallerName[] = "ZuntUninst.exe";

struct UninstallEntry {
    std::string package;
    // The program the entry runs: the installation's uninstaller (kUninstallerName).
    std::string program_path;
    // DisplayVersion, left out when no file of the manifest is marked Default.
    std::optional<std::string> display_version;

    // DisplayName, UninstallString ("\"<path>\" -f\"<package>\""), Publisher and DisplayVersion.
    // Nothing is written when the list's key does not open, as on a system without one.
    bool Write() const;
};
