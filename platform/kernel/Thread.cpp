#include <platform/base/Errors.h>
#include <platform/kernel/KernelInternal.h>
#include <platform/kernel/Thread.h>

#include <climits>
#include <condition_variable>
#include <memory>
#include <pthread.h>
#include <unistd.h>

namespace win {

namespace {

// The state of one thread made by CreateThread. The start-up handshake (id, suspend count) has
// its own lock; the signal state (finished, exit code) is under the kernel lock.
class ThreadObject : public WaitableObject {
public:
    ThreadObject(LPTHREAD_START_ROUTINE routine, LPVOID parameter, bool suspended)
        : m_routine(routine), m_parameter(parameter), m_suspend_count(suspended ? 1 : 0)
    {
    }

    bool IsReady(DWORD) override { return m_finished; }
    Take TryTake(DWORD) override { return m_finished ? Take::Taken : Take::NotReady; }

    DWORD ExitCode() const { return m_finished ? m_exit_code : STILL_ACTIVE; }

    DWORD WaitForId()
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [this] { return m_id != 0; });
        return m_id;
    }

    DWORD Resume()
    {
        std::lock_guard guard(m_lock);
        DWORD previous = m_suspend_count;
        if (m_suspend_count > 0 && --m_suspend_count == 0)
            m_changed.notify_all();
        return previous;
    }

    DWORD Run()
    {
        {
            std::unique_lock guard(m_lock);
            m_id = static_cast<DWORD>(gettid());
            m_changed.notify_all();
            m_changed.wait(guard, [this] { return m_suspend_count == 0; });
        }
        return m_routine(m_parameter);
    }

    void Finish(DWORD code)
    {
        std::lock_guard guard(KernelLock());
        m_exit_code = code;
        m_finished = true;
        WakeWaiters();
    }

private:
    LPTHREAD_START_ROUTINE m_routine;
    LPVOID m_parameter;
    std::mutex m_lock;
    std::condition_variable m_changed;
    DWORD m_id = 0;
    DWORD m_suspend_count;
    bool m_finished = false;
    DWORD m_exit_code = STILL_ACTIVE;
};

// Signals the thread's handle once the thread's own clean-up has run: the routine's return
// comes before the destructors of its thread_local objects (the window layer's queue and windows
// among them), and a thread that joined this one and then ended the process would otherwise
// have the process's tables destroyed under that clean-up. Made before the routine runs, it is
// the thread's first thread_local object and so the last one destroyed.
struct ExitSignal {
    std::shared_ptr<ThreadObject> object;
    DWORD code = 0;
    ~ExitSignal()
    {
        if (object)
            object->Finish(code);
    }
};
thread_local ExitSignal t_exit_signal;

// The running thread holds its own reference, so closing the handle early is fine.
void* thread_main(void* argument)
{
    std::unique_ptr<std::shared_ptr<ThreadObject>> self(static_cast<std::shared_ptr<ThreadObject>*>(argument));
    ExitSignal& exit = t_exit_signal;
    exit.object = *self;
    self.reset();
    exit.code = exit.object->Run();
    return nullptr;
}

bool start_thread(const std::shared_ptr<ThreadObject>& object, SIZE_T stack_size)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (stack_size > 0)
        pthread_attr_setstacksize(&attributes, std::max<SIZE_T>(stack_size, PTHREAD_STACK_MIN));
    auto* reference = new std::shared_ptr<ThreadObject>(object);
    pthread_t thread;
    int err = pthread_create(&thread, &attributes, thread_main, reference);
    pthread_attr_destroy(&attributes);
    if (err != 0) {
        delete reference;
        SetLastError(Win32ErrorFromErrno(err));
        return false;
    }
    return true;
}

} // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stack_size, LPTHREAD_START_ROUTINE routine, LPVOID parameter,
                    DWORD flags, DWORD* thread_id)
{
    if (!routine) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>(routine, parameter, (flags & CREATE_SUSPENDED) != 0);
    if (!start_thread(object, stack_size))
        return nullptr;
    DWORD id = object->WaitForId();
    if (thread_id)
        *thread_id = id;
    return InsertHandle(std::move(object));
}

DWORD ResumeThread(HANDLE thread)
{
    auto object = LookupHandleOf<ThreadObject>(thread);
    if (!object)
        return static_cast<DWORD>(-1);
    return object->Resume();
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code)
{
    auto object = LookupHandleOf<ThreadObject>(thread);
    if (!object)
        return FALSE;
    if (!exit_code) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(KernelLock());
    *exit_code = object->ExitCode();
    return TRUE;
}

DWORD GetThreadId(HANDLE thread)
{
    if (thread == GetCurrentThread())
        return GetCurrentThreadId();
    auto object = LookupHandleOf<ThreadObject>(thread);
    return object ? object->WaitForId() : 0;
}

DWORD GetCurrentThreadId()
{
    static thread_local DWORD id = static_cast<DWORD>(gettid());
    return id;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

UINT_PTR _beginthreadex(void* security, unsigned stack_size, _beginthreadex_proc_type routine, void* parameter,
                        unsigned flags, unsigned* thread_id)
{
    DWORD id = 0;
    HANDLE handle = CreateThread(static_cast<LPSECURITY_ATTRIBUTES>(security), stack_size, routine, parameter,
                                 flags, &id);
    if (handle && thread_id)
        *thread_id = id;
    return reinterpret_cast<UINT_PTR>(handle);
}

} // namespace win
