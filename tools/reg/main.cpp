// reg: reads and changes the registry of a prefix from the command line (see RegArguments.h).

#include "RegArguments.h"
#include "RegCommands.h"

#include <cstdlib>
#include <iostream>

namespace {

constexpr const char* kUsage = "usage: reg [--prefix DIR] query KEY [/v NAME | /ve] [/s]\n"
                               "       reg [--prefix DIR] add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
                               "       reg [--prefix DIR] delete KEY [/v NAME | /ve | /va] [/f]\n"
                               "       reg [--prefix DIR] export KEY [FILE]\n"
                               "KEY is HKLM, HKCU or HKCR (or their long names), a backslash and a path.\n"
                               "The prefix is --prefix, or the environment variable ZUNT_PREFIX.\n";

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    auto args = reg::ParseArguments(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!args) {
        std::cerr << "ERROR: " << error << "\n" << kUsage;
        return 1;
    }
    if (!args->prefix.empty())
        setenv("ZUNT_PREFIX", args->prefix.c_str(), 1);
    switch (args->command) {
    case reg::Command::Query:
        return reg::Query(*args, std::cout);
    case reg::Command::Add:
        return reg::Add(*args, std::cout);
    case reg::Command::Delete:
        return reg::Delete(*args, std::cout);
    case reg::Command::Export:
        return reg::Export(*args, std::cout);
    }
    return 1;
}
