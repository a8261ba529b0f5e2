#pragma once

// Folder tokens of the manifest and the folders they stand for.

#include <optional>
#include <string>
#include <string_view>

// Upper-cases text (ASCII letters only, so a multi-byte character stays whole) and replaces every
// token by its folder, without a trailing backslash, in the order of kFolderTokens; [APPLICATION]
// becomes application_folder. Nothing when a token's folder is unknown: a special folder that
// cannot be had, or an empty application folder, would leave a path that starts at a drive root.
std::optional<std::string> ExpandFolderTokenText(std::string_view text, const std::string& application_folder);

// The special folder (created when missing), or nothing.
std::optional<std::string> SpecialFolder(int csidl);
