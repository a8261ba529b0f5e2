/*
 * Keeps one page target being made ahead and hands it to the next page that asks. Start creates a
 * blank target, attaches it flattened and runs the set-up commands one by one through asynchronous
 * calls answered on the reader thread. Making gathers the outcome under its mutex and wakes the
 * inboxes of the threads waiting for it. TakeSparePage swaps out the page under way under g_mutex,
 * makes sure a next one is started, and waits on its own inbox until the page is done or
 * kSpareWaitMs passes; a page finished after that is closed instead of kept.
 */
#include <platform/web/SparePage.h>

#include <platform/web/Inbox.h>

#include <platform/base/Tick.h>

#include <mutex>
#include <utility>
#include <vector>

namespace win::web {

namespace {

// How long a new page waits for the one under way before it makes its own.
constexpr DWORD kSpareWaitMs = kCallTimeoutMs;

// One page being made: its steps are answered on the reader thread, one after the other.
struct Making {
    std::weak_ptr<Browser> browser;
    std::mutex mutex;
    bool done = false;
    bool abandoned = false; // the taker stopped waiting: a page made after that is closed
    std::optional<SparePage> page;
    // Inboxes of threads waiting for this page; a waiter may be listed more than once, as each
    // turn of the wait adds it again, and each entry is signalled.
    std::vector<std::weak_ptr<Inbox>> waiters;

    void Complete(std::optional<SparePage> made)
    {
        std::vector<std::weak_ptr<Inbox>> wake;
        std::optional<SparePage> unwanted;
        {
            std::lock_guard lock(mutex);
            if (abandoned)
                unwanted = std::move(made);
            else
                page = std::move(made);
            done = true;
            wake.swap(waiters);
        }
        // Closing the unwanted target and signalling happen after the lock is released, so no call
        // runs while the mutex is held.
        if (unwanted)
            if (auto live = browser.lock())
                live->Post("Target.closeTarget", {{"targetId", unwanted->target}});
        for (auto& waiter : wake)
            if (auto inbox = waiter.lock())
                inbox->Signal();
    }
};

std::mutex g_mutex;

// Left to the exit: the reader thread may still complete one while the process ends.
std::shared_ptr<Making>& Under()
{
    static auto* making = new std::shared_ptr<Making>;
    return *making;
}

// Target is empty when creation itself failed; then there is nothing to close.
void Fail(Making& making, const std::weak_ptr<Browser>& browser, const std::string& target)
{
    if (auto live = browser.lock(); live && !target.empty())
        live->Post("Target.closeTarget", {{"targetId", target}});
    making.Complete(std::nullopt);
}

// The set-up's commands from `step` on, one after the other, then the page is made.
void RunSetup(const std::shared_ptr<Making>& making, const std::weak_ptr<Browser>& weak, SparePage page,
              std::shared_ptr<const SessionSetup> setup, std::size_t step)
{
    auto live = weak.lock();
    if (!live)
        return Fail(*making, weak, page.target);
    // All commands answered, so the page counts as made; with an empty set-up this happens right
    // after the attach.
    if (step == setup->size())
        return making->Complete(std::move(page));
    const auto& [method, params] = (*setup)[step];
    // Copied before the call, because page is moved into the callback's capture among the same
    // call's arguments.
    const std::string session = page.session;
    // The next step is sent only from this answer, which keeps the commands in order; any failed
    // answer closes the target.
    live->CallAsync(method, params, session, [making, weak, page = std::move(page), setup, step](const CallResult& done) {
        if (!done.ok)
            return Fail(*making, weak, page.target);
        RunSetup(making, weak, page, setup, step + 1);
    });
}

std::shared_ptr<Making> Start(const std::shared_ptr<Browser>& browser, int width, int height, const SessionSetup& setup)
{
    auto making = std::make_shared<Making>();
    making->browser = browser;
    std::weak_ptr<Browser> weak = browser;
    auto steps = std::make_shared<const SessionSetup>(setup);
    const Json create{{"url", "about:blank"}, {"newWindow", true}, {"width", width}, {"height", height}};
    browser->CallAsync("Target.createTarget", create, {}, [making, weak, steps](const CallResult& made) {
        // A missing target id counts as a failed creation.
        const std::string target = made.ok ? made.result.value("targetId", "") : std::string();
        auto live = weak.lock();
        if (!live || target.empty())
            return Fail(*making, weak, target);
        const Json attach{{"targetId", target}, {"flatten", true}};
        live->CallAsync("Target.attachToTarget", attach, {}, [making, weak, target, steps](const CallResult& attached) {
            const std::string session = attached.ok ? attached.result.value("sessionId", "") : std::string();
            if (session.empty())
                return Fail(*making, weak, target);
            RunSetup(making, weak, SparePage{target, session}, steps, 0);
        });
    });
    return making;
}

} // namespace

std::optional<SparePage> TakeSparePage(const std::shared_ptr<Browser>& browser, int width, int height,
                                       const SessionSetup& setup)
{
    if (!browser)
        return std::nullopt;
    std::shared_ptr<Making> making;
    {
        std::lock_guard lock(g_mutex);
        making = std::exchange(Under(), nullptr);
        // No page under way, or one for another browser: start one for this browser and return
        // nothing, so the caller makes its own target.
        if (!making || making->browser.lock() != browser) {
            Under() = Start(browser, width, height, setup);
            return std::nullopt;
        }
        // Pages asked for faster than one is made: the next one starts now, beside this one.
        std::lock_guard making_lock(making->mutex);
        // A finished page is taken as it is; the next one is started only after the wait.
        if (!making->done)
            Under() = Start(browser, width, height, setup);
    }
    Inbox& inbox = Inbox::Current();
    const DWORD start = GetTickCount();
    for (;;) {
        {
            std::lock_guard lock(making->mutex);
            if (making->done)
                break;
            // Unsigned subtraction keeps the elapsed time right across a tick-count wrap.
            if (GetTickCount() - start >= kSpareWaitMs) {
                making->abandoned = true;
                break;
            }
            // Registered under the lock, so a Complete between this check and the wait below still
            // signals this inbox.
            making->waiters.push_back(Inbox::CurrentWeak());
        }
        inbox.Drain();
        const DWORD spent = GetTickCount() - start;
        // Waits only for what is left of kSpareWaitMs; once it is spent, this waits 0 and the next
        // turn abandons the page.
        inbox.Wait(spent < kSpareWaitMs ? kSpareWaitMs - spent : 0);
    }
    std::optional<SparePage> page;
    {
        std::lock_guard lock(making->mutex);
        // Empty when the set-up failed or the wait was abandoned.
        page = std::move(making->page);
    }
    std::lock_guard lock(g_mutex);
    // Another page may already be under way, started above or by another thread; a second one is
    // not started.
    if (!Under())
        Under() = Start(browser, width, height, setup);
    return page;
}

} // namespace win::web
