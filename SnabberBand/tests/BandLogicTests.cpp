// The band's rules that need no browser: the form encoding, the search pages and history, the
// toolbar's layout by the member's options, and the statistics ping against a loopback server.

#include <SnabberBand/band/CTcpClientSocket.h>
#include <SnabberBand/band/SearchKinds.h>
#include <SnabberBand/band/StatisticsPing.h>
#include <SnabberBand/band/UrlEncode.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

using namespace zunt;

namespace {

// Each case is compared byte for byte with its expected encoding, so the rules can be read from
// the cases. A space becomes '+', while '-', '.', '&' and '=' are all escaped, with lower-case hex
// digits. For example "p&w=1" gives p, %26, w, %3d, 1. Letters outside ASCII are escaped byte by
// byte from their CP949 form.
TEST(UrlEncode, KeepsLettersAndDigitsAndEscapesEveryOtherByteInLowerCase)
{
    // One input and the exact text the encoder must return for it.
    struct Case {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"a b", "a+b"},
        {"x-y.z", "x%2dy%2ez"},
        {"p&w=1", "p%26w%3d1"},
        {"가", "%b0%a1"},      // CP949, not UTF-8
        {"준트 검색", "%c1%d8%c6%ae+%b0%cb%bb%f6"},
    };
    // The input is streamed into the failure message, so a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(UrlEncodeCp949(c.text), c.encoded) << c.text;
}

// The kind picks both the page and which base it sits on. The integrated kind and 32816 use
// searchBase, with SearchField 1 and 16. 32816 also carries a ta parameter whose slash comes out
// as %2f. The storage kind uses serviceBase, takes the member number given as the last argument
// (42 here), and is joined with a second slash.
TEST(SearchAddress, FillsTheKindsPageWithTheEncodedQuery)
{
    // Only the two bases are set: the expected addresses show which kind reads which.
    BandEndpoints endpoints;
    endpoints.serviceBase = "http://service.test";
    endpoints.searchBase = "http://search.test";
    EXPECT_EQ(SearchAddress(endpoints, kSearchIntegrated, "a b", 0), "http://search.test/search/search.asp?SearchField=1&query=a+b");
    EXPECT_EQ(SearchAddress(endpoints, 32816, "tv", 0), "http://search.test/price/search.asp?SearchField=16&query=tv&ta=portal%2fsearch");
    // The storage page decodes its keyword once more, so the query is encoded twice.
    EXPECT_EQ(SearchAddress(endpoints, kSearchMyZunt, "가", 42),
              "http://service.test//myzunt/myzunt.do?action=redirect&myZuntID=42&viewMode=search&keyword=%25b0%25a1");
    // Kind 1 has no page, and the address comes back empty rather than partial, so a caller has to
    // test for "".
    EXPECT_EQ(SearchAddress(endpoints, 1, "x", 0), "");
}

// Eleven different queries are each accepted. The eleventh pushes out the oldest, "q0", which
// leaves q1 to q10 in order of arrival. Adding "q10" again, a query already held, returns false
// and changes nothing.
TEST(SearchHistory, KeepsTheTenNewestOldestFirstAndSkipsARepeat)
{
    SearchHistory history;
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(history.Add("q" + std::to_string(i)));
    EXPECT_FALSE(history.Add("q10"));
    // 11 adds less the one dropped entry leave exactly kHistoryLimit entries.
    ASSERT_EQ(history.Entries().size(), kHistoryLimit);
    EXPECT_EQ(history.Entries().front(), "q1");
    // Text joins the entries with the byte 0x1b: the first five characters are "q1", the separator
    // and "q2".
    EXPECT_EQ(history.Text().substr(0, 5), "q1\x1bq2");

    // The literal is split after the two separators so that 'b' is not read as part of the \x1b
    // escape; the length 4 counts a, ESC, ESC, b. The empty field between the two separators is
    // dropped, leaving "a" and "b".
    history.Load(std::string("a\x1b\x1b" "b", 4));
    ASSERT_EQ(history.Entries().size(), 2u);
    EXPECT_EQ(history.Entries().back(), "b");
}

// Ten entries of 1000 letters, each followed by its separator, make 10010 bytes, and the test
// expects every one of them back.
TEST(SearchHistory, ReadsAHistoryLongerThanAnyFixedBufferWhole)
{
    std::string text;
    // 'a' + i runs from 'a' to 'j', so the last entry is 1000 'j's.
    for (int i = 0; i < 10; ++i)
        text += std::string(1000, static_cast<char>('a' + i)) + "\x1b";
    SearchHistory history;
    history.Load(text);
    ASSERT_EQ(history.Entries().size(), 10u);
    EXPECT_EQ(history.Entries().back(), std::string(1000, 'j'));
}

// A loopback server that takes one connection and answers it as told.
class PingServer {
public:
    // Answer sends a bare 200 status line. LongAnswer sends a 404 status line, then 300 filler
    // bytes, then the text "200 OK", so the client has to judge the status line and not search the
    // whole reply. Silent reads and then waits for the client to close.
    enum class Mode { Answer, Silent, LongAnswer };
    // The zeroed address leaves port 0, so bind gets a free loopback port, and getsockname reads
    // back which one. The thread starts last, after port_ is known. The backlog of 1 fits the
    // single connection Serve accepts.
    explicit PingServer(Mode mode) : mode_(mode)
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 1);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // The thread is joined before the listener is closed, so Serve is done with its sockets first.
    ~PingServer()
    {
        Join();
        close(listener_);
    }
    // The joinable check makes a second call harmless. Tests join early to read request, and the
    // destructor then joins again.
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    unsigned short port() const { return port_; }
    // Written by the server thread and read by tests only after Join, which orders the two.
    std::string request;

private:
    // Serves exactly one connection. It takes a single recv of at most 512 bytes as the request,
    // answers by mode, and closes.
    void Serve()
    {
        const int s = accept(listener_, nullptr, nullptr);
        char buffer[512];
        const ssize_t n = recv(s, buffer, sizeof buffer, 0);
        // A failed or empty recv (n of 0 or -1) leaves request empty instead of taking a negative
        // length.
        request.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
        if (mode_ == Mode::Answer)
            send(s, "HTTP/1.0 200 OK\r\n\r\n", 19, MSG_NOSIGNAL);
        else if (mode_ == Mode::LongAnswer) {
            // 24 bytes of status line, 300 'x', then 6 bytes: 330 bytes in all.
            const std::string reply = "HTTP/1.0 404 Not Found\r\n" + std::string(300, 'x') + "200 OK";
            send(s, reply.data(), reply.size(), MSG_NOSIGNAL);
        } else {
            char rest[16];
            // This recv returns only when the client sends more or closes, which keeps the
            // connection silent for the length of the client's wait.
            recv(s, rest, sizeof rest, 0); // until the client gives up and closes
        }
        close(s);
    }

    Mode mode_;
    int listener_ = -1;
    unsigned short port_ = 0;
    std::thread thread_;
};

// Only the plain 200 counts as answered. The long 404 fails despite its later "200 OK", and the
// silent server fails once the client's budget runs out. Each case must end within kPingBudgetMs
// plus one second. The request must be exactly the GET line with menu=9 and a Host header naming
// host and port.
TEST(StatisticsPing, SendsItsRequestWithAHostAndReadsTheAnswer)
{
    struct Case {
        PingServer::Mode mode;
        bool answered;
    } cases[] = {{PingServer::Mode::Answer, true}, {PingServer::Mode::LongAnswer, false}, {PingServer::Mode::Silent, false}};
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        bool ok;
        std::string request;
        unsigned short port = 0;
        {
            PingServer server(c.mode);
            port = server.port();
            // The third argument, 9, appears as the menu value in the expected request.
            ok = SendStatisticsPing("127.0.0.1", port, 9);
            server.Join();
            request = server.request;
        }
        EXPECT_EQ(ok, c.answered);
        // The margin of one second covers connecting and the thread's start. The silent case is
        // the one that must stop at the budget.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kPingBudgetMs + 1000));
        EXPECT_EQ(request, "GET /snabber/stat.vm?menu=9 HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
    }
}

// A close from another thread ends a wait of the socket's at once, as the band closes the ping's
// socket when the browser goes.
TEST(StatisticsPing, AWaitForTheAnswerEndsWhenAnotherThreadCloses)
{
    // The server answers nothing, so the wait below can end only at its own limit or when the
    // socket is closed.
    PingServer server(PingServer::Mode::Silent);
    CTcpClientSocket socket;
    bool pending = false, timed_out = false;
    // Connect either succeeds at once or reports pending, and in that case the connection is
    // waited for. Either path must leave a connected socket.
    ASSERT_TRUE(socket.Connect("127.0.0.1", server.port(), &pending) ||
                (pending && socket.WaitForConnection(1000000, &timed_out)));
    // Send returns the count of bytes sent, which is all 18 of the request.
    ASSERT_EQ(socket.Send("GET / HTTP/1.0\r\n\r\n", 18), 18);
    // Written by the waiter thread and read only after the join below.
    std::chrono::steady_clock::duration waited{};
    std::thread waiter([&] {
        const auto start = std::chrono::steady_clock::now();
        socket.WaitForData(5000000);
        waited = std::chrono::steady_clock::now() - start;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the wait is under way
    const auto closing = std::chrono::steady_clock::now();
    socket.Close();
    // Close itself must also return within a second: it does not wait for the waiter's wait to run
    // its course.
    const auto close_took = std::chrono::steady_clock::now() - closing;
    waiter.join();
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
    EXPECT_LT(close_took, std::chrono::milliseconds(1000));
    // Closing the client makes the silent server's second recv return, so its thread can be
    // joined.
    server.Join();
}

// Binding to port 0 and closing at once yields a port that was free a moment ago and now has no
// listener, so a connect there is refused. The ".invalid" name never resolves. Both pings must
// return false without throwing.
TEST(StatisticsPing, FailsQuietlyWhenNothingListens)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s); // a port nobody listens on: the connection is refused, and SO_ERROR says so
    EXPECT_FALSE(SendStatisticsPing("127.0.0.1", ntohs(address.sin_port), 1));
    EXPECT_FALSE(SendStatisticsPing("name.invalid", 80, 1));
}

} // namespace
