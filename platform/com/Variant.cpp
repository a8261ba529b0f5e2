/*
 * Provides the variant operations for the types this layer knows: clearing, copying with owned
 * resources, copying through a by-reference variant, and type conversion. VariantCopy duplicates a
 * BSTR, copies a byte safe array and adds a reference to an interface. VariantChangeType first
 * resolves a by-reference source with VariantCopyInd into a plain temporary. Then convert chooses
 * text, interface or numeric conversion, and numbers pass through a double that is rounded half to
 * even and range-checked for the target. The Variant wrapper's constructors, assignment and To*
 * helpers all go through these functions, so they share the same rules.
 */
#include <platform/com/Variant.h>

#include <platform/com/Dispatch.h>
#include <platform/com/SafeArray.h>

#include <platform/base/Text.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace win {
namespace {

bool is_interface(VARTYPE vt) { return vt == VT_DISPATCH || vt == VT_UNKNOWN; }

// Among arrays only a byte array is accepted. VT_BYREF is masked off, so a by-reference form of
// any listed type also passes.
bool known_type(VARTYPE vt)
{
    if (vt == (VT_ARRAY | VT_UI1))
        return true;
    switch (vt & ~VT_BYREF) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R8: case VT_BSTR: case VT_DISPATCH:
    case VT_ERROR: case VT_BOOL: case VT_VARIANT: case VT_UNKNOWN: case VT_UI1: case VT_UI4: case VT_I8:
    case VT_INT: case VT_UINT:
        return true;
    default:
        return false;
    }
}

// The number a variant of a numeric type holds; nothing for other types.
bool numeric_value(const VARIANT& v, double& out)
{
    // VT_EMPTY counts as 0, and a nonzero boolVal counts as -1.
    switch (v.vt) {
    case VT_EMPTY: out = 0; return true;
    case VT_I2: out = v.iVal; return true;
    case VT_I4: out = v.lVal; return true;
    case VT_INT: out = v.intVal; return true;
    case VT_UI1: out = v.bVal; return true;
    case VT_UI4: out = v.ulVal; return true;
    case VT_UINT: out = v.uintVal; return true;
    case VT_I8: out = static_cast<double>(v.llVal); return true;
    case VT_R8: out = v.dblVal; return true;
    case VT_BOOL: out = v.boolVal ? -1 : 0; return true;
    default: return false;
    }
}

// "True" or "true" gives -1 and "False" or "false" gives 0. Otherwise strtod must consume
// everything except trailing spaces and tabs. "12 " gives 12, while "12x" and "" give
// DISP_E_TYPEMISMATCH.
HRESULT parse_number(BSTR text, double& out)
{
    std::string narrow = FromUtf16Lossy({text ? text : u"", SysStringLen(text)});
    if (narrow == "True" || narrow == "true") {
        out = -1;
        return S_OK;
    }
    if (narrow == "False" || narrow == "false") {
        out = 0;
        return S_OK;
    }
    const char* begin = narrow.c_str();
    char* end = nullptr;
    errno = 0;
    out = std::strtod(begin, &end);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (end == begin || *end != 0)
        return DISP_E_TYPEMISMATCH;
    return errno == ERANGE ? DISP_E_OVERFLOW : S_OK;
}

template <class T>
HRESULT fit(double value, T& out)
{
    // Automation rounds halves to even, as nearbyint does in the default mode.
    double rounded = std::nearbyint(value);
    // The negated test also rejects NaN, because NaN fails both comparisons. For example, 2.5
    // becomes 2 and 3.5 becomes 4. Both 40000 into VT_I2 and -1 into an unsigned type give
    // DISP_E_OVERFLOW.
    if (!(rounded >= static_cast<double>(std::numeric_limits<T>::min()) &&
          rounded <= static_cast<double>(std::numeric_limits<T>::max())))
        return DISP_E_OVERFLOW;
    out = static_cast<T>(rounded);
    return S_OK;
}

std::u16string number_text(const VARIANT& v)
{
    if (v.vt == VT_BOOL)
        return v.boolVal ? u"True" : u"False";
    if (v.vt == VT_R8) {
        char text[32];
        // Fifteen significant digits, so 0.1 prints as "0.1".
        std::snprintf(text, sizeof text, "%.15g", v.dblVal);
        return ToUtf16Lossy(text);
    }
    if (v.vt == VT_UI4 || v.vt == VT_UINT)
        return ToUtf16Lossy(std::to_string(v.vt == VT_UI4 ? v.ulVal : v.uintVal));
    double d = 0;
    numeric_value(v, d);
    // VT_I8 is read directly because passing it through a double would lose digits above 2^53.
    return ToUtf16Lossy(std::to_string(static_cast<long long>(v.vt == VT_I8 ? v.llVal : static_cast<LONGLONG>(d))));
}

HRESULT to_number(const VARIANT& src, VARTYPE vt, VARIANT& out)
{
    double d = 0;
    // A BSTR is parsed; any other non-numeric source, such as an interface or VT_NULL, is a
    // mismatch.
    HRESULT hr = src.vt == VT_BSTR ? parse_number(src.bstrVal, d) : (numeric_value(src, d) ? S_OK : DISP_E_TYPEMISMATCH);
    if (FAILED(hr))
        return hr;
    // vt is set before fit runs. On overflow, VariantChangeType clears out, which frees nothing
    // for these types.
    out.vt = vt;
    switch (vt) {
    case VT_I2: return fit(d, out.iVal);
    case VT_I4: return fit(d, out.lVal);
    case VT_INT: return fit(d, out.intVal);
    case VT_UI1: return fit(d, out.bVal);
    case VT_UI4: return fit(d, out.ulVal);
    case VT_UINT: return fit(d, out.uintVal);
    case VT_I8: return fit(d, out.llVal);
    case VT_R8: out.dblVal = d; return S_OK;
    // Any nonzero value becomes VARIANT_TRUE, so "0.5" converts to true.
    case VT_BOOL: out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE; return S_OK;
    default: return DISP_E_TYPEMISMATCH;
    }
}

HRESULT to_text(const VARIANT& src, VARIANT& out)
{
    double ignored = 0;
    if (!numeric_value(src, ignored))
        return DISP_E_TYPEMISMATCH;
    // VT_EMPTY gives an empty string, while VT_NULL has already failed as non-numeric.
    std::u16string text = src.vt == VT_EMPTY ? std::u16string() : number_text(src);
    out.vt = VT_BSTR;
    out.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return out.bstrVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT to_interface(const VARIANT& src, VARTYPE vt, VARIANT& out)
{
    if (!is_interface(src.vt))
        return DISP_E_TYPEMISMATCH;
    IUnknown* unknown = src.punkVal;
    out.vt = vt;
    out.punkVal = nullptr;
    // A null source pointer gives a null of the target type with S_OK.
    if (!unknown)
        return S_OK;
    // Any result other than S_OK from QueryInterface is reported as a mismatch.
    return unknown->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, reinterpret_cast<void**>(&out.punkVal)) == S_OK
               ? S_OK
               : DISP_E_TYPEMISMATCH;
}

// Converts a variant that is not by reference into a fresh one.
HRESULT convert(const VARIANT& src, VARTYPE vt, VARIANT& out)
{
    VariantInit(&out);
    // An identical type is a plain copy, and a VT_EMPTY target yields empty whatever the source.
    if (src.vt == vt)
        return VariantCopy(&out, &src);
    if (vt == VT_EMPTY)
        return S_OK;
    if (vt == VT_BSTR)
        return to_text(src, out);
    if (is_interface(vt))
        return to_interface(src, vt, out);
    return to_number(src, vt, out);
}

} // namespace

void VariantInit(VARIANT* v)
{
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
    v->llVal = 0;
}

HRESULT VariantClear(VARIANT* v)
{
    if (!v)
        return E_INVALIDARG;
    // A variant of unknown type is left untouched.
    if (!known_type(v->vt))
        return DISP_E_BADVARTYPE;
    // Matching uses the full vt, so a by-reference variant frees nothing it points at.
    if (v->vt == VT_BSTR)
        SysFreeString(v->bstrVal);
    else if (v->vt == (VT_ARRAY | VT_UI1) && v->parray && SafeArrayDestroy(v->parray) != S_OK)
        return DISP_E_ARRAYISLOCKED;
    else if (is_interface(v->vt) && v->punkVal)
        v->punkVal->Release();
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source)
{
    if (!dest || !source)
        return E_INVALIDARG;
    if (dest == source)
        return S_OK;
    if (!known_type(source->vt))
        return DISP_E_BADVARTYPE;
    // The copy is completed before dest is cleared, so on allocation failure dest is unchanged.
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal) {
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    } else if (source->vt == (VT_ARRAY | VT_UI1) && source->parray) {
        copy.parray = SafeArrayCopyVector(source->parray);
        if (!copy.parray)
            return E_OUTOFMEMORY;
    } else if (is_interface(source->vt) && source->punkVal) {
        source->punkVal->AddRef();
    }
    // The result is ignored, so a dest of unknown type is overwritten without being freed.
    VariantClear(dest);
    *dest = copy;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* source)
{
    if (!dest || !source)
        return E_INVALIDARG;
    if (!(source->vt & VT_BYREF))
        return VariantCopy(dest, source);
    VARTYPE vt = source->vt & ~VT_BYREF;
    // The referenced variant may itself be by reference; the recursion resolves it.
    if (vt == VT_VARIANT)
        return VariantCopyInd(dest, source->pvarVal);
    if (!known_type(vt) || !source->byref)
        return DISP_E_BADVARTYPE;
    VARIANT value;
    VariantInit(&value);
    value.vt = vt;
    // Only these five types are dereferenced. Others that known_type accepts, such as VT_BYREF |
    // VT_I2, still give DISP_E_BADVARTYPE.
    switch (vt) {
    case VT_I4: value.lVal = *source->plVal; break;
    case VT_BOOL: value.boolVal = *source->pboolVal; break;
    case VT_BSTR: value.bstrVal = *source->pbstrVal; break;
    case VT_DISPATCH: value.pdispVal = *source->ppdispVal; break;
    case VT_UNKNOWN: value.punkVal = *source->ppunkVal; break;
    default: return DISP_E_BADVARTYPE;
    }
    // value only borrows the referenced data, and VariantCopy makes the owned copies, so value is
    // not cleared.
    return VariantCopy(dest, &value);
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT, VARTYPE vt)
{
    if (!dest || !source)
        return E_INVALIDARG;
    VARIANT plain;
    VariantInit(&plain);
    // Working in temporaries lets dest equal source; dest is replaced only on success. The flags
    // argument is not used.
    HRESULT hr = VariantCopyInd(&plain, source);
    if (FAILED(hr))
        return hr;
    VARIANT out;
    hr = convert(plain, vt, out);
    VariantClear(&plain);
    if (FAILED(hr)) {
        VariantClear(&out);
        return hr;
    }
    VariantClear(dest);
    *dest = out;
    return S_OK;
}

Variant::Variant(LONG value) : Variant()
{
    vt = VT_I4;
    lVal = value;
}
Variant::Variant(bool value) : Variant()
{
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}
Variant::Variant(std::u16string_view text) : Variant()
{
    vt = VT_BSTR;
    bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}
Variant Variant::FromUtf8(std::string_view text) { return Variant(std::u16string_view(ToUtf16Lossy(text))); }
Variant::Variant(IDispatch* object) : Variant()
{
    vt = VT_DISPATCH;
    // A reference is added, so the caller keeps its own.
    pdispVal = object;
    if (object)
        object->AddRef();
}
Variant::Variant(const Variant& other) : Variant() { VariantCopy(this, &other); }
Variant::Variant(const VARIANT& other) : Variant() { VariantCopy(this, &other); }
Variant& Variant::operator=(const Variant& other)
{
    VariantCopy(this, &other);
    return *this;
}

bool Variant::ToLong(LONG& out) const
{
    Variant v;
    // Follows the conversion rules above, so "2.5" gives 2 and "True" gives -1.
    if (FAILED(VariantChangeType(&v, this, 0, VT_I4)))
        return false;
    out = v.lVal;
    return true;
}

bool Variant::ToText(std::u16string& out) const
{
    Variant v;
    if (FAILED(VariantChangeType(&v, this, 0, VT_BSTR)))
        return false;
    out.assign(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal));
    return true;
}

bool Variant::ToUtf8(std::string& out) const
{
    std::u16string text;
    if (!ToText(text))
        return false;
    out = FromUtf16Lossy(text);
    return true;
}

} // namespace win
