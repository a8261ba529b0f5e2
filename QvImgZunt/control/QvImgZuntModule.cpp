// The library's entry points: the control's class object, unloading, and the registration of the
// control, its type library and the component categories that make it safe for a page's script
// and data (script is still served only on the service's own pages).

#include <QvImgZunt/control/CQvImgZuntCtl.h>
#include <QvImgZunt/control/QvImgZuntIds.h>
#include <QvImgZunt/ui/UiBitmaps.h>

#include <platform/com/InprocServer.h>
#include <platform/kernel/Module.h>

#include <atomic>

using namespace win;

namespace {

std::atomic<long> server_locks{0};

std::string LibraryPath() { return ModuleFileOf(reinterpret_cast<const void*>(&LibraryPath)); }

ComPtr<ITypeLib> Library() { return LoadedTypeLib(&LoadQvImgZuntLib); }

ClassRegistration ControlClass()
{
    ClassRegistration r = ControlClassRegistration(CLSID_QvImgZuntCtl, kEditorTypeName, LibraryPath(), kEditorProgId,
                                                   LIBID_QvImgZuntLib, kEditorToolboxBitmapId, kEditorMiscStatus);
    r.version_independent_prog_id = kEditorIndependentProgId;
    r.programmable = true;
    return r;
}

// The palette's bitmaps go with the library when its host unloads it.
struct ModuleArt {
    ~ModuleArt() { ReleaseUiBitmaps(); }
} module_art;

} // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return GetServedClassObject({{CLSID_QvImgZuntCtl, &CQvImgZuntCtl::Create}}, &server_locks, clsid, iid, object);
}

extern "C" HRESULT DllCanUnloadNow() { return CQvImgZuntCtl::LiveCount() == 0 && server_locks == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT DllRegisterServer()
{
    if (FAILED(RegisterModuleTypeLib(Library().Get(), LibraryPath())))
        return SELFREG_E_TYPELIB;
    if (FAILED(RegisterComClass(ControlClass())))
        return SELFREG_E_CLASS;
    return RegisterSafeControlCategories(CLSID_QvImgZuntCtl, CATID_EditorSafeForScripting, CATID_EditorSafeForInitializing);
}

extern "C" HRESULT DllUnregisterServer()
{
    if (FAILED(UnRegisterModuleTypeLib(Library().Get())))
        return SELFREG_E_TYPELIB;
    return FAILED(UnregisterComClass(ControlClass())) ? SELFREG_E_CLASS : S_OK;
}
