#include <platform/com/Com.h>

#include <platform/com/RegistryText.h>

#include <platform/base/Text.h>
#include <platform/kernel/Module.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace win {
namespace {

struct Apartment {
    int depth = 0;
    DWORD model = COINIT_APARTMENTTHREADED;
};
thread_local Apartment apartment;

// The runtime's reference to a registered class object. Whoever drops the last copy releases
// it, never under the lock: a lookup holds a copy while it calls AddRef outside the lock.
struct ClassHold {
    IUnknown* object;
    explicit ClassHold(IUnknown* o) : object(o) {}
    ~ClassHold() { object->Release(); }
    ClassHold(const ClassHold&) = delete;
    ClassHold& operator=(const ClassHold&) = delete;
};

struct ClassEntry {
    DWORD cookie;
    CLSID clsid;
    std::shared_ptr<ClassHold> object;
    DWORD context;
};

struct Library {
    std::string path;
    HMODULE module;
    unsigned handed_out = 0; // counts the lookups, so that an unload check sees one since it began
    bool checking = false;   // a CoFreeUnusedLibraries is asking it; only that one may unload it
};

// The lock guards the tables only: no factory, AddRef, Release, dlopen or DllCanUnloadNow is
// called under it, since each may come back into the runtime (a library's constructors register
// classes) or wait.
struct Runtime {
    std::mutex lock;
    std::vector<ClassEntry> classes;
    std::vector<Library> libraries;
    DWORD next_cookie = 1;
};

Runtime& runtime()
{
    static Runtime* r = new Runtime;
    return *r;
}

// Classes the platform's own libraries serve, registered while they load; under the runtime's lock.
struct SystemClass {
    CLSID clsid;
    IClassFactory* (*make)();
};

std::vector<SystemClass>& system_classes()
{
    static auto* classes = new std::vector<SystemClass>;
    return *classes;
}

// A registered class object for the context, referenced for the caller, or null.
IUnknown* find_registered(REFCLSID clsid, DWORD context)
{
    Runtime& r = runtime();
    IClassFactory* (*make)() = nullptr;
    std::shared_ptr<ClassHold> held;
    {
        std::lock_guard guard(r.lock);
        for (const SystemClass& e : system_classes())
            if (e.clsid == clsid && (context & CLSCTX_INPROC_SERVER)) {
                make = e.make;
                break;
            }
        if (!make)
            for (const ClassEntry& e : r.classes)
                if (e.clsid == clsid && (e.context & context)) {
                    held = e.object;
                    break;
                }
    }
    if (make)
        return make();
    if (!held)
        return nullptr;
    held->object->AddRef();
    return held->object;
}

HMODULE load_server(const std::string& path)
{
    Runtime& r = runtime();
    {
        std::lock_guard guard(r.lock);
        for (Library& l : r.libraries)
            if (EqualsNoCase(l.path, path)) {
                ++l.handed_out;
                return l.module;
            }
    }
    HMODULE module = LoadLibrary(path.c_str());
    if (!module)
        return nullptr;
    HMODULE loaded_twice = nullptr;
    {
        std::lock_guard guard(r.lock);
        for (Library& l : r.libraries)
            if (EqualsNoCase(l.path, path)) {
                ++l.handed_out;
                loaded_twice = module; // another thread loaded it meanwhile; the loader counts both
                module = l.module;
                break;
            }
        if (!loaded_twice)
            r.libraries.push_back({path, module, 1, false});
    }
    if (loaded_twice)
        FreeLibrary(loaded_twice);
    return module;
}

HRESULT inproc_class_object(REFCLSID clsid, REFIID iid, void** object)
{
    auto path = ReadRegistryText(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(clsid) + "\\InprocServer32", "");
    if (!path || path->empty())
        return REGDB_E_CLASSNOTREG;
    HMODULE module = load_server(*path);
    if (!module)
        return CO_E_DLLNOTFOUND;
    auto entry = reinterpret_cast<DllGetClassObjectProc>(GetProcAddress(module, "DllGetClassObject"));
    if (!entry)
        return CO_E_ERRORINDLL;
    return entry(clsid, iid, object);
}

} // namespace

HRESULT CoInitializeEx(void*, DWORD flags)
{
    DWORD model = flags & COINIT_APARTMENTTHREADED;
    if (apartment.depth > 0 && apartment.model != model)
        return RPC_E_CHANGED_MODE;
    apartment.model = model;
    return apartment.depth++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize()
{
    if (apartment.depth > 0)
        --apartment.depth;
}

HRESULT OleInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }
void OleUninitialize() { CoUninitialize(); }

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (apartment.depth == 0)
        return CO_E_NOTINITIALIZED;
    if (IUnknown* registered = find_registered(clsid, context)) {
        HRESULT hr = registered->QueryInterface(iid, object);
        registered->Release();
        return hr;
    }
    if (context & CLSCTX_INPROC_SERVER)
        return inproc_class_object(clsid, iid, object);
    return REGDB_E_CLASSNOTREG;
}

void CoRegisterSystemClass(REFCLSID clsid, IClassFactory* (*make)())
{
    Runtime& r = runtime();
    std::lock_guard guard(r.lock);
    system_classes().push_back({clsid, make});
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ComPtr<IClassFactory> factory;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.PutVoid());
    if (FAILED(hr))
        return hr;
    return factory->CreateInstance(outer, iid, object);
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD context, DWORD, DWORD* cookie)
{
    if (!object || !cookie)
        return E_INVALIDARG;
    if (apartment.depth == 0)
        return CO_E_NOTINITIALIZED;
    object->AddRef();
    auto held = std::make_shared<ClassHold>(object); // released outside the lock when refused
    Runtime& r = runtime();
    std::lock_guard guard(r.lock);
    for (const ClassEntry& e : r.classes)
        if (e.clsid == clsid && (e.context & context))
            return CO_E_OBJISREG;
    *cookie = r.next_cookie++;
    r.classes.push_back({*cookie, clsid, std::move(held), context});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    std::shared_ptr<ClassHold> object;
    {
        Runtime& r = runtime();
        std::lock_guard guard(r.lock);
        for (auto it = r.classes.begin(); it != r.classes.end(); ++it)
            if (it->cookie == cookie) {
                object = std::move(it->object);
                r.classes.erase(it);
                break;
            }
    }
    return object ? S_OK : E_INVALIDARG;
}

// Each library is asked outside the lock and unloaded only when nobody looked it up since the
// question began.
void CoFreeUnusedLibraries()
{
    Runtime& r = runtime();
    std::vector<Library> asked;
    {
        std::lock_guard guard(r.lock);
        for (Library& l : r.libraries)
            if (!l.checking) {
                l.checking = true;
                asked.push_back(l);
            }
    }
    for (const Library& l : asked) {
        auto can_unload = reinterpret_cast<DllCanUnloadNowProc>(GetProcAddress(l.module, "DllCanUnloadNow"));
        const bool unused = can_unload && can_unload() == S_OK;
        bool unload = false;
        {
            std::lock_guard guard(r.lock);
            for (auto it = r.libraries.begin(); it != r.libraries.end(); ++it)
                if (it->module == l.module) {
                    it->checking = false;
                    if (unused && it->handed_out == l.handed_out) {
                        r.libraries.erase(it);
                        unload = true;
                    }
                    break;
                }
        }
        if (unload)
            FreeLibrary(l.module);
    }
}

HRESULT CLSIDFromProgID(LPCOLESTR prog_id, CLSID* clsid)
{
    if (!prog_id || !clsid)
        return E_INVALIDARG;
    std::string name = FromUtf16Lossy(prog_id);
    auto text = ReadRegistryText(HKEY_CLASSES_ROOT, name + "\\CLSID", "");
    if (!text) {
        auto current = ReadRegistryText(HKEY_CLASSES_ROOT, name + "\\CurVer", "");
        if (current)
            text = ReadRegistryText(HKEY_CLASSES_ROOT, *current + "\\CLSID", "");
    }
    auto guid = text ? GuidFromString(*text) : std::nullopt;
    if (!guid)
        return CO_E_CLASSSTRING;
    *clsid = *guid;
    return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* prog_id)
{
    if (!prog_id)
        return E_INVALIDARG;
    *prog_id = nullptr;
    auto text = ReadRegistryText(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(clsid) + "\\ProgID", "");
    if (!text)
        return REGDB_E_CLASSNOTREG;
    std::u16string wide = ToUtf16Lossy(*text);
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!out)
        return E_OUTOFMEMORY;
    std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(OLECHAR));
    *prog_id = out;
    return S_OK;
}

void* CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }
void CoTaskMemFree(void* block) { std::free(block); }

} // namespace win
