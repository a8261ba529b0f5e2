#pragma once

// How far an address reaches: this machine, the local link, a private network, or the internet.
// A fetch that began at a public address must not be led to the others (a page's address that
// redirects to the member's own machine or intranet), and a secret goes in the clear only to
// this machine.

#include <optional>
#include <string>

struct sockaddr;

namespace win {

enum class AddressKind {
    Public,
    Private,   // 10/8, 172.16/12, 192.168/16, 100.64/10 (carrier NAT), fc00::/7
    LinkLocal, // 169.254/16, fe80::/10
    Loopback,  // 127/8, 0/8 (Linux connects it to this machine), ::1, ::, the name localhost
};

// The kind of an IPv4 or IPv6 socket address (an IPv4 address mapped into IPv6 counts as IPv4);
// nothing for other families.
std::optional<AddressKind> KindOfAddress(const sockaddr* address);

// The kind of a URL's host when the host alone tells it: an address literal (IPv6 in brackets)
// or "localhost" and names under it, which the resolver keeps on this machine. Nothing for
// other names, whose kind is known only once they are resolved.
std::optional<AddressKind> KindOfHostLiteral(const std::string& host);

// True for an address a secret may be sent to: https, or http to this machine (a host that
// KindOfHostLiteral calls Loopback). Addresses with user information are refused.
bool CarriesSecretsSafely(const std::string& url);

} // namespace win
