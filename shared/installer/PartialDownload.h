#pragma once

// The one temporary file of a download: made beside its target under a name that no manifest may
// give ("~zdl-", 16 hexadecimal digits, ".partial"; IsPartialFileName in ManifestRules.h), so
// that the engine knows its own and removes what a killed run left.

#include <optional>
#include <string>
#include <string_view>

// Creates a new, empty partial file in folder (a Windows path without trailing backslash) and
// returns its path; nothing when the folder cannot take one.
std::optional<std::string> CreatePartialFile(const std::string& folder);

// Deletes every partial file in folder: none is in use, since a run removes or renames its own
// before it ends.
void RemoveStalePartialFiles(const std::string& folder);
