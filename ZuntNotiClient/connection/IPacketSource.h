#pragma once

// Where CPacketReader takes its bytes from: the ring buffer of a connection, or any other stream
// that keeps the same contract (a benchmark's memory, a fuzzer's input).

#include <platform/base/Types.h>

#include <cstddef>

class IPacketSource {
public:
    static constexpr int kTimedOut = -1;
    static constexpr int kStopped = -2;

    virtual ~IPacketSource() = default;

    // Copies exactly n bytes into destination once they are there and returns n; kTimedOut
    // after timeout_ms without them, kStopped as soon as stop_event (may be null) is set.
    virtual int Read(void* destination, std::size_t n, win::DWORD timeout_ms, win::HANDLE stop_event) = 0;

    // The same, but takes whatever is there, at least one byte and at most capacity, so that a
    // reader can take many packets' worth in one go.
    virtual int ReadSome(void* destination, std::size_t capacity, win::DWORD timeout_ms, win::HANDLE stop_event) = 0;
};
