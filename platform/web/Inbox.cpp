#include <platform/web/Inbox.h>

#include <platform/base/Tick.h>
#include <platform/kernel/Handles.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>
#include <platform/user/User.h>

namespace win::web {

namespace {

constexpr char kPumpClass[] = "ZuntWebPump";
// Posted to a pump window: the inbox has work. No parameters.
constexpr UINT kWebWork = WM_APP + 0x3A1;

} // namespace

std::shared_ptr<Inbox>& Inbox::Holder()
{
    thread_local std::shared_ptr<Inbox> inbox(new Inbox);
    return inbox;
}

Inbox& Inbox::Current()
{
    return *Holder();
}

std::weak_ptr<Inbox> Inbox::CurrentWeak()
{
    return Holder();
}

Inbox::Inbox() : event_(CreateEvent(nullptr, FALSE, FALSE, nullptr)), thread_(GetCurrentThreadId()) {}

Inbox::~Inbox()
{
    // The reader may drop the last reference; a window goes only with its own thread.
    if (pump_ && GetCurrentThreadId() == thread_)
        DestroyWindow(pump_);
    CloseHandle(event_);
}

void Inbox::Push(std::function<void()> work)
{
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    Wake();
}

void Inbox::Wake()
{
    SetEvent(event_);
    HWND pump = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (pump_ && !posted_) {
            posted_ = true;
            pump = pump_;
        }
    }
    // A queue filled to its bound (by another process, say) refuses the post: the next wake posts
    // again, where a flag left set would hold every later piece of work back for good.
    if (pump && !PostMessage(pump, kWebWork, 0, 0)) {
        std::lock_guard lock(mutex_);
        posted_ = false;
    }
}

void Inbox::Signal()
{
    SetEvent(event_);
}

void Inbox::Drain()
{
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (work_.empty())
                return;
            work = std::move(work_.front());
            work_.pop_front();
        }
        work();
    }
}

void Inbox::Wait(DWORD timeout_ms)
{
    WaitFor(event_, timeout_ms);
}

// Only a thread with its pump has windows whose sends it could answer: another thread's wait
// does not make itself a queue.
void Inbox::WaitFor(HANDLE handle, DWORD timeout_ms)
{
    if (!pump_) {
        WaitForSingleObject(handle, timeout_ms);
        return;
    }
    // A page busy in its script can hold a call for seconds, and the engine's start takes its
    // own: the thread's windows go on painting meanwhile (the member sees them, not a stale or
    // blank surface), besides answering what is sent to them. Input and posted messages stay
    // queued for the thread's own loop, as they do in any modal wait, so nothing the member does
    // starts anew under the wait.
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD spent = GetTickCount() - start;
        const DWORD left = timeout_ms == INFINITE ? INFINITE : (spent >= timeout_ms ? 0 : timeout_ms - spent);
        if (MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_PAINT) != WAIT_OBJECT_0 + 1)
            return;
        MSG msg{};
        while (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE | PM_QS_PAINT))
            DispatchMessage(&msg);
        // A window that leaves itself invalid would otherwise keep the wake-up from being seen.
        if (WaitForSingleObject(handle, 0) == WAIT_OBJECT_0)
            return;
    }
}

void Inbox::EnsurePump()
{
    if (pump_)
        return;
    static const ATOM atom = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = &Inbox::PumpProc;
        wc.lpszClassName = kPumpClass;
        return RegisterClass(&wc);
    }();
    (void)atom;
    HWND pump = CreateWindowEx(0, kPumpClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!pump)
        return;
    SetWindowLongPtr(pump, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    std::lock_guard lock(mutex_);
    pump_ = pump;
    posted_ = !work_.empty() && PostMessage(pump_, kWebWork, 0, 0);
}

LRESULT Inbox::PumpProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The pump lives as long as its inbox: a close from another process would leave every page
    // of the thread without its work.
    if (message == WM_CLOSE)
        return 0;
    if (message != kWebWork)
        return DefWindowProc(hwnd, message, wparam, lparam);
    auto* inbox = reinterpret_cast<Inbox*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (inbox) {
        {
            std::lock_guard lock(inbox->mutex_);
            inbox->posted_ = false;
        }
        inbox->Drain();
    }
    return 0;
}

} // namespace win::web
