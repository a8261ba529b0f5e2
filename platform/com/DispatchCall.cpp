/*
 * Turns the reversed DISPPARAMS of an IDispatch::Invoke into natural-order positional arguments,
 * converted on demand, writes back through by-reference arguments and fills the result.
 * DispatchByName goes the other way: it looks a name up with GetIDsOfNames and makes the Invoke
 * call a script host would.
 */
#include <platform/com/DispatchTable.h>

namespace win {

DispatchCall::DispatchCall(WORD flags, DISPPARAMS* params, VARIANT* result, UINT* arg_error)
    : flags_(flags), params_(params), result_(result), arg_error_(arg_error)
{
}

// Named arguments are not positional, so they are left out of the count.
UINT DispatchCall::Count() const { return params_->cArgs - params_->cNamedArgs; }

const VARIANT* DispatchCall::Arg(UINT i) const
{
    if (i >= Count() || !params_->rgvarg)
        return nullptr;
    // Positional arguments sit after the named ones, last first: with cArgs 3 and no named ones,
    // Arg(0) is rgvarg[2]; for a put with one index, cArgs 2 and cNamedArgs 1, Arg(0) is
    // rgvarg[1].
    return &params_->rgvarg[params_->cArgs - 1 - i];
}

const VARIANT* DispatchCall::PutValue() const
{
    if (params_->cArgs == 0 || !params_->rgvarg)
        return nullptr;
    // The named DISPID_PROPERTYPUT value comes first in rgvarg.
    return &params_->rgvarg[0];
}

HRESULT DispatchCall::convert(UINT i, VARTYPE vt, Variant& out)
{
    const VARIANT* arg = Arg(i);
    if (!arg)
        return DISP_E_BADPARAMCOUNT;
    HRESULT hr = VariantChangeType(&out, arg, 0, vt);
    // arg_error gets the rgvarg slot, not the natural index: with three arguments a bad Arg(0)
    // reports 2.
    if (FAILED(hr) && arg_error_)
        *arg_error_ = params_->cArgs - 1 - i;
    return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}

HRESULT DispatchCall::GetLong(UINT i, LONG& out)
{
    Variant v;
    HRESULT hr = convert(i, VT_I4, v);
    if (SUCCEEDED(hr))
        out = v.lVal;
    return hr;
}

HRESULT DispatchCall::GetText(UINT i, std::u16string& out)
{
    Variant v;
    HRESULT hr = convert(i, VT_BSTR, v);
    if (SUCCEEDED(hr))
        out.assign(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal));
    return hr;
}

HRESULT DispatchCall::GetUtf8(UINT i, std::string& out)
{
    std::u16string text;
    HRESULT hr = GetText(i, text);
    if (SUCCEEDED(hr))
        out = FromUtf16Lossy(text);
    return hr;
}

HRESULT DispatchCall::GetDispatch(UINT i, ComPtr<IDispatch>& out)
{
    Variant v;
    HRESULT hr = convert(i, VT_DISPATCH, v);
    if (SUCCEEDED(hr))
        out = ComPtr<IDispatch>(v.pdispVal);
    return hr;
}

HRESULT DispatchCall::GetPutUtf8(std::string& out)
{
    const VARIANT* value = PutValue();
    if (!value)
        return DISP_E_BADPARAMCOUNT;
    Variant text;
    if (FAILED(VariantChangeType(&text, value, 0, VT_BSTR)))
        return DISP_E_TYPEMISMATCH;
    out = FromUtf16Lossy({text.bstrVal ? text.bstrVal : u"", SysStringLen(text.bstrVal)});
    return S_OK;
}

HRESULT DispatchCall::SetOut(UINT i, const VARIANT& value)
{
    const VARIANT* arg = Arg(i);
    if (!arg)
        return DISP_E_BADPARAMCOUNT;
    if (!(arg->vt & VT_BYREF) || !arg->byref)
        return DISP_E_TYPEMISMATCH;
    VARTYPE vt = arg->vt & ~VT_BYREF;
    // A VARIANT reference takes a copy as it stands, with no conversion.
    if (vt == VT_VARIANT)
        return VariantCopy(arg->pvarVal, &value);
    Variant converted;
    if (FAILED(VariantChangeType(&converted, &value, 0, vt)))
        return DISP_E_TYPEMISMATCH;
    if (vt == VT_I4) {
        *arg->plVal = converted.lVal;
    } else if (vt == VT_BSTR) {
        // The old string is freed and the converted one handed over; clearing converted's type
        // keeps the local from freeing it again.
        SysFreeString(*arg->pbstrVal);
        *arg->pbstrVal = converted.bstrVal;
        converted.vt = VT_EMPTY;
    } else {
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

void DispatchCall::SetResult(const VARIANT& value)
{
    if (result_)
        VariantCopy(result_, &value);
}

HRESULT DispatchByName(IDispatch* object, std::u16string_view name, WORD flags, const Variant* args, UINT count,
                       Variant* result)
{
    if (!object)
        return E_POINTER;
    std::u16string text(name);
    // GetIDsOfNames takes a non-const name array, so the view is copied into a string first.
    LPOLESTR names[] = {text.data()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr))
        return hr;
    std::vector<VARIANT> reversed(count);
    for (UINT i = 0; i < count; ++i)
        reversed[count - 1 - i] = args[i];
    DISPID put = DISPID_PROPERTYPUT;
    bool is_put = (flags & DISPATCH_PROPERTYPUT) != 0;
    // A put names its one value DISPID_PROPERTYPUT; other calls pass no named arguments.
    DISPPARAMS params{reversed.data(), is_put ? &put : nullptr, count, is_put ? 1u : 0u};
    Variant ignored;
    return object->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, flags, &params, result ? result : &ignored, nullptr,
                          nullptr);
}

} // namespace win
