#include "ZuntSensNet.h"

#include <ZuntNotiClient/NotiMessages.h>
#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <platform/com/Com.h>
#include <platform/com/ComErrors.h>
#include <platform/sens/EventSystem.h>
#include <platform/user/User.h>
#include <shared/channels/ZuntChannels.h>

#include <atomic>
#include <exception>
#include <string>

using namespace win;

namespace {

// The event system, from RegisterSubscription until UnregisterSubscription is done with it.
ComPtr<IEventSystem> g_event_system;
UINT_PTR g_relogin_timer = 0;

HWND MainWindow() { return FindWindow(zunt::kNotifierWindowClass, nullptr); }

void ReloginNow(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    if (id == g_relogin_timer)
        g_relogin_timer = 0;
    SendMessage(MainWindow(), WMZ_RELOGIN, 0, 0);
}

// The receiver; its state is the process's network state, not its own.
class CZuntSensNet final : public ISensNetwork {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // IZuntSensNet adds nothing to IUnknown, so one interface pointer serves all three.
        if (iid == IID_IUnknown || iid == IID_IZuntSensNet || iid == IID_ISensNetwork) {
            *object = static_cast<ISensNetwork*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        ULONG left = --m_references;
        if (!left)
            delete this;
        return left;
    }

    HRESULT ConnectionMade(BSTR, ULONG, SENS_QOCINFO*) override { return NetworkBack(); }
    HRESULT ConnectionMadeNoQOCInfo(BSTR, ULONG) override { return NetworkBack(); }
    HRESULT ConnectionLost(BSTR, ULONG) override
    {
        // The main window signs out at its next hit test, or when the network returns.
        SetProcessNetworkState(kNetworkLost);
        return E_NOTIMPL;
    }
    HRESULT DestinationReachable(BSTR, BSTR, ULONG, SENS_QOCINFO*) override { return E_NOTIMPL; }
    HRESULT DestinationReachableNoQOCInfo(BSTR, BSTR, ULONG) override { return E_NOTIMPL; }

private:
    ~CZuntSensNet() = default;

    // A loss nobody acted on is signed out first; then, after a short pause that the UI thread
    // spends in its message loop, the stored account signs in again. The state is 200 at once,
    // so the second of the two connection-made calls of one return does nothing.
    static HRESULT NetworkBack()
    {
        const int state = ProcessNetworkState();
        if (state == kNetworkLost)
            SendMessage(MainWindow(), WMZ_LOGOUT, 1, 0);
        if (state == kNetworkLost || state == kNetworkLossActedOn) {
            SetProcessNetworkState(kNetworkBack);
            if (g_relogin_timer)
                KillTimer(nullptr, g_relogin_timer);
            g_relogin_timer = SetTimer(nullptr, 0, kReloginDelayMs, ReloginNow);
        }
        return E_NOTIMPL;
    }

    std::atomic<ULONG> m_references{1};
};

std::u16string Wide(const char* text)
{
    std::u16string out;
    for (const char* p = text; *p; ++p)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return out;
}

// One row: made, filled, stored and released; false at the first failure.
bool StoreRow(const SensSubscriptionRow& row, IUnknown* subscriber)
{
    ComPtr<IEventSubscription> subscription;
    if (FAILED(CoCreateInstance(CLSID_CEventSubscription, nullptr, CLSCTX_SERVER, IID_IEventSubscription,
                                reinterpret_cast<void**>(subscription.PutVoid()))) ||
        !subscription)
        return false;
    const Bstr event_class = Bstr::FromUtf8(GuidToString(SENSGUID_EVENTCLASS_NETWORK));
    if (FAILED(subscription->put_SubscriptionID(Bstr(Wide(row.id)).Get())) ||
        FAILED(subscription->put_SubscriptionName(Bstr(Wide(row.name)).Get())) ||
        FAILED(subscription->put_MethodName(Bstr(Wide(row.method)).Get())) ||
        FAILED(subscription->put_EventClassID(event_class.Get())) ||
        FAILED(subscription->put_SubscriberInterface(subscriber)))
        return false;
    try {
        return SUCCEEDED(g_event_system->Store(Bstr(PROGID_EventSubscription).Get(), subscription.Get()));
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

IClassFactory* CreateZuntSensNetFactory()
{
    return ClassFactory::Create([](REFIID iid, void** object) {
        auto* receiver = new CZuntSensNet;
        HRESULT hr = receiver->QueryInterface(iid, object);
        receiver->Release();
        return hr;
    });
}

BOOL RegisterSubscription()
{
    g_event_system = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CEventSystem, nullptr, CLSCTX_SERVER, IID_IEventSystem,
                                reinterpret_cast<void**>(g_event_system.PutVoid()))) ||
        !g_event_system)
        return FALSE;
    ComPtr<IUnknown> subscriber;
    if (FAILED(CoCreateInstance(CLSID_ZuntSensNet, nullptr, CLSCTX_SERVER, IID_IZuntSensNet,
                                reinterpret_cast<void**>(subscriber.PutVoid()))) ||
        !subscriber)
        return FALSE;
    for (const SensSubscriptionRow& row : kSensSubscriptions)
        if (!StoreRow(row, subscriber.Get()))
            return FALSE;
    return TRUE;
}

BOOL UnregisterSubscription()
{
    if (!g_event_system)
        return FALSE;
    for (const SensSubscriptionRow& row : kSensSubscriptions) {
        const std::u16string query = u"SubscriptionID=" + Wide(row.id);
        if (FAILED(g_event_system->Remove(Bstr(PROGID_EventSubscription).Get(), Bstr(query).Get(), nullptr)))
            return FALSE;
    }
    g_event_system = nullptr;
    if (g_relogin_timer) {
        KillTimer(nullptr, g_relogin_timer);
        g_relogin_timer = 0;
    }
    return TRUE;
}
