#pragma once

// The one rule for turning an installation record into a file: its TargetPath folder, a
// backslash, and its name. The registry is writable by more than the engine, so neither part is
// trusted: the whole path is resolved as the file layer resolves it ('\' and '/' both separate,
// "." and ".." fold, symbolic links are followed) and must then lie inside one of the
// installation's folders. A record that resolves elsewhere does not belong to the installation,
// and nothing is deleted, loaded or reported as present for it.

#include <string>
#include <vector>

// TargetPath + "\" (when it lacks one) + name, as written; what is shown to the member.
std::string RecordFilePath(const std::string& target_path, const std::string& name);

// The installation's own folders: TivaroPath and the package's stored DefaultFolder, those that
// are set.
std::vector<std::string> InstallationFolders(const std::string& package);

// Whether path, resolved, lies strictly below one of folders, each resolved the same way.
bool LiesInside(const std::string& path, const std::vector<std::string>& folders);
