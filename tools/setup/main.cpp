// setup: installs the built deliverables into a prefix as the real setup does, writes the update
// host's package folder, and checks what an uninstallation left.
//
//   setup install --from BIN [--prefix DIR] [--version N] [--package DIR --host URL --key FILE]
//   setup package --from BIN --package DIR --host URL --key FILE [--version N]
//   setup --uninstall-check PREFIX
//
// With --package, install also writes the package folder and sets UpdateKey to the public half of
// the key kept in FILE (made on first use); package alone writes a newer package signed with it.

#include "Deliverables.h"
#include "Installation.h"
#include "PackageFolder.h"
#include "UninstallCheck.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: setup install --from BIN [--prefix DIR] [--version N] "
                         "[--package DIR --host URL --key FILE]\n"
                         "       setup package --from BIN --package DIR --host URL --key FILE [--version N]\n"
                         "       setup --uninstall-check PREFIX\n");
    return 2;
}

bool ReadOptions(int argc, char** argv, std::map<std::string, std::string>* options)
{
    for (int i = 2; i < argc; i += 2) {
        std::string name = argv[i];
        if (name.rfind("--", 0) != 0 || i + 1 >= argc)
            return false;
        (*options)[name.substr(2)] = argv[i + 1];
    }
    return options->count("from") == 1;
}

int Package(std::map<std::string, std::string>& options, std::string* public_hex)
{
    if (!options.count("package") || !options.count("host") || !options.count("key"))
        return Usage();
    PackageOptions package{options["from"], options["package"], options["host"],
                           std::strtoul(options["version"].c_str(), nullptr, 10), {}};
    if (!package.version)
        package.version = 1;
    if (!LoadOrMakeSigningKey(options["key"], &package.signing_key_hex, public_hex)) {
        std::fprintf(stderr, "setup: cannot read or make the signing key %s\n", options["key"].c_str());
        return 1;
    }
    return WritePackageFolder(package) ? 0 : 1;
}

int Install(std::map<std::string, std::string>& options)
{
    if (options.count("prefix"))
        setenv("ZUNT_PREFIX", options["prefix"].c_str(), 1);
    InstallOptions install{options["from"], std::strtoul(options["version"].c_str(), nullptr, 10), {}, {}};
    if (!install.version)
        install.version = 1;
    if (options.count("package")) {
        install.update_host = options["host"];
        if (int code = Package(options, &install.update_key_hex))
            return code;
    }
    return InstallIntoPrefix(install) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--uninstall-check") {
        setenv("ZUNT_PREFIX", argv[2], 1);
        for (const std::string& line : UninstallCheckLines())
            std::printf("%s\n", line.c_str());
        return 0;
    }
    std::map<std::string, std::string> options;
    if (argc < 2 || !ReadOptions(argc, argv, &options))
        return Usage();
    std::string command = argv[1];
    std::string public_hex;
    if (command == "install")
        return Install(options);
    if (command == "package")
        return Package(options, &public_hex);
    return Usage();
}
