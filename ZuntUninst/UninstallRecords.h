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
//
// A record whose name or folder holds a control character or bytes that are not UTF-8 cannot be
// read as a path at all: it stays, nothing is done for it, and it is reported as unreadable
// rather than as lying elsewhere. After the walk, the update engine's own partial files (a killed
// download's "~zdl-*.partial") are removed from the installation's folders and from every folder
// a readable record of the installation names.

#include <string>
#include <vector>

struct UninstallReport {
    bool opened = false;              // the package key was there
    std::vector<std::string> removed; // Windows paths of the files removed (or already missing)
    std::vector<std::string> kept;    // files that could not be deleted
    std::vector<std::string> foreign; // records naming a file outside the installation, left alone
    std::vector<std::string> unreadable; // records whose path is no text, as shown (bad bytes replaced)
};

inline constexpr char kUninstallPackage[] = "Zunt";

UninstallReport RemoveRecordedFiles(const std::string& package);
