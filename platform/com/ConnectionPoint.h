#pragma once

// Connection points: an object's outgoing interfaces, to which sinks subscribe with Advise and
// which the object calls when it fires an event. Our events are dispatch interfaces, so a sink
// is reached through IDispatch::Invoke.

#include <platform/com/Dispatch.h>

#include <vector>

namespace win {

class IConnectionPointContainer;
class IEnumConnections;
class IEnumConnectionPoints;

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
