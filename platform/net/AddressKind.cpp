#include <platform/net/AddressKind.h>

#include <platform/net/UrlParts.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace win {
namespace {

// `address` in host byte order.
AddressKind KindOfIpv4(uint32_t address)
{
    auto in = [address](uint32_t network, int bits) { return (address >> (32 - bits)) == (network >> (32 - bits)); };
    if (in(0x7F000000, 8) || in(0x00000000, 8))
        return AddressKind::Loopback;
    if (in(0xA9FE0000, 16))
        return AddressKind::LinkLocal;
    if (in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0x64400000, 10))
        return AddressKind::Private;
    return AddressKind::Public;
}

AddressKind KindOfIpv6(const in6_addr& address)
{
    const unsigned char* b = address.s6_addr;
    static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(b, kMapped, sizeof kMapped) == 0)
        return KindOfIpv4(uint32_t(b[12]) << 24 | uint32_t(b[13]) << 16 | uint32_t(b[14]) << 8 | b[15]);
    static const unsigned char kZero[15] = {};
    if (std::memcmp(b, kZero, sizeof kZero) == 0 && b[15] <= 1)
        return AddressKind::Loopback;
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80)
        return AddressKind::LinkLocal;
    if ((b[0] & 0xFE) == 0xFC)
        return AddressKind::Private;
    return AddressKind::Public;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::optional<AddressKind> KindOfAddress(const sockaddr* address)
{
    if (!address)
        return std::nullopt;
    if (address->sa_family == AF_INET)
        return KindOfIpv4(ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr));
    if (address->sa_family == AF_INET6)
        return KindOfIpv6(reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    return std::nullopt;
}

std::optional<AddressKind> KindOfHostLiteral(const std::string& host)
{
    if (host == "localhost" || EndsWith(host, ".localhost"))
        return AddressKind::Loopback;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return KindOfIpv4(ntohl(v4.s_addr));
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        // A zone ("fe80::1%25eth0") is libcurl's to keep; the address before it decides.
        std::string inner = host.substr(1, host.size() - 2);
        inner = inner.substr(0, inner.find('%'));
        in6_addr v6{};
        if (inet_pton(AF_INET6, inner.c_str(), &v6) == 1)
            return KindOfIpv6(v6);
    }
    return std::nullopt;
}

bool CarriesSecretsSafely(const std::string& url)
{
    const std::optional<UrlParts> parts = ParseWebUrl(url);
    if (!parts)
        return false;
    return parts->scheme == "https" || KindOfHostLiteral(parts->host) == AddressKind::Loopback;
}

} // namespace win
