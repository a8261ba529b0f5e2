#pragma once

// The command line of `reg`:
//
//   reg [--prefix DIR] query  KEY [/v NAME | /ve] [/s]
//   reg [--prefix DIR] add    KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]
//   reg [--prefix DIR] delete KEY [/v NAME | /ve | /va] [/f]
//   reg [--prefix DIR] export KEY [FILE]
//
// KEY is a root (HKLM, HKCU, HKCR or their long names) with an optional path after a backslash.
// Options and commands ignore case and may start with '-' as well as '/'.

#include <platform/registry/Registry.h>

#include <optional>
#include <string>
#include <vector>

namespace reg {

enum class Command { Query, Add, Delete, Export };

struct RegArguments {
    Command command = Command::Query;
    win::HKEY root = nullptr;
    // The spelling the user gave for the root, and the path below it (may be empty).
    std::string root_name;
    std::string path;
    // The value named by /v, or the default value for /ve; unset when neither was given.
    std::optional<std::string> value;
    bool all_values = false;
    bool recursive = false;
    bool force = false;
    std::string type = "REG_SZ";
    std::string data;
    std::string file;
    std::string prefix;
};

// Parses argv (without the program name). On failure returns nothing and sets error to a message.
std::optional<RegArguments> ParseArguments(const std::vector<std::string>& args, std::string& error);

// The root for a name (short or long, any case), or null.
win::HKEY RootKey(const std::string& name);
// The long name of a root.
const char* RootName(win::HKEY root);

} // namespace reg
