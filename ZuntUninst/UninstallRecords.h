#pragma once

// Removing the files the installation records of a package list.
//
// A record whose Uninstall is 0 names a file to remove: its TargetPath folder and its subkey's
// name. The file is removed only when that folder is one of the installation's own (TivaroPath,
// or the package's DefaultFolder), so that a record cannot aim the uninstaller at another file of
// the machine; the libraries (Type bit 1) are all unregistered before the first file goes. The record goes with the file; a
// file that is there but cannot be deleted keeps its record, so that a later run tries again.

#include <string>
#include <vector>

struct UninstallReport {
    bool opened = false;              // the package key was there
    std::vector<std::string> removed; // Windows paths of the files removed (or already missing)
    std::vector<std::string> kept;    // files that could not be deleted, or lay outside the folders
};

inline constexpr char kUninstallPackage[] = "Zunt";

UninstallReport RemoveRecordedFiles(const std::string& package);

// Whether folder (with its backslash) is one of the allowed installation folders, compared without
// regard to case and refusing "." and ".." components.
bool IsInstallationFolder(const std::string& folder, const std::vector<std::string>& allowed);
