#pragma once

// What a type library holds, and its bytes. The bytes are our own layout, not the Windows one:
// the generator (platform/com/tlbgen) writes them at build time from a library's description, they
// are the library's TYPELIB resource, and LoadTypeLib reads them back. Every field is
// little-endian:
//
//   "ZTLB", u32 total size, u32 resource number, u32 layout version (1)
//   library: guid, u16 major, u16 minor, u32 locale, text name, text help, u32 type count
//   each type: u8 kind, guid, text name, text help, u16 type flags, u32 member count, u32 base count
//     each member: i32 dispid, u16 invoke kind, text name, text help, u16 result type, u32 parameter count
//       each parameter: text name, u16 type, u16 parameter flags
//     each base (the interfaces of a coclass): u32 type index, u32 implementation flags
//
// A text is a u32 byte count and that many bytes of UTF-8. A guid is its 16 bytes as GUID lays
// them out (Data1, Data2 and Data3 little-endian).

#include <platform/com/Guid.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace win {

inline constexpr char kTypeLibMagic[4] = {'Z', 'T', 'L', 'B'};
inline constexpr DWORD kTypeLibLayout = 1;
inline constexpr size_t kTypeLibHeaderSize = 16;
// Bounds on what a reader takes from outside: a library larger than this is not one of ours.
inline constexpr size_t kMaxTypeLibSize = 1 << 20;
inline constexpr size_t kMaxTypeLibText = 4096;
inline constexpr size_t kMaxTypeLibEntries = 4096;

struct TypeLibParam {
    std::u16string name;
    USHORT type = 0;  // a VARTYPE
    USHORT flags = 0; // PARAMFLAG_*
};

struct TypeLibMember {
    LONG id = 0;
    USHORT invoke = 0; // INVOKE_FUNC, INVOKE_PROPERTYGET or INVOKE_PROPERTYPUT
    std::u16string name;
    std::u16string help;
    USHORT result = 0; // a VARTYPE; VT_EMPTY for none
    std::vector<TypeLibParam> params;
};

struct TypeLibBase {
    DWORD type = 0;  // index of the interface in the library
    DWORD flags = 0; // IMPLTYPEFLAG_*
};

struct TypeLibType {
    BYTE kind = 0; // a TYPEKIND
    GUID guid{};
    std::u16string name;
    std::u16string help;
    USHORT flags = 0; // TYPEFLAG_*
    std::vector<TypeLibMember> members;
    std::vector<TypeLibBase> bases;
};

struct TypeLibContents {
    GUID guid{};
    USHORT major = 1;
    USHORT minor = 0;
    LCID locale = 0;
    std::u16string name;
    std::u16string help;
    std::vector<TypeLibType> types;
};

// The bytes of a library under a resource number.
std::vector<unsigned char> WriteTypeLib(const TypeLibContents& library, DWORD resource = 1);

// Reads one library; nothing when the bytes are not a whole, consistent library of ours (a
// base that names no interface, a text that is not UTF-8, a count past the bytes).
std::optional<TypeLibContents> ReadTypeLib(const unsigned char* bytes, size_t size);

// The library stored under a resource number among blocks laid one after another (as a section
// of a binary holds them, with zero bytes of alignment between); nothing when none is.
std::optional<TypeLibContents> FindTypeLib(const unsigned char* bytes, size_t size, DWORD resource);

class ITypeLib;
// An ITypeLib over contents already read (TypeLib.h).
HRESULT TypeLibFromContents(TypeLibContents contents, ITypeLib** library);

} // namespace win
