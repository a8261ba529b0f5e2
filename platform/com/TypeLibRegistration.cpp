// Finding a type library (a file, a binary's section, a loaded module's resource, the registry)
// and the registry entries that name it.

#include <platform/com/TypeLib.h>

#include <platform/com/RegistryText.h>
#include <platform/com/TypeLibData.h>

#include <platform/base/Text.h>
#include <platform/kernel/Path.h>
#include <platform/resources/FileSection.h>
#include <platform/resources/Resource.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace win {
namespace {

// The section of a binary that holds its type libraries (the generated code puts them there).
constexpr char kTypeLibSection[] = ".zunt_typelib";
// This is the resource type that LoadTypeLibFromModule searches a module for.
constexpr char kTypeLibResourceType[] = "TYPELIB";
// The marshaller of dispatch interfaces, which every automation interface names.
constexpr char kAutomationProxy[] = "{00020420-0000-0000-C000-000000000046}";

// A library that did not parse becomes TYPE_E_CANTLOADLIBRARY.
HRESULT make(std::optional<TypeLibContents> contents, ITypeLib** library)
{
    return contents ? TypeLibFromContents(std::move(*contents), library) : TYPE_E_CANTLOADLIBRARY;
}

// The file's first bytes, or nothing when it cannot be opened.
std::optional<std::string> read_file(const std::string& path, size_t most)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // One byte more than most is read, so an oversized file arrives longer than kMaxTypeLibSize
    // and ReadTypeLib rejects it.
    std::string bytes(most + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// Only a file that cannot be opened yields STG_E_FILENOTFOUND, which is the result LoadTypeLib
// waits for before it retries the path as file\number.
HRESULT load_file(const std::string& linux_path, DWORD resource, ITypeLib** library)
{
    auto head = read_file(linux_path, kMaxTypeLibSize);
    if (!head)
        return STG_E_FILENOTFOUND;
    // A file that starts with the magic is a bare library and answers only resource 1; anything
    // else is searched as a binary through its type-library section.
    if (head->compare(0, 4, std::string(kTypeLibMagic, 4)) == 0)
        return resource == 1 ? LoadTypeLibFromMemory(head->data(), head->size(), library) : TYPE_E_CANTLOADLIBRARY;
    DWORD error = 0;
    auto section = ReadFileSection(linux_path.c_str(), kTypeLibSection, kTypeLibHeaderSize, kMaxTypeLibSize, error);
    if (!section)
        return TYPE_E_CANTLOADLIBRARY;
    return make(FindTypeLib(section->data(), section->size(), resource), library);
}

// "C:\x\lib.dll\2": the path of a binary and the number of the resource in it, as Windows reads a
// path that names no file but ends in a number.
bool split_resource(const std::string& path, std::string& file, DWORD& resource)
{
    // Accepts only one to five digits after the last backslash, so the value fits a DWORD.
    // "C:\x\lib.dll\2" yields file "C:\x\lib.dll" and resource 2.
    const size_t cut = path.find_last_of('\\');
    if (cut == std::string::npos || cut + 1 == path.size() || path.size() - cut > 6)
        return false;
    for (size_t i = cut + 1; i < path.size(); ++i)
        if (path[i] < '0' || path[i] > '9')
            return false;
    file = path.substr(0, cut);
    resource = static_cast<DWORD>(std::stoul(path.substr(cut + 1)));
    return true;
}

// Lowercase hex without leading zeros, so version 1.10 becomes the key "1.a".
std::string hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

std::string version_key(REFGUID libid, WORD major, WORD minor)
{
    return "TypeLib\\" + GuidToString(libid) + "\\" + hex(major) + "." + hex(minor);
}

// This takes ownership of b and frees it, so the caller must not use b afterwards.
std::string text_of(BSTR b)
{
    std::string out = b ? FromUtf16Lossy(std::u16string_view(b, SysStringLen(b))) : std::string();
    SysFreeString(b);
    return out;
}

// A path with no backslash gives an empty folder.
std::string folder_of(const std::string& path)
{
    const size_t cut = path.find_last_of('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The dispatch interfaces a library declares, with their names: those that script reaches.
std::vector<std::pair<IID, std::string>> dispatch_interfaces(ITypeLib* library)
{
    // A type whose kind, info or attributes cannot be fetched is skipped. The attributes are
    // released once the guid has been copied, and a failed name lookup leaves an empty name.
    std::vector<std::pair<IID, std::string>> out;
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
        TYPEKIND kind{};
        ComPtr<ITypeInfo> info;
        TYPEATTR* attr = nullptr;
        if (FAILED(library->GetTypeInfoType(i, &kind)) || kind != TKIND_DISPATCH ||
            FAILED(library->GetTypeInfo(i, info.Put())) || FAILED(info->GetTypeAttr(&attr)))
            continue;
        const IID iid = attr->guid;
        info->ReleaseTypeAttr(attr);
        BSTR name = nullptr;
        library->GetDocumentation(static_cast<INT>(i), &name, nullptr, nullptr, nullptr);
        out.emplace_back(iid, text_of(name));
    }
    return out;
}

// The chain of && stops at the first failed write, so later values for that interface are not
// written.
bool write_interface(const std::pair<IID, std::string>& entry, const std::string& libid, const std::string& version)
{
    const std::string key = "Interface\\" + GuidToString(entry.first);
    return WriteRegistryText(HKEY_CLASSES_ROOT, key, "", entry.second) &&
           WriteRegistryText(HKEY_CLASSES_ROOT, key + "\\ProxyStubClsid", "", kAutomationProxy) &&
           WriteRegistryText(HKEY_CLASSES_ROOT, key + "\\ProxyStubClsid32", "", kAutomationProxy) &&
           WriteRegistryText(HKEY_CLASSES_ROOT, key + "\\TypeLib", "", libid) &&
           WriteRegistryText(HKEY_CLASSES_ROOT, key + "\\TypeLib", "Version", version);
}

} // namespace

// The whole path is tried first as a file holding resource 1. Only when that file is not found,
// including a path that does not map, is a trailing \number split off and retried.
HRESULT LoadTypeLib(LPCOLESTR path, ITypeLib** library)
{
    if (!library)
        return E_POINTER;
    *library = nullptr;
    if (!path)
        return E_INVALIDARG;
    const std::string windows = FromUtf16Lossy(path);
    auto linux_path = ToLinuxPath(windows);
    HRESULT hr = linux_path ? load_file(*linux_path, 1, library) : STG_E_FILENOTFOUND;
    std::string file;
    DWORD resource = 0;
    // linux_path is reassigned inside the condition, so the retry uses the path of the file part.
    if (hr == STG_E_FILENOTFOUND && split_resource(windows, file, resource) && (linux_path = ToLinuxPath(file)))
        hr = load_file(*linux_path, resource, library);
    return hr;
}

HRESULT LoadTypeLibFromModule(HMODULE module, WORD resource, ITypeLib** library)
{
    if (!library)
        return E_POINTER;
    *library = nullptr;
    HRSRC found = FindResource(module, MAKEINTRESOURCE(resource), kTypeLibResourceType);
    const void* bytes = found ? LockResource(LoadResource(module, found)) : nullptr;
    if (!bytes)
        return TYPE_E_CANTLOADLIBRARY;
    // The resource bytes go through LoadTypeLibFromMemory unchanged, at the size the module
    // reports.
    return LoadTypeLibFromMemory(bytes, SizeofResource(module, found), library);
}

HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** library)
{
    if (!library)
        return E_POINTER;
    *library = nullptr;
    const std::string key = version_key(libid, major, minor);
    // Locales are tried from exact to neutral: 0x0409 gives 409, then 9 (the low ten bits), then
    // 0, each under ...\<major>.<minor>\<locale>\win32.
    for (LCID locale : {lcid, static_cast<LCID>(lcid & 0x3FF), static_cast<LCID>(0)}) {
        auto path = ReadRegistryText(HKEY_CLASSES_ROOT, key + "\\" + hex(locale) + "\\win32", "");
        if (path)
            return LoadTypeLib(ToUtf16Lossy(*path).c_str(), library);
    }
    return TYPE_E_LIBNOTREGISTERED;
}

HRESULT RegisterTypeLib(ITypeLib* library, LPCOLESTR path, LPCOLESTR help_dir)
{
    if (!library || !path)
        return E_INVALIDARG;
    TLIBATTR* attr = nullptr;
    if (FAILED(library->GetLibAttr(&attr)))
        return E_FAIL;
    // The attributes are copied so they can be released before any registry work.
    const TLIBATTR lib = *attr;
    library->ReleaseTLibAttr(attr);
    BSTR name = nullptr;
    BSTR doc = nullptr;
    library->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
    const std::string name_text = text_of(name);
    const std::string doc_text = text_of(doc);
    const std::string file = FromUtf16Lossy(path);
    const std::string key = version_key(lib.guid, lib.wMajorVerNum, lib.wMinorVerNum);
    const std::string version = hex(lib.wMajorVerNum) + "." + hex(lib.wMinorVerNum);
    // The library's default value is the doc string, or the name when the doc string is empty.
    // FLAGS is written in decimal, and HELPDIR defaults to the folder of path.
    bool ok = WriteRegistryText(HKEY_CLASSES_ROOT, key, "", doc_text.empty() ? name_text : doc_text) &&
              WriteRegistryText(HKEY_CLASSES_ROOT, key + "\\" + hex(lib.lcid) + "\\win32", "", file) &&
              WriteRegistryText(HKEY_CLASSES_ROOT, key + "\\FLAGS", "", std::to_string(lib.wLibFlags)) &&
              WriteRegistryText(HKEY_CLASSES_ROOT, key + "\\HELPDIR", "",
                                help_dir ? FromUtf16Lossy(help_dir) : folder_of(file));
    for (const auto& entry : dispatch_interfaces(library))
        ok = ok && write_interface(entry, GuidToString(lib.guid), version);
    return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND)
{
    // The interfaces are those of the registered file; when it is gone only the library's own
    // keys can go.
    ComPtr<ITypeLib> library;
    // When loading fails, no interface keys are touched.
    const bool loaded = SUCCEEDED(LoadRegTypeLib(libid, major, minor, lcid, library.Put()));
    const std::string libid_text = GuidToString(libid);
    bool ok = true;
    if (loaded)
        for (const auto& entry : dispatch_interfaces(library.Get())) {
            const std::string key = "Interface\\" + GuidToString(entry.first);
            auto owner = ReadRegistryText(HKEY_CLASSES_ROOT, key + "\\TypeLib", "");
            // An interface key is removed only if its TypeLib value parses to this libid, so
            // interfaces that another library claims stay.
            if (owner && GuidFromString(*owner) == std::optional<GUID>(libid))
                ok = DeleteRegistryTree(HKEY_CLASSES_ROOT, key) && ok;
        }
    ok = DeleteRegistryTree(HKEY_CLASSES_ROOT, version_key(libid, major, minor)) && ok;
    // Its result does not count toward ok.
    DeleteKeyIfEmpty(HKEY_CLASSES_ROOT, "TypeLib\\" + libid_text);
    return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT RegisterModuleTypeLib(ITypeLib* library, const std::string& module_path)
{
    if (!library)
        return SELFREG_E_TYPELIB;
    // Any failure collapses to SELFREG_E_TYPELIB.
    return SUCCEEDED(RegisterTypeLib(library, ToUtf16Lossy(module_path).c_str(), nullptr)) ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT UnRegisterModuleTypeLib(ITypeLib* library)
{
    TLIBATTR* attr = nullptr;
    if (!library || FAILED(library->GetLibAttr(&attr)))
        return SELFREG_E_TYPELIB;
    const TLIBATTR lib = *attr;
    library->ReleaseTLibAttr(attr);
    return SUCCEEDED(UnRegisterTypeLib(lib.guid, lib.wMajorVerNum, lib.wMinorVerNum, lib.lcid, lib.syskind))
               ? S_OK
               : SELFREG_E_TYPELIB;
}

} // namespace win
