#include <platform/sens/EventSystem.h>
#include <platform/sens/NetworkSource.h>

#include <platform/base/Text.h>
#include <platform/com/Com.h>
#include <platform/user/User.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace win {

const CLSID CLSID_CEventSystem = {0x4E14FBA2, 0x2E22, 0x11D1, {0x99, 0x64, 0x00, 0xC0, 0x4F, 0xBB, 0xB3, 0x45}};
const CLSID CLSID_CEventSubscription = {0x7542E960, 0x79C7, 0x11D1, {0x88, 0xF9, 0x00, 0x80, 0xC7, 0xD7, 0x71, 0xBF}};
const IID IID_IEventSystem = {0x4E14FB9F, 0x2E22, 0x11D1, {0x99, 0x64, 0x00, 0xC0, 0x4F, 0xBB, 0xB3, 0x45}};
const IID IID_IEventSubscription = {0x4A6B0E15, 0x2E38, 0x11D1, {0x99, 0x65, 0x00, 0xC0, 0x4F, 0xBB, 0xB3, 0x45}};
const IID IID_ISensNetwork = {0xD597BAB1, 0x5B9F, 0x11D1, {0x8D, 0xD2, 0x00, 0xAA, 0x00, 0x4A, 0xBD, 0x5E}};
const GUID SENSGUID_EVENTCLASS_NETWORK = {0xD5978620, 0x5B9F, 0x11D1, {0x8D, 0xD2, 0x00, 0xAA, 0x00, 0x4A, 0xBD, 0x5E}};

namespace {

constexpr const char* kDeliveryClass = "EventSystemDelivery";
constexpr UINT kDeliverMessage = WM_APP + 0x3E5;
// A LAN's quality as the events report it: nothing is measured.
constexpr DWORD kLanSpeed = 100000000;

std::u16string Text(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }

HRESULT Out(const std::u16string& text, BSTR* value)
{
    if (!value)
        return E_POINTER;
    *value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *value || text.empty() ? S_OK : E_OUTOFMEMORY;
}

std::u16string Upper(std::u16string text)
{
    for (char16_t& c : text)
        if (c < 128)
            c = static_cast<char16_t>(std::toupper(c));
    return text;
}

// Reference counting shared by the two small objects here.
template <class Interface>
class Counted : public Interface {
public:
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (!left)
            delete this;
        return left;
    }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != Iid())
            return E_NOINTERFACE;
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }

protected:
    virtual ~Counted() = default;
    virtual REFIID Iid() const = 0;

private:
    std::atomic<ULONG> m_references{1};
};

class EventSubscription final : public Counted<IEventSubscription> {
public:
    HRESULT get_SubscriptionID(BSTR* v) override { return Out(id, v); }
    HRESULT put_SubscriptionID(BSTR v) override { return Put(&id, v); }
    HRESULT get_SubscriptionName(BSTR* v) override { return Out(name, v); }
    HRESULT put_SubscriptionName(BSTR v) override { return Put(&name, v); }
    HRESULT get_MethodName(BSTR* v) override { return Out(method, v); }
    HRESULT put_MethodName(BSTR v) override { return Put(&method, v); }
    HRESULT get_EventClassID(BSTR* v) override { return Out(event_class, v); }
    HRESULT put_EventClassID(BSTR v) override { return Put(&event_class, v); }
    HRESULT get_SubscriberInterface(IUnknown** v) override
    {
        if (!v)
            return E_POINTER;
        *v = subscriber.Get();
        if (*v)
            (*v)->AddRef();
        return S_OK;
    }
    HRESULT put_SubscriberInterface(IUnknown* v) override
    {
        subscriber = v;
        return S_OK;
    }

    std::u16string id, name, method, event_class;
    ComPtr<IUnknown> subscriber;

private:
    REFIID Iid() const override { return IID_IEventSubscription; }
    static HRESULT Put(std::u16string* field, BSTR v)
    {
        *field = Text(v);
        return S_OK;
    }
};

// One stored subscription and the thread its calls go to.
struct Stored {
    std::u16string id; // upper case, braced
    std::u16string method;
    GUID event_class;
    ComPtr<IUnknown> subscriber;
    HWND apartment;
};

class Store {
public:
    static Store& Get()
    {
        static Store* store = new Store;
        return *store;
    }

    HRESULT Add(Stored s)
    {
        Stored replaced; // released outside the lock
        {
            std::lock_guard guard(m_lock);
            auto existing = std::find_if(m_subscriptions.begin(), m_subscriptions.end(),
                                         [&](const Stored& e) { return e.id == s.id; });
            if (existing != m_subscriptions.end()) {
                replaced = std::move(*existing); // storing an identifier again replaces it
                *existing = std::move(s);
                return S_OK;
            }
            m_subscriptions.push_back(std::move(s));
        }
        Watch();
        return S_OK;
    }

    bool RemoveById(const std::u16string& id)
    {
        std::vector<Stored> gone; // released outside the lock
        std::lock_guard guard(m_lock);
        for (auto it = m_subscriptions.begin(); it != m_subscriptions.end();)
            if (it->id == id) {
                gone.push_back(std::move(*it));
                it = m_subscriptions.erase(it);
            } else {
                ++it;
            }
        return !gone.empty();
    }

    void UseSource(std::shared_ptr<sens::NetworkSource> source)
    {
        std::shared_ptr<sens::NetworkSource> old;
        {
            std::lock_guard guard(m_lock);
            old = m_source;
            m_source = std::move(source);
        }
        if (old)
            old->Stop();
        {
            std::lock_guard guard(m_lock);
            m_watching = false;
        }
        Watch();
    }

    // On the delivery window's thread: the calls for one change, in the order stored.
    void Deliver(HWND apartment, bool alive)
    {
        std::vector<Stored> targets;
        std::u16string connection;
        {
            std::lock_guard guard(m_lock);
            for (const Stored& s : m_subscriptions)
                if (s.apartment == apartment && s.event_class == SENSGUID_EVENTCLASS_NETWORK)
                    targets.push_back(s);
            connection = m_connection;
        }
        Bstr name(connection);
        for (Stored& s : targets)
            Call(s, alive, name.Get());
    }

private:
    // Starts watching the source when there are subscriptions and nothing watches yet. Called
    // without m_lock: the source's Current and Start may wait (the kernel's first reading of the
    // links) or tell of a change at once, and either would hold every other thread's store, or
    // this one's, behind them. A source put in meanwhile is started by the caller that put it.
    void Watch()
    {
        std::shared_ptr<sens::NetworkSource> made; // goes outside the lock when not taken
        std::shared_ptr<sens::NetworkSource> source;
        {
            std::lock_guard guard(m_lock);
            if (m_watching || m_starting || m_subscriptions.empty())
                return;
            m_starting = true;
            source = m_source;
        }
        if (!source) {
            made = sens::MakeKernelNetworkSource();
            std::lock_guard guard(m_lock);
            if (!m_source)
                m_source = made;
            source = m_source;
        }
        // The state is taken before watching, so that a change told meanwhile is measured from it.
        const sens::Connectivity now = source->Current();
        {
            std::lock_guard guard(m_lock);
            if (source == m_source) {
                m_alive = now.alive;
                m_connection = ToUtf16Lossy(now.connection);
            }
        }
        const bool started = source->Start([this, raw = source.get()] { Changed(raw); });
        bool replaced = false;
        {
            std::lock_guard guard(m_lock);
            m_starting = false;
            replaced = source != m_source;
            if (!replaced)
                m_watching = started;
        }
        if (replaced) {
            if (started)
                source->Stop();
            Watch();
        }
    }

    void Changed(sens::NetworkSource* source)
    {
        const sens::Connectivity now = source->Current();
        std::vector<HWND> windows;
        {
            std::lock_guard guard(m_lock);
            if (source != m_source.get() || now.alive == m_alive)
                return;
            m_alive = now.alive;
            if (now.alive || m_connection.empty())
                m_connection = ToUtf16Lossy(now.connection);
            for (const Stored& s : m_subscriptions)
                if (std::find(windows.begin(), windows.end(), s.apartment) == windows.end())
                    windows.push_back(s.apartment);
        }
        for (HWND window : windows)
            PostMessage(window, kDeliverMessage, now.alive ? 1 : 0, 0);
    }

    static void Call(Stored& s, bool alive, BSTR connection)
    {
        ComPtr<ISensNetwork> sink;
        if (FAILED(s.subscriber->QueryInterface(IID_ISensNetwork, reinterpret_cast<void**>(sink.PutVoid()))) || !sink)
            return;
        SENS_QOCINFO quality{sizeof(SENS_QOCINFO), NETWORK_ALIVE_LAN, kLanSpeed, kLanSpeed};
        const std::u16string& m = s.method;
        if (alive && m == u"ConnectionMade")
            sink->ConnectionMade(connection, NETWORK_ALIVE_LAN, &quality);
        else if (alive && m == u"ConnectionMadeNoQOCInfo")
            sink->ConnectionMadeNoQOCInfo(connection, NETWORK_ALIVE_LAN);
        else if (!alive && m == u"ConnectionLost")
            sink->ConnectionLost(connection, NETWORK_ALIVE_LAN);
        // No destination is watched, so the reachability methods are never called.
    }

    std::mutex m_lock;
    std::vector<Stored> m_subscriptions;
    std::shared_ptr<sens::NetworkSource> m_source;
    bool m_watching = false;
    bool m_starting = false; // a thread starts the source, outside the lock
    bool m_alive = false;
    std::u16string m_connection;
};

LRESULT DeliveryProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == kDeliverMessage) {
        Store::Get().Deliver(hwnd, wparam != 0);
        return 0;
    }
    // The window lives as long as its thread: a close from another process would end the
    // delivery of every event to the thread's subscribers.
    if (message == WM_CLOSE)
        return 0;
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// The calling thread's delivery window, made on first use; it lives as long as the thread.
HWND ApartmentWindow()
{
    thread_local HWND window = nullptr;
    if (window && IsWindow(window))
        return window;
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = DeliveryProc;
        wc.lpszClassName = kDeliveryClass;
        return RegisterClass(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    window = CreateWindowEx(0, kDeliveryClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    return window;
}

// "SubscriptionID={GUID}" with blanks allowed around the "=": the identifier, upper case; else
// the place where reading stopped.
std::optional<std::u16string> QueryId(const std::u16string& query, int* stopped)
{
    static const std::u16string key = u"SUBSCRIPTIONID";
    const std::u16string upper = Upper(query);
    std::size_t at = upper.find_first_not_of(u' ');
    if (at == std::u16string::npos || upper.compare(at, key.size(), key) != 0) {
        *stopped = static_cast<int>(at == std::u16string::npos ? 0 : at);
        return std::nullopt;
    }
    at = upper.find_first_not_of(u' ', at + key.size());
    if (at == std::u16string::npos || upper[at] != u'=') {
        *stopped = static_cast<int>(at == std::u16string::npos ? upper.size() : at);
        return std::nullopt;
    }
    at = upper.find_first_not_of(u' ', at + 1);
    const std::size_t end = upper.find_last_not_of(u' ');
    const std::u16string id = at == std::u16string::npos ? std::u16string() : upper.substr(at, end + 1 - at);
    if (!GuidFromString(FromUtf16Lossy(id))) {
        *stopped = static_cast<int>(at == std::u16string::npos ? upper.size() : at);
        return std::nullopt;
    }
    return id;
}

class EventSystem final : public Counted<IEventSystem> {
public:
    HRESULT Store(BSTR progid, IUnknown* object) override
    {
        if (!object)
            return E_POINTER;
        if (Text(progid) != PROGID_EventSubscription)
            return E_INVALIDARG;
        ComPtr<IEventSubscription> query;
        if (FAILED(object->QueryInterface(IID_IEventSubscription, reinterpret_cast<void**>(query.PutVoid()))))
            return E_INVALIDARG;
        BSTR id_text = nullptr, class_text = nullptr, method_text = nullptr;
        IUnknown* subscriber = nullptr;
        query->get_SubscriptionID(&id_text);
        query->get_EventClassID(&class_text);
        query->get_MethodName(&method_text);
        query->get_SubscriberInterface(&subscriber);
        const std::u16string id_string = Text(id_text), method = Text(method_text);
        const auto id = GuidFromString(FromUtf16Lossy(id_string));
        const auto event_class = GuidFromString(FromUtf16Lossy(Text(class_text)));
        SysFreeString(id_text);
        SysFreeString(class_text);
        SysFreeString(method_text);
        ComPtr<IUnknown> held(subscriber);
        if (subscriber)
            subscriber->Release(); // held has its own reference
        if (!id || !event_class || method.empty() || !held)
            return E_INVALIDARG;
        HWND apartment = ApartmentWindow();
        if (!apartment)
            return E_FAIL;
        return Store::Get().Add({Upper(id_string), method, *event_class, held, apartment});
    }

    HRESULT Remove(BSTR progid, BSTR query, int* error_index) override
    {
        if (Text(progid) != PROGID_EventSubscription)
            return E_INVALIDARG;
        int stopped = 0;
        const auto id = QueryId(Text(query), &stopped);
        if (!id) {
            if (error_index)
                *error_index = stopped;
            return EVENT_E_QUERYSYNTAX;
        }
        return Store::Get().RemoveById(*id) ? S_OK : EVENT_S_NOSUBSCRIBERS;
    }

private:
    REFIID Iid() const override { return IID_IEventSystem; }
};

template <class Object>
IClassFactory* FactoryOf()
{
    return ClassFactory::Create([](REFIID iid, void** object) {
        auto* made = new Object;
        const HRESULT hr = made->QueryInterface(iid, object);
        made->Release();
        return hr;
    });
}

// Both classes are there in every process that links the event system, as the system's are.
[[maybe_unused]] const bool g_registered = [] {
    CoRegisterSystemClass(CLSID_CEventSystem, FactoryOf<EventSystem>);
    CoRegisterSystemClass(CLSID_CEventSubscription, FactoryOf<EventSubscription>);
    return true;
}();

} // namespace

namespace sens {

void UseNetworkSource(std::shared_ptr<NetworkSource> source) { Store::Get().UseSource(std::move(source)); }

} // namespace sens

} // namespace win
