#pragma once

// A test program's own world: a temporary folder holding a fresh desktop session, prefix and
// kernel-object folder, named in ZUNT_DESKTOP, ZUNT_PREFIX and ZUNT_KERNEL_OBJECTS before the
// program's static initialisation runs (a notifier registers its window messages there, which
// opens the session), and removed when the program ends. Loopback stays off any proxy.
//
// A test program takes part by calling SessionRoot() somewhere, which also links the folder in.

#include <string>

namespace testsupport {

const std::string& SessionRoot();

} // namespace testsupport
