#pragma once

// One named section of a 64-bit little-endian ELF file, read from the file without loading it:
// the version block, and the type libraries a library embeds, are read this way. Every offset
// is checked against the file, since the file may be anything a path names.

#include <platform/base/Types.h>

#include <optional>
#include <vector>

namespace win {

// path is a Linux path. error: ERROR_RESOURCE_TYPE_NOT_FOUND when the file has no such section,
// ERROR_BAD_FORMAT when it is no ELF file of ours or the section's size is outside [least, most],
// else the error of opening the file.
std::optional<std::vector<unsigned char>> ReadFileSection(const char* path, const char* section, size_t least,
                                                          size_t most, DWORD& error);

} // namespace win
