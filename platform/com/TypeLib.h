#pragma once

// Type libraries: what a library's dispatch interfaces, event interfaces and classes are called
// and numbered, read at run time by hosts that bind script to objects by name. A library is
// described once (a .typelib file beside its code); the generator turns the description into
// the library's TYPELIB resource 1 and a header of its GUIDs and DISPIDs (cmake/ZuntTypeLib.cmake).
//
// ITypeLib and ITypeInfo answer what our hosts ask: the types of a library by index and GUID,
// a type's attributes, its members with their DISPIDs, names and parameter names, the interfaces
// of a class with their flags (so the default source of a control is found), and documentation
// texts. They have no ITypeComp, no variables, no custom data and no Invoke through a type
// (DispatchObject answers Invoke from its table); an interface's methods are its dispatch members.

#include <platform/com/Dispatch.h>

#include <string>

namespace win {

class ITypeLib;

inline constexpr IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ITypeLib = {0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IProvideClassInfo = {0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IProvideClassInfo2 = {0xA6BC3AC0, 0xDBAA, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

using HREFTYPE = DWORD;

enum TYPEKIND : int {
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_MODULE = 2,
    TKIND_INTERFACE = 3,
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5,
    TKIND_ALIAS = 6,
    TKIND_UNION = 7,
};

enum SYSKIND : int { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };
enum FUNCKIND : int { FUNC_VIRTUAL = 0, FUNC_PUREVIRTUAL = 1, FUNC_NONVIRTUAL = 2, FUNC_STATIC = 3, FUNC_DISPATCH = 4 };
enum INVOKEKIND : int { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4, INVOKE_PROPERTYPUTREF = 8 };
enum CALLCONV : int { CC_STDCALL = 4 };

inline constexpr WORD TYPEFLAG_FAPPOBJECT = 0x0001;
inline constexpr WORD TYPEFLAG_FCANCREATE = 0x0002;
inline constexpr WORD TYPEFLAG_FCONTROL = 0x0020;
inline constexpr WORD TYPEFLAG_FDUAL = 0x0040;
inline constexpr WORD TYPEFLAG_FOLEAUTOMATION = 0x0100;
inline constexpr WORD TYPEFLAG_FDISPATCHABLE = 0x1000;

inline constexpr int IMPLTYPEFLAG_FDEFAULT = 0x1;
inline constexpr int IMPLTYPEFLAG_FSOURCE = 0x2;

inline constexpr USHORT PARAMFLAG_NONE = 0x00;
inline constexpr USHORT PARAMFLAG_FIN = 0x01;
inline constexpr USHORT PARAMFLAG_FOUT = 0x02;
inline constexpr USHORT PARAMFLAG_FRETVAL = 0x08;

inline constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;
inline constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

// The type of a value: a VARTYPE alone, as our libraries use only automation base types.
struct TYPEDESC {
    VARTYPE vt;
};
struct PARAMDESC {
    USHORT wParamFlags;
};
struct ELEMDESC {
    TYPEDESC tdesc;
    PARAMDESC paramdesc;
};

struct TYPEATTR {
    GUID guid;
    LCID lcid;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    ULONG cbSizeInstance;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD cbSizeVft;
    WORD cbAlignment;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
};

struct FUNCDESC {
    MEMBERID memid;
    ELEMDESC* lprgelemdescParam;
    FUNCKIND funckind;
    INVOKEKIND invkind;
    CALLCONV callconv;
    SHORT cParams;
    SHORT cParamsOpt;
    SHORT oVft;
    ELEMDESC elemdescFunc;
    WORD wFuncFlags;
};

struct TLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
};

class ITypeInfo : public IUnknown {
public:
    // Freed with ReleaseTypeAttr.
    virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;
    // Member `index` (0 to cFuncs - 1); freed with ReleaseFuncDesc. TYPE_E_ELEMENTNOTFOUND past the end.
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) = 0;
    // The member's name, then its parameters' names, up to max; TYPE_E_ELEMENTNOTFOUND for an
    // unknown DISPID. A property's put form names its value nothing.
    virtual HRESULT GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) = 0;
    // Names without regard to case: the member first, then its parameters' DISPIDs (their
    // positions); DISP_E_UNKNOWNNAME with MEMBERID_NIL in each slot not found.
    virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* type) = 0;
    virtual HRESULT GetImplTypeFlags(UINT index, int* flags) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE type, ITypeInfo** info) = 0;
    // MEMBERID_NIL describes the type itself; each out pointer may be null.
    virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* help_context, BSTR* help_file) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* desc) = 0;

protected:
    ~ITypeInfo() = default;
};

class ITypeLib : public IUnknown {
public:
    virtual UINT GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** info) = 0;
    virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) = 0;
    // TYPE_E_ELEMENTNOTFOUND when the library has no type of that GUID.
    virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;
    // Freed with ReleaseTLibAttr.
    virtual HRESULT GetLibAttr(TLIBATTR** attr) = 0;
    // index -1 describes the library itself.
    virtual HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* help_context, BSTR* help_file) = 0;
    virtual void ReleaseTLibAttr(TLIBATTR* attr) = 0;

protected:
    ~ITypeLib() = default;
};

// The class of an object, read by a host that binds the object's events by name.
class IProvideClassInfo : public IUnknown {
public:
    virtual HRESULT GetClassInfo(ITypeInfo** info) = 0;

protected:
    ~IProvideClassInfo() = default;
};

class IProvideClassInfo2 : public IProvideClassInfo {
public:
    // GUIDKIND_DEFAULT_SOURCE_DISP_IID: the class's default outgoing dispatch interface.
    virtual HRESULT GetGUID(DWORD kind, GUID* guid) = 0;

protected:
    ~IProvideClassInfo2() = default;
};

// A library from a Windows path: a type library file of ours, or a binary whose type library
// resource 1 it reads from the file without loading it ("path\2" names resource 2).
// TYPE_E_CANTLOADLIBRARY when the file holds no library of ours, STG_E_FILENOTFOUND when there
// is no such file.
HRESULT LoadTypeLib(LPCOLESTR path, ITypeLib** library);
// The library registered under HKCR TypeLib for that version and locale (the locale's language
// without its region, then the neutral locale 0, are tried after it); TYPE_E_LIBNOTREGISTERED.
HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** library);
// Ours: the TYPELIB resource of a module that is loaded, as a library embeds its own.
HRESULT LoadTypeLibFromModule(HMODULE module, WORD resource, ITypeLib** library);
// Ours: a library from its bytes (TypeLibData.h).
HRESULT LoadTypeLibFromMemory(const void* bytes, size_t size, ITypeLib** library);

// Writes TypeLib\{libid}\<major>.<minor> (the library's help text, else its name) with
// <locale>\win32 = path, FLAGS and HELPDIR, and Interface\{iid} for each dispatch interface it
// declares (name, the automation marshaller, TypeLib and Version).
HRESULT RegisterTypeLib(ITypeLib* library, LPCOLESTR path, LPCOLESTR help_dir);
// Removes what RegisterTypeLib wrote for that version and the library's interfaces, which it
// reads from the registered file. TYPE_E_REGISTRYACCESS when the entries cannot be removed.
HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND kind);

// Ours, for a server's registration entry points: a library it embeds, registered under the
// server's Windows path and its own locale, and removed again; both SELFREG_E_TYPELIB on failure.
HRESULT RegisterModuleTypeLib(ITypeLib* library, const std::string& module_path);
HRESULT UnRegisterModuleTypeLib(ITypeLib* library);

// Ours: the class `clsid` of a library, and the default source interface of a class.
HRESULT ClassInfoOf(ITypeLib* library, REFCLSID clsid, ITypeInfo** info);
HRESULT DefaultSourceOf(ITypeInfo* coclass, IID* events);

} // namespace win
