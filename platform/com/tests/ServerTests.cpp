/*
 * Exercises the COM runtime's server side: a test DLL copied into a temporary prefix is registered
 * and unregistered through its exported entries, created by ProgID and driven through IDispatch
 * with an event sink attached. Other tests check the codes for missing servers, uninitialised or
 * re-initialised threads and local-server class objects, and, with a Gate that parks a call until
 * the test opens it, that no other thread waits while the runtime calls out. The last test checks
 * GetServedClassObject, which maps a server's CLSIDs to creation functions and counts LockServer.
 */
#include "RecordingSink.h"
#include "TempPrefix.h"

#include <platform/com/Com.h>
#include <platform/com/ComponentCategories.h>
#include <platform/com/ConnectionPoint.h>
#include <platform/com/InprocServer.h>
#include <platform/com/RegistryText.h>

#include <platform/kernel/Module.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

using namespace win;

namespace {

const CLSID kCounter = {0x2A1F0C3B, 0x5D21, 0x4E0A, {0x9B, 0x11, 0x3C, 0x55, 0x10, 0x6E, 0x7A, 0x01}};
const IID kCounterEvents = {0x2A1F0C3B, 0x5D21, 0x4E0A, {0x9B, 0x11, 0x3C, 0x55, 0x10, 0x6E, 0x7A, 0x02}};
const CATID kTestCategory = {0x2A1F0C3B, 0x5D21, 0x4E0A, {0x9B, 0x11, 0x3C, 0x55, 0x10, 0x6E, 0x7A, 0x03}};
const char* const kServerPath = "C:\\Program Files\\ComTest\\ComTest.dll";

// A prefix with the test server installed as a .dll, COM initialised on this thread.
class InstalledServer : public ::testing::Test {
protected:
    // The copy lands where kServerPath points inside the prefix's drive C, so the paths the server
    // registers name a file that exists.
    void SetUp() override
    {
        std::filesystem::path folder = prefix_.DriveC() + "/Program Files/ComTest";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(COM_TEST_SERVER, folder / "ComTest.dll");
        // S_OK rather than S_FALSE shows each test starts on an uninitialised thread.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override
    {
        // Lets the runtime unload the server before the thread's COM goes.
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    // Loads the DLL for one call and frees it again; both register entries share one signature, so
    // one cast serves. A failed load or lookup gives E_FAIL.
    HRESULT CallEntry(const char* name)
    {
        HMODULE module = LoadLibrary(kServerPath);
        if (!module)
            return E_FAIL;
        auto entry = reinterpret_cast<DllRegisterServerProc>(GetProcAddress(module, name));
        HRESULT hr = entry ? entry() : E_FAIL;
        FreeLibrary(module);
        return hr;
    }

    comtest::TempPrefix prefix_;
};

TEST_F(InstalledServer, RegisterWritesTheClassAndItsProgIds)
{
    ASSERT_EQ(CallEntry("DllRegisterServer"), S_OK);
    std::string key = "CLSID\\" + GuidToString(kCounter);
    // The default value is the installed DLL's Windows path.
    EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, key + "\\InprocServer32", ""), kServerPath);
    EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    // The version-independent ProgID leads to the versioned one through CurVer.
    EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, "ComTest.Counter\\CurVer", ""), "ComTest.Counter.1");
    EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, key, "AppID"), "{2A1F0C3B-5D21-4E0A-9B11-3C55106E7A04}");
    EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, "AppID\\ComTest.dll", "AppID"), "{2A1F0C3B-5D21-4E0A-9B11-3C55106E7A04}");
    LPOLESTR prog_id = nullptr;
    // The string is task memory, freed below.
    ASSERT_EQ(ProgIDFromCLSID(kCounter, &prog_id), S_OK);
    EXPECT_EQ(std::u16string(prog_id), u"ComTest.Counter.1");
    CoTaskMemFree(prog_id);
}

TEST_F(InstalledServer, CreatedByProgIdAndDrivenThroughDispatch)
{
    ASSERT_EQ(CallEntry("DllRegisterServer"), S_OK);
    CLSID clsid{};
    // The lower-case, version-independent ProgID still resolves.
    ASSERT_EQ(CLSIDFromProgID(u"comtest.counter", &clsid), S_OK);
    ASSERT_EQ(clsid, kCounter);
    ComPtr<IDispatch> counter;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, counter.PutVoid()), S_OK);

    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(counter.As(IID_IConnectionPointContainer, container), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(kCounterEvents, point.Put()), S_OK);
    comtest::RecordingSink sink;
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);

    Variant start(LONG{40});
    // Upper-case VALUE finds the property; the counter starts at 40.
    ASSERT_EQ(DispatchByName(counter.Get(), u"VALUE", DISPATCH_PROPERTYPUT, &start, 1, nullptr), S_OK);
    Variant total;
    // args[1] becomes a by-reference slot through which add writes total.
    Variant args[2] = {Variant(u"2"), Variant()};
    args[1].vt = VT_BYREF | VT_VARIANT;
    args[1].pvarVal = &total;
    Variant result;
    // The text "2" is taken as a number: add returns it and writes the new total, 42.
    ASSERT_EQ(DispatchByName(counter.Get(), u"add", DISPATCH_METHOD, args, 2, &result), S_OK);
    // Leaves args[1] empty so its destructor's VariantClear has nothing to act on.
    args[1].vt = VT_EMPTY;
    EXPECT_EQ(total.lVal, 42);
    EXPECT_EQ(result.lVal, 2);
    ASSERT_EQ(sink.calls.size(), 1u);
    // One event, carrying the total as text.
    EXPECT_EQ(sink.calls[0].args, std::vector<std::string>{"42"});

    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    // Unadvise gave back the reference the point took on the sink.
    EXPECT_EQ(sink.references, 1u);
}

TEST_F(InstalledServer, UnregisterRemovesTheClassButLeavesTheCategory)
{
    ASSERT_EQ(CallEntry("DllRegisterServer"), S_OK);
    // Registering over an existing registration must succeed too.
    ASSERT_EQ(CallEntry("DllRegisterServer"), S_OK);
    std::string category = "Component Categories\\" + GuidToString(kTestCategory);
    EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, category, "409"), "Test objects");
    EXPECT_TRUE(IsClassOfCategory(kCounter, kTestCategory));

    ASSERT_EQ(CallEntry("DllUnregisterServer"), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(kCounter)));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "ComTest.Counter"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "ComTest.Counter.1"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "AppID\\ComTest.dll"));
    // The category outlives the class.
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, category));
    ComPtr<IUnknown> none;
    EXPECT_EQ(CoCreateInstance(kCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, none.PutVoid()), REGDB_E_CLASSNOTREG);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"ComTest.Counter", &clsid), CO_E_CLASSSTRING);
}

TEST_F(InstalledServer, MissingOrBrokenServersHaveTheirCodes)
{
    std::string key = "CLSID\\" + GuidToString(kCounter) + "\\InprocServer32";
    ASSERT_TRUE(WriteRegistryText(HKEY_CLASSES_ROOT, key, "", "C:\\nowhere\\gone.dll"));
    ComPtr<IUnknown> none;
    EXPECT_EQ(CoCreateInstance(kCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, none.PutVoid()), CO_E_DLLNOTFOUND);
    // Only a local server is asked for: the in-process entry is not looked at.
    EXPECT_EQ(CoCreateInstance(kCounter, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, none.PutVoid()), REGDB_E_CLASSNOTREG);
}

TEST(ComRuntime, NeedsInitialisationAndCountsIt)
{
    ComPtr<IUnknown> none;
    // Any creation before CoInitialize fails with this code.
    EXPECT_EQ(CoCreateInstance(kCounter, nullptr, CLSCTX_ALL, IID_IUnknown, none.PutVoid()), CO_E_NOTINITIALIZED);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // A second initialisation of the same kind succeeds with S_FALSE and is counted, so it needs
    // its own uninitialise.
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    // A multithreaded request on a single-threaded thread is refused and counts for nothing, so
    // only two uninitialise calls follow.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    OleUninitialize();
    CoUninitialize();
}

TEST(ComRuntime, LocalServerClassObjectsAreFoundUntilRevoked)
{
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    int made = 0;
    // Every creation bumps made and fails with E_NOINTERFACE.
    ClassFactory* factory = ClassFactory::Create([&](REFIID, void** out) {
        ++made;
        *out = nullptr;
        return E_NOINTERFACE;
    });
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(kCounter, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    // A second registration of the same CLSID and context is refused while the first stands.
    EXPECT_EQ(CoRegisterClassObject(kCounter, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), CO_E_OBJISREG);
    ComPtr<IUnknown> none;
    // The factory is found and its failure passed back; made shows it ran once.
    EXPECT_EQ(CoCreateInstance(kCounter, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, none.PutVoid()), E_NOINTERFACE);
    EXPECT_EQ(made, 1);
    ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    EXPECT_EQ(CoCreateInstance(kCounter, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, none.PutVoid()), REGDB_E_CLASSNOTREG);
    // Gives back the reference Create handed out.
    factory->Release();
    CoUninitialize();
}

namespace {

const CLSID kWaiting = {0x2A1F0C3B, 0x5D21, 0x4E0A, {0x9B, 0x11, 0x3C, 0x55, 0x10, 0x6E, 0x7A, 0x11}};
const CLSID kOther = {0x2A1F0C3B, 0x5D21, 0x4E0A, {0x9B, 0x11, 0x3C, 0x55, 0x10, 0x6E, 0x7A, 0x12}};

// Where the runtime calls out, a call that waits until the test lets it go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false, entered = false, open = false;
    // Blocks only while armed: marks entry, wakes WaitEntered, then waits for Open, at most 10
    // seconds so a stuck runtime fails the test instead of hanging it.
    void Pass()
    {
        std::unique_lock lock(mutex);
        if (!armed)
            return;
        entered = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return open; });
    }
    // False when no call reached Pass within 10 seconds.
    bool WaitEntered()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; });
    }
    void Open()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};
// Global because the callbacks given to the runtime capture nothing; each case points it at its
// own gate.
Gate* g_gate = nullptr;

class WaitingObject final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid != IID_IUnknown)
            return *out = nullptr, E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    // Every reference the runtime takes passes the gate, so an armed gate parks that thread.
    ULONG AddRef() override
    {
        g_gate->Pass();
        return ++references;
    }
    ULONG Release() override { return --references; }
    // Atomic because the waiter and this thread both count.
    std::atomic<ULONG> references{1};
};

} // namespace

// No call out of the runtime is made under its lock: while a factory or an object's AddRef
// waits, another thread registers and revokes a class at once.
TEST(ComRuntime, AWaitingFactoryOrObjectHoldsUpNoOtherThread)
{
    WaitingObject object;
    DWORD waiting_cookie = 0;
    struct Case {
        const char* name;
        std::function<void()> prepare; // on this thread, the gate not armed yet
        std::function<void()> wait;    // on a thread of its own, through the gate
        std::function<void()> finish;
    } cases[] = {
        {"a system class's factory", [] {
             // Called by the runtime from CoGetClassObject; parks there, then returns no factory.
             CoRegisterSystemClass(kWaiting, []() -> IClassFactory* {
                 g_gate->Pass();
                 return nullptr;
             });
         },
         [] {
             ComPtr<IUnknown> none;
             CoGetClassObject(kWaiting, CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown, none.PutVoid());
         },
         [] {}},
        {"a registered class object's AddRef",
         [&] { CoRegisterClassObject(kWaiting, &object, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &waiting_cookie); },
         [] {
             ComPtr<IUnknown> found;
             // The found object gets AddRef, which parks in the gate.
             CoGetClassObject(kWaiting, CLSCTX_LOCAL_SERVER, nullptr, IID_IUnknown, found.PutVoid());
         },
         [&] { EXPECT_EQ(CoRevokeClassObject(waiting_cookie), S_OK); }},
        {"an AddRef of an object being registered", [] {},
         [&] {
             DWORD cookie = 0;
             // Registration takes a reference on object, which parks; its context differs from the
             // main thread's kOther registration, so both can stand.
             if (CoRegisterClassObject(kOther, &object, CLSCTX_INPROC_HANDLER, REGCLS_MULTIPLEUSE, &cookie) == S_OK)
                 CoRevokeClassObject(cookie);
         },
         [] {}},
    };
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    for (Case& c : cases) {
        Gate gate;
        g_gate = &gate;
        // Runs unarmed, so a registration here takes its reference without stopping.
        c.prepare();
        gate.armed = true;
        std::thread waiter([&] {
            CoInitialize(nullptr);
            c.wait();
            CoUninitialize();
        });
        // Waits until the waiter is parked inside the runtime's call out.
        const bool entered = gate.WaitEntered();
        const auto start = std::chrono::steady_clock::now();
        ClassFactory* plain = ClassFactory::Create([](REFIID, void** out) { return *out = nullptr, E_NOINTERFACE; });
        DWORD cookie = 0;
        // Must finish while the waiter is parked; a lock held across the call out would stall it
        // for the gate's 10 seconds, failing the one-second check.
        EXPECT_EQ(CoRegisterClassObject(kOther, plain, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK) << c.name;
        EXPECT_EQ(CoRevokeClassObject(cookie), S_OK) << c.name;
        const auto spent = std::chrono::steady_clock::now() - start;
        // Opened before join, else join would wait out the gate's timeout.
        gate.Open();
        waiter.join();
        plain->Release();
        // Revokes what prepare registered, once the waiter has let go.
        c.finish();
        EXPECT_TRUE(entered) << c.name;
        EXPECT_LT(spent, std::chrono::seconds(1)) << c.name;
        {
            std::lock_guard lock(gate.mutex);
            // Until here any Pass returns at once, the gate being open.
            gate.armed = false;
        }
    }
    g_gate = nullptr;
    CoUninitialize();
    // Every reference the runtime took across the three cases has come back.
    EXPECT_EQ(object.references, 1u);
}

// A server's class object is served for its own classes only, each with its own creation
// function, and its LockServer counts for the server.
TEST(InprocServer, AClassObjectIsServedForTheServersOwnClassesOnly)
{
    const CLSID other = {0x2A1F0C3B, 0x5D21, 0x4E0A, {0x9B, 0x11, 0x3C, 0x55, 0x10, 0x6E, 0x7A, 0x04}};
    std::atomic<long> locks{0};
    int made = 0, made_other = 0;
    // Makes a creation function that counts its calls in the given counter and fails with
    // E_NOINTERFACE.
    auto create = [&](int& count) {
        return [&count](REFIID, void** out) {
            ++count;
            *out = nullptr;
            return E_NOINTERFACE;
        };
    };
    // Builds the server's class list on each call: two classes with their own counters, sharing
    // one lock count.
    const auto served = [&](REFCLSID clsid, void** object) {
        return GetServedClassObject({{other, create(made_other)}, {kCounter, create(made)}}, &locks, clsid, IID_IClassFactory,
                                    object);
    };
    const CLSID unknown = {0x2A1F0C3B, 0x5D21, 0x4E0A, {0x9B, 0x11, 0x3C, 0x55, 0x10, 0x6E, 0x7A, 0x05}};
    // Pre-set to non-null so the failure is seen to clear it.
    void* object = &locks;
    EXPECT_EQ(served(unknown, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(served(kCounter, nullptr), E_POINTER);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(served(kCounter, factory.PutVoid()), S_OK);
    ComPtr<IUnknown> none;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, none.PutVoid()), E_NOINTERFACE);
    // Only kCounter's function ran, though the list holds both classes.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(made_other, 0);
    // LockServer adds to and takes from the count the server was given.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(locks, 0);
}

} // namespace
