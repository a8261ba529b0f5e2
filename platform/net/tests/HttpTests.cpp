#include "NetTestServer.h"

#include <platform/base/Errors.h>
#include <platform/base/Prefix.h>
#include <platform/kernel/Sync.h>
#include <platform/net/UrlMon.h>

#include <tests/support/NetworkNamespace.h>
#include <tests/support/Slowdown.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace win;
using nettest::NetTest;

namespace {

constexpr DWORD kOpenFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_EXISTING_CONNECT |
                             INTERNET_FLAG_TRANSFER_BINARY;

class HttpTest : public NetTest {
protected:
    HINTERNET Open(const std::string& path, DWORD flags = kOpenFlags)
    {
        return InternetOpenUrl(Session(), Url(path).c_str(), nullptr, 0, flags, 0);
    }
};

std::string Alphabet(std::size_t size)
{
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = char('a' + i % 26);
    return text;
}

TEST_F(HttpTest, GetDeliversStatusAndBodyInPieces)
{
    // The handlers keep copies of their own: a local of the body goes at its end, which only the
    // socket orders after the server's thread read it, and the sanitizer sees no socket.
    const std::string page = Alphabet(10000);
    server_.Get("/page",
                [page](const httplib::Request&, httplib::Response& res) { res.set_content(page, "text/plain"); });
    Listen();
    HINTERNET file = Open("/page");
    ASSERT_NE(file, nullptr) << GetLastError();
    EXPECT_EQ(Status(file), 200u);
    EXPECT_EQ(Header(file, HTTP_QUERY_CONTENT_LENGTH), "10000");
    DWORD length = 0, size = sizeof length;
    EXPECT_TRUE(HttpQueryInfo(file, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr));
    EXPECT_EQ(length, 10000u);
    EXPECT_EQ(Header(file, HTTP_QUERY_RAW_HEADERS_CRLF).substr(0, 17), "HTTP/1.1 200 OK\r\n");
    DWORD available = 0;
    EXPECT_TRUE(InternetQueryDataAvailable(file, &available, 0, 0));
    EXPECT_GT(available, 0u);
    std::string body;
    ASSERT_TRUE(ReadAll(file, &body));
    EXPECT_EQ(body, page);
    EXPECT_TRUE(InternetCloseHandle(file));
}

// Requests one after another reuse the connection the host keeps open, across sessions too, as
// WinInet does; a host that closes it gets a connection for each.
TEST_F(HttpTest, AKeptConnectionIsReusedByTheNextRequest)
{
    std::mutex lock;
    std::vector<int> ports;
    auto note = [&](const httplib::Request& req) {
        std::lock_guard guard(lock);
        ports.push_back(req.remote_port);
    };
    server_.Get("/kept", [&](const httplib::Request& req, httplib::Response& res) {
        note(req);
        res.set_content("kept", "text/plain");
    });
    server_.Get("/closed", [&](const httplib::Request& req, httplib::Response& res) {
        note(req);
        res.set_header("Connection", "close");
        res.set_content("closed", "text/plain");
    });
    Listen();
    struct Case {
        const char* path;
        bool one_connection;
    };
    for (const Case& c : {Case{"/kept", true}, Case{"/closed", false}}) {
        {
            std::lock_guard guard(lock);
            ports.clear();
        }
        for (int i = 0; i < 3; ++i) {
            HINTERNET file = InternetOpenUrl(Session(), Url(c.path).c_str(), nullptr, 0, kOpenFlags, 0);
            ASSERT_NE(file, nullptr) << c.path;
            std::string body;
            ASSERT_TRUE(ReadAll(file, &body, 4096)) << c.path;
            EXPECT_EQ(body, c.path + 1);
            InternetCloseHandle(file);
        }
        std::lock_guard guard(lock);
        ASSERT_EQ(ports.size(), 3u) << c.path;
        EXPECT_EQ(ports[0] == ports[1] && ports[1] == ports[2], c.one_connection) << c.path;
        EXPECT_EQ(ports[0] != ports[1] && ports[1] != ports[2], !c.one_connection) << c.path;
    }
}

TEST_F(HttpTest, ErrorStatusComesWithItsBody)
{
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("no such page", "text/html");
    });
    Listen();
    HINTERNET file = Open("/missing");
    ASSERT_NE(file, nullptr) << GetLastError();
    EXPECT_EQ(Status(file), 404u);
    std::string body;
    ASSERT_TRUE(ReadAll(file, &body));
    EXPECT_EQ(body, "no such page");
    InternetCloseHandle(file);
}

TEST_F(HttpTest, ContentLengthAbsentFromAChunkedReply)
{
    server_.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
            if (offset < 3000)
                sink.write(std::string(1000, 'c').data(), 1000);
            else
                sink.done();
            return true;
        });
    });
    Listen();
    HINTERNET file = Open("/chunked");
    ASSERT_NE(file, nullptr) << GetLastError();
    DWORD length = 0, size = sizeof length;
    EXPECT_FALSE(HttpQueryInfo(file, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_HTTP_HEADER_NOT_FOUND);
    std::string body;
    ASSERT_TRUE(ReadAll(file, &body, 4096));
    EXPECT_EQ(body, std::string(3000, 'c'));
    InternetCloseHandle(file);
}

TEST_F(HttpTest, PostSendsTheFormBodyByteExact)
{
    // The server's thread writes what it was sent and the test reads it; only the socket orders
    // the two, which the sanitizer cannot see, so the lock does.
    std::mutex lock;
    std::string received, type;
    server_.Post("/login", [&](const httplib::Request& req, httplib::Response& res) {
        std::string body = req.body, header = req.get_header_value("Content-Type");
        {
            std::lock_guard guard(lock);
            received = std::move(body);
            type = std::move(header);
        }
        res.set_content("ok", "text/plain");
    });
    Listen();
    HINTERNET connection = InternetConnect(Session(), "127.0.0.1", INTERNET_PORT(port_), nullptr, nullptr,
                                           INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(connection, nullptr);
    HINTERNET request = HttpOpenRequest(connection, "POST", "/login", nullptr, nullptr, nullptr,
                                        INTERNET_FLAG_NO_AUTO_REDIRECT, 0);
    ASSERT_NE(request, nullptr);
    const char kType[] = "Content-Type: application/x-www-form-urlencoded\r\n";
    ASSERT_TRUE(HttpAddRequestHeaders(request, kType, DWORD(-1), HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE));
    std::string form = "id=%C8%AB&pw=a%26b%3D%00c&x=";
    ASSERT_TRUE(HttpSendRequest(request, nullptr, 0, form.data(), DWORD(form.size()))) << GetLastError();
    EXPECT_EQ(Status(request), 200u);
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(received, form);
        EXPECT_EQ(type, "application/x-www-form-urlencoded");
    }
    InternetCloseHandle(request);
    InternetCloseHandle(connection);
}

TEST_F(HttpTest, RedirectFollowedUnlessAsked)
{
    server_.Get("/old", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/new"); });
    server_.Get("/new", [](const httplib::Request&, httplib::Response& res) { res.set_content("new", "text/plain"); });
    Listen();
    HINTERNET held = Open("/old", kOpenFlags | INTERNET_FLAG_NO_AUTO_REDIRECT);
    ASSERT_NE(held, nullptr) << GetLastError();
    EXPECT_EQ(Status(held), 302u);
    EXPECT_EQ(Header(held, HTTP_QUERY_LOCATION), "/new");
    InternetCloseHandle(held);

    HINTERNET followed = Open("/old");
    ASSERT_NE(followed, nullptr) << GetLastError();
    EXPECT_EQ(Status(followed), 200u);
    EXPECT_EQ(Header(followed, HTTP_QUERY_LOCATION), "<absent>");
    std::string body;
    ASSERT_TRUE(ReadAll(followed, &body));
    EXPECT_EQ(body, "new");
    InternetCloseHandle(followed);
}

TEST_F(HttpTest, CookiesComeBackAndOutliveTheSession)
{
    server_.Get("/set", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "sid=abc123; Path=/");
        res.set_content("set", "text/plain");
    });
    server_.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_header_value("Cookie"), "text/plain");
    });
    Listen();
    std::string body;
    HINTERNET set = Open("/set");
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(ReadAll(set, &body));
    InternetCloseHandle(set);

    char cookie[256] = {};
    DWORD size = sizeof cookie;
    ASSERT_TRUE(InternetGetCookie(Url("/").c_str(), nullptr, cookie, &size)) << GetLastError();
    EXPECT_EQ(std::string(cookie, size), "sid=abc123");
    struct stat info {};
    ASSERT_EQ(::stat((PrefixDirectory() + "/cookies.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A new session of its own sees the jar the first one wrote.
    HINTERNET session = InternetOpen("other", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET echo = InternetOpenUrl(session, Url("/echo").c_str(), nullptr, 0, kOpenFlags, 0);
    ASSERT_NE(echo, nullptr);
    ASSERT_TRUE(ReadAll(echo, &body));
    EXPECT_EQ(body, "sid=abc123");
    InternetCloseHandle(echo);
    InternetCloseHandle(session);

    ASSERT_TRUE(InternetSetCookie(Url("/").c_str(), "lang", "ko; path=/"));
    HINTERNET again = Open("/echo");
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(ReadAll(again, &body));
    EXPECT_NE(body.find("lang=ko"), std::string::npos) << body;
    EXPECT_NE(body.find("sid=abc123"), std::string::npos) << body;
    InternetCloseHandle(again);
}

TEST_F(HttpTest, ConnectToAClosedPortFails)
{
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe); // bound but never listening, then closed: nothing answers there
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
    EXPECT_EQ(InternetOpenUrl(Session(), url.c_str(), nullptr, 0, kOpenFlags, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
}

TEST_F(HttpTest, ReceiveTimeoutFiresOnASilentServer)
{
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!release_ && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("late", "text/plain");
    });
    Listen();
    HINTERNET session = Session();
    DWORD timeout = 0, size = sizeof timeout;
    ASSERT_TRUE(InternetQueryOption(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, &size));
    EXPECT_EQ(timeout, kDefaultReceiveTimeoutMs);
    timeout = 200;
    ASSERT_TRUE(InternetSetOption(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout));
    EXPECT_EQ(InternetOpenUrl(session, Url("/slow").c_str(), nullptr, 0, kOpenFlags, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);

}

TEST_F(HttpTest, DeadlineEndsASteadyDrip)
{
    // A byte every 50 ms never leaves a silence long enough for the receive time-out.
    server_.Get("/drip", [this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [this](std::size_t offset, httplib::DataSink& sink) {
            if (release_ || offset >= 100)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            sink.write("x", 1);
            return true;
        });
    });
    Listen();
    HINTERNET session = Session();
    DWORD deadline = 300;
    ASSERT_TRUE(InternetSetOption(session, INTERNET_OPTION_REQUEST_DEADLINE, &deadline, sizeof deadline));
    auto start = std::chrono::steady_clock::now();
    HINTERNET file = InternetOpenUrl(session, Url("/drip").c_str(), nullptr, 0, kOpenFlags, 0);
    ASSERT_NE(file, nullptr);
    std::string body;
    EXPECT_FALSE(ReadAll(file, &body));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_LT(body.size(), 100u);
    InternetCloseHandle(file);
}

TEST_F(HttpTest, ACancelEventEndsEveryWaitOfTheSessionsRequests)
{
    // A server that answers nothing, and one that drips: another thread's signal ends both.
    server_.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!release_ && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("late", "text/plain");
    });
    server_.Get("/drip", [this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [this](std::size_t offset, httplib::DataSink& sink) {
            if (release_ || offset >= 1000)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            sink.write("x", 1);
            return true;
        });
    });
    Listen();
    for (const char* path : {"/silent", "/drip"}) {
        HANDLE cancel = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        HINTERNET session = Session();
        ASSERT_TRUE(InternetSetOption(session, INTERNET_OPTION_CANCEL_EVENT, &cancel, sizeof cancel));
        std::thread signaller([cancel] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            SetEvent(cancel);
        });
        auto start = std::chrono::steady_clock::now();
        std::string body;
        HINTERNET file = InternetOpenUrl(session, Url(path).c_str(), nullptr, 0, kOpenFlags, 0);
        EXPECT_FALSE(file && ReadAll(file, &body)) << path;
        EXPECT_EQ(GetLastError(), ERROR_INTERNET_OPERATION_CANCELLED) << path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000)) << path;
        signaller.join();
        if (file)
            InternetCloseHandle(file);
        CloseHandle(cancel);
    }
    // Only sessions and connections carry one; a request made already keeps what it had.
    HANDLE none = nullptr;
    EXPECT_FALSE(InternetSetOption(nullptr, INTERNET_OPTION_CANCEL_EVENT, &none, sizeof none));
    EXPECT_FALSE(InternetSetOption(Session(), INTERNET_OPTION_CANCEL_EVENT, &none, sizeof(DWORD)));
}

// Another thread's close ends the wait of a request's call: a send to a server that answers
// nothing, and a read of a body that the server holds back.
TEST_F(HttpTest, ARequestClosedByAnotherThreadEndsItsWait)
{
    server_.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!release_ && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("late", "text/plain");
    });
    server_.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [this](std::size_t, httplib::DataSink& sink) {
            auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!release_ && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            sink.done();
            return true;
        });
    });
    Listen();
    struct Case {
        const char* path;
        bool (*wait)(HINTERNET request); // the call that waits
    } cases[] = {
        {"/silent", [](HINTERNET request) { return HttpSendRequest(request, nullptr, 0, nullptr, 0) != FALSE; }},
        {"/held", [](HINTERNET request) {
             char byte;
             DWORD read = 0;
             return HttpSendRequest(request, nullptr, 0, nullptr, 0) && InternetReadFile(request, &byte, 1, &read);
         }},
    };
    HINTERNET connection = InternetConnect(Session(), "127.0.0.1", static_cast<INTERNET_PORT>(port_), nullptr,
                                           nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(connection, nullptr);
    for (const Case& c : cases) {
        HINTERNET request = HttpOpenRequest(connection, "GET", c.path, nullptr, nullptr, nullptr, kOpenFlags, 0);
        ASSERT_NE(request, nullptr) << c.path;
        std::thread closer([request] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            InternetCloseHandle(request);
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(c.wait(request)) << c.path;
        EXPECT_EQ(GetLastError(), ERROR_INTERNET_OPERATION_CANCELLED) << c.path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000)) << c.path;
        closer.join();
    }
    InternetCloseHandle(connection);
}

TEST_F(HttpTest, HandlesAreChecked)
{
    HINTERNET session = Session();
    DWORD value = 0, size = sizeof value;
    EXPECT_FALSE(HttpQueryInfo(session, HTTP_QUERY_STATUS_CODE, &value, &size, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    int stale = 0;
    EXPECT_FALSE(InternetReadFile(&stale, &value, sizeof value, &size));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(InternetCloseHandle(&stale));
    EXPECT_EQ(InternetOpenUrl(session, "gopher://127.0.0.1/", nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    EXPECT_EQ(InternetOpenUrl(session, "not a url", nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_URL);
    // A server name that libcurl would read as user information and another host.
    HINTERNET connection = InternetConnect(session, "127.0.0.1:1\\@127.0.0.2", 80, nullptr, nullptr,
                                           INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(HttpOpenRequest(connection, "GET", "/", nullptr, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_URL);
    InternetCloseHandle(connection);
}

class DownloadTest : public HttpTest {
protected:
    std::filesystem::path Folder() { return std::filesystem::path(PrefixDirectory()) / "drive_c" / "Downloads"; }
    std::size_t FilesInFolder()
    {
        return std::size_t(std::distance(std::filesystem::directory_iterator(Folder()), {}));
    }
};

TEST_F(DownloadTest, WritesTheFileWhole)
{
    const std::string data = Alphabet(200000);
    server_.Get("/file.bin", [data](const httplib::Request&, httplib::Response& res) {
        res.set_content(data, "application/octet-stream");
    });
    Listen();
    std::filesystem::create_directories(Folder());
    ASSERT_EQ(URLDownloadToFile(nullptr, Url("/file.bin").c_str(), "C:\\Downloads\\file.bin", 0, nullptr), S_OK);
    std::ifstream in(Folder() / "file.bin", std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, data);
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(DownloadTest, BrokenTransferLeavesNoFile)
{
    server_.Get("/cut.bin", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(100000, "application/octet-stream",
                                 [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset > 0)
                                         return false; // the connection drops after the first piece
                                     sink.write(std::string(1000, 'z').data(), 1000);
                                     return true;
                                 });
    });
    Listen();
    std::filesystem::create_directories(Folder());
    EXPECT_EQ(URLDownloadToFile(nullptr, Url("/cut.bin").c_str(), "C:\\Downloads\\cut.bin", 0, nullptr),
              INET_E_DOWNLOAD_FAILURE);
    EXPECT_EQ(FilesInFolder(), 0u);
}

TEST_F(DownloadTest, OnlyAWhole200AnswerIsTheFile)
{
    struct Case {
        const char* path;
        int status;
        const char* body;
    } cases[] = {
        {"/empty", 204, ""},
        {"/moved", 302, "<html>moved, but to nowhere</html>"}, // no Location, so nothing is followed
        {"/partial", 206, "part"},
        {"/missing", 404, "<html>not here</html>"},
    };
    for (const Case& c : cases)
        server_.Get(c.path, [c](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            if (*c.body)
                res.set_content(c.body, "text/html");
        });
    Listen();
    std::filesystem::create_directories(Folder());
    for (const Case& c : cases) {
        EXPECT_EQ(URLDownloadToFile(nullptr, Url(c.path).c_str(), "C:\\Downloads\\file.bin", 0, nullptr),
                  INET_E_DOWNLOAD_FAILURE)
            << c.path;
        EXPECT_EQ(FilesInFolder(), 0u) << c.path;
    }
}

// Bounds for an address that outside input gave: an endless body ends at the byte bound, a
// declared length past it at once, and a dripping or silent server at the deadline; each fails
// as a download and leaves no file. Within bounds the file comes whole.
TEST_F(DownloadTest, ABoundedDownloadEndsAtItsBytesOrItsDeadline)
{
    constexpr ULONGLONG kBound = 1 << 20;
    // Within it the small file comes whole, in the slower builds too.
    constexpr DWORD kDeadlineMs = 1500 * testsupport::kSlowdown;
    const std::string piece(64 * 1024, 'e');
    server_.Get("/endless", [this, piece](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [this, piece](std::size_t, httplib::DataSink& sink) {
                                             return !release_ && sink.write(piece.data(), piece.size());
                                         });
    });
    server_.Get("/declared", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(kBound + 1, 'd'), "application/octet-stream");
    });
    server_.Get("/drip", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [&](std::size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return !release_ && sink.write("d", 1);
        });
    });
    server_.Get("/silent", [&](const httplib::Request&, httplib::Response& res) {
        for (int waited = 0; waited < 20000 && !release_; waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        res.set_content("late", "text/plain");
    });
    server_.Get("/small", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(kBound, 's'), "application/octet-stream");
    });
    Listen();
    std::filesystem::create_directories(Folder());
    const DownloadBounds bounds{kBound, kDeadlineMs, true};
    struct Case {
        const char* path;
        HRESULT expected;
    } cases[] = {
        {"/endless", INET_E_DOWNLOAD_FAILURE},
        {"/declared", INET_E_DOWNLOAD_FAILURE},
        {"/drip", INET_E_DOWNLOAD_FAILURE},
        {"/silent", INET_E_DOWNLOAD_FAILURE},
        {"/small", S_OK},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(URLDownloadToFileBounded(Url(c.path).c_str(), "C:\\Downloads\\file.bin", bounds), c.expected) << c.path;
        const auto bound = std::chrono::milliseconds(kDeadlineMs + 3000 * testsupport::kSlowdown);
        EXPECT_LT(std::chrono::steady_clock::now() - start, bound) << c.path;
        EXPECT_EQ(FilesInFolder(), c.expected == S_OK ? 1u : 0u) << c.path;
        EXPECT_LE(std::filesystem::exists(Folder() / "file.bin") ? std::filesystem::file_size(Folder() / "file.bin") : 0, kBound)
            << c.path;
    }
}

// A public address that redirects to this machine is not followed there: the request ends
// before anything reaches the loopback server. One of the same kind is followed. The public
// address is one of the documentation's, put on this namespace's loopback device.
TEST_F(DownloadTest, RedirectsLeadOnlyToAddressesOfTheFirstOnesKind)
{
    constexpr const char* kPublic = "203.0.113.7";
    // Only ever in a namespace of the test's own, never the machine's.
    if (!testsupport::InFreshNamespace() || testsupport::Ip(std::string("addr add ") + kPublic + "/32 dev lo") != 0)
        GTEST_SKIP() << "no network namespace of the test's own to put a public address in";
    std::atomic<int> inner_hits{0};
    server_.Get("/inner", [&](const httplib::Request&, httplib::Response& res) {
        ++inner_hits;
        res.set_content("inner", "application/octet-stream");
    });
    server_.Get("/local-hop", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("http://localhost:" + std::to_string(port_) + "/inner");
    });
    Listen();
    httplib::Server outer;
    outer.Get("/hop", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(Url("/inner")); });
    outer.Get("/stay", [&](const httplib::Request&, httplib::Response& res) { res.set_content("outer", "text/plain"); });
    const int outer_port = outer.bind_to_any_port(kPublic);
    ASSERT_GT(outer_port, 0);
    std::thread serving([&] { outer.listen_after_bind(); });
    const std::string outer_base = std::string("http://") + kPublic + ":" + std::to_string(outer_port);
    setenv("no_proxy", (std::string("127.0.0.1,localhost,") + kPublic).c_str(), 1);
    std::filesystem::create_directories(Folder());
    const DownloadBounds bounds{1 << 20, 10000, true};
    EXPECT_EQ(URLDownloadToFileBounded((outer_base + "/stay").c_str(), "C:\\Downloads\\a.bin", bounds), S_OK);
    EXPECT_EQ(URLDownloadToFileBounded((outer_base + "/hop").c_str(), "C:\\Downloads\\b.bin", bounds), INET_E_DOWNLOAD_FAILURE);
    EXPECT_EQ(inner_hits.load(), 0) << "the loopback server was reached from a public address";
    EXPECT_EQ(URLDownloadToFileBounded(Url("/local-hop").c_str(), "C:\\Downloads\\c.bin", bounds), S_OK);
    EXPECT_EQ(inner_hits.load(), 1);
    outer.stop();
    serving.join();
    setenv("no_proxy", "127.0.0.1", 1);
}

} // namespace
