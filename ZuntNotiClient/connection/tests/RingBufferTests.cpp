#include <ZuntNotiClient/connection/CRingBuffer.h>

#include <platform/kernel/Sync.h>

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kCapacity = 16;

std::string Take(CRingBuffer& ring, std::size_t n)
{
    std::string out(n, '\0');
    EXPECT_EQ(ring.Read(out.data(), n, 0, nullptr), static_cast<int>(n));
    return out;
}

TEST(RingBuffer, BytesComeOutInOrderAcrossTheWrap)
{
    CRingBuffer ring(kCapacity);
    ASSERT_TRUE(ring.Write("0123456789", 10));
    EXPECT_EQ(Take(ring, 7), "0123456");
    ASSERT_TRUE(ring.Write("abcdefghijklm", 13)); // wraps past the end
    EXPECT_EQ(ring.Count(), 16u);
    EXPECT_EQ(Take(ring, 16), "789abcdefghijklm");
    EXPECT_EQ(ring.Count(), 0u);
}

TEST(RingBuffer, AChunkThatDoesNotFitIsDroppedWhole)
{
    // Two receive chunks before the reader has taken anything: the second does not fit.
    CRingBuffer ring(65536);
    const std::vector<char> chunk(40960, 'x');
    EXPECT_TRUE(ring.Write(chunk.data(), chunk.size()));
    EXPECT_FALSE(ring.Write(chunk.data(), chunk.size()));
    EXPECT_EQ(ring.Count(), chunk.size());
}

TEST(RingBuffer, ReadTimesOutOrStops)
{
    CRingBuffer ring(kCapacity);
    ring.Write("ab", 2);
    char out[4];
    EXPECT_EQ(ring.Read(out, 3, 0, nullptr), IPacketSource::kTimedOut);
    win::HANDLE stop = win::CreateEvent(nullptr, win::TRUE, win::TRUE, nullptr);
    EXPECT_EQ(ring.Read(out, 3, win::INFINITE, stop), IPacketSource::kStopped);
    // Bytes that are there are read even with the stop event set.
    EXPECT_EQ(ring.Read(out, 2, win::INFINITE, stop), 2);
    EXPECT_EQ(ring.Read(out, kCapacity + 1, 0, nullptr), IPacketSource::kStopped);
    win::CloseHandle(stop);
}

TEST(RingBuffer, ReadSomeTakesWhatIsThereUpToItsRoom)
{
    CRingBuffer ring(kCapacity);
    ring.Write("abcdefghijkl", 12);
    char out[kCapacity];
    EXPECT_EQ(ring.ReadSome(out, 5, 0, nullptr), 5);
    EXPECT_EQ(ring.ReadSome(out, sizeof out, 0, nullptr), 7);
    EXPECT_EQ(std::string(out, 7), "fghijkl");
    EXPECT_EQ(ring.ReadSome(out, sizeof out, 0, nullptr), IPacketSource::kTimedOut);
}

TEST(RingBuffer, ClearForgetsEverything)
{
    CRingBuffer ring(kCapacity);
    ring.Write("abcdef", 6);
    Take(ring, 2);
    ring.Clear();
    EXPECT_EQ(ring.Count(), 0u);
    ring.Write("xy", 2);
    EXPECT_EQ(Take(ring, 2), "xy");
}

TEST(RingBuffer, AWaitingReaderGetsBytesWrittenOneByOne)
{
    // A reader waiting for more than one write brings: each write wakes it, and it waits again
    // until all are there. Every byte passes the wrap several times.
    CRingBuffer ring(kCapacity);
    std::vector<char> sent(1000);
    std::iota(sent.begin(), sent.end(), 0);
    std::vector<char> received(sent.size());
    std::thread reader([&] {
        for (std::size_t at = 0; at < received.size(); at += 10)
            ASSERT_EQ(ring.Read(&received[at], 10, win::INFINITE, nullptr), 10);
    });
    for (std::size_t at = 0; at < sent.size();)
        if (ring.Write(&sent[at], 1))
            ++at;
        else
            std::this_thread::yield();
    reader.join();
    EXPECT_EQ(received, sent);
}

} // namespace
