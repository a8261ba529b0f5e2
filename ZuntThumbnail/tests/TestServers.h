#pragma once

// What the control's tests stand on: a fresh prefix, a queue that plays the control's window
// for posted messages, the service's upload receiver on a loopback port, and a bare TCP server
// that answers with whatever bytes a test gives it.

#include <ZuntThumbnail/IUploadPoster.h>

#include <tools/service/upload/UploadRoutes.h>
#include <tests/support/ChildProcess.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zunt::testing {

class TempPrefix {
public:
    TempPrefix();
    ~TempPrefix();
    TempPrefix(const TempPrefix&) = delete;
    TempPrefix& operator=(const TempPrefix&) = delete;

    // Writes a file of the given bytes under drive C: and returns its Windows path.
    std::string WriteFile(const std::string& windows_name, const std::string& bytes) const;
    std::string LinuxPath(const std::string& windows_name) const;
    const std::string& Dir() const { return dir_; }

private:
    std::string dir_;
};

// Posted messages, in order, for the test thread to take as the control's window would.
class MessageQueue final : public IUploadPoster {
public:
    win::BOOL Post(win::UINT message, win::WPARAM wparam) override;
    // The next message; false when none came within the limit (which only a broken upload hits).
    bool Next(std::pair<win::UINT, win::WPARAM>& out, int limit_ms = 60000);
    // Takes messages until WM_UPLOAD_DONE and returns its code, or -1 when it never came.
    long WaitDone(std::vector<std::pair<win::UINT, win::WPARAM>>* before = nullptr);

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<std::pair<win::UINT, win::WPARAM>> queue_;
};

// The service's upload receiver on a loopback port.
class ReceiverServer {
public:
    explicit ReceiverServer(bool keep_contents = true);
    ~ReceiverServer();

    int Port() const { return port_; }
    std::string Url(const std::string& path = "/upload") const;
    service::UploadLog& Log() { return log_; }

private:
    service::UploadLog log_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// Accepts connections one after another; for each, reads the request head and as much of the
// body as its Content-Length announces (or until the client ends), then writes the reply and
// closes. A reply of "" closes without answering. A dripping server writes the reply's first
// drip_from bytes at once and then one byte every drip_interval_ms, for as long as the client
// stays (the reply's length bounds how long that is).
class ScriptedServer {
public:
    explicit ScriptedServer(std::string reply, size_t drip_from = std::string::npos, int drip_interval_ms = 0);
    ~ScriptedServer();

    int Port() const { return port_; }
    // Everything received so far, over all connections.
    std::string Received();
    // Waits until a client has closed its connection before sending the whole body it
    // announced; false when none did within the limit.
    bool WaitEndedEarly(int limit_ms = 30000);
    // Waits until this many connections have been read to their end.
    bool WaitAnswered(int count, int limit_ms = 30000);
    // Waits until this many clients have gone while their reply was still being written.
    bool WaitLeftDuringReply(int count, int limit_ms = 30000);

private:
    void serve();
    void answer(int client);
    void send_reply(int client);

    std::string reply_;
    size_t drip_from_;
    int drip_interval_ms_;
    bool stopping_ = false;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable ended_;
    std::string received_;
    int ended_early_ = 0;
    int answered_ = 0;
    int left_during_reply_ = 0;
};

// What a dripping server sends to keep a client waiting for seconds without ever falling silent:
// a head of kSlowHeadBytes bytes, to be sent a byte every kDripMs.
inline constexpr int kDripMs = 50;
inline constexpr size_t kSlowHeadBytes = 100;
std::string SlowHead();
// Far below a drip's length (100 bytes × kDripMs) and the transport's time-outs, far above a
// loopback round trip even on a machine loaded with parallel sanitizer tests.
inline constexpr int kPromptlyMs = 4000;
long long MillisecondsOf(const std::function<void()>& work);

// The service stand-in itself, zunt-service, as its own process on loopback ports; stopped (and
// waited for) when the object goes.
// A loopback port that refuses every connection for as long as this lives: bound, never
// listening, so no other listener of this machine can take it meanwhile (a listener opened and
// closed again left its port to the next one, which was sometimes the test's own next server).
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class ServiceProcess {
public:
    ServiceProcess();
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // False when the service did not start or print its ports.
    bool Started() const { return web_port_ > 0; }
    std::string UploadUrl() const;
    // GET of a path on the service's web port; the body, or "" when it failed.
    std::string Get(const std::string& path) const;

private:
    testsupport::ChildProcess child_;
    int web_port_ = 0;
};

// Runs the Werkzeug multipart parser over a request as it came: the Content-Type and the
// Content-Length are the ones its head announced, the body is what followed the head. One line
// per part, "field <name> <hex value>" or "file <name> <filename> <hex content>", and a last
// "length <announced> <received>" when the body's length is not the one announced; nothing when
// the request has no such head.
std::vector<std::string> ParseWithWerkzeug(const std::string& request, const std::string& work_dir);
std::string Hex(const std::string& bytes);

} // namespace zunt::testing
