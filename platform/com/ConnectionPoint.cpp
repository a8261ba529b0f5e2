/*
 * Implements a connection point that keeps the sinks subscribed to one outgoing dispatch interface
 * and calls them through IDispatch::Invoke, plus an enumerator over a snapshot of those sinks. The
 * point borrows its owner's reference count, so it lives and dies with the container. Advise
 * stores each sink's pointer under a new cookie, and Unadvise or the destructor releases it; the
 * enumerator holds its own reference on every sink it copied.
 */
#include <platform/com/ConnectionPoint.h>

#include <atomic>
#include <new>

namespace win {
namespace {

class ConnectionEnumerator final : public IEnumConnections {
public:
    // Holds a reference to each sink for as long as it lives.
    ConnectionEnumerator(std::vector<CONNECTDATA> sinks, size_t at) : sinks_(std::move(sinks)), at_(at)
    {
        for (const CONNECTDATA& c : sinks_)
            c.pUnk->AddRef();
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_IEnumConnections)
            return *object = nullptr, E_NOINTERFACE;
        *object = static_cast<IEnumConnections*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT Next(ULONG count, CONNECTDATA* out, ULONG* fetched) override
    {
        // A single item may be fetched without a fetched count; asking for more than one needs it.
        if (!out || (count > 1 && !fetched))
            return E_POINTER;
        ULONG n = 0;
        for (; n < count && at_ < sinks_.size(); ++n, ++at_) {
            out[n] = sinks_[at_];
            out[n].pUnk->AddRef();
        }
        if (fetched)
            *fetched = n;
        // Each sink handed out gets its own reference. With three sinks, at_ 1 and count 5, two
        // are copied, fetched is 2 and the result is S_FALSE.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        // Clamps at the end: with three sinks, at_ 1 and count 5, left is 2, at_ becomes 3 and
        // S_FALSE says fewer were skipped than asked.
        const size_t left = sinks_.size() - at_;
        at_ += count < left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        at_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumConnections** copy) override
    {
        if (!copy)
            return E_POINTER;
        *copy = new (std::nothrow) ConnectionEnumerator(sinks_, at_);
        return *copy ? S_OK : E_OUTOFMEMORY;
    }

private:
    ~ConnectionEnumerator()
    {
        for (const CONNECTDATA& c : sinks_)
            c.pUnk->Release();
    }

    std::vector<CONNECTDATA> sinks_;
    size_t at_;
    std::atomic<ULONG> references_{1};
};

} // namespace

ConnectionPoint::ConnectionPoint(IConnectionPointContainer& owner, REFIID events) : owner_(owner), events_(events) {}

ConnectionPoint::~ConnectionPoint()
{
    for (const Sink& s : sinks_)
        s.sink->Release();
}

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Reference counting goes to the owner, so a reference to the point keeps the whole container
// alive.
ULONG ConnectionPoint::AddRef() { return owner_.AddRef(); }
ULONG ConnectionPoint::Release() { return owner_.Release(); }

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid)
{
    if (!iid)
        return E_POINTER;
    *iid = events_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    if (!container)
        return E_POINTER;
    *container = &owner_;
    owner_.AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!sink || !cookie)
        return E_POINTER;
    IDispatch* dispatch = nullptr;
    // The events IID is tried first and IDispatch second; whichever answers, its reference is the
    // one kept in sinks_.
    if (sink->QueryInterface(events_, reinterpret_cast<void**>(&dispatch)) != S_OK &&
        sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)) != S_OK)
        return CONNECT_E_CANNOTCONNECT;
    *cookie = next_cookie_++;
    sinks_.push_back({*cookie, dispatch});
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie)
{
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
        if (it->cookie == cookie) {
            IDispatch* sink = it->sink;
            // The entry is erased before the release so the list never holds a pointer whose
            // reference has been given back.
            sinks_.erase(it);
            sink->Release();
            return S_OK;
        }
    return CONNECT_E_NOCONNECTION;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections)
{
    if (!connections)
        return E_POINTER;
    std::vector<CONNECTDATA> sinks;
    for (const Sink& s : sinks_)
        sinks.push_back({s.sink, s.cookie});
    *connections = new (std::nothrow) ConnectionEnumerator(std::move(sinks), 0);
    return *connections ? S_OK : E_OUTOFMEMORY;
}

void ConnectionPoint::Fire(DISPID id, const std::vector<Variant>& args)
{
    // The sinks are held for the firing, so one that unadvises inside its handler stays alive
    // until the firing is over.
    std::vector<Sink> sinks = sinks_;
    for (const Sink& s : sinks)
        s.sink->AddRef();
    // DISPPARAMS wants the last argument first, so the arguments are reversed once and shared by
    // every sink.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    for (const Sink& s : sinks) {
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        Variant result;
        // Each sink's return value and failure are ignored; its result goes into a throwaway
        // Variant.
        s.sink->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    }
    for (const Sink& s : sinks)
        s.sink->Release();
}

} // namespace win
