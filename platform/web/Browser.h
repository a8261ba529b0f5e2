#pragma once

// One headless Chromium per process, driven over its DevTools protocol on a pipe
// (--remote-debugging-pipe: the browser reads NUL-terminated JSON commands on fd 3 and writes
// answers and events on fd 4; no port is opened). Started on first use; stopped when the process
// exits. The browser and its helpers are one process group whose leader dies with us
// (PR_SET_PDEATHSIG, set from a thread that lives as long as the process), and the group is
// killed at exit, so no browser outlives its process.
//
// A browser that dies (or never starts) fails every call in flight and every later one; the next
// Browser::Get() starts a new one. Pages follow with Browser::Generation.

#include <platform/base/Types.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace win::web {

class Inbox;

using Json = nlohmann::json;

// How long one protocol call may take before it fails; a page busy in script holds its calls.
inline constexpr DWORD kCallTimeoutMs = 15000;
// How long a starting browser has to answer its first call.
inline constexpr DWORD kStartTimeoutMs = 20000;

// A bound on every protocol call the calling thread makes while it lives, for a piece of work
// that must end in a time its user can bear whatever the page does (a page busy in its own script
// holds every call to it). A call made with less left waits only for what is left, one made with
// nothing left fails at once; either way the deadline is marked as passed, so that the work can
// tell the member instead of going on with what failed. Deadlines nest: the nearest end binds.
class CallDeadline {
public:
    explicit CallDeadline(DWORD ms);
    ~CallDeadline();
    CallDeadline(const CallDeadline&) = delete;
    CallDeadline& operator=(const CallDeadline&) = delete;

    bool Passed() const { return passed_; }

    // What the calling thread's deadlines leave of `timeout_ms` (all of it without one).
    static DWORD Bound(DWORD timeout_ms);
    // A call bounded by Bound ran out: the deadlines that left it no more are marked passed.
    static void MarkRunOut();

private:
    DWORD start_;
    DWORD length_;
    bool passed_ = false;
    CallDeadline* outer_;
};

// Receives the events of one protocol session, on the thread whose inbox it names.
class SessionSink {
public:
    virtual ~SessionSink() = default;
    virtual void OnEvent(const std::string& method, const Json& params) = 0;
    // The browser went away (died, or detached this session); `session` names the session.
    virtual void OnGone(const std::string& session) = 0;
};

// A call's outcome: the result object, or an error text (protocol error, time-out, browser gone).
struct CallResult {
    bool ok = false;
    Json result;
    std::string error;
};

class Browser {
public:
    // The running browser, started when there is none or the last one died; null when it cannot
    // start (no executable, or it does not answer in time). A start runs on a thread of its own;
    // the caller waits for it handling the messages sent to its thread's windows when the thread
    // has its inbox's pump (Inbox::EnsurePump), so a window's thread keeps answering throughout
    // the seconds a start takes. A handler of such a message that asks for the browser waits for
    // the same start. Posted messages and painting wait: they would run the caller's own handlers
    // again in the middle of the one that asked.
    static std::shared_ptr<Browser> Get();
    // Begins a start when no browser runs or is starting, and returns at once: a host that will
    // show pages soon has the browser running by the time it asks for it.
    static void StartAhead();
    // Kills the current browser now (tests of recovery use it) and waits for it.
    static void KillCurrentForTesting();
    // The pid of the running browser's main process (its process group), or 0.
    static int CurrentPid();

    bool Alive() const { return alive_; }
    int Pid() const { return pid_; }

    // Sends a command and waits for its answer, running the calling thread's inbox meanwhile.
    CallResult Call(const std::string& method, const Json& params = Json::object(), const std::string& session = {},
                    DWORD timeout_ms = kCallTimeoutMs);
    // Sends a command whose answer goes to `done` on the reader thread (or, when the browser dies
    // first, a failure, on whichever thread sees it die); `done` must not wait for the browser.
    void CallAsync(const std::string& method, const Json& params, const std::string& session,
                   std::function<void(const CallResult&)> done);
    // Sends a command whose answer nobody waits for.
    void Post(const std::string& method, const Json& params = Json::object(), const std::string& session = {});

    // Events of `session` go to `sink` on `inbox`'s thread until Detach.
    void Attach(const std::string& session, std::weak_ptr<SessionSink> sink, std::weak_ptr<Inbox> inbox);
    void Detach(const std::string& session);

    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

private:
    struct Pending;
    struct Route {
        std::weak_ptr<SessionSink> sink;
        std::weak_ptr<Inbox> inbox;
    };

    Browser() = default;
    bool Start();
    void Stop();
    void ReadLoop();
    void WriteLoop();
    CallResult CallQuietly(const std::string& method, DWORD timeout_ms);
    void Dispatch(const std::string& text);
    void Died();
    int Send(const std::string& method, const Json& params, const std::string& session, std::shared_ptr<Pending> pending);

    std::atomic<bool> alive_{false};
    int pid_ = 0;
    int to_browser_ = -1;
    int from_browser_ = -1;
    std::string profile_;
    int profile_lock_ = -1; // flock held on the profile folder while this browser owns it
    std::thread reader_;
    std::thread writer_; // the only thread that writes the command pipe

    // Neither lock is held while the other is taken, nor across a pipe read or write.
    std::mutex write_mutex_; // outbox_, writer_stop_
    std::condition_variable outbox_changed_;
    std::deque<std::string> outbox_;
    bool writer_stop_ = false;
    std::mutex mutex_; // next_id_, pending_, routes_, and alive_ turning false
    int next_id_ = 1;
    std::map<int, std::shared_ptr<Pending>> pending_;
    std::map<std::string, Route> routes_;

    friend struct BrowserRegistry;
};

} // namespace win::web
