#pragma once

// SHA-256 of a file, for the digests an update manifest may give.

#include <optional>
#include <string>

// Lower-case hexadecimal digest of the file at a Windows path; nothing when it cannot be read.
std::optional<std::string> Sha256OfFile(const char* path);
