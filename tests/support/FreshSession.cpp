/*
 * Creates a private temporary folder during static initialisation, points the desktop, prefix and
 * kernel-object variables into it, and keeps loopback off the proxy. It deletes the folder when
 * the program ends. SessionRoot and ReturnToSessionPrefix read the one static instance.
 */
#include "FreshSession.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace testsupport {

namespace {

struct FreshSession {
    FreshSession()
    {
        char pattern[] = "/tmp/zunt-tests-XXXXXX";
        // mkdtemp replaces the X characters in place, and a failure aborts before any test runs.
        if (!mkdtemp(pattern))
            std::abort();
        root = pattern;
        mkdir((root + "/desktop").c_str(), 0700);
        setenv("ZUNT_DESKTOP", (root + "/desktop").c_str(), 1);
        setenv("ZUNT_PREFIX", (root + "/prefix").c_str(), 1);
        setenv("ZUNT_KERNEL_OBJECTS", (root + "/objects").c_str(), 1);
        setenv("no_proxy", "127.0.0.1,localhost", 1);
    }
    ~FreshSession()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string root;
};

// Before any object of the program that is not itself given a priority.
__attribute__((init_priority(101))) FreshSession g_session;

} // namespace

const std::string& SessionRoot() { return g_session.root; }

void ReturnToSessionPrefix() { setenv("ZUNT_PREFIX", (g_session.root + "/prefix").c_str(), 1); }

} // namespace testsupport
