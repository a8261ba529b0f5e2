#include <platform/user/SessionWatch.h>

#include <platform/user/DesktopSession.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <sys/inotify.h>
#include <unistd.h>

namespace win::desktop {

namespace {

// The table's log, its main file (a checkpoint) and the shared index SQLite keeps beside them.
bool IsTableFile(std::string_view name) { return name.substr(0, 10) == "session.db"; }

// "s.<handle>" in decimal, as SurfacePath names it; the spare files and others are not windows.
HWND SurfaceWindow(std::string_view name)
{
    if (name.size() < 3 || name.substr(0, 2) != "s.")
        return nullptr;
    uintptr_t value = 0;
    for (char c : name.substr(2)) {
        if (c < '0' || c > '9')
            return nullptr;
        value = value * 10 + static_cast<uintptr_t>(c - '0');
    }
    return reinterpret_cast<HWND>(value);
}

} // namespace

SessionWatch::~SessionWatch()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool SessionWatch::Open()
{
    const std::string folder = SessionFolder();
    if (folder.empty())
        return false;
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return false;
    if (inotify_add_watch(m_fd, folder.c_str(), IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_TO) < 0) {
        close(m_fd);
        m_fd = -1;
        return false;
    }
    return true;
}

SessionChanges SessionWatch::Take()
{
    SessionChanges changes;
    if (m_fd < 0)
        return changes;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                changes.everything = true;
                continue;
            }
            const std::string_view name = event->len ? std::string_view(event->name) : std::string_view();
            if (IsTableFile(name)) {
                // Reading the table touches the shared index's mapping only; the log grows with commits.
                if (!(event->mask & IN_ATTRIB))
                    changes.table = true;
            } else if (HWND hwnd = SurfaceWindow(name)) {
                if (std::find(changes.surfaces.begin(), changes.surfaces.end(), hwnd) == changes.surfaces.end())
                    changes.surfaces.push_back(hwnd);
            }
        }
    }
    return changes;
}

} // namespace win::desktop
