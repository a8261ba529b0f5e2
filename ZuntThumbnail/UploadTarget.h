#pragma once

// The server an Action address names: host, port, whether TLS is used, and the object name.

#include <ZuntThumbnail/UploadCodes.h>

#include <string>
#include <string_view>

namespace zunt {

inline constexpr size_t kMaxHostLength = 255;
inline constexpr unsigned kHttpPort = 80;
inline constexpr unsigned kHttpsPort = 443;

struct UploadTarget {
    std::string host;
    unsigned port = kHttpPort;
    bool tls = false;
    // The request target, beginning with "/", every byte that may not stand in a request line
    // percent-encoded.
    std::string object;
};

// Cuts the address as the control always has: the scheme up to the first ":" or "/" (none:
// kUploadNoScheme), then, after the "/" characters, the host up to the next "/" (none, or not a
// host name: kUploadNoHost); the rest is the object. An "https" scheme means TLS on port 443;
// a port suffix on the host is honoured. kUploadSucceeded when the target was filled.
UploadCode ParseUploadAction(std::string_view action, UploadTarget& target);

} // namespace zunt
