#pragma once

// Links made and broken by a test, only ever in a network namespace of the test's own
// (`unshare -rn`), never the machine's.

#include <string>

namespace testsupport {

// True in a namespace that has nothing but its loopback: one that the test's own `unshare -rn`
// made.
bool InFreshNamespace();
// Runs `ip <args>` with its complaints silenced; its exit status.
int Ip(const std::string& args);
// Makes the link zt0: a dummy one where the kernel has them, else one end of a veth pair whose
// other end is up, so that zt0 runs as soon as it is up. False when neither can be made.
bool MakeTestLink();

} // namespace testsupport
