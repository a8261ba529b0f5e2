#pragma once

// For a child that a test forks: it is killed when the test's process ends, however it ends (a
// timeout's SIGKILL included), so that a hung test costs its timeout and no more. Call it in the
// child between fork and exec. The kernel sends the signal when the thread that forked ends:
// fork from a thread that lives as long as the child is needed.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace testsupport {

inline void EndWithParent(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have gone before the call took effect.
    if (getppid() != parent)
        _exit(126);
}

} // namespace testsupport
