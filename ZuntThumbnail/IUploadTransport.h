#pragma once

// The HTTP steps of an upload, one call each, so that each failure has its own completion code:
// session (3), connection (4), request (5), headers (6), send (7), body writes (8), response
// (10), response headers (11), data queries (12, 14), reads (13), and the three closes (15-17).

#include <ZuntThumbnail/UploadTarget.h>

#include <cstddef>
#include <memory>
#include <string>

namespace zunt {

class IUploadTransport {
public:
    virtual ~IUploadTransport() = default;

    virtual bool OpenSession(const std::string& agent) = 0;
    // Opens the connection, with the TLS handshake for a TLS target.
    virtual bool Connect(const UploadTarget& target) = 0;
    virtual bool OpenRequest(const std::string& verb, const std::string& object) = 0;
    // Lines each ending in CRLF.
    virtual bool AddHeaders(const std::string& headers) = 0;
    // Sends the request line and the headers; the body follows with WriteData.
    virtual bool SendRequest() = 0;
    virtual bool WriteData(const char* data, size_t size) = 0;
    virtual bool ReceiveResponse() = 0;
    // The status line and headers, each line ending in CRLF, and the empty line after them.
    virtual bool QueryHeaders(std::string& raw) = 0;
    // Bytes of body that can be read now; 0 at the end of the body.
    virtual bool QueryDataAvailable(size_t& available) = 0;
    virtual bool ReadData(char* buffer, size_t size, size_t& read) = 0;
    virtual bool CloseRequest() = 0;
    virtual bool CloseConnection() = 0;
    virtual bool CloseSession() = 0;
    // Drops the connection at once, so that a server waiting for the rest of a body sees its end.
    virtual void Abort() = 0;
    // Called from another thread, while any step may be waiting: the connection is dropped, the
    // waiting step fails at once, and so does every later one. The caller keeps the transport
    // alive until the call returns.
    virtual void Cancel() = 0;
};

// The time-outs of a transport: how long a connection may take, how long any one send or
// receive may wait without progress, and how long the whole answer may take, from the end of
// the body to the end of the response, however slowly a server keeps sending it.
struct TransportLimits {
    long connect_timeout_ms = 30000;
    int silence_timeout_ms = 60000;
    int response_timeout_ms = 60000;
};

// The setting HKLM\Software\Orvane\Zunt\Thumbnail "UploadResponseTimeoutMs" (REG_DWORD,
// milliseconds, 1 or more) gives the answer's limit; the other limits are built in.
inline constexpr char kResponseTimeoutValue[] = "UploadResponseTimeoutMs";
TransportLimits TransportLimitsFromSettings();

std::unique_ptr<IUploadTransport> CreateCurlTransport(const TransportLimits& limits = {});

} // namespace zunt
