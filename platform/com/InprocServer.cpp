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
    for (const ServedClass& served : classes) {
        if (served.clsid != clsid)
            continue;
        ClassFactory* factory = ClassFactory::Create(served.create, server_locks);
        if (!factory)
            return E_OUTOFMEMORY;
        const HRESULT hr = factory->QueryInterface(iid, object);
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT RegisterSafeControlCategories(REFCLSID clsid, const CATID& scripting, const CATID& initializing)
{
    const std::vector<CATEGORYINFO> categories = {
        {scripting, 0x409, u"Controls that are safely scriptable"},
        {initializing, 0x409, u"Controls safely initializable from persistent data"},
    };
    if (FAILED(RegisterCategories(categories)) || FAILED(RegisterClassImplCategories(clsid, {scripting, initializing})))
        return SELFREG_E_CLASS;
    return S_OK;
}

} // namespace win
