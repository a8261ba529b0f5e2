#pragma once

// Removing the files the installation records of a package list.
//
// A record whose Uninstall is 0 names a file to remove: its TargetPath folder and its subkey's
// name. The file is removed, and a library (Type bit 1) loaded to unregister it, only when that
// whole path, resolved, lies inside one of the installation's folders (TivaroPath, or the
// package's DefaultFolder; shared/installer/RecordPath.h), so that no record can aim the
// uninstaller at another file of the machine, by its folder or by its name; such a record stays
// and is reported as not belonging to the installation. The libraries are all unregistered before
// the first file goes. The record goes with the file; a file that is there but cannot be deleted
// keeps its record, so that a later run tries again.

#include <string>
#include <vector>

struct UninstallReport {
    bool opened = false;              // the package key was there
    std::vector<std::string> removed; // Windows paths of the files removed (or already missing)
    std::vector<std::string> kept;    // files that could not be deleted
    std::vector<std::string> foreign; // records naming a file outside the installation, left alone
};

inline constexpr char kUninstallPackage[] = "Zunt";

UninstallReport RemoveRecordedFiles(const std::string& package);
