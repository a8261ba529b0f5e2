// The member's input for a page, and the program's calls that must come after it. The browser
// answers an input event once the page has handled it, but handles the program's other calls
// beside input: a document read sent after a release could be answered before the release is
// handled, and find no selection where the member dragged one. So every call but input waits for
// the page's input first.

#include <platform/web/PageSession.h>

#include <platform/web/Inbox.h>

#include <platform/base/Tick.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace win::web {

struct PageSession::InputInFlight {
    std::mutex mutex;
    std::deque<std::pair<std::uint64_t, DWORD>> sent; // number, tick when sent; in order
    std::uint64_t next = 0;

    // How long the newest input not answered yet is still waited for; 0 when there is none.
    DWORD Left()
    {
        std::lock_guard lock(mutex);
        if (sent.empty())
            return 0;
        const DWORD age = GetTickCount() - sent.back().second;
        return age >= kCallTimeoutMs ? 0 : kCallTimeoutMs - age;
    }
};

namespace {

std::atomic<DWORD> g_input_delay_ms{0};

// Sends input at its time, in order, from a thread of its own; only tests start it.
class DelayedInput {
public:
    static DelayedInput& Get()
    {
        // Never destroyed: its thread may still wait when the process ends.
        static DelayedInput* delayed = new DelayedInput;
        return *delayed;
    }

    void Send(DWORD due, const std::shared_ptr<Browser>& browser, const std::string& session,
              const std::string& method, const Json& params, std::function<void(const CallResult&)> done)
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({due, browser, session, method, params, std::move(done)});
        if (!started_) {
            started_ = true;
            std::thread([this] { Run(); }).detach();
        }
        changed_.notify_all();
    }

private:
    struct Item {
        DWORD due;
        std::weak_ptr<Browser> browser;
        std::string session, method;
        Json params;
        std::function<void(const CallResult&)> done;
    };

    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return !queue_.empty(); });
            const DWORD now = GetTickCount();
            const DWORD due = queue_.front().due;
            if (static_cast<std::int32_t>(due - now) > 0) {
                changed_.wait_for(lock, std::chrono::milliseconds(due - now));
                continue;
            }
            Item item = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            if (auto browser = item.browser.lock())
                browser->CallAsync(item.method, item.params, item.session, std::move(item.done));
            else
                item.done(CallResult{false, {}, "browser gone"});
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> queue_;
    bool started_ = false;
};

bool IsInput(const std::string& method)
{
    return method.compare(0, 6, "Input.") == 0;
}

} // namespace

void PageSession::DelayInputForTesting(DWORD ms)
{
    g_input_delay_ms = ms;
}

void PageSession::SendInput(const std::string& method, const Json& event)
{
    if (!Live())
        return;
    if (!input_)
        input_ = std::make_shared<InputInFlight>();
    std::uint64_t number = 0;
    {
        std::lock_guard lock(input_->mutex);
        number = input_->next++;
        const DWORD now = GetTickCount();
        while (!input_->sent.empty() && now - input_->sent.front().second >= kCallTimeoutMs)
            input_->sent.pop_front(); // lost: never answered
        input_->sent.emplace_back(number, now);
    }
    // The answer wakes this thread's wait, which may be for a read held behind the input.
    auto answered = [in_flight = std::weak_ptr<InputInFlight>(input_), waiter = Inbox::CurrentWeak(),
                     number](const CallResult&) {
        if (auto input = in_flight.lock()) {
            std::lock_guard lock(input->mutex);
            const auto it = std::find_if(input->sent.begin(), input->sent.end(),
                                         [&](const auto& sent) { return sent.first == number; });
            if (it != input->sent.end())
                input->sent.erase(it);
        }
        if (auto inbox = waiter.lock())
            inbox->Signal();
    };
    if (const DWORD delay = g_input_delay_ms)
        DelayedInput::Get().Send(GetTickCount() + delay, browser_, session_, method, event, std::move(answered));
    else
        browser_->CallAsync(method, event, session_, std::move(answered));
}

bool PageSession::AwaitInput(DWORD timeout_ms)
{
    if (!input_ || input_->Left() == 0)
        return true;
    timeout_ms = CallDeadline::Bound(timeout_ms);
    Inbox& inbox = Inbox::Current();
    const DWORD start = GetTickCount();
    for (;;) {
        inbox.Drain();
        // The inbox's work may have ended the session, and with it this page's input.
        const DWORD left = input_ ? input_->Left() : 0;
        if (left == 0)
            return true;
        const DWORD spent = GetTickCount() - start;
        if (spent >= timeout_ms) {
            CallDeadline::MarkRunOut();
            return false;
        }
        inbox.Wait(std::min(left, timeout_ms - spent));
    }
}

void PageSession::ForgetInput()
{
    // The answers still to come find nothing to take off.
    input_.reset();
}

CallResult PageSession::Call(const std::string& method, const Json& params, DWORD timeout_ms)
{
    if (!Live())
        return {false, {}, "no page"};
    // During a page's call answered on this thread the page, or one sharing its renderer, handles
    // no input before the call returns: nothing waits for it then.
    if (!IsInput(method) && !CallOpenOnThread()) {
        const DWORD start = GetTickCount();
        if (!AwaitInput(timeout_ms))
            return {false, {}, "timed out"};
        const DWORD spent = GetTickCount() - start;
        timeout_ms = spent >= timeout_ms ? 0 : timeout_ms - spent;
        if (!Live())
            return {false, {}, "no page"};
    }
    return browser_->Call(method, params, session_, timeout_ms);
}

} // namespace win::web
