#include <platform/net/ResponseHeaders.h>

#include <gtest/gtest.h>

using namespace win;

namespace {

ResponseHeaders Parse(std::initializer_list<const char*> lines)
{
    ResponseHeaders headers;
    for (const char* line : lines)
        EXPECT_TRUE(headers.Add(line));
    return headers;
}

TEST(ResponseHeaders, ContentLengthAcceptsOnlyPlainCounts)
{
    struct Case {
        const char* field;
        std::optional<ULONGLONG> expected;
    } cases[] = {
        {"Content-Length: 0\r\n", 0},
        {"content-length:  12345 \r\n", 12345},
        {"Content-Length: 9223372036854775807\r\n", 9223372036854775807ull},
        {"Content-Length: 9223372036854775808\r\n", std::nullopt},
        {"Content-Length: -1\r\n", std::nullopt},
        {"Content-Length: +5\r\n", std::nullopt},
        {"Content-Length: 12abc\r\n", std::nullopt},
        {"Content-Length: \r\n", std::nullopt},
        {"X-Other: 5\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        ResponseHeaders headers = Parse({"HTTP/1.1 200 OK\r\n", c.field, "\r\n"});
        EXPECT_EQ(headers.ContentLength(), c.expected) << c.field;
    }
}

TEST(ResponseHeaders, KeepsOnlyTheLastResponse)
{
    ResponseHeaders headers = Parse({"HTTP/1.1 302 Found\r\n", "Location: /b\r\n", "\r\n", "HTTP/1.1 404 Not Found\r\n",
                                     "Content-Type: text/html\r\n", "\r\n"});
    EXPECT_TRUE(headers.Complete());
    EXPECT_EQ(headers.Status(), 404);
    EXPECT_EQ(headers.StatusText(), "Not Found");
    EXPECT_FALSE(headers.Find("Location"));
    EXPECT_EQ(headers.Find("content-type"), "text/html");
    EXPECT_EQ(headers.Raw(), "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\n");
}

TEST(ResponseHeaders, RefusesABlockBeyondTheLimit)
{
    ResponseHeaders headers;
    ASSERT_TRUE(headers.Add("HTTP/1.1 200 OK\r\n"));
    std::string line = "X-Fill: " + std::string(1000, 'y') + "\r\n";
    bool accepted = true;
    for (int i = 0; i < 100 && accepted; ++i)
        accepted = headers.Add(line);
    EXPECT_FALSE(accepted);
    EXPECT_LE(headers.Raw().size(), kMaxHeaderBytes);
}

} // namespace
