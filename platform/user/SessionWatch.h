#pragma once

// The desktop session's changes as they happen, for a process that follows the session (the
// display, a screenshot that waits for a change) without looking again and again: one inotify
// watch on the session folder, whose descriptor becomes readable when something changed.
//
// What makes a change visible there:
//   - every commit to the session's database, from any connection (windows, settings such as the
//     cursor and its confinement, the notification area), appends to its log "session.db-wal";
//     the log is written before the commit shows in the shared index, so a follower woken by it
//     may read the table as it was and must look again shortly (TableVersion tells it);
//   - every paint of a top-level window (EndPaint, ReleaseDC) sets the change time of its surface
//     file "s.<handle>" after the pixels are in (writes through a mapping tell inotify nothing);
//   - surfaces are made, renamed from a spare and removed with their windows.
// A process that ends without a word is not seen here: a follower watches the process itself
// (pidfd_open) for that.

#include <platform/base/Types.h>

#include <vector>

namespace win::desktop {

struct SessionChanges {
    bool table = false;           // the window table or a setting may have changed
    std::vector<HWND> surfaces;   // top-level windows whose surface was painted, made or removed
    bool everything = false;      // events were lost: look at it all again
};

class SessionWatch {
public:
    SessionWatch() = default;
    ~SessionWatch();
    SessionWatch(const SessionWatch&) = delete;
    SessionWatch& operator=(const SessionWatch&) = delete;

    // Watches the session folder of this process; false when there is no session or no inotify.
    bool Open();
    // Readable (poll) while changes wait to be taken; -1 before Open.
    int Fd() const { return m_fd; }
    // What has come since the last call, without waiting; several events of a window are one.
    SessionChanges Take();

private:
    int m_fd = -1;
};

} // namespace win::desktop
