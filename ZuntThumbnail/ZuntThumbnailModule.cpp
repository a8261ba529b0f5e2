// The library's entry points: the class object of the control, unloading, and the registration
// of the control, its property page, its type library and its two component categories.

#include <ZuntThumbnail/CZuntThumbnailCtrl.h>
#include <ZuntThumbnail/CZuntThumbnailPropPage.h>
#include <ZuntThumbnail/ZuntThumbnailIds.h>

#include <platform/com/InprocServer.h>
#include <platform/kernel/Module.h>

#include <atomic>

using namespace win;
using namespace zunt;

namespace {

// The lock count the class objects keep, handed to GetServedClassObject; the library may unload
// only when it is zero.
std::atomic<long> server_locks{0};

// Passing the address of a function in this library yields the path of the loaded library rather
// than that of the host process.
std::string library_path() { return ModuleFileOf(reinterpret_cast<const void*>(&library_path)); }

ComPtr<ITypeLib> type_library() { return LoadedTypeLib(&LoadZuntThumbnailLib); }

// The registration is built the same way for registering and unregistering, so both use the same
// values.
ClassRegistration control_class()
{
    return ControlClassRegistration(CLSID_ZuntThumbnail, kControlTypeName, library_path(), kControlProgId,
                                    LIBID_ZuntThumbnailLib, kToolboxBitmapId, kControlMiscStatus);
}

ClassRegistration property_page_class()
{
    ClassRegistration r;
    r.clsid = CLSID_ZuntThumbnailPropPage;
    r.description = kPropPageTypeName;
    r.server_path = library_path();
    r.prog_id = kPropPageProgId;
    return r;
}

} // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    // Each listed class ID maps to the Create function of its own class.
    return GetServedClassObject({{CLSID_ZuntThumbnail, &CZuntThumbnailCtrl::Create},
                                 {CLSID_ZuntThumbnailPropPage, &CZuntThumbnailPropPage::Create}},
                                &server_locks, clsid, iid, object);
}

extern "C" HRESULT DllCanUnloadNow()
{
    // Unloading is allowed once no control, no property page and no server lock remains.
    return CZuntThumbnailCtrl::LiveCount() == 0 && CZuntThumbnailPropPage::LiveCount() == 0 && server_locks == 0
               ? S_OK
               : S_FALSE;
}

extern "C" HRESULT DllRegisterServer()
{
    // The type library is registered first, and a failure there stops before any class is written.
    if (FAILED(RegisterModuleTypeLib(type_library().Get(), library_path())))
        return SELFREG_E_TYPELIB;
    if (FAILED(RegisterComClass(control_class())) || FAILED(RegisterComClass(property_page_class())))
        return SELFREG_E_CLASS;
    // The result of marking the control with the two categories becomes the function's result.
    return RegisterSafeControlCategories(CLSID_ZuntThumbnail, CATID_SafeForScripting, CATID_SafeForInitializing);
}

extern "C" HRESULT DllUnregisterServer()
{
    if (FAILED(UnRegisterModuleTypeLib(type_library().Get())))
        return SELFREG_E_TYPELIB;
    if (FAILED(UnregisterComClass(control_class())) || FAILED(UnregisterComClass(property_page_class())))
        return SELFREG_E_CLASS;
    return S_OK;
}
