/*
 * Builds what an in-process server's entry points return: the class object for a requested CLSID,
 * its loaded type library, the registration record of a control class, and the safe-for-scripting
 * and safe-for-initialising categories of a class. The functions share no state; server_locks is
 * only passed on to each factory made.
 */
#include <platform/com/InprocServer.h>

#include <platform/com/ComponentCategories.h>

#include <platform/base/Errors.h>

namespace win {

HRESULT GetServedClassObject(std::initializer_list<ServedClass> classes, std::atomic<long>* server_locks,
                             REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The first entry with a matching CLSID is served; a later entry with the same CLSID is never
    // reached.
    for (const ServedClass& served : classes) {
        if (served.clsid != clsid)
            continue;
        ClassFactory* factory = ClassFactory::Create(served.create, server_locks);
        if (!factory)
            return E_OUTOFMEMORY;
        const HRESULT hr = factory->QueryInterface(iid, object);
        // The reference from Create is dropped whether or not the query succeeded, so the caller
        // holds only what QueryInterface gave.
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

ComPtr<ITypeLib> LoadedTypeLib(HRESULT (*load)(ITypeLib** library))
{
    ComPtr<ITypeLib> library;
    // The load's result code is dropped; the caller tells success from the returned pointer alone.
    load(library.Put());
    return library;
}

ClassRegistration ControlClassRegistration(REFCLSID clsid, const std::string& description, const std::string& server_path,
                                           const std::string& prog_id, REFGUID type_library, int toolbox_bitmap,
                                           DWORD misc_status)
{
    ClassRegistration r;
    r.clsid = clsid;
    r.description = description;
    r.server_path = server_path;
    r.prog_id = prog_id;
    r.type_library = type_library;
    r.version = "1.0";
    r.control = true;
    // The server path, a comma and the resource number: server "ctl.dll" with toolbox_bitmap 101
    // gives "ctl.dll, 101".
    r.toolbox_bitmap = server_path + ", " + std::to_string(toolbox_bitmap);
    r.misc_status = misc_status;
    return r;
}

HRESULT RegisterSafeControlCategories(REFCLSID clsid, const CATID& scripting, const CATID& initializing)
{
    // 0x409 is the locale of the English descriptions below.
    const std::vector<CATEGORYINFO> categories = {
        {scripting, 0x409, u"Controls that are safely scriptable"},
        {initializing, 0x409, u"Controls safely initializable from persistent data"},
    };
    // Either failure becomes SELFREG_E_CLASS; categories already written stay in the registry when
    // the class step fails.
    if (FAILED(RegisterCategories(categories)) || FAILED(RegisterClassImplCategories(clsid, {scripting, initializing})))
        return SELFREG_E_CLASS;
    return S_OK;
}

} // namespace win
