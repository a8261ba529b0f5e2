#include "NetTestServer.h"

#include <cstdlib>
#include <filesystem>
#include <tests/support/FreshSession.h>

namespace nettest {

void NetTest::SetUp()
{
    char folder[] = "/tmp/net-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    setenv("ZUNT_PREFIX", (root_ + "/prefix").c_str(), 1);
    // Downloads go through the environment's proxy settings; loopback must stay direct.
    setenv("no_proxy", "127.0.0.1", 1);
}

void NetTest::TearDown()
{
    for (win::HINTERNET session : sessions_)
        win::InternetCloseHandle(session);
    release_ = true;
    server_.stop();
    if (thread_.joinable())
        thread_.join();
    testsupport::ReturnToSessionPrefix();
    std::filesystem::remove_all(root_);
}

void NetTest::Listen()
{
    // Short server-side waits keep the stop at the end of a test from waiting on idle connections.
    server_.set_keep_alive_timeout(1);
    server_.set_read_timeout(1);
    server_.set_write_timeout(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running())
        std::this_thread::yield();
}

std::string NetTest::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

win::HINTERNET NetTest::Session()
{
    win::HINTERNET session = win::InternetOpen("net-tests", win::INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    EXPECT_NE(session, nullptr);
    sessions_.push_back(session);
    return session;
}

bool NetTest::ReadAll(win::HINTERNET file, std::string* body, win::DWORD piece)
{
    body->clear();
    std::string buffer(piece, '\0');
    for (;;) {
        win::DWORD read = 0;
        if (!win::InternetReadFile(file, buffer.data(), piece, &read))
            return false;
        if (read == 0)
            return true;
        EXPECT_LE(read, piece);
        body->append(buffer.data(), read);
    }
}

win::DWORD NetTest::Status(win::HINTERNET request)
{
    win::DWORD status = 0;
    win::DWORD length = sizeof status;
    EXPECT_TRUE(win::HttpQueryInfo(request, win::HTTP_QUERY_STATUS_CODE | win::HTTP_QUERY_FLAG_NUMBER, &status,
                                   &length, nullptr));
    return status;
}

std::string NetTest::Header(win::HINTERNET request, win::DWORD level)
{
    char text[1024] = {};
    win::DWORD length = sizeof text;
    if (!win::HttpQueryInfo(request, level, text, &length, nullptr))
        return "<absent>";
    return std::string(text, length);
}

} // namespace nettest
