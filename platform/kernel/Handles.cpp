#include <platform/base/Errors.h>
#include <platform/kernel/Handles.h>
#include <platform/kernel/KernelInternal.h>

#include <algorithm>
#include <unordered_map>

namespace win {

namespace {

// Handle values are multiples of four from here on, like the ones Windows hands out, and stay
// clear of the pseudo handles near -1.
constexpr UINT_PTR kFirstHandle = 0x40;
constexpr UINT_PTR kHandleStep = 4;

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

struct HandleTable {
    std::mutex lock;
    UINT_PTR next = kFirstHandle;
    std::unordered_map<UINT_PTR, std::shared_ptr<KernelObject>> objects;
};

HandleTable& table()
{
    static HandleTable* handles = new HandleTable; // outlives every static destructor
    return *handles;
}

} // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object)
{
    HandleTable& t = table();
    std::lock_guard guard(t.lock);
    UINT_PTR value = t.next;
    t.next += kHandleStep;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
    HandleTable& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<UINT_PTR>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle)
{
    HandleTable& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<UINT_PTR>(handle));
    if (it == t.objects.end())
        return nullptr;
    auto object = std::move(it->second);
    t.objects.erase(it);
    return object;
}

void SetLastErrorInvalidHandle() { SetLastError(ERROR_INVALID_HANDLE); }

std::mutex& KernelLock()
{
    static std::mutex* lock = new std::mutex; // thread exits may still use it at process exit
    return *lock;
}

void WaitableObject::AddWaiter(int wake_fd) { m_waiters.push_back(wake_fd); }

void WaitableObject::RemoveWaiter(int wake_fd)
{
    auto it = std::find(m_waiters.begin(), m_waiters.end(), wake_fd);
    if (it != m_waiters.end())
        m_waiters.erase(it);
}

BOOL CloseHandle(HANDLE handle)
{
    if (handle == kCurrentProcess || handle == kCurrentThread)
        return TRUE;
    // The object is destroyed here, outside the table's lock: closing a file or a named mutex
    // does file-system work.
    if (!RemoveHandle(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

HANDLE GetCurrentProcess() { return kCurrentProcess; }
HANDLE GetCurrentThread() { return kCurrentThread; }

} // namespace win
