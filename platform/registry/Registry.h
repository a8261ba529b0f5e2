#pragma once

// The registry: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE kept in one SQLite
// database, <prefix>/registry.db, shared by every process of the prefix.
//
// Windows rules kept because our programs depend on them:
// - key and value names compare without regard to ASCII case and keep the spelling they were
//   created with; the empty (or null) value name is the key's default value;
// - a value keeps exactly the bytes and length it was given: REG_SZ gets no terminator added or
//   removed, so a text written with its length alone reads back without one;
// - a buffer that is too small fails with ERROR_MORE_DATA and reports the size needed;
// - subkeys and values enumerate by index in a stable order, ERROR_NO_MORE_ITEMS past the end;
// - RegDeleteKey refuses a key that has subkeys (ERROR_ACCESS_DENIED);
// - a handle whose key was deleted fails afterwards with ERROR_KEY_DELETED;
// - a handle opened without a right (KEY_QUERY_VALUE, KEY_SET_VALUE, ...) cannot use it.
//
// Where this registry differs, on purpose:
// - enumeration order is the ASCII-folded byte order of the names, for keys and values alike;
// - REG_DWORD values must be 4 bytes and REG_QWORD values 8 (ERROR_INVALID_PARAMETER otherwise);
// - class names, security, volatile keys, links, notifications and WOW64 views do not exist; the
//   arguments that carry them are accepted and ignored;
// - SHGetValue returns REG_EXPAND_SZ data as stored, unexpanded: Windows' environment variables
//   mean nothing here;
// - a damaged database file is reported (ERROR_BADDB when it is not a database,
//   ERROR_REGISTRY_CORRUPT when its contents are broken) by every call from then on, and the file
//   is left exactly as it is: it is never repaired, replaced or recreated;
// - a process that forks must exec before it uses the registry in the child (SQLite's rule).
//
// Every function may be called from any thread; calls are serialised within the process.

#include <platform/base/Errors.h>
#include <platform/base/Types.h>

namespace win {

using REGSAM = DWORD;
using LSTATUS = LONG;
using PHKEY = HKEY*;

// The predefined keys, sign-extended as on 64-bit Windows.
inline HKEY PredefinedKeyHandle(DWORD value)
{
    return reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(value)));
}
inline const HKEY HKEY_CLASSES_ROOT = PredefinedKeyHandle(0x80000000u);
inline const HKEY HKEY_CURRENT_USER = PredefinedKeyHandle(0x80000001u);
inline const HKEY HKEY_LOCAL_MACHINE = PredefinedKeyHandle(0x80000002u);

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_WRITE = 0x00020006;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0x00000000;

inline constexpr DWORD REG_CREATED_NEW_KEY = 0x00000001;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 0x00000002;

// Limits of names and data, in bytes; a longer name or value fails with ERROR_INVALID_PARAMETER
// (Windows has the same name limits; the value limit is that of its standard hive format).
inline constexpr DWORD kMaxKeyNameLength = 255;
inline constexpr DWORD kMaxValueNameLength = 16383;
inline constexpr DWORD kMaxValueSize = 1024 * 1024;

// Keys. A subkey path is names separated by backslashes; one trailing backslash is allowed, a
// leading or doubled one fails with ERROR_BAD_PATHNAME. A null or empty path names the key itself.
// class_name and security_attributes are ignored; options other than REG_OPTION_NON_VOLATILE are
// treated as it.
LSTATUS RegCreateKeyEx(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR class_name, DWORD options, REGSAM desired,
                       const void* security_attributes, PHKEY result, DWORD* disposition);
LSTATUS RegCreateKey(HKEY key, LPCSTR sub_key, PHKEY result);
LSTATUS RegOpenKeyEx(HKEY key, LPCSTR sub_key, DWORD options, REGSAM desired, PHKEY result);
LSTATUS RegOpenKey(HKEY key, LPCSTR sub_key, PHKEY result);
LSTATUS RegCloseKey(HKEY key);
LSTATUS RegDeleteKey(HKEY key, LPCSTR sub_key);
// Deletes sub_key with everything below it; with a null sub_key, everything below key (its values
// and subkeys) while key itself stays.
LSTATUS RegDeleteTree(HKEY key, LPCSTR sub_key);

// Values. Sizes are in bytes. RegQueryValueEx with a null data pointer reports the size in *size;
// a too small buffer gives ERROR_MORE_DATA with the size needed in *size.
LSTATUS RegQueryValueEx(HKEY key, LPCSTR value_name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LSTATUS RegSetValueEx(HKEY key, LPCSTR value_name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegDeleteValue(HKEY key, LPCSTR value_name);

// Our own, as RegSetKeyValue for several values at once: creates sub_key (as RegCreateKeyEx)
// when it is missing and sets the values in it, all in one transaction, so that every process
// sees all of them or none, and a failure writes none (the first failing value's error, checked
// as RegSetValueEx checks it, before anything is written). Costs one write to the database where
// one RegSetValueEx per value costs one each.
struct REGVALUEWRITE {
    LPCSTR name;
    DWORD type;
    const BYTE* data;
    DWORD size;
};
LSTATUS RegSetKeyValues(HKEY key, LPCSTR sub_key, const REGVALUEWRITE* values, DWORD count);

// Enumeration by index. Name sizes count characters: on input the buffer's size including room
// for a terminator, on output the name's length without it. A name that does not fit gives
// ERROR_MORE_DATA with the length needed (without terminator) in *name_size.
LSTATUS RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, DWORD* name_size, DWORD* reserved, LPSTR class_name,
                     DWORD* class_size, FILETIME* last_write_time);
LSTATUS RegEnumValue(HKEY key, DWORD index, LPSTR name, DWORD* name_size, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* data_size);
// Counts and longest lengths (names without terminator, data in bytes); every output is optional.
LSTATUS RegQueryInfoKey(HKEY key, LPSTR class_name, DWORD* class_size, DWORD* reserved, DWORD* sub_keys,
                        DWORD* max_sub_key_length, DWORD* max_class_length, DWORD* values,
                        DWORD* max_value_name_length, DWORD* max_value_length, DWORD* security_descriptor_size,
                        FILETIME* last_write_time);

// The shell's helpers: one call that opens sub_key, acts and closes it. SHSetValue creates the key;
// SHDeleteKey removes the key with everything below it.
DWORD SHGetValue(HKEY key, LPCSTR sub_key, LPCSTR value_name, DWORD* type, void* data, DWORD* size);
DWORD SHSetValue(HKEY key, LPCSTR sub_key, LPCSTR value_name, DWORD type, LPCVOID data, DWORD size);
DWORD SHDeleteValue(HKEY key, LPCSTR sub_key, LPCSTR value_name);
DWORD SHDeleteKey(HKEY key, LPCSTR sub_key);

// For tests: closes the database and every open handle; the next call opens the database of the
// prefix that ZUNT_PREFIX names then. A damaged database stops being reported until reopened.
void RegCloseDatabaseForTests();

} // namespace win
