#pragma once

// What DllRegisterServer writes for one class under HKEY_CLASSES_ROOT, and what
// DllUnregisterServer removes again:
//   CLSID\{clsid}                 = description
//     InprocServer32 | LocalServer32 = server path  (ThreadingModel for an in-process server)
//     ProgID, VersionIndependentProgID, Programmable, TypeLib, Version, AppID
//     Control, ToolboxBitmap32, MiscStatus\1          (for an ActiveX control)
//   <ProgID>                      = description, CLSID = {clsid}
//   <VersionIndependentProgID>    = description, CLSID = {clsid}, CurVer = <ProgID>
// Unregistering removes the CLSID key with everything below it (its implemented categories
// among them) and the ProgID keys; the categories themselves stay (ComponentCategories.h).

#include <platform/com/Guid.h>

#include <optional>
#include <string>

namespace win {

struct ClassRegistration {
    CLSID clsid{};
    std::string description;
    // The server's Windows path; a local server's program when local_server is set.
    std::string server_path;
    bool local_server = false;
    std::string threading_model = "Apartment";
    std::string prog_id;
    std::string version_independent_prog_id;
    bool programmable = false;
    std::optional<GUID> type_library;
    std::string version;
    std::optional<GUID> app_id;
    // An ActiveX control: the Control key, its toolbox picture ("path, resource") and the misc
    // status bits for the content aspect.
    bool control = false;
    std::string toolbox_bitmap;
    DWORD misc_status = 0;
};

// S_OK, or SELFREG_E_CLASS when a key or value could not be written.
HRESULT RegisterComClass(const ClassRegistration& entry);
HRESULT UnregisterComClass(const ClassRegistration& entry);

// A server's AppID: AppID\{appid} = name, and AppID\<module file name> with the value AppID.
// Unregistering removes the module's key; the AppID key itself stays, as other servers of the
// application may name it.
HRESULT RegisterAppId(REFGUID app_id, const std::string& name, const std::string& module_file_name);
HRESULT UnregisterAppId(const std::string& module_file_name);

} // namespace win
