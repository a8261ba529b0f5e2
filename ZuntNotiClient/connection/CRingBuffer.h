#pragma once

// The bytes received from the notification server on their way from the socket's thread to the
// reader thread. One writer and one reader; every position and the count change and are read
// under the lock. A write wakes the reader through an auto-reset event; the reader checks the
// count again after every wake, so one event for many writes loses nothing. Each take wakes a
// writer that waits for room the same way.

#include <ZuntNotiClient/connection/IPacketSource.h>
#include <platform/kernel/Sync.h>

#include <memory>

class CRingBuffer final : public IPacketSource {
public:
    explicit CRingBuffer(std::size_t capacity);
    ~CRingBuffer() override;

    CRingBuffer(const CRingBuffer&) = delete;
    CRingBuffer& operator=(const CRingBuffer&) = delete;

    // Stores all n bytes, or none of them when they do not fit; true when stored.
    bool Write(const void* bytes, std::size_t n);

    // 0 once n bytes are held; otherwise the wait result that ended the wait (WAIT_TIMEOUT,
    // WAIT_OBJECT_0 + 1 for the stop event, WAIT_FAILED). n larger than the capacity is refused
    // with WAIT_FAILED and ERROR_INVALID_PARAMETER: it could never be held.
    win::DWORD WaitForData(std::size_t n, win::DWORD timeout_ms, win::HANDLE stop_event);

    // 0 once n bytes fit; otherwise WAIT_TIMEOUT, or WAIT_FAILED with ERROR_INVALID_PARAMETER
    // for n larger than the capacity.
    win::DWORD WaitForRoom(std::size_t n, win::DWORD timeout_ms);
    std::size_t Room() const;

    int Read(void* destination, std::size_t n, win::DWORD timeout_ms, win::HANDLE stop_event) override;
    int ReadSome(void* destination, std::size_t capacity, win::DWORD timeout_ms, win::HANDLE stop_event) override;

    // Forgets every byte held. A new connection starts with an empty buffer, so that the tail of
    // the last one cannot run into the first packet of the next.
    void Clear();

    std::size_t Count() const;
    std::size_t Capacity() const { return m_capacity; }

private:
    void CopyIn(const unsigned char* bytes, std::size_t n);
    void CopyOut(unsigned char* destination, std::size_t n);
    // Reads between min and max bytes when at least min are held; 0 when fewer are.
    std::size_t TryTake(unsigned char* destination, std::size_t min, std::size_t max);
    int Take(void* destination, std::size_t min, std::size_t max, win::DWORD timeout_ms, win::HANDLE stop_event);

    std::unique_ptr<unsigned char[]> m_storage;
    mutable win::CRITICAL_SECTION m_lock;
    win::HANDLE m_dataEvent;
    win::HANDLE m_roomEvent;
    std::size_t m_capacity;
    std::size_t m_readPos = 0;
    std::size_t m_writePos = 0;
    std::size_t m_count = 0;
};
