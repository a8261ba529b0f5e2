#include <platform/sens/NetworkSource.h>

#include <mutex>

namespace win::sens {

struct FakeNetworkSource::State {
    std::mutex lock;
    Connectivity now;
    std::function<void()> changed;
};

FakeNetworkSource::FakeNetworkSource(Connectivity start) : m_state(std::make_shared<State>()) { m_state->now = start; }

bool FakeNetworkSource::Start(std::function<void()> changed)
{
    std::lock_guard guard(m_state->lock);
    m_state->changed = std::move(changed);
    return true;
}

void FakeNetworkSource::Stop()
{
    std::lock_guard guard(m_state->lock);
    m_state->changed = nullptr;
}

Connectivity FakeNetworkSource::Current()
{
    std::lock_guard guard(m_state->lock);
    return m_state->now;
}

void FakeNetworkSource::Set(Connectivity now)
{
    std::function<void()> changed;
    {
        std::lock_guard guard(m_state->lock);
        m_state->now = now;
        changed = m_state->changed;
    }
    if (changed)
        changed();
}

} // namespace win::sens
