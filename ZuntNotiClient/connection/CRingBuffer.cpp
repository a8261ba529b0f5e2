/*
 * Keeps a fixed circular byte store shared by one writing thread and one reading thread. Write and
 * TryTake copy under m_lock with wrap-around, and they signal the other side's auto-reset event
 * only after the lock is released. WaitForData and WaitForRoom loop on Count or Room, so a wake
 * that finds too few bytes or too little room just waits again. Take repeats a try under the lock
 * and then a wait, until enough bytes arrive, the time-out passes or the stop event fires.
 */
#include <ZuntNotiClient/connection/CRingBuffer.h>

#include <platform/base/Errors.h>

#include <algorithm>
#include <cstring>

using namespace win;

namespace {

// Holds a critical section for the life of a scope.
class Locked {
public:
    // Enters on construction and leaves on destruction, so every early return inside the braces
    // below still releases the lock.
    explicit Locked(CRITICAL_SECTION* section) : m_section(section) { EnterCriticalSection(m_section); }
    ~Locked() { LeaveCriticalSection(m_section); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CRITICAL_SECTION* m_section;
};

} // namespace

CRingBuffer::CRingBuffer(std::size_t capacity)
    : m_storage(new unsigned char[capacity]), m_dataEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)),
      m_roomEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)), m_capacity(capacity)
{
    InitializeCriticalSection(&m_lock);
}

CRingBuffer::~CRingBuffer()
{
    CloseHandle(m_dataEvent);
    CloseHandle(m_roomEvent);
    DeleteCriticalSection(&m_lock);
}

bool CRingBuffer::Write(const void* bytes, std::size_t n)
{
    {
        Locked lock(&m_lock);
        // The check is written as capacity minus count so that it cannot overflow the way count +
        // n could.
        if (n > m_capacity - m_count)
            return false;
        CopyIn(static_cast<const unsigned char*>(bytes), n);
        m_count += n;
    }
    // The event is set after the lock is dropped, so the woken reader does not block on the lock
    // at once.
    SetEvent(m_dataEvent);
    return true;
}

void CRingBuffer::CopyIn(const unsigned char* bytes, std::size_t n)
{
    // Example: with capacity 8, m_writePos 6 and n 5, two bytes go to 6 and 7, three go to 0
    // through 2, and m_writePos becomes 3. When nothing wraps, the second copy has length 0.
    const std::size_t first = std::min(n, m_capacity - m_writePos);
    std::memcpy(m_storage.get() + m_writePos, bytes, first);
    std::memcpy(m_storage.get(), bytes + first, n - first);
    m_writePos = (m_writePos + n) % m_capacity;
}

void CRingBuffer::CopyOut(unsigned char* destination, std::size_t n)
{
    const std::size_t first = std::min(n, m_capacity - m_readPos);
    std::memcpy(destination, m_storage.get() + m_readPos, first);
    std::memcpy(destination + first, m_storage.get(), n - first);
    m_readPos = (m_readPos + n) % m_capacity;
}

DWORD CRingBuffer::WaitForData(std::size_t n, DWORD timeout_ms, HANDLE stop_event)
{
    if (n > m_capacity) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    const HANDLE handles[2] = {m_dataEvent, stop_event};
    // A null stop event is left out of the wait instead of being passed as a handle.
    const DWORD count = stop_event ? 2 : 1;
    // The count is read again after each wake, because one set event can stand for several writes
    // or for bytes that are already taken.
    while (Count() < n) {
        const DWORD result = WaitForMultipleObjects(count, handles, FALSE, timeout_ms);
        if (result != WAIT_OBJECT_0)
            return result;
    }
    return 0;
}

std::size_t CRingBuffer::TryTake(unsigned char* destination, std::size_t min, std::size_t max)
{
    std::size_t n = 0;
    {
        Locked lock(&m_lock);
        if (m_count < min)
            return 0;
        n = std::min(max, m_count);
        CopyOut(destination, n);
        m_count -= n;
    }
    SetEvent(m_roomEvent);
    return n;
}

DWORD CRingBuffer::WaitForRoom(std::size_t n, DWORD timeout_ms)
{
    if (n > m_capacity) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    while (Room() < n) {
        const DWORD result = WaitForSingleObject(m_roomEvent, timeout_ms);
        if (result != WAIT_OBJECT_0)
            return result;
    }
    return 0;
}

std::size_t CRingBuffer::Room() const
{
    Locked lock(&m_lock);
    return m_capacity - m_count;
}

int CRingBuffer::Take(void* destination, std::size_t min, std::size_t max, DWORD timeout_ms, HANDLE stop_event)
{
    // A read of 0 bytes returns 0 at once without waiting.
    if (max == 0)
        return 0;
    for (;;) {
        // Most reads find their bytes already there: one pass under the lock, no wait.
        if (min <= m_capacity)
            if (const std::size_t n = TryTake(static_cast<unsigned char*>(destination), min, max))
                return static_cast<int>(n);
        // A min above the capacity never reaches the try; WaitForData refuses it with WAIT_FAILED,
        // and Take returns kStopped.
        const DWORD waited = WaitForData(min, timeout_ms, stop_event);
        if (waited == WAIT_TIMEOUT)
            return kTimedOut;
        // A failed wait ends the reader as a stop does, rather than spinning on it.
        if (waited != 0)
            return kStopped;
    }
}

int CRingBuffer::Read(void* destination, std::size_t n, DWORD timeout_ms, HANDLE stop_event)
{
    return Take(destination, n, n, timeout_ms, stop_event);
}

int CRingBuffer::ReadSome(void* destination, std::size_t capacity, DWORD timeout_ms, HANDLE stop_event)
{
    // ReadSome takes whatever is held, from 1 byte up to capacity, while Read insists on all n
    // bytes at once.
    return Take(destination, 1, capacity, timeout_ms, stop_event);
}

void CRingBuffer::Clear()
{
    {
        Locked lock(&m_lock);
        m_readPos = m_writePos = m_count = 0;
    }
    // Wakes a writer that waits for room. The data event is not reset, so a reader it wakes finds
    // the count at 0 and waits again.
    SetEvent(m_roomEvent);
}

std::size_t CRingBuffer::Count() const
{
    Locked lock(&m_lock);
    return m_count;
}
