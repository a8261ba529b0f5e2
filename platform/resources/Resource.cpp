#include <platform/base/Errors.h>
#include <platform/base/Text.h>
#include <platform/kernel/Module.h>
#include <platform/resources/Resource.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <string_view>
#include <vector>

namespace win {

namespace {

struct ModuleEntry {
    HMODULE module;
    const ResourceEntry* entry;
};

// Registrations run from static constructors, possibly before this file's own statics are set
// up, hence the function-local objects.
std::mutex& table_lock()
{
    static std::mutex lock;
    return lock;
}

std::vector<ModuleEntry>& table()
{
    static std::vector<ModuleEntry> entries;
    return entries;
}

// A type or name as a number when it is one (MAKEINTRESOURCE or "#123"), else -1.
long number_of(LPCSTR id)
{
    if (IS_INTRESOURCE(id))
        return static_cast<long>(reinterpret_cast<ULONG_PTR>(id));
    if (id[0] != '#' || id[1] == 0)
        return -1;
    char* end = nullptr;
    long n = std::strtol(id + 1, &end, 10);
    return (*end == 0 && n >= 0 && n <= 0xFFFF) ? n : -1;
}

bool same_id(LPCSTR a, LPCSTR b)
{
    long na = number_of(a);
    long nb = number_of(b);
    if (na >= 0 || nb >= 0)
        return na == nb;
    return EqualsNoCase(std::string_view(a), std::string_view(b));
}

} // namespace

HMODULE ModuleOfAddress(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info))
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

ResourceRegistration::ResourceRegistration(const void* anchor, const ResourceEntry* entries, size_t count)
    : m_entries(entries), m_count(count)
{
    HMODULE module = ModuleOfAddress(anchor);
    std::lock_guard guard(table_lock());
    for (size_t i = 0; i < count; ++i)
        table().push_back({module, &entries[i]});
}

ResourceRegistration::~ResourceRegistration()
{
    std::lock_guard guard(table_lock());
    auto& entries = table();
    std::erase_if(entries, [this](const ModuleEntry& e) {
        return e.entry >= m_entries && e.entry < m_entries + m_count;
    });
}

HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type)
{
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!module)
        module = GetModuleHandle(nullptr);
    std::lock_guard guard(table_lock());
    bool module_has_any = false;
    bool type_found = false;
    for (const auto& e : table()) {
        if (e.module != module)
            continue;
        module_has_any = true;
        if (!same_id(e.entry->type, type))
            continue;
        type_found = true;
        if (same_id(e.entry->name, name))
            return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(e.entry));
    }
    SetLastError(!module_has_any ? ERROR_RESOURCE_DATA_NOT_FOUND
                 : type_found    ? ERROR_RESOURCE_NAME_NOT_FOUND
                                 : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<void*>(reinterpret_cast<const ResourceEntry*>(resource)->data);
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    return resource ? reinterpret_cast<const ResourceEntry*>(resource)->size : 0;
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

} // namespace win
