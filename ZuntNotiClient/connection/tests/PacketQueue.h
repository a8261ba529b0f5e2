#pragma once

// Stands where the main window receives WMZ_PACKET_RECEIVED: takes each packet the reader posts
// and lets the test wait for a number of them.

#include <ZuntNotiClient/connection/CNotiReaderThread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace noticonn_test {

class PacketQueue {
public:
    // Long enough never to be reached by a working reader on a loaded machine.
    static constexpr std::chrono::seconds kPatience{20};

    PacketPoster Poster()
    {
        return [this](std::unique_ptr<CRecvPacket> packet) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_packets.push_back(std::move(packet));
            m_changed.notify_all();
        };
    }

    // True once at least n packets arrived.
    bool WaitFor(std::size_t n)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, kPatience, [&] { return m_packets.size() >= n; });
    }

    std::vector<win::LONG> Types()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<win::LONG> types;
        for (const auto& packet : m_packets)
            types.push_back(packet->Type());
        return types;
    }

    std::unique_ptr<CRecvPacket> Take(std::size_t i)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::move(m_packets.at(i));
    }

    std::size_t Size()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_packets.size();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<CRecvPacket>> m_packets;
};

} // namespace noticonn_test
