// A small in-process server for the COM tests: one class, "ComTest.Counter", with a dispatch
// interface (a method with an out argument, a property) and one event interface.

#include <platform/com/ClassFactory.h>
#include <platform/com/ClassRegistration.h>
#include <platform/com/ComponentCategories.h>
#include <platform/com/ConnectionPoint.h>
#include <platform/com/DispatchTable.h>

#include <platform/kernel/Module.h>

#include <dlfcn.h>

#include <atomic>

using namespace win;

namespace {

// The four identifiers of this server: the class, its event interface, the application id and the
// component category. Each is used both when registering and when answering requests.
constexpr CLSID kCounterClsid = {0x2A1F0C3B, 0x5D21, 0x4E0A, {0x9B, 0x11, 0x3C, 0x55, 0x10, 0x6E, 0x7A, 0x01}};
constexpr IID kCounterEvents = {0x2A1F0C3B, 0x5D21, 0x4E0A, {0x9B, 0x11, 0x3C, 0x55, 0x10, 0x6E, 0x7A, 0x02}};
constexpr GUID kTestAppId = {0x2A1F0C3B, 0x5D21, 0x4E0A, {0x9B, 0x11, 0x3C, 0x55, 0x10, 0x6E, 0x7A, 0x04}};
constexpr CATID kTestCategory = {0x2A1F0C3B, 0x5D21, 0x4E0A, {0x9B, 0x11, 0x3C, 0x55, 0x10, 0x6E, 0x7A, 0x03}};

// These count live Counter objects and outstanding server locks. DllCanUnloadNow answers S_OK only
// while both are zero.
std::atomic<long> objects{0};
std::atomic<long> locks{0};

// Members are served through Table(), and one connection point is handed out for kCounterEvents.
// IUnknown resolves to the IDispatch base, so both requests give the same pointer.
class Counter final : public DispatchObject<Counter>, public IConnectionPointContainer {
public:
    // events_ is given this object as its container. Each Counter counts in objects from here
    // until its destructor runs.
    Counter() : events_(*this, kCounterEvents) { ++objects; }
    ~Counter() { --objects; }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch)
            *object = static_cast<IDispatch*>(this);
        else if (iid == IID_IConnectionPointContainer)
            *object = static_cast<IConnectionPointContainer*>(this);
        else
            return *object = nullptr, E_NOINTERFACE;
        // A successful lookup returns a new reference, which the caller must release.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        // When the last reference goes the object deletes itself, so nothing may touch its members
        // after that.
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override
    {
        if (!point)
            return E_POINTER;
        if (iid != kCounterEvents)
            return *point = nullptr, CONNECT_E_NOCONNECTION;
        *point = &events_;
        // events_ lives inside the Counter, so the reference handed out with it is taken on the
        // Counter itself.
        AddRef();
        return S_OK;
    }

    // Add(amount, [out] total): adds, writes the new total through the out argument, returns the
    // amount back and fires Changed(total).
    HRESULT Add(DispatchCall& call)
    {
        LONG amount = 0;
        // Argument 0 is the amount. A non-long argument stops the call before the total changes.
        if (HRESULT hr = call.GetLong(0, amount); FAILED(hr))
            return hr;
        value_ += amount;
        // The out argument is optional. If writing it fails, the total has already been raised and
        // no event fires. Example: with total 5, Add(3) leaves 8, writes 8 out, returns 3 and
        // fires Changed(8).
        if (call.Count() > 1)
            if (HRESULT hr = call.SetOut(1, Variant(value_)); FAILED(hr))
                return hr;
        call.SetResult(amount);
        events_.Fire(1, {Variant(value_)});
        return S_OK;
    }

    static const DispatchTable<Counter>& Table()
    {
        // Built once on first use. The property get and put share DISPID 2 and are told apart by
        // the dispatch flag.
        static const DispatchTable<Counter> table{{
            {1, u"Add", DISPATCH_METHOD, [](Counter& c, DispatchCall& call) { return c.Add(call); }},
            {2, u"Value", DISPATCH_PROPERTYGET,
             [](Counter& c, DispatchCall& call) {
                 call.SetResult(c.value_);
                 return S_OK;
             }},
            {2, u"Value", DISPATCH_PROPERTYPUT,
             [](Counter& c, DispatchCall& call) {
                 const VARIANT* v = call.PutValue();
                 // A missing value, or one ToLong cannot convert, is reported as a type mismatch.
                 return v && Variant(*v).ToLong(c.value_) ? S_OK : DISP_E_TYPEMISMATCH;
             }},
        }};
        return table;
    }

private:
    // Starts at 1 for the reference the creator holds.
    std::atomic<ULONG> references_{1};
    LONG value_ = 0;
    ConnectionPoint events_;
};

// dladdr finds the module containing this function, then GetModuleFileName gives that module's
// path. A zero length yields an empty string.
std::string own_path()
{
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&own_path), &info);
    char path[MAX_PATH];
    DWORD n = GetModuleFileName(reinterpret_cast<HMODULE>(info.dli_fbase), path, sizeof path);
    return std::string(path, n);
}

// Built the same way for DllRegisterServer and DllUnregisterServer, so both address the same keys.
ClassRegistration registration()
{
    ClassRegistration r;
    r.clsid = kCounterClsid;
    r.description = "Counter Class";
    r.server_path = own_path();
    r.prog_id = "ComTest.Counter.1";
    r.version_independent_prog_id = "ComTest.Counter";
    r.programmable = true;
    r.app_id = kTestAppId;
    return r;
}

} // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Only the Counter class is served. *object is already null for every failure return.
    if (clsid != kCounterClsid)
        return CLASS_E_CLASSNOTAVAILABLE;
    ClassFactory* factory = ClassFactory::Create(
        [](REFIID wanted, void** out) {
            // The new Counter holds one reference and QueryInterface adds the caller's. Release
            // then drops the creator's, so a failed query deletes the object.
            Counter* counter = new Counter;
            HRESULT hr = counter->QueryInterface(wanted, out);
            counter->Release();
            return hr;
        },
        &locks);
    // The factory follows the same pattern: it survives only if the query hands a reference to the
    // caller.
    HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

extern "C" HRESULT DllCanUnloadNow() { return objects == 0 && locks == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT DllRegisterServer()
{
    // Any failing step returns SELFREG_E_CLASS. The application id and the class come first, then
    // the category, which the class is then marked as implementing.
    if (FAILED(RegisterAppId(kTestAppId, "ComTest", "ComTest.dll")) || FAILED(RegisterComClass(registration())))
        return SELFREG_E_CLASS;
    if (FAILED(RegisterCategories({{kTestCategory, 0x409, u"Test objects"}})) ||
        FAILED(RegisterClassImplCategories(kCounterClsid, {kTestCategory})))
        return SELFREG_E_CLASS;
    return S_OK;
}

extern "C" HRESULT DllUnregisterServer()
{
    HRESULT hr = UnregisterComClass(registration());
    // The application id is removed only after the class is; otherwise the class's error is
    // returned.
    return SUCCEEDED(hr) ? UnregisterAppId("ComTest.dll") : hr;
}
