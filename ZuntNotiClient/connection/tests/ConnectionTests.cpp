/*
 * Tests CNotiConnection against FakeTransport and ReaderHold. FakeTransport records connect
 * attempts, timeouts and sent bytes, and hands out scripted receive results. ReaderHold parks the
 * reader thread inside its first post, so received bytes pile up in the ring. Each test gets a
 * fresh temporary folder named in ZUNT_PREFIX and a new connection. That connection posts through
 * the hold into a PacketQueue, and its close callback records the error and the queue's size at
 * that moment. TearDown releases the hold before destroying the connection, then closes the test
 * registry database and deletes the folder.
 */
#include "PacketBytes.h"
#include "PacketQueue.h"

#include <ZuntNotiClient/connection/CMisc.h>
#include <ZuntNotiClient/connection/CNotiConnection.h>
#include <platform/base/Errors.h>
#include <platform/registry/Registry.h>
#include <shared/crypto/CSeedHexText.h>
#include <tests/support/FreshSession.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

using noticonn_test::kEveryType;
using noticonn_test::Packet;
using noticonn_test::PacketQueue;

namespace {

// A transport that accepts the ports it is told to, keeps what is sent, and gives the chunks
// queued for it.
class FakeTransport final : public INotiTransport {
public:
    // Connect succeeds only on these ports; every other port fails with WSAECONNREFUSED.
    std::vector<win::WORD> openPorts;
    // One entry per Connect call, in call order, so tests can check the port order and the timeout
    // given for each port.
    std::vector<win::WORD> attempts;
    std::vector<win::DWORD> timeouts;
    std::string sent;
    std::deque<int> receives; // a count to hand out from `incoming`, or kClosed
    // Each positive receive count takes its bytes from the front of this string.
    std::string incoming;
    // Each hook runs inside the wait of the next Connect or SendAll, letting a test reenter the
    // connection or close it there.
    std::function<void()> duringConnect;
    std::function<void()> duringSend;
    bool open = false;
    // As the blocking socket's wait: a close from inside it, or a WM_QUIT met there (set by a
    // hook), ends the wait with WSAEINTR.
    bool waiting = false;
    bool interrupted = false;

    win::BOOL Connect(const std::string&, win::WORD port, win::DWORD timeout_ms) override
    {
        // The connection must close a failed or abandoned stream before it tries the next port.
        EXPECT_FALSE(open) << "a socket was left open before the next attempt";
        attempts.push_back(port);
        timeouts.push_back(timeout_ms);
        // The hook runs once; it is taken out first, so that it may connect again itself.
        if (!Wait(duringConnect))
            return win::FALSE;
        open = std::find(openPorts.begin(), openPorts.end(), port) != openPorts.end();
        if (!open)
            win::SetLastError(noti::WSAECONNREFUSED);
        return open ? win::TRUE : win::FALSE;
    }
    win::BOOL SendAll(const void* bytes, std::size_t n) override
    {
        if (!Wait(duringSend))
            return win::FALSE;
        sent.append(static_cast<const char*>(bytes), n);
        return win::TRUE;
    }
    int Receive(void* destination, std::size_t capacity, win::DWORD) override
    {
        // With nothing scripted, Receive reports kNothing, the result of a wait that ended without
        // bytes or a close.
        if (receives.empty())
            return kNothing;
        const int n = receives.front();
        receives.pop_front();
        // kClosed and kError pass through as they are, without consuming any bytes.
        if (n <= 0)
            return n;
        // A count larger than capacity is clipped. The leftover bytes stay in incoming, but only a
        // later count hands them out.
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n), capacity);
        std::memcpy(destination, incoming.data(), count);
        incoming.erase(0, count);
        return static_cast<int>(count);
    }
    void Close() override
    {
        // A Close during a hook's wait turns that wait into WSAEINTR; outside a wait it only marks
        // the stream closed.
        interrupted = interrupted || waiting;
        open = false;
    }
    bool IsOpen() const override { return open; }

private:
    // Runs the pending hook as the blocking call's wait. It returns false with WSAEINTR when the
    // hook closed the stream or set interrupted.
    bool Wait(std::function<void()>& during)
    {
        waiting = true;
        // Cleared first, so an interruption left from an earlier wait cannot fail this one.
        interrupted = false;
        if (auto hook = std::exchange(during, nullptr))
            hook();
        waiting = false;
        if (interrupted)
            win::SetLastError(noti::WSAEINTR);
        return !interrupted;
    }
};

// Holds the reader inside the post of its first packet, once armed, until let go: bytes received
// meanwhile stay in the ring, as they would behind a reader that lags.
class ReaderHold {
public:
    // Every post goes through Hold before the queue's poster, and only the first post after Arm
    // actually blocks.
    PacketPoster Poster(PacketPoster next)
    {
        return [this, next](std::unique_ptr<CRecvPacket> packet) {
            Hold();
            next(std::move(packet));
        };
    }
    void Arm()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_armed = true;
    }
    bool WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // False when the reader reached no post within kPatience, so a test fails instead of
        // hanging.
        return m_changed.wait_for(lock, PacketQueue::kPatience, [&] { return m_held; });
    }
    // Lets go from another thread after a pause, by when the test's thread is inside the stop
    // that it makes next.
    void ReleaseSoon()
    {
        m_releaser = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            Release();
        });
    }
    // Releases and then joins, so neither the reader nor the releaser thread is left waiting on
    // this object once it is gone.
    ~ReaderHold()
    {
        Release();
        if (m_releaser.joinable())
            m_releaser.join();
    }

    void Release()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    void Hold()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Later posts pass straight through, so delivery resumes in order once the first post is
        // let go.
        if (!m_armed || m_held)
            return;
        m_held = true;
        m_changed.notify_all();
        // The wait is on m_released, so a Release that came before the hold lets the reader
        // through at once.
        m_changed.wait(lock, [&] { return m_released; });
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_held = false;
    bool m_released = false;
    std::thread m_releaser;
};

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, which is why the name is held in a writable array.
        char folder[] = "/tmp/noticonn-test-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root_ = folder;
        setenv("ZUNT_PREFIX", root_.c_str(), 1);
        MakeConnection();
    }
    void MakeConnection()
    {
        // The old connection and its reader are destroyed before fake_ is pointed at the new
        // transport.
        connection_.reset();
        auto transport = std::make_unique<FakeTransport>();
        fake_ = transport.get();
        // By default only the first port accepts, so Connect succeeds on its first attempt.
        fake_->openPorts = {10288};
        connection_ = std::make_unique<CNotiConnection>(std::move(transport), hold_.Poster(queue_.Poster()),
                                                        [this](win::DWORD error) {
                                                            closes_.push_back(error);
                                                            packetsAtClose_.push_back(queue_.Size());
                                                        });
    }
    void TearDown() override
    {
        // A test that failed while the reader was held must not hang in the stop.
        hold_.Release();
        // The connection goes before the database is closed and the folder is removed.
        connection_.reset();
        win::RegCloseDatabaseForTests();
        testsupport::ReturnToSessionPrefix();
        std::filesystem::remove_all(root_);
    }

    // Packets follow kEveryType's order, so EveryType gives the types a stream of them must
    // deliver.
    std::string StreamOfEveryType() const
    {
        std::string stream;
        for (const auto& [type, body] : kEveryType)
            stream += Packet(type, body);
        return stream;
    }
    std::vector<win::LONG> EveryType() const
    {
        std::vector<win::LONG> types;
        for (const auto& entry : kEveryType)
            types.push_back(entry.first);
        return types;
    }

    std::string root_;
    PacketQueue queue_;
    ReaderHold hold_;
    FakeTransport* fake_ = nullptr;
    // Declared after queue_ and hold_, so it is destroyed first and its reader stops before
    // anything its poster uses.
    std::unique_ptr<CNotiConnection> connection_;
    std::vector<win::DWORD> closes_;
    std::vector<std::size_t> packetsAtClose_;
};

TEST_F(ConnectionTest, PortsAreTriedInTurnUntilOneAccepts)
{
    // Only the last port accepts, so the first two attempts are refused.
    fake_->openPorts = {80};
    ASSERT_TRUE(connection_->Connect("127.0.0.1", "member", "pw"));
    EXPECT_EQ(fake_->attempts, (std::vector<win::WORD>{10288, 1863, 80}));
    EXPECT_EQ(fake_->timeouts, (std::vector<win::DWORD>(3, noti::kConnectTimeoutMs)));
    EXPECT_TRUE(connection_->IsConnected());
    std::string wire;
    // The only bytes sent must be one sign-in packet, built here the same way as the connection
    // builds it.
    const std::optional<CSendPacket> signIn = CNotiConnection::SignInPacket("member", "pw");
    ASSERT_TRUE(signIn && signIn->Build(&wire));
    EXPECT_EQ(fake_->sent, wire);
}

TEST_F(ConnectionTest, NoPortAcceptsAndNothingIsSent)
{
    fake_->openPorts = {};
    EXPECT_FALSE(connection_->Connect("127.0.0.1", "member", "pw"));
    // The error of the last refused port is the error Connect reports.
    EXPECT_EQ(win::GetLastError(), noti::WSAECONNREFUSED);
    EXPECT_EQ(fake_->attempts.size(), 3u);
    EXPECT_FALSE(connection_->IsConnected());
    EXPECT_TRUE(fake_->sent.empty());
}

TEST_F(ConnectionTest, ASignInDuringTheConnectIsRefused)
{
    // Starts as TRUE, so the check below shows that the nested call really returned FALSE.
    win::BOOL nested = win::TRUE;
    win::DWORD nestedError = 0;
    fake_->duringConnect = [&] {
        nested = connection_->Connect("127.0.0.1", "other", "pw");
        nestedError = win::GetLastError();
    };
    ASSERT_TRUE(connection_->Connect("127.0.0.1", "member", "pw"));
    EXPECT_FALSE(nested);
    EXPECT_EQ(nestedError, noti::WSAEALREADY);
    // A single attempt means the nested sign-in tried no port of its own.
    EXPECT_EQ(fake_->attempts.size(), 1u);
}

TEST_F(ConnectionTest, ACloseOrAQuitInsideTheConnectsWaitEndsTheWholeConnect)
{
    struct Case {
        const char* name;
        bool inSend;  // in the sign-in's send rather than in the connect
        bool byClose; // a Close from the loop, else a WM_QUIT met there
        std::size_t attempts;
    };
    // Port 10288 refuses and 1863 accepts. An interrupt in the first connect stops it after one
    // attempt. An interrupt in the send comes after the refusal and the accepted connect, which
    // makes two attempts.
    const Case cases[] = {
        {"close in the connect", false, true, 1},
        {"quit in the connect", false, false, 1},
        {"close in the send", true, true, 2},
    };
    for (const Case& c : cases) {
        // A fresh connection for each case, so hooks, counts and the sent bytes start empty.
        MakeConnection();
        // The next port would take the connect, as a live server's would.
        fake_->openPorts = {1863};
        std::function<void()> hook = [&] {
            if (c.byClose)
                connection_->Close();
            else
                fake_->interrupted = true;
        };
        (c.inSend ? fake_->duringSend : fake_->duringConnect) = hook;
        // Cleared, so a WSAEINTR seen afterwards must come from this Connect.
        win::SetLastError(0);
        EXPECT_FALSE(connection_->Connect("127.0.0.1", "member", "pw")) << c.name;
        EXPECT_EQ(win::GetLastError(), noti::WSAEINTR) << c.name;
        EXPECT_EQ(fake_->attempts.size(), c.attempts) << c.name;
        // SendAll failed before appending, so none of the sign-in packet reached the transport.
        EXPECT_TRUE(fake_->sent.empty()) << c.name;
        EXPECT_FALSE(fake_->open) << c.name;
        EXPECT_FALSE(connection_->IsConnected()) << c.name;
        EXPECT_FALSE(connection_->IsReaderRunning()) << c.name;
    }
}

TEST_F(ConnectionTest, SignInCarriesTheProtectedPassword)
{
    struct Case {
        const char* password;
        std::size_t hexDigits;
    };
    // The password is URL-encoded before it is enciphered: "a b" is sent as "a+b", and the
    // Korean syllable as its two CP949 bytes, "%b0%a1".
    const Case cases[] = {{"", 0}, {"a b", 32}, {"\xEA\xB0\x80", 32}, {"0123456789abcdef", 32}, {"0123456789abcdefg", 64}};
    for (const Case& c : cases) {
        const std::optional<CSendPacket> packet = CNotiConnection::SignInPacket("member", c.password);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->Type(), noti::NP_LOGIN);
        // The expected text uses the built-in key text, because no key-text setting has been
        // written in this test's folder.
        CSeedHexText seed(CSeedHexText::kBuiltInKeyText);
        const std::string hex = seed.Encrypt(CMisc::URLEncode(c.password));
        EXPECT_EQ(hex.size(), c.hexDigits) << c.password;
        EXPECT_EQ(packet->Body(), "member\n" + hex) << c.password;
        EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    }
}

TEST_F(ConnectionTest, TheSignInKeyTextComesFromTheSettingsOrNoPortIsTried)
{
    // The 13 characters are stored without a terminator.
    ASSERT_EQ(win::SHSetValue(win::HKEY_LOCAL_MACHINE, "Software\\Orvane\\Zunt", CSeedHexText::kKeyTextSetting,
                              win::REG_SZ, "1234567890123", 13),
              win::ERROR_SUCCESS);
    CSeedHexText configured("1234567890123");
    const std::optional<CSendPacket> packet = CNotiConnection::SignInPacket("member", "pw");
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->Body(), "member\n" + configured.Encrypt("pw"));

    // 256 characters plus the terminator, 257 bytes, are refused. SignInPacket gives nothing, and
    // Connect fails with ERROR_INVALID_DATA before trying any port.
    const std::string tooLong(256, '1');
    ASSERT_EQ(win::SHSetValue(win::HKEY_LOCAL_MACHINE, "Software\\Orvane\\Zunt", CSeedHexText::kKeyTextSetting,
                              win::REG_SZ, tooLong.c_str(), 257),
              win::ERROR_SUCCESS);
    EXPECT_FALSE(CNotiConnection::SignInPacket("member", "pw"));
    EXPECT_FALSE(connection_->Connect("127.0.0.1", "member", "pw"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_DATA);
    EXPECT_TRUE(fake_->attempts.empty());
    EXPECT_TRUE(fake_->sent.empty());
    EXPECT_FALSE(connection_->IsConnected());
}

TEST_F(ConnectionTest, PacketsArriveInOrderOneByteAtATime)
{
    ASSERT_TRUE(connection_->Connect("127.0.0.1", "member", "pw"));
    // Bytes are handed over one by one, so every header and body is split at each possible offset.
    for (char byte : StreamOfEveryType())
        connection_->OnReceive(&byte, 1);
    ASSERT_TRUE(queue_.WaitFor(std::size(kEveryType)));
    EXPECT_EQ(queue_.Types(), EveryType());
    // The first delivered packet keeps its second field whole.
    EXPECT_EQ(queue_.Take(0)->Field(1), "1001;home");
}

TEST_F(ConnectionTest, ManyPacketsInOneChunk)
{
    ASSERT_TRUE(connection_->Connect("127.0.0.1", "member", "pw"));
    std::string stream;
    for (int round = 0; round < 20; ++round)
        stream += StreamOfEveryType();
    // Twenty rounds still fit in one receive chunk, so a single OnReceive carries them all.
    ASSERT_LE(stream.size(), noti::kReceiveChunk);
    // Connect does not start the reader; the first received bytes start it.
    EXPECT_FALSE(connection_->IsReaderRunning());
    connection_->OnReceive(stream.data(), stream.size());
    EXPECT_TRUE(connection_->IsReaderRunning());
    ASSERT_TRUE(queue_.WaitFor(20 * std::size(kEveryType)));
    EXPECT_EQ(queue_.Size(), 20 * std::size(kEveryType));
}

// A burst several times the ring's size, handed over while the reader is held: the bytes that
// do not fit wait for the reader instead of being thrown away.
TEST_F(ConnectionTest, ABurstLargerThanTheRingArrivesWholeWhileTheReaderLags)
{
    ASSERT_TRUE(connection_->Connect("127.0.0.1", "member", "pw"));
    hold_.Arm();
    // Type 10 with a two-field body; its post is the one the hold stops.
    const std::string first = Packet(10, "-\n0");
    connection_->OnReceive(first.data(), first.size());
    ASSERT_TRUE(hold_.WaitUntilHeld());
    std::string burst;
    int rounds = 0;
    // Whole rounds only, at least four rings' worth, so each round's types can be compared in
    // order.
    while (burst.size() < 4 * noti::kRingCapacity) {
        burst += StreamOfEveryType();
        ++rounds;
    }
    hold_.ReleaseSoon();
    // All the bytes can be taken only after the release lets the reader drain the ring; returning
    // the full size shows none were dropped.
    EXPECT_EQ(connection_->OnReceive(burst.data(), burst.size()), burst.size());
    const std::size_t expected = 1 + static_cast<std::size_t>(rounds) * std::size(kEveryType);
    ASSERT_TRUE(queue_.WaitFor(expected));
    EXPECT_EQ(queue_.Size(), expected);
    std::vector<win::LONG> types = queue_.Types();
    // The held first packet is dropped, so the rest lines up round by round.
    types.erase(types.begin());
    const std::vector<win::LONG> every = EveryType();
    for (int round = 0; round < rounds; ++round)
        ASSERT_TRUE(std::equal(every.begin(), every.end(), types.begin() + round * static_cast<long>(every.size())))
            << "round " << round;
}

TEST_F(ConnectionTest, ANewConnectionStartsWithAnEmptyRing)
{
    ASSERT_TRUE(connection_->Connect("127.0.0.1", "member", "pw"));
    hold_.Arm();
    const std::string first = Packet(10, "-\n1");
    connection_->OnReceive(first.data(), first.size());
    ASSERT_TRUE(hold_.WaitUntilHeld());
    // Half a header, left in the ring by the held reader; once stopped, it takes no more.
    const std::string half = Packet(24, "-\n1").substr(0, 7);
    connection_->OnReceive(half.data(), half.size());
    hold_.ReleaseSoon();
    // The second Connect stops the old reader (freed by ReleaseSoon) and must start with an empty
    // ring.
    ASSERT_TRUE(connection_->Connect("127.0.0.1", "member", "pw"));
    EXPECT_EQ(connection_->Ring().Count(), 0u);
    const std::string next = Packet(10, "-\n5");
    connection_->OnReceive(next.data(), next.size());
    ASSERT_TRUE(queue_.WaitFor(2));
    // The second packet delivered is the new one with field "5", so the leftover half header did
    // not join it.
    EXPECT_EQ(queue_.Take(1)->Field(1), "5");
}

TEST_F(ConnectionTest, CloseEndsAReaderWaitingInsideAPacket)
{
    ASSERT_TRUE(connection_->Connect("127.0.0.1", "member", "pw"));
    // 14 bytes are the 12-byte header plus 2 of the body, so the reader waits inside the body.
    const std::string half = Packet(24, "-\n1").substr(0, 14);
    connection_->OnReceive(half.data(), half.size());
    ASSERT_TRUE(connection_->IsReaderRunning());
    connection_->Close();
    // Close has stopped the reader when it returns, and the partial packet is never posted.
    EXPECT_FALSE(connection_->IsReaderRunning());
    EXPECT_EQ(queue_.Size(), 0u);
}

TEST_F(ConnectionTest, TheServersLastPacketArrivesBeforeTheCloseIsReported)
{
    ASSERT_TRUE(connection_->Connect("127.0.0.1", "member", "pw"));
    fake_->incoming = Packet(noti::NP_DISCONNECT, "-\n1");
    // One receive carries the whole packet, and the next one reports the peer's close.
    fake_->receives = {static_cast<int>(fake_->incoming.size()), INotiTransport::kClosed};
    // A wait of 0 ms with the stream already scripted: the first pump delivers the packet and the
    // second one sees the close.
    EXPECT_EQ(connection_->Pump(0), CNotiConnection::PumpResult::Received);
    EXPECT_EQ(connection_->Pump(0), CNotiConnection::PumpResult::Closed);
    EXPECT_EQ(closes_.size(), 1u);
    EXPECT_FALSE(connection_->IsReaderRunning());
    ASSERT_EQ(queue_.Size(), 1u);
    EXPECT_EQ(queue_.Take(0)->Type(), noti::NP_DISCONNECT);
    // After the close, the connection reports NotConnected rather than trying to receive.
    EXPECT_EQ(connection_->Pump(0), CNotiConnection::PumpResult::NotConnected);
}

TEST_F(ConnectionTest, TheServersLastPacketsAreDeliveredThoughTheReaderLagsBehind)
{
    ASSERT_TRUE(connection_->Connect("127.0.0.1", "member", "pw"));
    hold_.Arm();
    const std::string first = Packet(10, "-\n1"), last = Packet(noti::NP_DISCONNECT, "-\n1");
    connection_->OnReceive(first.data(), first.size());
    ASSERT_TRUE(hold_.WaitUntilHeld());
    connection_->OnReceive(last.data(), last.size());
    hold_.ReleaseSoon();
    // The reader is still held with the last packet in the ring; the grace period lets it deliver
    // that packet before the close is reported.
    connection_->OnClose(0);
    EXPECT_EQ(queue_.Types(), (std::vector<win::LONG>{10, noti::NP_DISCONNECT}));
    // Both packets were in the queue when the close callback ran.
    EXPECT_EQ(packetsAtClose_, (std::vector<std::size_t>{2}));
    EXPECT_FALSE(connection_->IsReaderRunning());
}

TEST_F(ConnectionTest, ASentPacketTooLargeIsAFailure)
{
    ASSERT_TRUE(connection_->Connect("127.0.0.1", "member", "pw"));
    const std::size_t before = fake_->sent.size();
    CSendPacket packet(noti::NP_BOX_POST);
    // 1016 bytes of text plus the terminator make a 1017-byte body, one over kMaxSendBody (1028 -
    // 12), so Send refuses it and writes nothing.
    packet.AddString(std::string(noti::kMaxSendBody, 'x'));
    EXPECT_FALSE(connection_->Send(packet));
    EXPECT_EQ(fake_->sent.size(), before);
}

} // namespace
