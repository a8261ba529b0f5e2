#include <platform/net/UrlParts.h>

#include <gtest/gtest.h>

namespace {

using win::IsSameOrigin;
using win::UrlParts;

TEST(UrlParts, PiecesAreLibcurlsOwn)
{
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        unsigned port;
        bool user_info;
        const char* object;
    } cases[] = {
        {"HTTP://Update.Example/zdownload/a.dll?x=1", "http", "update.example", 80, false, "/zdownload/a.dll?x=1"},
        {"https://host", "https", "host", 443, false, "/"},
        {"http://host:8080/p", "http", "host", 8080, false, "/p"},
        {"http://[::1]:5/", "http", "[::1]", 5, false, "/"},
        {"http://user:pass@host/", "http", "host", 80, true, "/"},
        // The backslash is part of the user name for libcurl, so the host is the one after "@".
        {"http://127.0.0.1:8\\@127.0.0.2:9/comp.dll", "http", "127.0.0.2", 9, true, "/comp.dll"},
    };
    for (const Case& c : cases) {
        std::optional<UrlParts> parts = UrlParts::Parse(c.url);
        ASSERT_TRUE(parts) << c.url;
        EXPECT_EQ(parts->scheme, c.scheme) << c.url;
        EXPECT_EQ(parts->host, c.host) << c.url;
        EXPECT_EQ(parts->port, c.port) << c.url;
        EXPECT_EQ(parts->has_user_info, c.user_info) << c.url;
        EXPECT_EQ(parts->Object(), c.object) << c.url;
    }
    for (const char* bad : {"", "host/x", "http://a b/", "http://host:99999/", "http://a.example\\x/"})
        EXPECT_FALSE(UrlParts::Parse(bad)) << bad;
}

TEST(UrlParts, SameOriginIsSameSchemeHostAndPort)
{
    struct Case {
        const char* url;
        bool same;
    } cases[] = {
        {"http://update.example/zdownload/a.dll", true}, {"HTTP://Update.Example:80/x", true},
        {"http://update.example:8080/x", false},         {"https://update.example/x", false},
        {"http://update.example.evil/x", false},         {"http://update.example@evil/x", false},
        {"http://evil/update.example/x", false},         {"update.example/x", false},
        {"http://update.example\\@evil/x", false},       {"http://update.example:80\\@evil:80/x", false},
        {"ftp://update.example/x", false},               {"http:///update.example/x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSameOrigin(c.url, "http://update.example"), c.same) << c.url;
}

} // namespace
