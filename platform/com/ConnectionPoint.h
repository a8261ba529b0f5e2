#pragma once

// Connection points: an object's outgoing interfaces, to which sinks subscribe with Advise and
// which the object calls when it fires an event. Our events are dispatch interfaces, so a sink
// is reached through IDispatch::Invoke.

#include <platform/com/Dispatch.h>

#include <string>
#include <vector>

namespace win {

class IConnectionPointContainer;
class IEnumConnectionPoints;

inline constexpr IID IID_IEnumConnections = {0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// One sink of a connection point; the enumerator's caller releases pUnk.
struct CONNECTDATA {
    IUnknown* pUnk;
    DWORD dwCookie;
};

// The sinks of a point as they stood when the enumerator was made.
class IEnumConnections : public IUnknown {
public:
    // S_FALSE when fewer than count were left.
    virtual HRESULT Next(ULONG count, CONNECTDATA* out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections** copy) = 0;

protected:
    ~IEnumConnections() = default;
};

class IConnectionPoint : public IUnknown {
public:
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;

protected:
    ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
public:
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

// One outgoing dispatch interface of an object. It lives inside its owner and shares the owner's
// reference count; the owner answers FindConnectionPoint with it.
class ConnectionPoint : public IConnectionPoint {
public:
    // Hosts name the events from the owner's type information (IProvideClassInfo).
    ConnectionPoint(IConnectionPointContainer& owner, REFIID events);
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    // The sink must answer the events' IID or IDispatch; CONNECT_E_CANNOTCONNECT otherwise.
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(IEnumConnections** connections) override;

    REFIID Events() const { return events_; }
    size_t SinkCount() const { return sinks_.size(); }
    // Calls the event on every sink, in the order they advised; args in natural order. A sink
    // that advises or unadvises from inside the event changes only later firings.
    void Fire(DISPID id, const std::vector<Variant>& args);

private:
    struct Sink {
        DWORD cookie;
        IDispatch* sink;
    };

    IConnectionPointContainer& owner_;
    IID events_;
    std::vector<Sink> sinks_;
    DWORD next_cookie_ = 1;
};

} // namespace win
