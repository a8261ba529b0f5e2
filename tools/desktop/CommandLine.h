#pragma once

// What every command of the desktop tool shares: its failure message and its reading of numbers.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace desktop_tool {

// Prints the message as the tool's and gives the exit status of a failed command.
inline int Fail(const std::string& message)
{
    std::fprintf(stderr, "desktop: %s\n", message.c_str());
    return 1;
}

// A whole decimal, 0x hexadecimal or 0 octal number, nothing else.
inline std::optional<long long> Number(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 0);
    return *end ? std::nullopt : std::optional<long long>(value);
}

} // namespace desktop_tool
