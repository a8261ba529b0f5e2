#include <platform/base/Errors.h>
#include <platform/kernel/KernelInternal.h>
#include <platform/kernel/Mutex.h>
#include <platform/kernel/MutexFile.h>
#include <platform/kernel/Thread.h>

#include <algorithm>
#include <map>

namespace win {

namespace {

class MutexObject;

// The mutexes a thread owns; a thread that ends owning some abandons them. The list does not
// keep a mutex alive: its handles do, as the name lives exactly while a handle is open.
class OwnedMutexes {
public:
    ~OwnedMutexes();
    void Add(std::weak_ptr<MutexObject> mutex) { m_owned.push_back(std::move(mutex)); }
    void Remove(const MutexObject* mutex)
    {
        std::erase_if(m_owned, [mutex](const auto& owned) {
            auto alive = owned.lock();
            return !alive || alive.get() == mutex;
        });
    }

private:
    std::vector<std::weak_ptr<MutexObject>> m_owned;
};

OwnedMutexes& owned_by_this_thread()
{
    static thread_local OwnedMutexes owned;
    return owned;
}

// In-process state of a mutex; a named one adds its MutexFile, whose owner lock this process
// holds while one of its threads owns the mutex.
class MutexObject : public WaitableObject, public std::enable_shared_from_this<MutexObject> {
public:
    explicit MutexObject(std::unique_ptr<MutexFile> file) : m_file(std::move(file)) {}

    bool IsReady(DWORD thread) override { return m_owner == 0 || m_owner == thread; }
    bool TakeMayFail() const override { return m_file && m_owner == 0; }
    bool NeedsRetry() const override { return m_file && m_owner == 0; }

    Take TryTake(DWORD thread) override
    {
        if (m_owner == thread) {
            ++m_count;
            return Take::Taken;
        }
        if (m_owner != 0)
            return Take::NotReady;
        bool abandoned = m_abandoned;
        bool file_abandoned = false;
        if (m_file && !m_file->TryLockOwner(&file_abandoned))
            return Take::NotReady;
        BecomeOwner(thread);
        return abandoned || file_abandoned ? Take::Abandoned : Take::Taken;
    }

    void UndoTake(DWORD, bool abandoned) override
    {
        if (m_count > 1) {
            --m_count;
            return;
        }
        GiveUp(abandoned, true);
    }

    // Ownership taken at creation, before anyone else can wait on it.
    void BecomeOwner(DWORD thread)
    {
        m_owner = thread;
        m_count = 1;
        m_abandoned = false;
        owned_by_this_thread().Add(weak_from_this());
    }

    bool Release(DWORD thread)
    {
        if (m_owner != thread)
            return false;
        if (--m_count == 0)
            GiveUp(false, true);
        return true;
    }

    // The owning thread ends; its list of owned mutexes is being destroyed.
    void Abandon(DWORD thread)
    {
        if (m_owner == thread)
            GiveUp(true, false);
    }

private:
    void GiveUp(bool abandoned, bool forget_owner)
    {
        m_owner = 0;
        m_count = 0;
        m_abandoned = abandoned;
        if (m_file)
            m_file->UnlockOwner(abandoned);
        WakeWaiters();
        if (forget_owner)
            owned_by_this_thread().Remove(this);
    }

    std::unique_ptr<MutexFile> m_file;
    DWORD m_owner = 0;
    LONG m_count = 0;
    bool m_abandoned = false;
};

OwnedMutexes::~OwnedMutexes()
{
    DWORD thread = GetCurrentThreadId();
    std::vector<std::shared_ptr<MutexObject>> alive;
    {
        std::lock_guard guard(KernelLock());
        for (auto& owned : m_owned)
            if (auto mutex = owned.lock()) {
                mutex->Abandon(thread);
                alive.push_back(std::move(mutex));
            }
    }
    // The last reference may go here, outside the lock: closing a named mutex touches files.
}

// One object per name in the process, so that every handle of the process to a name is the
// same mutex (recursion by one thread across handles, exclusion between threads).
struct NamedMutexes {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<MutexObject>> by_key;
};

NamedMutexes& named_mutexes()
{
    static NamedMutexes* names = new NamedMutexes;
    return *names;
}

std::shared_ptr<MutexObject> find_named(NamedMutexes& names, const std::string& key)
{
    auto it = names.by_key.find(key);
    if (it == names.by_key.end())
        return nullptr;
    auto object = it->second.lock();
    if (!object)
        names.by_key.erase(it);
    return object;
}

HANDLE open_named(const std::string& name, bool create, bool initial_owner)
{
    NamedMutexes& names = named_mutexes();
    std::lock_guard names_guard(names.lock);
    std::string key = MutexFile::KeyOf(name);
    if (auto object = find_named(names, key)) {
        SetLastError(create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return InsertHandle(object);
    }
    bool existed = false;
    bool owned = false;
    auto file = MutexFile::Open(name, create, create && initial_owner, &existed, &owned);
    if (!file)
        return nullptr;
    auto object = std::make_shared<MutexObject>(std::move(file));
    if (owned) {
        std::lock_guard guard(KernelLock());
        object->BecomeOwner(GetCurrentThreadId());
    }
    names.by_key[key] = object;
    HANDLE handle = InsertHandle(object);
    SetLastError(existed && create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

} // namespace

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCSTR name)
{
    if (name && *name)
        return open_named(name, true, initial_owner != FALSE);
    auto object = std::make_shared<MutexObject>(nullptr);
    if (initial_owner) {
        std::lock_guard guard(KernelLock());
        object->BecomeOwner(GetCurrentThreadId());
    }
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(std::move(object));
}

HANDLE OpenMutex(DWORD, BOOL, LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return open_named(name, false, false);
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto object = LookupHandleOf<MutexObject>(mutex);
    if (!object)
        return FALSE;
    std::lock_guard guard(KernelLock());
    if (!object->Release(GetCurrentThreadId())) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

} // namespace win
