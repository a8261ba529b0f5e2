#pragma once

// A packet source over bytes already in memory: the whole stream is there, and its end reads
// as a stop. For the fuzzer, the benchmark and tests of the reader alone.

#include <ZuntNotiClient/connection/IPacketSource.h>

#include <algorithm>
#include <cstring>
#include <string_view>

class MemoryPacketSource final : public IPacketSource {
public:
    explicit MemoryPacketSource(std::string_view bytes) : m_bytes(bytes) {}

    int Read(void* destination, std::size_t n, win::DWORD, win::HANDLE) override
    {
        if (n > m_bytes.size() - m_pos)
            return kStopped;
        std::memcpy(destination, m_bytes.data() + m_pos, n);
        m_pos += n;
        return static_cast<int>(n);
    }

    int ReadSome(void* destination, std::size_t capacity, win::DWORD, win::HANDLE) override
    {
        const std::size_t n = std::min(capacity, m_bytes.size() - m_pos);
        if (n == 0)
            return capacity == 0 ? 0 : kStopped;
        std::memcpy(destination, m_bytes.data() + m_pos, n);
        m_pos += n;
        return static_cast<int>(n);
    }

    void Rewind() { m_pos = 0; }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};
