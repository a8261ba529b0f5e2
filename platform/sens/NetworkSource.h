#pragma once

// Where the network events come from: by default the kernel, over rtnetlink, where the network
// counts as there while a default route leaves through an interface that is up, is not the
// loopback and has an address. Tests put a source of their own in its place.

#include <functional>
#include <memory>
#include <string>

namespace win::sens {

struct Connectivity {
    bool alive = false;
    std::string connection; // the interface the default route leaves through
};

class NetworkSource {
public:
    virtual ~NetworkSource() = default;
    // Starts watching: changed runs on a thread of the source whenever connectivity may have
    // changed (it may not have). False when the source cannot watch.
    virtual bool Start(std::function<void()> changed) = 0;
    // Stops watching and waits until changed no longer runs.
    virtual void Stop() = 0;
    virtual Connectivity Current() = 0;
};

std::unique_ptr<NetworkSource> MakeKernelNetworkSource();

// A source set by hand: Set tells the watcher at once, on the caller's thread.
class FakeNetworkSource final : public NetworkSource {
public:
    explicit FakeNetworkSource(Connectivity start = {true, "eth0"});
    bool Start(std::function<void()> changed) override;
    void Stop() override;
    Connectivity Current() override;
    void Set(Connectivity now);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// The source the event system watches from now on (null: the kernel's). Connectivity as the new
// source sees it becomes the state changes are measured from.
void UseNetworkSource(std::shared_ptr<NetworkSource> source);

} // namespace win::sens
