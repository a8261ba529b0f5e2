#pragma once

// The part of the COM+ event system and of the system event notification service that our
// programs use: subscriptions to the network events, stored in the event system by a subscriber
// of the process's own, and the ISensNetwork calls they bring.
//
// CoCreateInstance(CLSID_CEventSystem) gives the store and CoCreateInstance(CLSID_CEventSubscription)
// a subscription to fill in. A subscription names its method of ISensNetwork and its subscriber
// object (a transient subscription); it holds the subscriber until it is removed or the process
// ends, so transient subscriptions end with their process, as on Windows. The calls arrive on the
// thread that stored the subscription, through its message loop (as in a single-threaded
// apartment), one posted message per network change, never inside a wait of that thread.
//
// Kept small: subscriptions live in the process that stored them; persistent subscriptions by
// subscriber CLSID, publisher filters, Query, and the logon and power events are not here. Remove
// takes the query "SubscriptionID={GUID}" (blanks around "=" allowed) and nothing else.

#include <platform/com/Bstr.h>
#include <platform/com/Unknown.h>

namespace win {

extern const CLSID CLSID_CEventSystem;
extern const CLSID CLSID_CEventSubscription;
extern const IID IID_IEventSystem;
extern const IID IID_IEventSubscription;
extern const IID IID_ISensNetwork;
// The event class of the network events.
extern const GUID SENSGUID_EVENTCLASS_NETWORK;

inline constexpr const char16_t* PROGID_EventSubscription = u"EventSystem.EventSubscription";

// Connection types of the network events.
inline constexpr ULONG NETWORK_ALIVE_LAN = 0x1;
inline constexpr ULONG NETWORK_ALIVE_WAN = 0x2;

// The quality of a connection that ConnectionMade reports.
struct SENS_QOCINFO {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwOutSpeed; // bits a second
    DWORD dwInSpeed;
};

// Success, but the query matched no subscription.
inline constexpr HRESULT EVENT_S_NOSUBSCRIBERS = 0x00040202;
inline constexpr HRESULT EVENT_E_QUERYSYNTAX = static_cast<HRESULT>(0x80040203);

class IEventSystem : public IUnknown {
public:
    // Stores an IEventSubscription under the program identifier PROGID_EventSubscription.
    virtual HRESULT Store(BSTR progid, IUnknown* object) = 0;
    // Removes the subscriptions the query names; *error_index (may be null) is where a bad
    // query stops being read.
    virtual HRESULT Remove(BSTR progid, BSTR query, int* error_index) = 0;

protected:
    ~IEventSystem() = default;
};

class IEventSubscription : public IUnknown {
public:
    virtual HRESULT get_SubscriptionID(BSTR* value) = 0;
    // The identifier in registry text form, "{XXXXXXXX-...}".
    virtual HRESULT put_SubscriptionID(BSTR value) = 0;
    virtual HRESULT get_SubscriptionName(BSTR* value) = 0;
    virtual HRESULT put_SubscriptionName(BSTR value) = 0;
    virtual HRESULT get_MethodName(BSTR* value) = 0;
    virtual HRESULT put_MethodName(BSTR value) = 0;
    virtual HRESULT get_EventClassID(BSTR* value) = 0;
    virtual HRESULT put_EventClassID(BSTR value) = 0;
    virtual HRESULT get_SubscriberInterface(IUnknown** value) = 0;
    virtual HRESULT put_SubscriberInterface(IUnknown* value) = 0;

protected:
    ~IEventSubscription() = default;
};

class ISensNetwork : public IUnknown {
public:
    virtual HRESULT ConnectionMade(BSTR connection, ULONG type, SENS_QOCINFO* quality) = 0;
    virtual HRESULT ConnectionMadeNoQOCInfo(BSTR connection, ULONG type) = 0;
    virtual HRESULT ConnectionLost(BSTR connection, ULONG type) = 0;
    virtual HRESULT DestinationReachable(BSTR destination, BSTR connection, ULONG type, SENS_QOCINFO* quality) = 0;
    virtual HRESULT DestinationReachableNoQOCInfo(BSTR destination, BSTR connection, ULONG type) = 0;

protected:
    ~ISensNetwork() = default;
};

} // namespace win
