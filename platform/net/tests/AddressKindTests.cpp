#include <platform/net/AddressKind.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

using win::AddressKind;

TEST(AddressKind, HostsThatTellTheirReachByThemselves)
{
    struct Case {
        const char* host;
        std::optional<AddressKind> kind;
    } cases[] = {
        {"127.0.0.1", AddressKind::Loopback},
        {"127.200.1.9", AddressKind::Loopback},
        {"0.0.0.0", AddressKind::Loopback},
        {"localhost", AddressKind::Loopback},
        {"app.localhost", AddressKind::Loopback},
        {"[::1]", AddressKind::Loopback},
        {"[::]", AddressKind::Loopback},
        {"[::ffff:127.0.0.1]", AddressKind::Loopback},
        {"169.254.169.254", AddressKind::LinkLocal},
        {"[fe80::1]", AddressKind::LinkLocal},
        {"[fe80::1%25eth0]", AddressKind::LinkLocal},
        {"10.1.2.3", AddressKind::Private},
        {"172.16.0.1", AddressKind::Private},
        {"172.31.255.255", AddressKind::Private},
        {"192.168.0.10", AddressKind::Private},
        {"100.64.0.1", AddressKind::Private},
        {"[fd00::5]", AddressKind::Private},
        {"[::ffff:10.0.0.1]", AddressKind::Private},
        {"172.32.0.1", AddressKind::Public},
        {"8.8.8.8", AddressKind::Public},
        {"[2001:db8::1]", AddressKind::Public},
        // Names are known only once resolved; "notlocalhost" is an ordinary name.
        {"example.test", std::nullopt},
        {"notlocalhost", std::nullopt},
        {"localhost.example", std::nullopt},
        {"::1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::KindOfHostLiteral(c.host), c.kind) << c.host;
}

TEST(AddressKind, SecretsGoOnlyOverHttpsOrToThisMachine)
{
    struct Case {
        const char* url;
        bool safe;
    } cases[] = {
        {"https://login.example/servlets/LoginServlet", true},
        {"HTTPS://login.example/", true},
        {"http://127.0.0.1:8080/servlets/LoginServlet", true},
        {"http://localhost/x", true},
        {"http://[::1]:81/x", true},
        {"http://login.example/servlets/LoginServlet", false},
        {"http://192.168.0.2/x", false},
        {"http://127.0.0.1.example/x", false},
        {"ftp://127.0.0.1/x", false},
        {"https://user:pw@login.example/", false},
        {"http:///127.0.0.1/x", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::CarriesSecretsSafely(c.url), c.safe) << c.url;
}

} // namespace
