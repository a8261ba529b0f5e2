/*
 * Carries messages between windows and threads and feeds each thread's message loop. A send to a
 * window of the calling thread calls its procedure directly; otherwise SendTo hands it to the
 * owning thread's ThreadQueue, where RunSent runs it after checking whether a message from another
 * process is refused. Fetch, behind GetMessage and PeekMessage, takes work in a fixed order: sent,
 * posted, quit, input, paint, then timers. Timers live in the queue's list with due ticks compared
 * by signed difference, and the queue's origin and current_send fields let a procedure ask who
 * sent what it is handling.
 */
#include "UserInternal.h"

#include <platform/base/Errors.h>
#include <platform/base/Tick.h>
#include <platform/kernel/KernelInternal.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>

#include <algorithm>
#include <unistd.h>

namespace win {

using user::LocalWindow;
using user::ThreadQueue;

namespace user {

// Messages whose lparam is a pointer into the sender's memory, which cannot be followed across
// processes.
bool CarriesPointer(UINT message)
{
    switch (message) {
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETMINMAXINFO:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_COPYDATA:
    case WM_NOTIFY:
    case WM_STYLECHANGED:
    case WM_NCCALCSIZE:
    case WM_SIZING:
    case WM_MOVING:
    case kSetWindowPos:
        return true;
    default:
        return false;
    }
}

bool NoticeOfTheWindowLayer(UINT message)
{
    return message == WM_DESTROY || message == WM_NCDESTROY || message == WM_MOVE || message == WM_SIZE;
}

// Decides whether a message arriving from another process is dropped. Window-layer notices are
// always refused, and pointer messages are refused unless their data travelled as a copy. A window
// unknown here is not refused, and a class may refuse more through its pointer_messages hook.
bool RefusedFromAnotherProcess(HWND hwnd, UINT message, LPARAM lparam, bool has_copy)
{
    if (NoticeOfTheWindowLayer(message))
        return true;
    if (CarriesPointer(message) || message == WM_GETDLGCODE) {
        // A text of nothing and a code asked without a message point nowhere; WM_COPYDATA and
        // WM_SETTEXT with their copy point into it.
        const bool nothing = lparam == 0 && (message == WM_SETTEXT || message == WM_GETDLGCODE);
        return !has_copy && !nothing;
    }
    auto w = LocalWindow(hwnd);
    if (!w)
        return false;
    // A child or a control has no close box of its own: a close from outside would only take it
    // away from the window it belongs to.
    if (message == WM_CLOSE)
        return (w->cls && w->cls->control) || (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) != 0;
    return w->cls && w->cls->pointer_messages && w->cls->pointer_messages(message);
}

namespace {

// Only sends marked foreign are checked; a copy counts only when the payload kind matches the
// message.
bool RefusedForeign(const SentMessage& sent)
{
    if (!sent.foreign)
        return false;
    const bool has_copy = (sent.message == WM_COPYDATA && sent.payload_kind == kPayloadCopyData) ||
                          (sent.message == WM_SETTEXT && sent.payload_kind == kPayloadText);
    return RefusedFromAnotherProcess(sent.hwnd, sent.message, sent.lparam, has_copy);
}

} // namespace

// Only a window owned by another thread is reached; for an unowned window or one of this thread,
// the result stays 0 and no procedure runs.
LRESULT SendInternal(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    DWORD tid = OwnerThread(hwnd);
    LRESULT result = 0;
    MSG msg{hwnd, message, wparam, lparam, 0, {}};
    if (tid && tid != GetCurrentThreadId())
        ThreadQueue::Current().SendTo(tid, true, msg, INFINITE, &result, true);
    return result;
}

// Runs one sent message on the queue of the thread that owns its window, returning 0 without
// calling anything when the window is gone, belongs elsewhere, is refused, or carries a payload of
// the wrong kind.
LRESULT RunSent(ThreadQueue& queue, SentMessage& sent)
{
    auto w = LocalWindow(sent.hwnd);
    if (!w || w->tid != queue.tid() || RefusedForeign(sent))
        return 0;
    if (sent.payload_kind == kPayloadCopyData && sent.message != WM_COPYDATA)
        return 0;
    if (sent.payload_kind == kPayloadText && sent.message != WM_SETTEXT)
        return 0;
    LPARAM lparam = sent.lparam;
    COPYDATASTRUCT copy{};
    // The copied bytes are rebuilt into a COPYDATASTRUCT on this stack, so lparam is valid only
    // during the call below.
    if (sent.payload_kind == kPayloadCopyData) {
        copy.dwData = sent.copy_data;
        copy.cbData = static_cast<DWORD>(sent.payload.size());
        copy.lpData = sent.payload.empty() ? nullptr : sent.payload.data();
        lparam = reinterpret_cast<LPARAM>(&copy);
    } else if (sent.payload_kind == kPayloadText) {
        // Text is terminated in place so the procedure can read it as a C string.
        if (sent.payload.empty() || sent.payload.back() != 0)
            sent.payload.push_back(0);
        lparam = reinterpret_cast<LPARAM>(sent.payload.data());
    }
    LRESULT result = 0;
    if (sent.internal && RunInternal(sent.hwnd, sent.message, sent.wparam, lparam, &result))
        return result;
    auto previous = queue.current_send;
    // A non-owning shared_ptr, built with the aliasing constructor and an empty owner, points at
    // the stack message while it runs. The previous value is put back afterwards so nested sends
    // unwind correctly and InSendMessage sees the right state.
    queue.current_send = std::shared_ptr<SentMessage>(std::shared_ptr<SentMessage>(), &sent);
    OriginScope origin(queue, sent.origin_process, sent.origin_thread);
    result = CallProc(w, sent.message, sent.wparam, lparam);
    queue.current_send = previous;
    return result;
}

// Hands out the first due timer matching hwnd (any window when null). The signed difference copes
// with tick wrap: due 0xFFFFFFF0 and now 0x10 give 0x20, which is due. Removing reschedules from
// now, so missed periods do not pile up; peeking leaves it due.
bool TakeTimer(ThreadQueue& queue, MSG* msg, HWND hwnd, bool remove)
{
    DWORD now = GetTickCount();
    for (auto& timer : queue.timers) {
        if (static_cast<LONG>(now - timer.due) < 0)
            continue;
        if (hwnd && timer.hwnd != hwnd)
            continue;
        *msg = MSG{timer.hwnd, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc), now, {}};
        if (remove)
            timer.due = now + timer.period;
        return true;
    }
    return false;
}

// One step of a modal loop. Internal posts are handled silently, and WM_QUIT is posted again so
// the outer loop also ends. The quit flag is checked only after posted messages are drained, and
// timers come last.
ModalStep DispatchPostedOrTimer(ThreadQueue& queue)
{
    MSG msg;
    if (queue.TakePosted(&msg, nullptr, 0, 0, true)) {
        if (HandleInternalPosted(msg))
            return ModalStep::kDispatched;
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return ModalStep::kQuit;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        return ModalStep::kDispatched;
    }
    if (queue.quit)
        return ModalStep::kQuit;
    if (TakeTimer(queue, &msg, nullptr, true)) {
        DispatchMessage(&msg);
        return ModalStep::kDispatched;
    }
    return ModalStep::kIdle;
}

bool NextModalMessage(MSG* msg, const std::function<bool()>& ended)
{
    // ended is checked again before waiting because PeekMessage may have dispatched a sent message
    // that ended the loop.
    while (!ended()) {
        if (PeekMessage(msg, nullptr, 0, 0, PM_REMOVE))
            return true;
        if (!ended())
            WaitMessage();
    }
    return false;
}

// Milliseconds until the earliest timer, 0 when any is overdue, INFINITE with none. Timers due in
// 30 and overdue by 5 give best = -5, so the result is 0.
DWORD NextTimerWait(ThreadQueue& queue)
{
    if (queue.timers.empty())
        return INFINITE;
    DWORD now = GetTickCount();
    LONG best = 0x7FFFFFFF;
    for (const auto& timer : queue.timers)
        best = std::min(best, static_cast<LONG>(timer.due - now));
    return best < 0 ? 0 : static_cast<DWORD>(best);
}

// Returns the procedure only when a timer with the same window, id and procedure is registered, so
// an arbitrary lparam is never called.
TIMERPROC RegisteredTimerProc(const ThreadQueue& queue, HWND hwnd, UINT_PTR id, LPARAM proc)
{
    for (const auto& timer : queue.timers)
        if (timer.hwnd == hwnd && timer.id == id && reinterpret_cast<LPARAM>(timer.proc) == proc)
            return timer.proc;
    return nullptr;
}

void KillWindowTimers(ThreadQueue& queue, HWND hwnd)
{
    std::erase_if(queue.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

} // namespace user

namespace {

POINT CursorPoint()
{
    // Zero-initialised so the message gets the origin if the cursor cannot be read.
    POINT pt{};
    GetCursorPos(&pt);
    return pt;
}

// The common body of GetMessage and PeekMessage: sent messages first, then posted ones, the quit
// request, input and timers, as Windows orders them.
bool Fetch(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove_flags, bool wait)
{
    auto& queue = ThreadQueue::Current();
    bool remove = remove_flags & PM_REMOVE;
    // A filter of 0, 0 accepts every message; otherwise the range is inclusive.
    auto wanted = [&](UINT message) { return (min == 0 && max == 0) || (message >= min && message <= max); };
    // The PM_QS_ bits choose the kinds of message taken; none means every kind.
    const UINT kinds = (remove_flags >> 16) ? (remove_flags >> 16) : QS_ALLINPUT;
    const bool posted = kinds & QS_POSTMESSAGE;
    const bool input = kinds & (QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON);
    for (;;) {
        queue.Pump();
        queue.DispatchAllSent();
        if (posted && queue.TakePosted(msg, hwnd, min, max, remove)) {
            // Internal posts are consumed here and the loop starts over, so the caller never sees
            // them.
            if (remove && user::HandleInternalPosted(*msg))
                continue;
            queue.last = *msg;
            return true;
        }
        // WM_QUIT is made up from the flag only once no posted message matches, so everything
        // posted before PostQuitMessage is still delivered.
        if (posted && queue.quit) {
            *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quit_code), 0, GetTickCount(), CursorPoint()};
            if (remove)
                queue.quit = false;
            return true;
        }
        user::InputEvent event;
        bool eaten = false;
        // Input is first looked at without taking it: converting with false shows what it would
        // become before anything is committed.
        while (input && queue.TakeInput(&event, hwnd, false)) {
            MSG converted{};
            bool delivers = user::InputToMessage(queue, event, &converted, false);
            // Input keeps its order: one outside the filter waits, and so does what follows it.
            if (delivers && !wanted(converted.message))
                break;
            if (!remove) {
                if (!delivers)
                    break;
                *msg = converted;
                return true;
            }
            // Now the event is really taken and converted again with true; an event that yields no
            // message is marked eaten and the next one is tried.
            queue.TakeInput(&event, hwnd, true);
            if (delivers && user::InputToMessage(queue, event, msg, true)) {
                queue.last = *msg;
                return true;
            }
            eaten = true;
        }
        // After eating input the loop restarts, so sent and posted work that arrived meanwhile is
        // handled first.
        if (eaten)
            continue;
        if ((kinds & QS_PAINT) && wanted(WM_PAINT) && user::TakePaint(queue, msg, hwnd)) {
            queue.last = *msg;
            return true;
        }
        if ((kinds & QS_TIMER) && wanted(WM_TIMER) && user::TakeTimer(queue, msg, hwnd, remove)) {
            queue.last = *msg;
            return true;
        }
        if (!wait)
            return false;
        queue.FlushInputAcks();
        // The wait is bounded by the next timer, so a timer falls due without any other activity
        // waking the thread.
        queue.WaitForActivity(user::NextTimerWait(queue));
    }
}

} // namespace

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    DWORD_PTR result = 0;
    SendMessageTimeout(hwnd, message, wparam, lparam, SMTO_NORMAL, INFINITE, &result);
    return static_cast<LRESULT>(result);
}

// The flags parameter is ignored, and result is cleared first so every failure path leaves 0 in
// it.
LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT, UINT timeout_ms,
                           DWORD_PTR* result)
{
    if (result)
        *result = 0;
    // A window of this thread is called straight away: the common case, kept free of lookups.
    if (auto w = LocalWindow(hwnd); w && w->tid == GetCurrentThreadId()) {
        // An origin of 0, 0 means the calling thread, which GetMessageOrigin reports as its own
        // process and thread.
        user::OriginScope origin(ThreadQueue::Current(), 0, 0);
        LRESULT value = user::CallProc(w, message, wparam, lparam);
        if (result)
            *result = static_cast<DWORD_PTR>(value);
        return 1;
    }
    DWORD pid = 0;
    DWORD tid = user::OwnerThread(hwnd, &pid);
    if (!tid) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LRESULT value = 0;
    // Reached when OwnerThread names this thread but no local window exists for the handle; the
    // call then fails without setting an error.
    if (tid == GetCurrentThreadId()) {
        auto w = LocalWindow(hwnd);
        if (!w)
            return 0;
        user::OriginScope origin(ThreadQueue::Current(), 0, 0);
        value = user::CallProc(w, message, wparam, lparam);
    } else {
        MSG msg{hwnd, message, wparam, lparam, 0, {}};
        // The second argument tells SendTo whether the receiver is in this process; timeout_ms
        // bounds how long the sender waits.
        if (!ThreadQueue::Current().SendTo(tid, pid == static_cast<DWORD>(getpid()), msg, timeout_ms, &value))
            return 0;
    }
    if (result)
        *result = static_cast<DWORD_PTR>(value);
    return 1;
}

BOOL SendNotifyMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Only a window of this thread is sent to synchronously; any other is posted, so the caller
    // never waits on another thread.
    if (user::OwnerThread(hwnd) == GetCurrentThreadId()) {
        SendMessage(hwnd, message, wparam, lparam);
        return TRUE;
    }
    return PostMessage(hwnd, message, wparam, lparam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (!hwnd)
        return PostThreadMessage(GetCurrentThreadId(), message, wparam, lparam);
    DWORD tid = user::OwnerThread(hwnd);
    if (!tid) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Each post records its time, the cursor and the sending process and thread, which
    // DispatchMessage turns back into the origin.
    MSG msg{hwnd, message, wparam, lparam, GetTickCount(), CursorPoint(), GetCurrentProcessId(), GetCurrentThreadId()};
    return ThreadQueue::Current().PostTo(tid, msg) ? TRUE : FALSE;
}

BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam)
{
    MSG msg{nullptr, message, wparam, lparam, GetTickCount(), CursorPoint(), GetCurrentProcessId(), GetCurrentThreadId()};
    if (thread_id == GetCurrentThreadId()) {
        if (ThreadQueue::Current().Post(msg))
            return TRUE;
        // Post fails only when the queue is full, so the quota error is set directly.
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    if (!ThreadQueue::Current().PostTo(thread_id, msg)) {
        // A quota error from PostTo is kept; any other failure is reported as a bad thread id.
        if (GetLastError() != ERROR_NOT_ENOUGH_QUOTA)
            SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

// Only sets the flag and code; Fetch makes the WM_QUIT message from them later.
void PostQuitMessage(int exit_code)
{
    auto& queue = ThreadQueue::Current();
    queue.quit = true;
    queue.quit_code = exit_code;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max)
{
    // Waiting means Fetch always fills msg, so only WM_QUIT gives FALSE.
    Fetch(msg, hwnd, filter_min, filter_max, PM_REMOVE, true);
    return msg->message != WM_QUIT;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove)
{
    return Fetch(msg, hwnd, filter_min, filter_max, remove, false) ? TRUE : FALSE;
}

BOOL WaitMessage()
{
    auto& queue = ThreadQueue::Current();
    queue.Pump();
    // A sent message handled here may have ended what the caller's loop waits for (a dialog whose
    // handler called EndDialog), so the caller looks at its state again before waiting.
    if (queue.DispatchAllSent())
        return TRUE;
    // A hidden window keeps its update region without being painted, so only a paint that
    // PeekMessage would give counts; otherwise a loop of PeekMessage and WaitMessage spins.
    MSG paint;
    if (queue.HasPosted() || queue.HasInput() || queue.quit || user::NextTimerWait(queue) == 0 ||
        user::TakePaint(queue, &paint, nullptr))
        return TRUE;
    queue.FlushInputAcks();
    queue.WaitForActivity(user::NextTimerWait(queue));
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    // Only letters, digits, space, Enter, Backspace, Tab and Escape produce characters. 'A'
    // without Shift becomes 'a', and Enter becomes '\r'.
    int vk = static_cast<int>(msg->wParam);
    bool shift = GetKeyState(VK_SHIFT) < 0;
    WPARAM ch = 0;
    if (vk >= 'A' && vk <= 'Z')
        ch = shift ? static_cast<WPARAM>(vk) : static_cast<WPARAM>(vk - 'A' + 'a');
    else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE)
        ch = static_cast<WPARAM>(vk);
    else if (vk == VK_RETURN)
        ch = '\r';
    else if (vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE)
        ch = static_cast<WPARAM>(vk);
    if (!ch)
        return FALSE;
    MSG c = *msg;
    c.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    c.wParam = ch;
    // A full queue loses the character, as it would any post.
    ThreadQueue::Current().Post(c);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    // A WM_TIMER with a procedure in lParam goes to that procedure with the current tick, not to
    // the window.
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a procedure SetTimer registered is called: a posted WM_TIMER carries any number.
        if (TIMERPROC proc = user::RegisteredTimerProc(ThreadQueue::Current(), msg->hwnd, msg->wParam, msg->lParam)) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
            return 0;
        }
    }
    auto w = LocalWindow(msg->hwnd);
    // Windows of other threads are never called from here; they get 0.
    if (!w || w->tid != GetCurrentThreadId())
        return 0;
    user::OriginScope origin(ThreadQueue::Current(), msg->originProcess, msg->originThread);
    return user::CallProc(w, msg->message, msg->wParam, msg->lParam);
}

BOOL InSendMessage() { return ThreadQueue::Current().current_send ? TRUE : FALSE; }

void GetMessageOrigin(DWORD* process_id, DWORD* thread_id)
{
    const auto& queue = ThreadQueue::Current();
    // An origin process of 0 marks a message from this thread, so the current process and thread
    // are reported.
    const bool own = queue.origin_process == 0;
    if (process_id)
        *process_id = own ? GetCurrentProcessId() : queue.origin_process;
    if (thread_id)
        *thread_id = own ? GetCurrentThreadId() : queue.origin_thread;
}

BOOL InMessageFromOwnProcess()
{
    DWORD process = 0;
    GetMessageOrigin(&process, nullptr);
    return process == GetCurrentProcessId() ? TRUE : FALSE;
}

DWORD GetMessageTime() { return ThreadQueue::Current().last.time; }

DWORD GetMessagePos()
{
    const MSG& last = ThreadQueue::Current().last;
    // Each coordinate is cut to 16 bits, so x = -1 is stored as 0xFFFF.
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(last.pt.x), static_cast<WORD>(last.pt.y)));
}

DWORD GetQueueStatus(UINT flags)
{
    auto& queue = ThreadQueue::Current();
    queue.Pump();
    DWORD status = 0;
    if (queue.HasPosted() || queue.quit)
        status |= QS_POSTMESSAGE;
    // Pending input is reported as both mouse-button and key, whatever its kind.
    if (queue.HasInput())
        status |= QS_MOUSEBUTTON | QS_KEY;
    if (user::NextTimerWait(queue) == 0)
        status |= QS_TIMER;
    if (user::AnyPaintPending(queue.tid()))
        status |= QS_PAINT;
    status &= flags;
    // After masking with flags, the same bits are returned in both the high and the low word.
    return status << 16 | status;
}

UINT RegisterWindowMessage(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The same name maps to the same atom, so windows that register it agree on the number.
    return desktop::AtomFor(name);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms, DWORD wake_mask)
{
    auto& queue = ThreadQueue::Current();
    DWORD start = GetTickCount();
    for (;;) {
        queue.Pump();
        // Sent messages are handled here whatever the mask; with QS_SENDMESSAGE the wait also
        // ends after one, since its handler may have changed what the caller waits for.
        const bool sent = queue.DispatchAllSent();
        // Any readiness ends the wait with WAIT_OBJECT_0 + count, the index just past the handles.
        // A mask of 0 never matches, so only the handles or the timeout end it.
        bool ready = ((wake_mask & QS_SENDMESSAGE) && sent) ||
                     ((wake_mask & QS_POSTMESSAGE) && (queue.HasPosted() || queue.quit)) ||
                     ((wake_mask & (QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON)) && queue.HasInput()) ||
                     ((wake_mask & QS_TIMER) && user::NextTimerWait(queue) == 0) ||
                     ((wake_mask & QS_PAINT) && user::AnyPaintPending(queue.tid()));
        if (ready)
            return WAIT_OBJECT_0 + count;
        DWORD elapsed = GetTickCount() - start;
        // Time left is measured from the first start, so passes that handle sent messages do not
        // lengthen the total wait.
        DWORD left = timeout_ms == INFINITE ? INFINITE : (elapsed >= timeout_ms ? 0 : timeout_ms - elapsed);
        if (wake_mask & QS_TIMER)
            left = std::min(left, user::NextTimerWait(queue));
        if (wake_mask & (QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON))
            queue.FlushInputAcks();
        DWORD result = WaitForObjectsOrFd(count, handles, wait_all, left, queue.wait_fd());
        // The queue's descriptor woke the wait, so the loop goes back to pump and dispatch.
        if (result == WAIT_OBJECT_0 + count)
            continue;
        if (result == WAIT_TIMEOUT) {
            // Either the caller's time is up or a timer fell due; the loop tells them apart.
            if (timeout_ms != INFINITE && GetTickCount() - start >= timeout_ms)
                return WAIT_TIMEOUT;
            continue;
        }
        return result;
    }
}

DWORD WaitForSingleObjectDispatchingSends(HANDLE handle, DWORD timeout_ms)
{
    // A wake mask of 0 means only the handle or the timeout ends the wait, while messages sent to
    // this thread are still handled during it.
    return MsgWaitForMultipleObjects(1, &handle, FALSE, timeout_ms, 0);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT period_ms, TIMERPROC proc)
{
    auto& queue = ThreadQueue::Current();
    // A window's timer must belong to a window of this thread. A thread timer gets a fresh id from
    // next_timer_id, whatever id the caller gave.
    if (hwnd) {
        auto w = LocalWindow(hwnd);
        if (!w || w->tid != queue.tid()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    } else {
        id = queue.next_timer_id++;
    }
    // Clamping the period between USER_TIMER_MINIMUM and 0x7FFFFFFF keeps the due tick within the
    // signed-difference range used by TakeTimer.
    UINT period = std::max(period_ms, USER_TIMER_MINIMUM);
    period = std::min(period, 0x7FFFFFFFu);
    DWORD due = GetTickCount() + period;
    for (auto& timer : queue.timers) {
        // Setting an existing window-and-id pair replaces it and restarts its period instead of
        // adding a second timer.
        if (timer.hwnd == hwnd && timer.id == id) {
            timer = {hwnd, id, period, due, proc};
            // A window timer with id 0 is reported as 1, so a successful call never returns 0.
            return hwnd ? (id ? id : 1) : id;
        }
    }
    queue.timers.push_back({hwnd, id, period, due, proc});
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    auto& queue = ThreadQueue::Current();
    auto before = queue.timers.size();
    std::erase_if(queue.timers, [&](const user::Timer& t) { return t.hwnd == hwnd && t.id == id; });
    // TRUE only when a matching timer was actually removed.
    return before != queue.timers.size() ? TRUE : FALSE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

} // namespace win
