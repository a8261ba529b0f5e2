#pragma once

// The registry entries of a type library and of its dispatch interfaces:
//   TypeLib\{libid}\<major>.<minor>       = name
//     0\win32 = library path, FLAGS = 0, HELPDIR = library folder
//   Interface\{iid}                        = interface name
//     ProxyStubClsid32 = the automation marshaller, TypeLib = {libid} with Version
// There is no type-library file here: the description of the interfaces lives in the objects'
// dispatch tables, and these entries only say which library a class belongs to.

#include <platform/com/Guid.h>

#include <string>
#include <utility>
#include <vector>

namespace win {

struct TypeLibRegistration {
    GUID libid{};
    WORD major = 1;
    WORD minor = 0;
    std::string name;
    std::string path;
    std::vector<std::pair<IID, std::string>> interfaces;
};

// S_OK, or SELFREG_E_TYPELIB.
HRESULT RegisterTypeLib(const TypeLibRegistration& library);
HRESULT UnRegisterTypeLib(const TypeLibRegistration& library);

} // namespace win
