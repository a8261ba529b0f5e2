#include <platform/com/ClassRegistration.h>

#include <platform/com/ComErrors.h>
#include <platform/com/RegistryText.h>

#include <string>

namespace win {
namespace {

bool write_prog_id(const std::string& name, const ClassRegistration& entry, const std::string& current)
{
    if (name.empty())
        return true;
    bool ok = WriteRegistryText(HKEY_CLASSES_ROOT, name, "", entry.description) &&
              WriteRegistryText(HKEY_CLASSES_ROOT, name + "\\CLSID", "", GuidToString(entry.clsid));
    if (ok && !current.empty())
        ok = WriteRegistryText(HKEY_CLASSES_ROOT, name + "\\CurVer", "", current);
    return ok;
}

bool write_optional(const std::string& key, const char* sub_key, const std::string& text)
{
    return text.empty() || WriteRegistryText(HKEY_CLASSES_ROOT, key + "\\" + sub_key, "", text);
}

bool write_server(const std::string& key, const ClassRegistration& entry)
{
    std::string server = key + (entry.local_server ? "\\LocalServer32" : "\\InprocServer32");
    if (!WriteRegistryText(HKEY_CLASSES_ROOT, server, "", entry.server_path))
        return false;
    return entry.local_server || entry.threading_model.empty() ||
           WriteRegistryText(HKEY_CLASSES_ROOT, server, "ThreadingModel", entry.threading_model);
}

bool write_control(const std::string& key, const ClassRegistration& entry)
{
    if (!entry.control)
        return true;
    return CreateRegistryKey(HKEY_CLASSES_ROOT, key + "\\Control") &&
           write_optional(key, "ToolboxBitmap32", entry.toolbox_bitmap) &&
           WriteRegistryText(HKEY_CLASSES_ROOT, key + "\\MiscStatus", "", "0") &&
           WriteRegistryText(HKEY_CLASSES_ROOT, key + "\\MiscStatus\\1", "", std::to_string(entry.misc_status));
}

bool write_class_key(const ClassRegistration& entry)
{
    std::string key = "CLSID\\" + GuidToString(entry.clsid);
    return WriteRegistryText(HKEY_CLASSES_ROOT, key, "", entry.description) && write_server(key, entry) &&
           write_optional(key, "ProgID", entry.prog_id) &&
           write_optional(key, "VersionIndependentProgID", entry.version_independent_prog_id) &&
           (!entry.programmable || CreateRegistryKey(HKEY_CLASSES_ROOT, key + "\\Programmable")) &&
           write_optional(key, "TypeLib", entry.type_library ? GuidToString(*entry.type_library) : "") &&
           write_optional(key, "Version", entry.version) &&
           (!entry.app_id || WriteRegistryText(HKEY_CLASSES_ROOT, key, "AppID", GuidToString(*entry.app_id))) &&
           write_control(key, entry);
}

} // namespace

HRESULT RegisterComClass(const ClassRegistration& entry)
{
    bool ok = write_class_key(entry) && write_prog_id(entry.prog_id, entry, "") &&
              write_prog_id(entry.version_independent_prog_id, entry, entry.prog_id);
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterComClass(const ClassRegistration& entry)
{
    bool ok = DeleteRegistryTree(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(entry.clsid));
    for (const std::string* name : {&entry.prog_id, &entry.version_independent_prog_id})
        if (!name->empty())
            ok = DeleteRegistryTree(HKEY_CLASSES_ROOT, *name) && ok;
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT RegisterAppId(REFGUID app_id, const std::string& name, const std::string& module_file_name)
{
    std::string id = GuidToString(app_id);
    bool ok = WriteRegistryText(HKEY_CLASSES_ROOT, "AppID\\" + id, "", name) &&
              WriteRegistryText(HKEY_CLASSES_ROOT, "AppID\\" + module_file_name, "AppID", id);
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterAppId(const std::string& module_file_name)
{
    return DeleteRegistryTree(HKEY_CLASSES_ROOT, "AppID\\" + module_file_name) ? S_OK : SELFREG_E_CLASS;
}

} // namespace win
