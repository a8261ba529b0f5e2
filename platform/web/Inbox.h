#pragma once

// Work for one thread from the browser's reader thread: the events of the pages that thread owns
// and the wake-ups of its calls in flight. A thread that waits for a browser answer runs its inbox
// meanwhile (the page may be waiting for that thread too, in a synchronous call); an idle thread
// learns of new work through a posted message to its pump window, so its ordinary message loop
// runs the inbox.

#include <platform/base/Types.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace win::web {

class Inbox {
public:
    // The calling thread's inbox, made on first use. The reader thread holds inboxes weakly:
    // one whose thread ended (or that the process's exit already destroyed) gets nothing more.
    static Inbox& Current();
    static std::weak_ptr<Inbox> CurrentWeak();

    // From any thread.
    void Push(std::function<void()> work);
    void Wake();
    // Wakes a Wait only: an answer arrived for the thread's call in flight.
    void Signal();

    // On the owning thread: runs what is queued (work queued meanwhile included).
    void Drain();
    // Waits until woken or the time is up, handling sent messages meanwhile.
    void Wait(DWORD timeout_ms);
    // Waits for `handle` (or the time), handling sent messages meanwhile as Wait does.
    void WaitFor(HANDLE handle, DWORD timeout_ms);
    // Makes the pump window, so that an idle message loop runs the inbox. Needs a desktop session.
    void EnsurePump();

    Inbox(const Inbox&) = delete;
    Inbox& operator=(const Inbox&) = delete;
    ~Inbox();

private:
    Inbox();
    static std::shared_ptr<Inbox>& Holder();
    static LRESULT PumpProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

    std::mutex mutex_;
    std::deque<std::function<void()>> work_;
    HANDLE event_ = nullptr;
    HWND pump_ = nullptr;
    bool posted_ = false;
    DWORD thread_ = 0;
};

} // namespace win::web
