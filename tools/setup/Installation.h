#pragma once

// Installs the built deliverables into the prefix named by ZUNT_PREFIX, as the real setup does.

#include <filesystem>
#include <string>

struct InstallOptions {
    std::filesystem::path from;   // the folder holding the built deliverables
    unsigned long version = 1;    // PackageVersion
    std::string update_key_hex;   // the UpdateKey setting; empty leaves updates unsigned
    std::string update_host;      // the updater's UpdateHost setting; empty leaves it unset
};

// Files, records, settings, registrations, the browser's entries, the link and the uninstall
// entry; false, with a line on stderr, at the first step that failed.
bool InstallIntoPrefix(const InstallOptions& options);

// "C:\Program Files\Zunt", the installation folder of a prefix (without its backslash).
std::string InstallationFolder();
// The desktop link's Windows path.
std::string DesktopLinkPath();

inline constexpr char kContextMenuKey[] = "SOFTWARE\\Microsoft\\Internet Explorer\\MenuExt\\준트스내버 - 내용으로 담기";
inline constexpr char kLinkName[] = "준트 스내버.lnk";
