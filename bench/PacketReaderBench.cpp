// The notification packet reader over a 100 MB stream of mixed packets (sign-in answers, box
// lists, counters, new posts in Korean, disconnects, an unknown type, a little garbage): once
// straight from memory, and once through the ring buffer fed by a writer thread in receive-sized
// chunks, as the socket feeds it. The target is 200 MB/s or more; read bytes_per_second.

#include <ZuntNotiClient/connection/CPacketReader.h>
#include <ZuntNotiClient/connection/CRingBuffer.h>
#include <ZuntNotiClient/connection/MemoryPacketSource.h>
#include <platform/kernel/Sync.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>

namespace {

constexpr std::size_t kStreamBytes = 100 * 1024 * 1024;

std::string Packet(std::int32_t type, const std::string& body)
{
    const std::string payload = body + '\0';
    std::string out = "ZUNT";
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((static_cast<std::uint32_t>(type) >> (8 * i)) & 0xFF);
    out += static_cast<char>(payload.size() & 0xFF);
    out += static_cast<char>(payload.size() >> 8);
    out += std::string(2, '\0');
    return out + payload;
}

std::string Mix()
{
    std::string boxes = "-\n40\n";
    for (int i = 0; i < 40; ++i)
        boxes += std::to_string(100 + i) + "\x1B" "owner\x1B" + std::to_string(i) + "\x1B" "box title " +
                 std::to_string(i) + "\x1B" "0\n";
    const std::string korean = "\xB0\xA1\xB3\xAA\xB4\xD9"; // three CP949 syllables
    return Packet(1, "0\n1001;home\n3\n0\x1B" "3\n1\x1B" "0\n2\x1B" "5\n") + Packet(3, boxes) +
           Packet(4, "-\n2\n0\x1Bp\x1B" "1\n2\x1Bm\x1B" "4\n") +
           Packet(5, "7\n" + korean + "\n20\n" + korean + korean + "\n3\nhttp://www.test/post/7\nauthor\n" + korean) +
           Packet(22, "-\n20\n-\n1001") + Packet(27, "unknown type") + "junk" + Packet(24, "-\n1") +
           Packet(29, "-\n0\n" + std::string(600, 'u'));
}

const std::string& Stream()
{
    static const std::string stream = [] {
        const std::string mix = Mix();
        std::string s;
        s.reserve(kStreamBytes + mix.size());
        while (s.size() < kStreamBytes)
            s += mix;
        return s;
    }();
    return stream;
}

void ReadFromMemory(benchmark::State& state)
{
    const std::string& stream = Stream();
    std::size_t packets = 0;
    for (auto _ : state) {
        MemoryPacketSource source(stream);
        CPacketReader reader(&source);
        for (;;) {
            CPacketReader::Result result = reader.ReadPacket(nullptr);
            if (result.outcome == CPacketReader::Outcome::Stopped)
                break;
            packets += result.packet ? 1 : 0;
            benchmark::DoNotOptimize(result.packet);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["packets"] = static_cast<double>(packets) / static_cast<double>(state.iterations());
}

void ReadThroughRingBuffer(benchmark::State& state)
{
    const std::string& stream = Stream();
    constexpr std::size_t kChunk = noti::kReceiveChunk;
    for (auto _ : state) {
        CRingBuffer ring(noti::kRingCapacity);
        win::HANDLE stop = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
        std::thread writer([&] {
            for (std::size_t at = 0; at < stream.size();) {
                const std::size_t n = std::min(kChunk, stream.size() - at);
                if (ring.Write(stream.data() + at, n))
                    at += n;
                else
                    std::this_thread::yield();
            }
            while (ring.Count() > 0)
                std::this_thread::yield();
            win::SetEvent(stop);
        });
        CPacketReader reader(&ring);
        while (reader.ReadPacket(stop).outcome != CPacketReader::Outcome::Stopped) {
        }
        writer.join();
        win::CloseHandle(stop);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

BENCHMARK(ReadFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadThroughRingBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
