#pragma once

// What a manifest may name. The manifest comes from the network, so none of its texts may reach a
// file or a registry key outside the installation: these rules are checked on the whole manifest
// before anything is written.

#include <string_view>

// The folder tokens, in the order they are replaced.
inline constexpr std::string_view kFolderTokens[] = {"[WINDOWS]", "[SYSTEM]", "[PROGRAM FILES]", "[COMMON FILES]",
                                                     "[DESKTOP]", "[START]",  "[APPLICATION]"};
inline constexpr std::string_view kApplicationToken = "[APPLICATION]";

// The engine's temporary download files: kPartialPrefix, kPartialRandomDigits lower-case
// hexadecimal digits, kPartialSuffix. No manifest may name one, so that removing them after a
// killed run never removes an installed file.
inline constexpr std::string_view kPartialPrefix = "~zdl-";
inline constexpr std::string_view kPartialSuffix = ".partial";
inline constexpr std::size_t kPartialRandomDigits = 16;
bool IsPartialFileName(std::string_view name);

// One component of a path: not empty, at most installer::kMaxNameLength bytes, none of
// \ / : * ? " < > | nor a control character (so no separator, drive or wildcard), not "." or
// "..", not ending in a dot or a blank (which Windows would drop, turning "..." into ""), and not
// a name of the engine's temporary files.
bool IsSafePathComponent(std::string_view name);

// Zero or more safe components, each led by a backslash, with at most one trailing backslash.
bool IsSafeSubPath(std::string_view text);

// A folder text of the manifest: one folder token first (any letter case), then a safe sub-path
// holding no further token. [APPLICATION] is allowed only when allow_application is set.
bool IsSafeFolderText(std::string_view text, bool allow_application);

// Whether a folder text starts with [APPLICATION], in any letter case.
bool UsesApplicationToken(std::string_view text);

// A download address: no blank or control character, and http or https with a host and no user
// information as libcurl reads it (win::ParseWebUrl).
bool IsSafeSourceUrl(std::string_view url);

// Exactly 64 hexadecimal digits.
bool IsSha256Text(std::string_view text);
