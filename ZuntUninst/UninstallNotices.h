#pragma once

// The boxes the uninstaller shows after its record walk: files that would not go, records that
// name files elsewhere, records that could not be read as paths. Each lists its first records
// and says how many more there were.

#include <cstddef>
#include <string>
#include <vector>

inline constexpr std::size_t kNoticeLinesShown = 10;

extern const char kKeptText[];
extern const char kForeignText[];
extern const char kUnreadableText[];

// The heading, then the first kNoticeLinesShown paths one a line, then the count of the rest.
std::string PathList(const char* heading, const std::vector<std::string>& paths);
