#include <platform/com/TypeLibRegistration.h>

#include <platform/com/ComErrors.h>
#include <platform/com/RegistryText.h>

namespace win {
namespace {

// The marshaller of dispatch interfaces, which every automation interface names.
const char* const kAutomationProxy = "{00020420-0000-0000-C000-000000000046}";

std::string version_text(const TypeLibRegistration& l) { return std::to_string(l.major) + "." + std::to_string(l.minor); }
std::string library_key(const TypeLibRegistration& l) { return "TypeLib\\" + GuidToString(l.libid); }

std::string folder_of(const std::string& path)
{
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

bool write_interface(const TypeLibRegistration& l, const std::pair<IID, std::string>& entry)
{
    std::string key = "Interface\\" + GuidToString(entry.first);
    return WriteRegistryText(HKEY_CLASSES_ROOT, key, "", entry.second) &&
           WriteRegistryText(HKEY_CLASSES_ROOT, key + "\\ProxyStubClsid32", "", kAutomationProxy) &&
           WriteRegistryText(HKEY_CLASSES_ROOT, key + "\\TypeLib", "", GuidToString(l.libid)) &&
           WriteRegistryText(HKEY_CLASSES_ROOT, key + "\\TypeLib", "Version", version_text(l));
}

} // namespace

HRESULT RegisterTypeLib(const TypeLibRegistration& l)
{
    std::string key = library_key(l) + "\\" + version_text(l);
    bool ok = WriteRegistryText(HKEY_CLASSES_ROOT, key, "", l.name) &&
              WriteRegistryText(HKEY_CLASSES_ROOT, key + "\\0\\win32", "", l.path) &&
              WriteRegistryText(HKEY_CLASSES_ROOT, key + "\\FLAGS", "", "0") &&
              WriteRegistryText(HKEY_CLASSES_ROOT, key + "\\HELPDIR", "", folder_of(l.path));
    for (const auto& entry : l.interfaces)
        ok = ok && write_interface(l, entry);
    return ok ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT UnRegisterTypeLib(const TypeLibRegistration& l)
{
    bool ok = DeleteRegistryTree(HKEY_CLASSES_ROOT, library_key(l) + "\\" + version_text(l));
    DeleteKeyIfEmpty(HKEY_CLASSES_ROOT, library_key(l));
    for (const auto& entry : l.interfaces)
        ok = DeleteRegistryTree(HKEY_CLASSES_ROOT, "Interface\\" + GuidToString(entry.first)) && ok;
    return ok ? S_OK : SELFREG_E_TYPELIB;
}

} // namespace win
