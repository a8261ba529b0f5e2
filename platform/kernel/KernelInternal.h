#pragma once

// The kernel's own plumbing, shared by its source files and by the platform components that
// build on it (the window layer waits on kernel objects and its message queue together; the
// shell takes over ShellExecute for URLs). Deliverables never include this header.

#include <platform/base/Types.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace win {

// Every object a HANDLE can name: events, mutexes, threads, processes, files, find searches.
class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// The handle table. A handle keeps its object alive until CloseHandle; values are never reused
// within a process, so a stale handle fails instead of reaching a newer object.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle);
void SetLastErrorInvalidHandle();

// The object behind handle when it is a T; otherwise nothing, with ERROR_INVALID_HANDLE.
template <class T>
std::shared_ptr<T> LookupHandleOf(HANDLE handle)
{
    auto object = std::dynamic_pointer_cast<T>(LookupHandle(handle));
    if (!object)
        SetLastErrorInvalidHandle();
    return object;
}

// The one lock over the signal state of every waitable object of the process. Waits and state
// changes hold it only briefly and never across a blocking call.
std::mutex& KernelLock();

// An object a wait can be satisfied by. Every member below runs with KernelLock() held.
class WaitableObject : public KernelObject {
public:
    enum class Take { NotReady, Taken, Abandoned };

    // Whether TryTake would succeed now, without changing anything (used by wait-all).
    virtual bool IsReady(DWORD thread_id) = 0;
    // Satisfies the wait of thread_id: consumes an auto-reset event, takes ownership of a mutex.
    virtual Take TryTake(DWORD thread_id) = 0;
    // True when TryTake may still fail after IsReady said yes (a named mutex whose owner may be
    // another process); such objects are taken first in a wait-all and given back by UndoTake.
    virtual bool TakeMayFail() const { return false; }
    virtual void UndoTake(DWORD /*thread_id*/, bool /*abandoned*/) {}
    // A descriptor that becomes readable when the state may have changed outside this process
    // (a process's pidfd), or -1.
    virtual int PollFd() const { return -1; }
    // True when the state can change with no wake-up at all (a file lock held by another
    // process); the wait then looks again every kRetryMilliseconds.
    virtual bool NeedsRetry() const { return false; }

    void AddWaiter(int wake_fd);
    void RemoveWaiter(int wake_fd);

protected:
    // Wakes every thread waiting on this object; each looks at the state again itself.
    void WakeWaiters();

private:
    std::vector<int> m_waiters;
};

// How often a wait looks again at objects that cannot wake it (named mutexes owned by another
// process: a file lock cannot be waited for together with anything else).
inline constexpr DWORD kRetryMilliseconds = 5;

// The wait of WaitForMultipleObjects that also ends when extra_fd becomes readable (poll POLLIN),
// for the window layer's MsgWaitForMultipleObjects: it passes the descriptor that signals a
// posted or sent message for the thread, dispatches sent messages when this returns
// WAIT_OBJECT_0 + count, and waits again with what is left of its time-out. The descriptor is
// only polled, never read. extra_fd = -1 waits on the objects alone. count may be 0 when
// extra_fd is given. With wait_all, a readable descriptor ends the wait all the same, whatever
// the state of the objects. Objects that are ready win over the descriptor.
DWORD WaitForObjectsOrFd(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms, int extra_fd);

// ShellExecute hands URLs ("http://...", "mailto:...") to this handler when one is set; the shell
// component sets it to open them in the browser stand-in of the prefix. Without a handler URLs go
// to xdg-open. The handler returns what ShellExecute returns: above 32 on success, else an
// SE_ERR_ code.
using ShellUrlHandler = INT_PTR (*)(const char* url, const char* parameters, const char* directory, int show);
void SetShellUrlHandler(ShellUrlHandler handler);

// The Win32 code for a failed file call on linux_path: ENOENT means a missing file when the
// folder exists and a missing path otherwise, as Windows tells them apart.
DWORD FileError(const std::string& linux_path, int err);

// Lexically canonical absolute Windows path ("C:\a\b", drive letter upper case, one backslash
// between components, "." and ".." resolved, no climbing above the root); relative paths are
// taken against the current directory. keep_trailing keeps a trailing backslash of the input.
// Nothing when the path is empty or has no drive this layer knows; sets the last error.
std::optional<std::string> CanonicalWindowsPath(std::string_view path, bool keep_trailing = false);

// Makes every missing folder of a Windows path; false with the last error when one fails.
bool CreateFolderTree(const std::string& windows_path);

// The attributes GetFileAttributes reports for a file of that name and status.
DWORD FileAttributesOf(const std::string& name, const struct stat& st);

// The Linux path of the running program.
std::string ProgramLinuxPath();
// Folders of the prefix, in Windows form without a trailing backslash (see SpecialFolder.h).
std::string SystemFolderWindowsPath();
std::string WindowsFolderWindowsPath();
std::string TempFolderWindowsPath();

} // namespace win
