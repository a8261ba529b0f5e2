// The library's entry points: the control's class object, unloading, and the registration of the
// control, its type library and the component categories that make it safe for a page's script
// and data (script is still served only on the service's own pages).

#include <QvImgZunt/control/CQvImgZuntCtl.h>
#include <QvImgZunt/control/QvImgZuntIds.h>
#include <QvImgZunt/ui/UiBitmaps.h>

#include <platform/com/ClassFactory.h>
#include <platform/com/ClassRegistration.h>
#include <platform/com/ComponentCategories.h>
#include <platform/com/TypeLib.h>
#include <platform/kernel/Module.h>

#include <dlfcn.h>

#include <atomic>
#include <utility>

using namespace win;

namespace {

std::atomic<long> server_locks{0};

std::string LibraryPath()
{
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&LibraryPath), &info);
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileName(reinterpret_cast<HMODULE>(info.dli_fbase), path, sizeof path);
    return std::string(path, n < sizeof path ? n : 0);
}

ComPtr<ITypeLib> Library()
{
    ComPtr<ITypeLib> library;
    LoadQvImgZuntLib(library.Put());
    return library;
}

ClassRegistration ControlClass()
{
    ClassRegistration r;
    r.clsid = CLSID_QvImgZuntCtl;
    r.description = kEditorTypeName;
    r.server_path = LibraryPath();
    r.prog_id = kEditorProgId;
    r.version_independent_prog_id = kEditorIndependentProgId;
    r.programmable = true;
    r.type_library = LIBID_QvImgZuntLib;
    r.version = "1.0";
    r.control = true;
    r.toolbox_bitmap = r.server_path + ", 102";
    r.misc_status = kEditorMiscStatus;
    return r;
}

// The palette's bitmaps go with the library when its host unloads it.
struct ModuleArt {
    ~ModuleArt() { ReleaseUiBitmaps(); }
} module_art;

} // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_QvImgZuntCtl)
        return CLASS_E_CLASSNOTAVAILABLE;
    ClassFactory* factory = ClassFactory::Create(&CQvImgZuntCtl::Create, &server_locks);
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

extern "C" HRESULT DllCanUnloadNow() { return CQvImgZuntCtl::LiveCount() == 0 && server_locks == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT DllRegisterServer()
{
    if (FAILED(RegisterModuleTypeLib(Library().Get(), LibraryPath())))
        return SELFREG_E_TYPELIB;
    if (FAILED(RegisterComClass(ControlClass())))
        return SELFREG_E_CLASS;
    std::vector<CATEGORYINFO> categories = {
        {CATID_EditorSafeForScripting, 0x409, u"Controls that are safely scriptable"},
        {CATID_EditorSafeForInitializing, 0x409, u"Controls safely initializable from persistent data"},
    };
    if (FAILED(RegisterCategories(categories)) ||
        FAILED(RegisterClassImplCategories(CLSID_QvImgZuntCtl, {CATID_EditorSafeForScripting, CATID_EditorSafeForInitializing})))
        return SELFREG_E_CLASS;
    return S_OK;
}

extern "C" HRESULT DllUnregisterServer()
{
    if (FAILED(UnRegisterModuleTypeLib(Library().Get())))
        return SELFREG_E_TYPELIB;
    return FAILED(UnregisterComClass(ControlClass())) ? SELFREG_E_CLASS : S_OK;
}
