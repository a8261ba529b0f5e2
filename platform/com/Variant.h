#pragma once

// VARIANT: the tagged value of OLE Automation, with the types our controls and scripts pass.
// VariantClear frees what the variant owns (a BSTR, a reference); a VT_BYREF variant owns
// nothing, it points at its owner's storage.

#include <platform/com/Bstr.h>
#include <platform/com/Unknown.h>

namespace win {

class IDispatch;

using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_UI4 = 19;
inline constexpr VARTYPE VT_I8 = 20;
inline constexpr VARTYPE VT_INT = 22;
inline constexpr VARTYPE VT_UINT = 23;
inline constexpr VARTYPE VT_ARRAY = 0x2000;
inline constexpr VARTYPE VT_BYREF = 0x4000;
inline constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

// Flags of VariantChangeType.
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;

struct SAFEARRAY;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        INT intVal;
        UINT uintVal;
        ULONG ulVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        LONG* plVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        VARIANT* pvarVal;
        SAFEARRAY* parray; // VT_ARRAY | VT_UI1 only
        void* byref;
    };
};
using VARIANTARG = VARIANT;

void VariantInit(VARIANT* v);
// Frees what v owns and leaves it VT_EMPTY. DISP_E_BADVARTYPE for a type this layer does not know.
HRESULT VariantClear(VARIANT* v);
// A deep copy: the BSTR duplicated, the interface referenced again.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);
// The value a VT_BYREF variant points at, copied; others as VariantCopy.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* source);
// Converts among VT_EMPTY, the integers, VT_R8, VT_BOOL, VT_BSTR and the interfaces (a
// VT_BYREF source is read through). A text that is no number gives DISP_E_TYPEMISMATCH, one out
// of range DISP_E_OVERFLOW. dest may be source.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT flags, VARTYPE vt);

// Owns one VARIANT.
class Variant : public VARIANT {
public:
    Variant() { VariantInit(this); }
    Variant(LONG value);
    Variant(bool value);
    Variant(std::u16string_view text);
    // Without these, a string literal would pick the bool constructor.
    Variant(const char16_t* text) : Variant(std::u16string_view(text)) {}
    Variant(const char*) = delete;
    static Variant FromUtf8(std::string_view text);
    Variant(IDispatch* object);
    Variant(const Variant& other);
    Variant(const VARIANT& other);
    Variant& operator=(const Variant& other);
    ~Variant() { VariantClear(this); }

    // The variant's value converted, or nothing when it cannot be.
    bool ToLong(LONG& out) const;
    bool ToText(std::u16string& out) const;
    bool ToUtf8(std::string& out) const;
};

} // namespace win
