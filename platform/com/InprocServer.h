#pragma once

// What the entry points of every in-process server have in common: the class object that
// DllGetClassObject hands out for one of the server's classes, and the registration of a control
// that pages may script and initialise from their param tags.

#include <platform/com/ClassFactory.h>
#include <platform/com/ClassRegistration.h>
#include <platform/com/Guid.h>
#include <platform/com/TypeLib.h>

#include <atomic>
#include <initializer_list>

namespace win {

struct ServedClass {
    CLSID clsid;
    ClassFactory::Creator create;
};

// DllGetClassObject for the classes the server serves: a class factory over the creation
// function of clsid answering iid, its LockServer counted in server_locks;
// CLASS_E_CLASSNOTAVAILABLE for a class the server does not have.
HRESULT GetServedClassObject(std::initializer_list<ServedClass> classes, std::atomic<long>* server_locks,
                             REFCLSID clsid, REFIID iid, void** object);

// The server's type library from its generated loader (null when it does not load), for the
// registration of the library.
ComPtr<ITypeLib> LoadedTypeLib(HRESULT (*load)(ITypeLib** library));

// A control class of the server at server_path: described by its type library (version 1.0),
// with its toolbox picture (a bitmap resource of the server) and its OLEMISC status bits.
ClassRegistration ControlClassRegistration(REFCLSID clsid, const std::string& description, const std::string& server_path,
                                           const std::string& prog_id, REFGUID type_library, int toolbox_bitmap,
                                           DWORD misc_status);

// Registers the categories "safe for scripting" and "safe for initialising" under the given ids
// (their English descriptions) and the class as implementing both; SELFREG_E_CLASS when the
// registry could not be written.
HRESULT RegisterSafeControlCategories(REFCLSID clsid, const CATID& scripting, const CATID& initializing);

} // namespace win
