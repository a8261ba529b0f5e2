/*
 * Splits an upload address into scheme, host, optional port and object. It checks the host's
 * characters and the port's range and percent-encodes the object. ParseUploadAction drives the
 * parse, split_host fills in the host and port, and encode_object builds the request target.
 */
#include <ZuntThumbnail/UploadTarget.h>

#include <platform/base/Text.h>

#include <cstdio>

namespace zunt {
namespace {

bool host_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

bool parse_port(std::string_view digits, unsigned& port)
{
    // At most five digits are accepted, so the value cannot overflow before the range check; 0 and
    // anything above 65535 are refused.
    if (digits.empty() || digits.size() > 5)
        return false;
    unsigned value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535)
        return false;
    port = value;
    return true;
}

bool split_host(std::string_view text, UploadTarget& target)
{
    // Only the first ":" starts a port; an empty suffix, as in "host:", is refused by parse_port.
    size_t colon = text.find(':');
    std::string_view host = text.substr(0, colon);
    if (host.empty() || host.size() > kMaxHostLength)
        return false;
    for (char c : host)
        if (!host_char(c))
            return false;
    // parse_port writes the port only when the suffix is valid, so without a suffix the scheme's
    // default stays.
    if (colon != std::string_view::npos && !parse_port(text.substr(colon + 1), target.port))
        return false;
    target.host = host;
    return true;
}

// Bytes that would break the request line or its framing are sent percent-encoded.
std::string encode_object(std::string_view object)
{
    std::string out = "/";
    for (unsigned char c : object) {
        if (c <= 0x20 || c >= 0x7F || c == '#') {
            char escaped[4];
            // Each such byte becomes three characters, a space giving "%20"; the fourth byte of
            // the buffer holds the terminator.
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace

UploadCode ParseUploadAction(std::string_view action, UploadTarget& target)
{
    size_t cut = action.find_first_of(":/");
    // On kUploadNoScheme the target is left exactly as the caller passed it; it is reset only once
    // a scheme was found.
    if (cut == std::string_view::npos || cut == 0)
        return kUploadNoScheme;
    target = UploadTarget{};
    // Any scheme other than "https", compared without regard to case, means plain HTTP on port 80.
    target.tls = win::EqualsNoCase(action.substr(0, cut), "https");
    target.port = target.tls ? kHttpsPort : kHttpPort;
    size_t pos = cut + 1;
    while (pos < action.size() && action[pos] == '/')
        ++pos;
    size_t slash = action.find('/', pos);
    std::string_view host = action.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    if (!split_host(host, target))
        return kUploadNoHost;
    target.object = encode_object(slash == std::string_view::npos ? std::string_view() : action.substr(slash + 1));
    return kUploadSucceeded;
}

} // namespace zunt
