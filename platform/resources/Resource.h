#pragma once

// Resources embedded in our binaries: pictures, pages and cursors from a deliverable's res/
// folder, and the tables (menus, dialog templates, string tables) its C++ code declares. The
// zunt_resources() CMake function puts them into the binary; each module registers its own table
// when it is loaded, so FindResource tells the program's resources from those of a library by
// the module handle, which is the module's load base.

#include <platform/base/Types.h>

namespace win {

// A resource type or name is either a text or a 16-bit number carried in the pointer itself.
inline LPCSTR MAKEINTRESOURCE(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(id)); }
inline bool IS_INTRESOURCE(LPCSTR p) { return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0; }

inline constexpr WORD RT_ID_CURSOR = 1;
inline constexpr WORD RT_ID_BITMAP = 2;
inline constexpr WORD RT_ID_ICON = 3;
inline constexpr WORD RT_ID_MENU = 4;
inline constexpr WORD RT_ID_DIALOG = 5;
inline constexpr WORD RT_ID_STRING = 6;
inline constexpr WORD RT_ID_RCDATA = 10;
inline constexpr WORD RT_ID_GROUP_CURSOR = 12;
inline constexpr WORD RT_ID_GROUP_ICON = 14;
inline constexpr WORD RT_ID_VERSION = 16;
inline constexpr WORD RT_ID_HTML = 23;

inline const LPCSTR RT_CURSOR = MAKEINTRESOURCE(RT_ID_CURSOR);
inline const LPCSTR RT_BITMAP = MAKEINTRESOURCE(RT_ID_BITMAP);
inline const LPCSTR RT_ICON = MAKEINTRESOURCE(RT_ID_ICON);
inline const LPCSTR RT_MENU = MAKEINTRESOURCE(RT_ID_MENU);
inline const LPCSTR RT_DIALOG = MAKEINTRESOURCE(RT_ID_DIALOG);
inline const LPCSTR RT_STRING = MAKEINTRESOURCE(RT_ID_STRING);
inline const LPCSTR RT_RCDATA = MAKEINTRESOURCE(RT_ID_RCDATA);
inline const LPCSTR RT_GROUP_CURSOR = MAKEINTRESOURCE(RT_ID_GROUP_CURSOR);
inline const LPCSTR RT_GROUP_ICON = MAKEINTRESOURCE(RT_ID_GROUP_ICON);
inline const LPCSTR RT_VERSION = MAKEINTRESOURCE(RT_ID_VERSION);
inline const LPCSTR RT_HTML = MAKEINTRESOURCE(RT_ID_HTML);

// Finds a resource of a module (nullptr: the main program). A text name "#123" means number 123;
// text names and types compare without regard to case. Fails with ERROR_RESOURCE_TYPE_NOT_FOUND,
// ERROR_RESOURCE_NAME_NOT_FOUND or ERROR_RESOURCE_DATA_NOT_FOUND (the module has none).
HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);

// The load base of the module that holds address, which is that module's HMODULE.
HMODULE ModuleOfAddress(const void* address);

// One embedded resource. The generated code of zunt_resources() and the tables declared with
// WIN_RESOURCE build these; nothing else should.
struct ResourceEntry {
    LPCSTR type; // a text, or a number made with MAKEINTRESOURCE
    LPCSTR name;
    const void* data;
    DWORD size;
};

// Adds the entries to the table of the module that holds anchor, for as long as the returned
// registration lives (a library's table goes with it when it is unloaded).
class ResourceRegistration {
public:
    ResourceRegistration(const void* anchor, const ResourceEntry* entries, size_t count);
    ~ResourceRegistration();
    ResourceRegistration(const ResourceRegistration&) = delete;
    ResourceRegistration& operator=(const ResourceRegistration&) = delete;

private:
    const ResourceEntry* m_entries;
    size_t m_count;
};

} // namespace win

// Declares a resource whose bytes are a C++ object of this module, such as a dialog template or
// a string table: WIN_RESOURCE(unique_tag, RT_DIALOG, MAKEINTRESOURCE(102), kLoginDialog).
#define WIN_RESOURCE(tag, type, name, object)                                                                \
    static const ::win::ResourceEntry tag##_entry_[] = {{(type), (name), &(object), sizeof(object)}};       \
    static const ::win::ResourceRegistration tag##_registration_(&(object), tag##_entry_, 1)
