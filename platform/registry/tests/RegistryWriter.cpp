// Writes values into the registry of ZUNT_PREFIX and prints the number of each write that has
// completed, for tests that run several writers at once or kill one in the middle.
//
//   registry_writer TAG COUNT      COUNT writes (0: until killed)

#include "StressValues.h"

#include <platform/registry/Registry.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace win;
using namespace win::registry::testing;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: registry_writer TAG COUNT\n");
        return 2;
    }
    std::string tag = argv[1];
    unsigned count = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    HKEY key = nullptr;
    if (LONG error = RegCreateKeyEx(HKEY_CURRENT_USER, kStressKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, &key, nullptr)) {
        std::fprintf(stderr, "registry_writer: cannot create the key: %ld\n", static_cast<long>(error));
        return 1;
    }
    for (unsigned n = 0; count == 0 || n < count; ++n) {
        std::string data = StressValueData(tag, n);
        LONG error = RegSetValueEx(key, StressValueName(tag, n).c_str(), 0, REG_BINARY,
                                   reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
        if (error) {
            std::fprintf(stderr, "registry_writer: write %u failed: %ld\n", n, static_cast<long>(error));
            return 1;
        }
        std::printf("%u\n", n);
        std::fflush(stdout);
    }
    RegCloseKey(key);
    return 0;
}
