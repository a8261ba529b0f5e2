// The library's entry points: it refuses to load into the shell, registers its window messages,
// hands out the class objects of the band and the helper object, and registers both with the
// browser's lists of toolbars and helper objects.

#include "BandMessages.h"
#include "CSnabberBandObject.h"
#include "CZuntBHObject.h"

#include <SnabberBand/capture/CZuntSmallObject.h>
#include "SnabberBandIds.h"

#include <platform/base/Text.h>
#include <platform/com/ClassFactory.h>
#include <platform/com/ClassRegistration.h>
#include <platform/com/RegistryText.h>
#include <platform/com/TypeLib.h>
#include <platform/kernel/Module.h>

#include <dlfcn.h>

#include <atomic>
#include <string>

using namespace win;
using namespace zunt;

namespace {

constexpr DWORD kHostPathLimit = 260;
constexpr const char* kRefusedHost = "explorer.exe";
constexpr const char* kToolbarName = "준트 스내버";
constexpr const char* kHelperValue = "ZuntSnabberBHO";

std::atomic<long> g_locks{0};

// Finds the library's own file. dladdr on a function of this library gives the library's load
// base, which serves as the module handle. A result that fills the whole buffer may be cut short,
// so in that case an empty string is returned.
std::string LibraryPath()
{
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&LibraryPath), &info);
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileName(reinterpret_cast<HMODULE>(info.dli_fbase), path, sizeof path);
    return std::string(path, n < sizeof path ? n : 0);
}

// With no backslash, npos + 1 wraps to 0 and the whole string is kept.
std::string FileName(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

ComPtr<ITypeLib> TypeLibrary()
{
    ComPtr<ITypeLib> library;
    LoadSnabberBandLib(library.Put());
    return library;
}

// Builds one class's registration; the versioned ProgID is the name plus ".1", for example
// "SnabberBand.ZuntBHObject.1".
ClassRegistration Class(REFCLSID clsid, const char* description, const char* prog_id)
{
    ClassRegistration r;
    r.clsid = clsid;
    r.description = description;
    r.server_path = LibraryPath();
    r.prog_id = std::string(prog_id) + ".1";
    r.version_independent_prog_id = prog_id;
    r.programmable = true;
    r.type_library = LIBID_SnabberBandLib;
    r.app_id = APPID_SnabberBand;
    return r;
}

ClassRegistration BandClass() { return Class(CLSID_SnabberBandObject, "Zunt스내버", "SnabberBand.SnabberBandObject"); }
ClassRegistration SmallClass() { return Class(CLSID_ZuntSmallObject, "ZuntSmallObject Class", "SnabberBand.ZuntSmallObject"); }
ClassRegistration HelperClass() { return Class(CLSID_ZuntBHObject, "ZuntBHObject Class", "SnabberBand.ZuntBHObject"); }

std::string HelperKey() { return std::string(kHelperObjectsKey) + "\\" + GuidToString(CLSID_ZuntBHObject); }

} // namespace

// The shell reads the helper-object key too, but the band belongs in the browser only.
extern "C" __attribute__((visibility("default"))) BOOL DllMain(HMODULE, DWORD reason, void*)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    // The host path is read into at most 260 characters; the extra byte keeps the string
    // terminated.
    char path[kHostPathLimit + 1] = {};
    GetModuleFileName(nullptr, path, kHostPathLimit);
    std::string host = path;
    MakeLower(host);
    // The match is on a substring of the lowercased path, so any host whose path contains the
    // refused name, in any case, is refused. Returning FALSE from the attach fails the library's
    // load.
    if (host.find(kRefusedHost) != std::string::npos)
        return FALSE;
    // The window messages are registered once per process, on attach.
    RegisterBandMessages();
    return TRUE;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ClassFactory::Creator creator;
    if (clsid == CLSID_SnabberBandObject)
        creator = &CSnabberBandObject::Create;
    else if (clsid == CLSID_ZuntBHObject)
        creator = &CZuntBHObject::Create;
    else if (clsid == CLSID_ZuntSmallObject)
        creator = &CZuntSmallObject::Create;
    else
        return CLASS_E_CLASSNOTAVAILABLE;
    // The factory shares g_locks, so its lock counts keep the library loaded until DllCanUnloadNow
    // sees them at zero.
    ClassFactory* factory = ClassFactory::Create(std::move(creator), &g_locks);
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, object);
    // Drops the creation reference. The caller keeps the one that QueryInterface added, or none if
    // it failed.
    factory->Release();
    return hr;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    // The library can be unloaded only when no band, helper or small object is alive and no
    // factory lock is held.
    return CSnabberBandObject::LiveCount() == 0 && CZuntBHObject::LiveCount() == 0 &&
                   CZuntSmallObject::LiveCount() == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    if (FAILED(RegisterAppId(APPID_SnabberBand, "SnabberBand", FileName(LibraryPath()))))
        return SELFREG_E_CLASS;
    // Stops at the first failing step and leaves the steps before it registered.
    for (const ClassRegistration& entry : {BandClass(), SmallClass(), HelperClass()})
        if (FAILED(RegisterComClass(entry)))
            return SELFREG_E_CLASS;
    // The toolbar list takes a value named by the band's CLSID text that holds the toolbar's name.
    // The helper-object list takes a key named by the helper's CLSID.
    if (!WriteRegistryText(HKEY_LOCAL_MACHINE, kBrowserToolbarKey, kBandClsidText, kToolbarName) ||
        !WriteRegistryText(HKEY_LOCAL_MACHINE, HelperKey(), kHelperValue, kHelperValue))
        return SELFREG_E_CLASS;
    return FAILED(RegisterModuleTypeLib(TypeLibrary().Get(), LibraryPath())) ? SELFREG_E_TYPELIB : S_OK;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    // Each removal is tried whatever the earlier ones returned; only the type library's outcome is
    // reported.
    for (const ClassRegistration& entry : {BandClass(), SmallClass(), HelperClass()})
        UnregisterComClass(entry);
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kBrowserToolbarKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        RegDeleteValue(key, kBandClsidText);
        RegCloseKey(key);
    }
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, HelperKey());
    UnregisterAppId(FileName(LibraryPath()));
    return FAILED(UnRegisterModuleTypeLib(TypeLibrary().Get())) ? SELFREG_E_TYPELIB : S_OK;
}
