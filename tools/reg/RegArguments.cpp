#include "RegArguments.h"

#include <platform/base/Text.h>

namespace reg {

namespace {

struct Root {
    const char* short_name;
    const char* long_name;
    win::HKEY key;
};

const Root kRoots[] = {
    {"HKLM", "HKEY_LOCAL_MACHINE", win::HKEY_LOCAL_MACHINE},
    {"HKCU", "HKEY_CURRENT_USER", win::HKEY_CURRENT_USER},
    {"HKCR", "HKEY_CLASSES_ROOT", win::HKEY_CLASSES_ROOT},
};

struct CommandName {
    const char* name;
    Command command;
};

const CommandName kCommands[] = {
    {"query", Command::Query},
    {"add", Command::Add},
    {"delete", Command::Delete},
    {"export", Command::Export},
};

bool IsOption(const std::string& arg, const char* name)
{
    return arg.size() > 1 && (arg[0] == '/' || arg[0] == '-') && win::EqualsNoCase(arg.substr(1), name);
}

bool SplitKey(const std::string& key, RegArguments& parsed)
{
    std::size_t slash = key.find('\\');
    parsed.root_name = key.substr(0, slash);
    parsed.path = slash == std::string::npos ? std::string() : key.substr(slash + 1);
    parsed.root = RootKey(parsed.root_name);
    return parsed.root != nullptr;
}

// Takes the option at args[i] (moving i past its argument); false when it is not one of the
// command's options or lacks its argument.
bool TakeOption(const std::vector<std::string>& args, std::size_t& i, RegArguments& parsed)
{
    const std::string& arg = args[i];
    auto next = [&](std::string& into) {
        if (i + 1 >= args.size())
            return false;
        into = args[++i];
        return true;
    };
    const Command command = parsed.command;
    if (IsOption(arg, "v")) {
        parsed.value.emplace();
        return next(*parsed.value);
    }
    if (IsOption(arg, "ve"))
        return parsed.value.emplace(), true;
    if (IsOption(arg, "s") && command == Command::Query)
        return parsed.recursive = true;
    if (IsOption(arg, "va") && command == Command::Delete)
        return parsed.all_values = true;
    if (IsOption(arg, "f") && (command == Command::Add || command == Command::Delete))
        return parsed.force = true;
    if (IsOption(arg, "t") && command == Command::Add)
        return next(parsed.type);
    if (IsOption(arg, "d") && command == Command::Add)
        return next(parsed.data);
    if (IsOption(arg, "y") && command == Command::Export)
        return true;
    return false;
}

bool ValidCombination(const RegArguments& parsed)
{
    if (parsed.command == Command::Export)
        return !parsed.value && !parsed.all_values;
    return !(parsed.value && parsed.all_values);
}

} // namespace

win::HKEY RootKey(const std::string& name)
{
    for (const Root& root : kRoots) {
        if (win::EqualsNoCase(name, root.short_name) || win::EqualsNoCase(name, root.long_name))
            return root.key;
    }
    return nullptr;
}

const char* RootName(win::HKEY key)
{
    for (const Root& root : kRoots) {
        if (root.key == key)
            return root.long_name;
    }
    return "";
}

std::optional<RegArguments> ParseArguments(const std::vector<std::string>& args, std::string& error)
{
    RegArguments parsed;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--prefix" && i + 1 < args.size())
            parsed.prefix = args[++i];
        else
            rest.push_back(args[i]);
    }
    if (rest.size() < 2) {
        error = "a command and a key are needed";
        return std::nullopt;
    }
    const CommandName* command = nullptr;
    for (const CommandName& candidate : kCommands) {
        if (win::EqualsNoCase(rest[0], candidate.name))
            command = &candidate;
    }
    if (!command) {
        error = "unknown command " + rest[0];
        return std::nullopt;
    }
    parsed.command = command->command;
    if (!SplitKey(rest[1], parsed)) {
        error = "unknown root key " + parsed.root_name + " (HKLM, HKCU or HKCR)";
        return std::nullopt;
    }
    for (std::size_t i = 2; i < rest.size(); ++i) {
        // A file path may begin with a slash too: whatever is not an option is export's file.
        if (TakeOption(rest, i, parsed))
            continue;
        if (parsed.command == Command::Export && parsed.file.empty())
            parsed.file = rest[i];
        else {
            error = "invalid option " + rest[i];
            return std::nullopt;
        }
    }
    if (!ValidCombination(parsed)) {
        error = "options that exclude each other were given";
        return std::nullopt;
    }
    return parsed;
}

} // namespace reg
