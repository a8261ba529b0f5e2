#pragma once

// A test program's own world: a temporary folder holding a fresh desktop session, prefix and
// kernel-object folder, named in ZUNT_DESKTOP, ZUNT_PREFIX and ZUNT_KERNEL_OBJECTS before the
// program's static initialisation runs (a notifier registers its window messages there, which
// opens the session), and removed when the program ends. Loopback stays off any proxy.
//
// Every test program has one (zunt_test links it in); SessionRoot() names the folder.

#include <string>

namespace testsupport {

const std::string& SessionRoot();

// Points ZUNT_PREFIX back at the session's prefix, for a test that gave itself one of its own:
// without it, what ran next would use the member's own prefix.
void ReturnToSessionPrefix();

} // namespace testsupport
