// The event system's subscriptions and the network events they bring: a source set by hand for
// the rules, and the kernel's own in a network namespace of the test's, where a dummy link is
// made, given an address and a default route, and taken down again.

#include <platform/sens/EventSystem.h>
#include <platform/sens/NetworkSource.h>

#include <platform/base/Text.h>
#include <platform/base/Tick.h>
#include <platform/com/Com.h>
#include <platform/kernel/Thread.h>
#include <platform/user/User.h>
#include <tests/support/FreshSession.h>
#include <tests/support/NetworkNamespace.h>
#include <tests/support/ProcessWindows.h>
#include <tests/support/Pump.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>
#include <unistd.h>

using namespace win;

namespace {

// Calling SessionRoot during static initialisation runs it before any test starts; only the call's
// effect is wanted, since the returned value is never read.
[[maybe_unused]] const std::string& g_root = testsupport::SessionRoot();

// Records each call with the thread it came on.
class Recorder final : public ISensNetwork {
public:
    // One entry per subscriber call in arrival order, with threads holding the calling thread's id
    // at the same index.
    std::vector<std::string> calls;
    std::vector<DWORD> threads;
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid != IID_IUnknown && iid != IID_ISensNetwork)
            return *object = nullptr, E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    // The count starts at 1 for the test's own hold, and each subscription adds one. Release only
    // counts down and never deletes, because the recorder lives in the fixture.
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    HRESULT ConnectionMade(BSTR c, ULONG, SENS_QOCINFO* q) override
    {
        // " qoc" is appended only when the pointer is non-null and its dwSize matches the
        // structure, so the expected strings show whether quality information was filled in.
        return Note("ConnectionMade " + Name(c) + (q && q->dwSize == sizeof *q ? " qoc" : ""));
    }
    HRESULT ConnectionMadeNoQOCInfo(BSTR c, ULONG) override { return Note("ConnectionMadeNoQOCInfo " + Name(c)); }
    HRESULT ConnectionLost(BSTR c, ULONG) override { return Note("ConnectionLost " + Name(c)); }
    HRESULT DestinationReachable(BSTR, BSTR, ULONG, SENS_QOCINFO*) override { return Note("DestinationReachable"); }
    HRESULT DestinationReachableNoQOCInfo(BSTR, BSTR, ULONG) override { return Note("DestinationReachableNoQOCInfo"); }
    ULONG references = 1;

private:
    // Reads the BSTR by its stored length; a null BSTR gives an empty name.
    static std::string Name(BSTR b) { return b ? FromUtf16Lossy(std::u16string(b, SysStringLen(b))) : ""; }
    // Records the call before returning; every method answers E_NOTIMPL, and no test looks at that
    // result.
    HRESULT Note(std::string call)
    {
        calls.push_back(std::move(call));
        threads.push_back(GetCurrentThreadId());
        return E_NOTIMPL;
    }
};

// In the first test, index i names the method subscribed under IdOf(i).
const char* const kMethods[] = {"ConnectionMade", "ConnectionMadeNoQOCInfo", "ConnectionLost", "DestinationReachable"};

// Appends i as the final character of the braced identifier, so 0 to 3 give the four identifiers
// that TearDown removes.
std::string IdOf(int i) { return "{5BF03D25-149B-4347-B1FC-594A9E2D935" + std::to_string(i) + "}"; }

// Builds a subscription object, fills it, and stores it. The put_ results are not checked: only a
// failed creation or Store's own HRESULT reaches the caller.
HRESULT StoreOne(IEventSystem* events, const std::string& id, const char* method, IUnknown* subscriber,
                 REFGUID event_class = SENSGUID_EVENTCLASS_NETWORK)
{
    ComPtr<IEventSubscription> s;
    HRESULT hr = CoCreateInstance(CLSID_CEventSubscription, nullptr, CLSCTX_SERVER, IID_IEventSubscription,
                                  reinterpret_cast<void**>(s.PutVoid()));
    if (FAILED(hr))
        return hr;
    s->put_SubscriptionID(Bstr::FromUtf8(id).Get());
    s->put_SubscriptionName(Bstr::FromUtf8(std::string("test ") + method).Get());
    s->put_MethodName(Bstr::FromUtf8(method).Get());
    s->put_EventClassID(Bstr::FromUtf8(GuidToString(event_class)).Get());
    s->put_SubscriberInterface(subscriber);
    return events->Store(Bstr(PROGID_EventSubscription).Get(), s.Get());
}

// stopped, when given, receives the character offset at which the query could not be read.
HRESULT RemoveQuery(IEventSystem* events, const std::string& query, int* stopped = nullptr)
{
    return events->Remove(Bstr(PROGID_EventSubscription).Get(), Bstr::FromUtf8(query).Get(), stopped);
}

using testsupport::PumpUntil;

// Messages already posted are handled, and nothing more came.
void Settle()
{
    // Five rounds, each waiting up to 10 ms for input and then dispatching everything queued, so
    // late-posted deliveries still run here.
    for (int i = 0; i < 5; ++i) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        for (MSG msg; PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessage(&msg);
    }
}

class EventSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        // Installed before the event system is created, so the fake's starting state {true,
        // "eth0"} is the baseline every change is measured against.
        sens::UseNetworkSource(source);
        ASSERT_EQ(CoCreateInstance(CLSID_CEventSystem, nullptr, CLSCTX_SERVER, IID_IEventSystem,
                                   reinterpret_cast<void**>(events.PutVoid())),
                  S_OK);
    }
    void TearDown() override
    {
        // Removes all four identifiers whatever the test stored, ignoring failures. The event
        // system is released before the kernel source is restored and COM is shut down.
        for (int i = 0; i < 4; ++i)
            RemoveQuery(events.Get(), "SubscriptionID=" + IdOf(i));
        events = nullptr;
        sens::UseNetworkSource(nullptr);
        CoUninitialize();
    }
    // A fresh fake for each test, starting connected on eth0.
    std::shared_ptr<sens::FakeNetworkSource> source = std::make_shared<sens::FakeNetworkSource>();
    ComPtr<IEventSystem> events;
    Recorder recorder;
};

TEST_F(EventSystemTest, ChangesReachEachMethodOnTheStoringThreadThroughItsMessageLoop)
{
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(StoreOne(events.Get(), IdOf(i), kMethods[i], &recorder), S_OK) << kMethods[i];
    // 5 = the test's own reference plus one for each of the four subscriptions.
    EXPECT_EQ(recorder.references, 5u); // each subscription holds its subscriber

    // Set on another thread, as the kernel's watcher would; nothing arrives outside the loop.
    std::thread([&] { source->Set({false, "eth0"}); }).join();
    // The Set ran on another thread and this thread has not pumped yet, so no delivery can have
    // happened.
    EXPECT_TRUE(recorder.calls.empty());
    ASSERT_TRUE(PumpUntil([&] { return !recorder.calls.empty(); }));
    // The source already reports {false, eth0}, so this Set must add no call.
    std::thread([&] { source->Set({false, "eth0"}); }).join(); // no change: no event
    std::thread([&] { source->Set({true, "wlan0"}); }).join();
    // Going from lost to {true, wlan0} brings ConnectionMade and ConnectionMadeNoQOCInfo, which
    // makes three calls with the earlier ConnectionLost.
    ASSERT_TRUE(PumpUntil([&] { return recorder.calls.size() >= 3; }));
    // Drains anything still posted, so the equality check also proves that nothing extra, such as
    // DestinationReachable, arrived.
    Settle();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"ConnectionLost eth0", "ConnectionMade wlan0 qoc",
                                                        "ConnectionMadeNoQOCInfo wlan0"}));
    for (DWORD thread : recorder.threads)
        EXPECT_EQ(thread, GetCurrentThreadId());
}

// The delivery window lives as long as its thread, whoever asks it to close.
TEST_F(EventSystemTest, ChangesStillArriveAfterTheDeliveryWindowWasAskedToClose)
{
    ASSERT_EQ(StoreOne(events.Get(), IdOf(2), kMethods[2], &recorder), S_OK);
    // Finds the delivery window by its class name among this process's windows.
    const HWND delivery = testsupport::WindowOf("EventSystemDelivery", getpid());
    ASSERT_NE(delivery, nullptr);
    // The close request is posted and then dispatched by Settle; the window must outlive it and
    // keep delivering.
    PostMessage(delivery, WM_CLOSE, 0, 0);
    Settle();
    EXPECT_TRUE(IsWindow(delivery));
    std::thread([&] { source->Set({false, "eth0"}); }).join();
    EXPECT_TRUE(PumpUntil([&] { return !recorder.calls.empty(); }));
}

TEST_F(EventSystemTest, RemovedSubscriptionsHearNothingAndLetTheirSubscriberGo)
{
    ASSERT_EQ(StoreOne(events.Get(), IdOf(2), "ConnectionLost", &recorder), S_OK);
    // Storing the same identifier again replaces the subscription.
    ASSERT_EQ(StoreOne(events.Get(), IdOf(2), "ConnectionLost", &recorder), S_OK);
    // 2 = the test's reference plus one subscription, so the replaced subscription has already
    // released its hold.
    EXPECT_EQ(recorder.references, 2u);
    // Spaces around '=' are accepted; the next removal writes none and still matches the same
    // identifier.
    EXPECT_EQ(RemoveQuery(events.Get(), "SubscriptionID = " + IdOf(2)), S_OK);
    EXPECT_EQ(recorder.references, 1u);
    // Nothing is left to remove, which gives the success code EVENT_S_NOSUBSCRIBERS rather than an
    // error.
    EXPECT_EQ(RemoveQuery(events.Get(), "SubscriptionID=" + IdOf(2)), EVENT_S_NOSUBSCRIBERS);
    // Set on the test thread itself, and Settle then pumps, so any delivery would have shown up.
    source->Set({false, "eth0"});
    Settle();
    EXPECT_TRUE(recorder.calls.empty());
}

// A subscriber that a new subscription of its identifier lets go is released outside the
// store's lock: while its release waits, another thread's removal goes on.
TEST_F(EventSystemTest, ASubscriberLetGoByAReplacementHoldsUpNoOtherCall)
{
    struct Waiting final : IUnknown {
        HRESULT QueryInterface(REFIID iid, void** object) override
        {
            if (iid != IID_IUnknown)
                return *object = nullptr, E_NOINTERFACE;
            *object = this;
            AddRef();
            return S_OK;
        }
        ULONG AddRef() override { return ++references; }
        ULONG Release() override
        {
            // references starts at 1 (the test's) and the store adds one, so left == 1 means the
            // store's reference is the one being dropped.
            const ULONG left = --references;
            std::unique_lock lock(mutex);
            if (armed && left == 1) { // the store's reference
                entered = true;
                changed.notify_all();
                // Holds the releasing thread for up to 10 s until the test opens the gate.
                changed.wait_for(lock, std::chrono::seconds(10), [&] { return open; });
            }
            return left;
        }
        std::atomic<ULONG> references{1};
        std::mutex mutex;
        std::condition_variable changed;
        bool armed = false, entered = false, open = false;
    } waiting;
    ASSERT_EQ(StoreOne(events.Get(), IdOf(0), "ConnectionLost", &waiting), S_OK);
    // Armed only after the store returns, so releases made while storing do not block.
    waiting.armed = true;
    // A separate thread with its own COM initialisation and event system object replaces IdOf(0)
    // with the recorder, which makes the store let go of waiting.
    std::thread replacer([&] {
        CoInitialize(nullptr);
        ComPtr<IEventSystem> other;
        if (SUCCEEDED(CoCreateInstance(CLSID_CEventSystem, nullptr, CLSCTX_SERVER, IID_IEventSystem,
                                       reinterpret_cast<void**>(other.PutVoid()))))
            StoreOne(other.Get(), IdOf(0), "ConnectionLost", &recorder);
        other = nullptr;
        CoUninitialize();
    });
    // Stays false if the blocking release never started within 10 s; it is checked only after the
    // gate has been opened and the thread joined.
    bool entered;
    {
        std::unique_lock lock(waiting.mutex);
        entered = waiting.changed.wait_for(lock, std::chrono::seconds(10), [&] { return waiting.entered; });
    }
    const auto start = std::chrono::steady_clock::now();
    // Removes an identifier that was never stored; the call must finish while the replacer is
    // still stuck in Release.
    EXPECT_EQ(RemoveQuery(events.Get(), "SubscriptionID=" + IdOf(3)), EVENT_S_NOSUBSCRIBERS);
    const auto spent = std::chrono::steady_clock::now() - start;
    {
        std::lock_guard lock(waiting.mutex);
        waiting.open = true;
        waiting.changed.notify_all();
    }
    // Joined only after the gate is open, otherwise Release would sit out its full 10 s bound.
    replacer.join();
    EXPECT_TRUE(entered);
    EXPECT_LT(spent, std::chrono::seconds(1));
    // Back to the test's own reference alone, since the replaced subscription has let go.
    EXPECT_EQ(waiting.references, 1u);
}

namespace {

// A source one of whose calls waits until it is let go, as the kernel's first reading of the
// links may take its time.
class WaitingSource final : public sens::NetworkSource {
public:
    enum class Call { Start, Current };
    explicit WaitingSource(Call waits) : m_waits(waits) {}
    bool Start(std::function<void()>) override
    {
        if (m_waits == Call::Start)
            Wait();
        return true;
    }
    void Stop() override {}
    sens::Connectivity Current() override
    {
        if (m_waits == Call::Current)
            Wait();
        return {true, "eth0"};
    }
    // Until a call waits; false past the bound.
    bool AwaitEntered()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_entered; });
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    // Returns at once if the source has already been released. Otherwise it signals entry and
    // waits, bounded at 3 s, so a test that never calls Release still finishes.
    void Wait()
    {
        std::unique_lock lock(m_mutex);
        if (m_released)
            return;
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(3), [&] { return m_released; });
    }
    const Call m_waits;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_released = false;
};

} // namespace

// The first subscription starts the source; while the source's call waits, another thread's
// removal is answered at once instead of waiting behind it.
TEST_F(EventSystemTest, AnotherThreadIsAnsweredWhileTheSourceStartsUp)
{
    const struct {
        const char* what;
        WaitingSource::Call waits;
    } cases[] = {{"Start waits", WaitingSource::Call::Start}, {"Current waits", WaitingSource::Call::Current}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto waiting = std::make_shared<WaitingSource>(c.waits);
        sens::UseNetworkSource(waiting);
        // -1 marks that the removal never ran because the source's call was never entered.
        std::chrono::milliseconds removal{-1};
        std::thread other([&] {
            if (waiting->AwaitEntered()) {
                const auto start = std::chrono::steady_clock::now();
                RemoveQuery(events.Get(), "SubscriptionID=" + IdOf(3));
                removal = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            }
            // Released even when AwaitEntered timed out, so the store cannot stay blocked.
            waiting->Release();
        });
        // The first subscription starts the source, so this Store blocks inside Start or Current
        // until the other thread releases it.
        EXPECT_EQ(StoreOne(events.Get(), IdOf(1), "ConnectionLost", &recorder), S_OK);
        other.join();
        EXPECT_GE(removal.count(), 0) << "the source's call was never made";
        EXPECT_LT(removal.count(), 200);
        RemoveQuery(events.Get(), "SubscriptionID=" + IdOf(1));
        // Removing the subscription and putting the fake back leaves the next case to start the
        // new source afresh.
        sens::UseNetworkSource(source);
    }
}

TEST_F(EventSystemTest, RefusesIncompleteSubscriptionsAndQueriesItCannotRead)
{
    struct Case {
        const char* name;
        std::string id;
        const char* method;
        IUnknown* subscriber;
    } stores[] = {
        {"no identifier", "", "ConnectionLost", &recorder},
        {"bad identifier", "{not-a-guid}", "ConnectionLost", &recorder},
        {"no method", IdOf(0), "", &recorder},
        {"no subscriber", IdOf(0), "ConnectionLost", nullptr},
    };
    for (const Case& c : stores)
        EXPECT_EQ(StoreOne(events.Get(), c.id, c.method, c.subscriber), E_INVALIDARG) << c.name;
    // Storing under a program id other than the subscription's is refused in the same way.
    EXPECT_EQ(events->Store(Bstr(u"EventSystem.EventClass").Get(), &recorder), E_INVALIDARG);

    struct Query {
        std::string text;
        int stopped;
    } queries[] = {{"", 0}, {"EventClassID=" + IdOf(0), 0}, {"SubscriptionID " + IdOf(0), 15}, {"SubscriptionID=abc", 15}};
    for (const Query& q : queries) {
        int stopped = -1;
        EXPECT_EQ(RemoveQuery(events.Get(), q.text, &stopped), EVENT_E_QUERYSYNTAX) << q.text;
        EXPECT_EQ(stopped, q.stopped) << q.text;
    }
}

TEST_F(EventSystemTest, OtherEventClassesHearNoNetworkEvents)
{
    // A different event class: a subscription for it must hear nothing when connectivity changes.
    const GUID other = {0xD5978630, 0x5B9F, 0x11D1, {0x8D, 0xD2, 0x00, 0xAA, 0x00, 0x4A, 0xBD, 0x5E}};
    ASSERT_EQ(StoreOne(events.Get(), IdOf(2), "ConnectionLost", &recorder, other), S_OK);
    source->Set({false, "eth0"});
    Settle();
    EXPECT_TRUE(recorder.calls.empty());
}

using testsupport::Ip;

TEST(KernelSource, ALinkWithAnAddressAndADefaultRouteComesAndGoes)
{
    // Skips unless the test runs in a network namespace of its own in which the zt0 test link
    // could be made.
    if (!testsupport::InFreshNamespace() || !testsupport::MakeTestLink())
        GTEST_SKIP() << "no network namespace of our own (run as `unshare -rn sens_tests`), or the kernel refuses "
                        "user namespaces";
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // Null selects the kernel source, so the baseline is this namespace's real state.
    sens::UseNetworkSource(nullptr);
    ComPtr<IEventSystem> events;
    ASSERT_EQ(CoCreateInstance(CLSID_CEventSystem, nullptr, CLSCTX_SERVER, IID_IEventSystem,
                               reinterpret_cast<void**>(events.PutVoid())),
              S_OK);
    Recorder recorder;
    // Only ConnectionMade and ConnectionLost are subscribed, so the NoQOCInfo variant never shows
    // up in calls.
    ASSERT_EQ(StoreOne(events.Get(), IdOf(0), "ConnectionMade", &recorder), S_OK);
    ASSERT_EQ(StoreOne(events.Get(), IdOf(2), "ConnectionLost", &recorder), S_OK);

    // An address alone, or a link up without a route, is no network.
    ASSERT_EQ(Ip("addr add 198.51.100.1/24 dev zt0"), 0); // TEST-NET-2: nothing is ever sent there
    ASSERT_EQ(Ip("link set zt0 up"), 0);
    Settle();
    EXPECT_TRUE(recorder.calls.empty());
    // The default route through an up link with an address completes all three conditions, which
    // brings ConnectionMade.
    ASSERT_EQ(Ip("route add default dev zt0"), 0);
    ASSERT_TRUE(PumpUntil([&] { return !recorder.calls.empty(); }));
    ASSERT_EQ(Ip("link set zt0 down"), 0);
    ASSERT_TRUE(PumpUntil([&] { return recorder.calls.size() >= 2; }));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"ConnectionMade zt0 qoc", "ConnectionLost zt0"}));

    RemoveQuery(events.Get(), "SubscriptionID=" + IdOf(0));
    RemoveQuery(events.Get(), "SubscriptionID=" + IdOf(2));
    events = nullptr;
    // Deletes the link so the namespace is left as the test found it.
    Ip("link del zt0");
    CoUninitialize();
}

} // namespace
