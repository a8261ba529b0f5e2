#pragma once

// The installation record of one file, which the uninstaller reads back: eight values under
// HKEY_LOCAL_MACHINE "SOFTWARE\Orvane\Zunt\WebInstaller\<package>\<file Name>", texts written with
// their length and no terminator.

#include <platform/base/Types.h>

#include <optional>
#include <string>

// The installation's values under HKEY_LOCAL_MACHINE, written by the setup and the updater.
inline constexpr char kInstallKeyPath[] = "Software\\Orvane\\Zunt";
inline constexpr char kTivaroPathValue[] = "TivaroPath";
inline constexpr char kTivaroFileNameValue[] = "TivaroFileName";
inline constexpr char kPackageVersionValue[] = "PackageVersion";
// "http://host[:port]", the update host's base address, written by the setup; loopback when
// missing, as the real host is not ours to name.
inline constexpr char kUpdateHostValue[] = "UpdateHost";
inline constexpr char kDefaultUpdateHost[] = "http://127.0.0.1";
// REG_DWORD, milliseconds: the deadline of each request of the installer engine.
inline constexpr char kRequestDeadlineValue[] = "RequestDeadline";
// The package keys of the engine; the package name follows the backslash.
inline constexpr char kWebInstallerKeyPath[] = "SOFTWARE\\Orvane\\Zunt\\WebInstaller\\";
inline constexpr char kDefaultFolderValue[] = "DefaultFolder";
inline constexpr char kMenuFolderValue[] = "MenuFolder";
// The buffers the values are read into, as the setup and the other deliverables read them.
inline constexpr win::DWORD kTivaroPathBufferSize = 260;
inline constexpr win::DWORD kTivaroFileNameBufferSize = 255;
inline constexpr win::DWORD kDefaultFolderBufferSize = 256;

struct InstallRecord {
    std::string version;
    win::DWORD size = 0;
    std::string target_path;
    win::DWORD type = 0;
    win::DWORD shortcut = 0;
    std::string alias;
    win::DWORD uninstall = 0;

    // Writes the eight values, DownloadTime (local time, "YYYYMMDD-hhmmss") last, and the key when
    // it is missing, in one transaction: all of them or, when false, none.
    bool Write(const std::string& package, const std::string& file_name) const;

    // The recorded Version of a file, empty when there is none.
    static std::string ReadVersion(const std::string& package, const std::string& file_name);
};

// A text value under HKEY_LOCAL_MACHINE read into a buffer of buffer_size bytes; empty when missing.
std::string ReadMachineText(const std::string& key_path, const char* value_name, win::DWORD buffer_size);
// A REG_DWORD value under HKEY_LOCAL_MACHINE; nothing when missing or of another type.
std::optional<win::DWORD> ReadMachineNumber(const std::string& key_path, const char* value_name);
// The UpdateHost setting, kDefaultUpdateHost when it is missing or empty.
std::string UpdateHost();
// Creates the key under HKEY_LOCAL_MACHINE when it is missing.
bool CreateMachineKey(const std::string& key_path);
// Creates the key under HKEY_LOCAL_MACHINE and sets a text value with its length, no terminator.
bool WriteMachineText(const std::string& key_path, const char* value_name, const std::string& text);
