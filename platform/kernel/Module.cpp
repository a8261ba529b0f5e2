#include <platform/base/Errors.h>
#include <platform/base/Text.h>
#include <platform/kernel/KernelInternal.h>
#include <platform/kernel/Module.h>
#include <platform/kernel/Path.h>

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

constexpr ElfW(Addr) kPageMask = 0xFFF;

struct LoadedModule {
    void* handle;
    int loads;
};

struct Modules {
    std::mutex lock;
    std::map<HMODULE, LoadedModule> by_base;
};

Modules& modules()
{
    static auto* loaded = new Modules;
    return *loaded;
}

// The base of one object of the link map: the start of its lowest loaded segment, which is
// what dladdr reports as dli_fbase.
HMODULE base_of(const dl_phdr_info* info)
{
    ElfW(Addr) lowest = ~ElfW(Addr)(0);
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_LOAD)
            lowest = std::min(lowest, info->dlpi_phdr[i].p_vaddr);
    return reinterpret_cast<HMODULE>(info->dlpi_addr + (lowest & ~kPageMask));
}

struct ObjectQuery {
    HMODULE base = nullptr;       // in: the module looked for, or out: the one found
    std::string path;             // out: its file
    std::string name;             // in: a file name to look for instead
    bool first_only = false;      // in: the main program, always reported first
};

int visit_object(dl_phdr_info* info, size_t, void* argument)
{
    auto* query = static_cast<ObjectQuery*>(argument);
    HMODULE base = base_of(info);
    std::string path = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : ProgramLinuxPath();
    bool found = query->first_only || (query->base && query->base == base);
    if (!query->name.empty()) {
        std::string file = path.substr(path.find_last_of('/') + 1);
        found = EqualsNoCase(file, query->name);
    }
    if (!found)
        return 0;
    query->base = base;
    query->path = path;
    return 1;
}

std::optional<ObjectQuery> find_object(HMODULE base, std::string name = {}, bool first_only = false)
{
    ObjectQuery query;
    query.base = base;
    query.name = std::move(name);
    query.first_only = first_only;
    if (dl_iterate_phdr(visit_object, &query) == 0)
        return std::nullopt;
    return query;
}

HMODULE main_program()
{
    static HMODULE base = find_object(nullptr, {}, true)->base;
    return base;
}

// A name below 0x10000 is an ordinal number in Windows; modules here export by name only.
bool is_ordinal(LPCSTR name) { return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0; }

bool is_file(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Where a library name leads: a Linux path, or the bare name for dlopen's own search.
std::optional<std::string> locate(const std::string& name)
{
    if (name.find_first_of("\\/:") != std::string::npos)
        return ToLinuxPath(name);
    std::string program = ToWindowsPath(ProgramLinuxPath());
    for (const auto& folder : {program.substr(0, program.find_last_of('\\')), SystemFolderWindowsPath()}) {
        auto path = ToLinuxPath(folder + "\\" + name);
        if (path && is_file(*path))
            return path;
    }
    return name;
}

HMODULE base_of_handle(void* handle)
{
    link_map* map = nullptr;
    Dl_info info{};
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !dladdr(map->l_ld, &info))
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

// A dlopen handle for any module of the process, loaded by us or not; the caller closes it.
void* handle_for(HMODULE module)
{
    if (module == main_program())
        return dlopen(nullptr, RTLD_NOW);
    auto object = find_object(module);
    return object ? dlopen(object->path.c_str(), RTLD_NOW | RTLD_NOLOAD) : nullptr;
}

// The library's own DllMain, when it exports one; TRUE for a library without it.
BOOL call_entry(void* handle, HMODULE base, DWORD reason)
{
    using Entry = BOOL (*)(HMODULE, DWORD, void*);
    void* symbol = dlsym(handle, "DllMain");
    Dl_info info{};
    if (!symbol || !dladdr(symbol, &info) || info.dli_fbase != base)
        return TRUE;
    return reinterpret_cast<Entry>(symbol)(base, reason, nullptr);
}

} // namespace

std::string ProgramLinuxPath()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

HMODULE LoadLibraryEx(LPCSTR name, HANDLE, DWORD flags)
{
    if (!name || !*name || (flags & ~LOAD_WITH_ALTERED_SEARCH_PATH)) {
        SetLastError(name && *name ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto path = locate(name);
    if (!path)
        return nullptr;
    void* handle = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        bool missing = path->find('/') == std::string::npos ? true : !is_file(*path);
        SetLastError(missing ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    HMODULE base = base_of_handle(handle);
    Modules& m = modules();
    bool first = false;
    {
        std::lock_guard guard(m.lock);
        first = !m.by_base.contains(base);
    }
    // The entry point runs outside the lock, as it may load other libraries.
    if (first && !call_entry(handle, base, DLL_PROCESS_ATTACH)) {
        dlclose(handle);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    std::lock_guard guard(m.lock);
    auto [it, added] = m.by_base.try_emplace(base, LoadedModule{handle, 0});
    if (!added)
        dlclose(handle); // the module holds one dlopen reference of ours, counted in loads
    ++it->second.loads;
    return base;
}

HMODULE LoadLibrary(LPCSTR name) { return LoadLibraryEx(name, nullptr, 0); }

BOOL FreeLibrary(HMODULE module)
{
    void* handle = nullptr;
    {
        Modules& m = modules();
        std::lock_guard guard(m.lock);
        auto it = m.by_base.find(module);
        if (it == m.by_base.end()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return FALSE;
        }
        if (--it->second.loads == 0) {
            handle = it->second.handle;
            m.by_base.erase(it);
        }
    }
    if (handle) {
        call_entry(handle, module, DLL_PROCESS_DETACH);
        dlclose(handle); // outside the lock: the library's destructors may load or free others
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    if (!module || !name || is_ordinal(name)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* handle = handle_for(module);
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* symbol = dlsym(handle, name);
    dlclose(handle);
    Dl_info info{};
    if (!symbol || !dladdr(symbol, &info) || info.dli_fbase != module) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandle(LPCSTR name)
{
    if (!name)
        return main_program();
    std::string file(name);
    file = file.substr(file.find_last_of("\\/") + 1);
    if (file.find('.') == std::string::npos)
        file += ".dll";
    auto object = find_object(nullptr, file);
    if (!object) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return object->base;
}

DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size)
{
    auto object = find_object(module ? module : main_program());
    if (!object || !buffer) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_MOD_NOT_FOUND);
        return 0;
    }
    char real[PATH_MAX];
    std::string path = ToWindowsPath(realpath(object->path.c_str(), real) ? real : object->path.c_str());
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() >= size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

std::string ModuleFileOf(const void* address)
{
    Dl_info info{};
    if (!address || !dladdr(address, &info))
        return {};
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileName(reinterpret_cast<HMODULE>(info.dli_fbase), path, sizeof path);
    return std::string(path, n < sizeof path ? n : 0);
}

} // namespace win
