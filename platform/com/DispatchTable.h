#pragma once

// A dispatch table for a C++ class: each member names its DISPID, its script name, the kinds of
// call it answers and a function that does the work on a DispatchCall. DispatchObject<T>
// implements IDispatch over T's table.
//
//   static const DispatchTable<Counter>& Table()
//   {
//       static const DispatchTable<Counter> table{{
//           {1, u"Add", DISPATCH_METHOD, [](Counter& c, DispatchCall& call) { ... }},
//           {2, u"Value", DISPATCH_PROPERTYGET, ...},
//           {2, u"Value", DISPATCH_PROPERTYPUT, ...},
//       }};
//       return table;
//   }

#include <platform/com/Dispatch.h>
#include <platform/com/TypeLib.h>

#include <platform/base/Text.h>

#include <concepts>
#include <functional>
#include <string>
#include <vector>

namespace win {

// One call's arguments in natural order, converted on demand, and its result.
class DispatchCall {
public:
    DispatchCall(WORD flags, DISPPARAMS* params, VARIANT* result, UINT* arg_error);

    WORD Flags() const { return flags_; }
    UINT Count() const;
    // Positional argument i (0 is the first the script wrote), or the value of a property put.
    const VARIANT* Arg(UINT i) const;
    const VARIANT* PutValue() const;

    // Each fails with DISP_E_BADPARAMCOUNT when the argument is missing and DISP_E_TYPEMISMATCH
    // when it does not convert; arg_error then names it.
    HRESULT GetLong(UINT i, LONG& out);
    HRESULT GetText(UINT i, std::u16string& out);
    HRESULT GetUtf8(UINT i, std::string& out);
    HRESULT GetDispatch(UINT i, ComPtr<IDispatch>& out);
    HRESULT GetPutUtf8(std::string& out);

    // Writes through a VT_BYREF argument (VT_VARIANT, VT_I4 or VT_BSTR); DISP_E_TYPEMISMATCH when
    // the argument is not by reference.
    HRESULT SetOut(UINT i, const VARIANT& value);

    void SetResult(const VARIANT& value);
    void SetResult(LONG value) { SetResult(Variant(value)); }
    void SetResultUtf8(std::string_view text) { SetResult(Variant::FromUtf8(text)); }

private:
    HRESULT convert(UINT i, VARTYPE vt, Variant& out);

    WORD flags_;
    DISPPARAMS* params_;
    VARIANT* result_;
    UINT* arg_error_;
};

template <class T>
struct DispatchMember {
    using Function = std::function<HRESULT(T&, DispatchCall&)>;
    DispatchMember(DISPID id, std::u16string name, WORD flags, Function invoke)
        : id(id), name(std::move(name)), flags(flags), invoke(std::move(invoke))
    {
    }
    // A member of a class whose names come from its type library (T::TypeInfo).
    DispatchMember(DISPID id, WORD flags, Function invoke) : id(id), flags(flags), invoke(std::move(invoke)) {}

    DISPID id;
    std::u16string name;
    WORD flags;
    Function invoke;
};

// A class that describes itself with type information: `static HRESULT TypeInfo(ITypeInfo**)`
// gives the type of its dispatch interface, from which DispatchObject answers GetTypeInfo and
// GetIDsOfNames (names of members and of their arguments), so the names are those of the
// library and written only there.
template <class T>
concept HasTypeInfo = requires(ITypeInfo** info) {
    { T::TypeInfo(info) } -> std::same_as<HRESULT>;
};

template <class T>
class DispatchTable {
public:
    explicit DispatchTable(std::vector<DispatchMember<T>> members) : members_(std::move(members)) {}

    HRESULT IdOfName(std::u16string_view name, DISPID& id) const
    {
        for (const auto& m : members_)
            if (EqualsNoCase(m.name, name)) {
                id = m.id;
                return S_OK;
            }
        id = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }

    // Methods answer a call that asks for a method or a get, as script engines send both bits.
    HRESULT Invoke(T& object, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* arg_error) const
    {
        if (!params)
            return E_INVALIDARG;
        bool known = false;
        for (const auto& m : members_) {
            if (m.id != id)
                continue;
            known = true;
            if (m.flags & flags) {
                DispatchCall call(flags, params, result, arg_error);
                return m.invoke(object, call);
            }
        }
        return known ? DISP_E_MEMBERNOTFOUND : DISP_E_MEMBERNOTFOUND;
    }

private:
    std::vector<DispatchMember<T>> members_;
};

// IDispatch for a class that has `static const DispatchTable<T>& Table()`. T provides IUnknown.
// Without type information (HasTypeInfo) it names its members from the table and has no
// ITypeInfo to give.
template <class T, class Interface = IDispatch>
class DispatchObject : public Interface {
public:
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = HasTypeInfo<T> ? 1 : 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override
    {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        if constexpr (HasTypeInfo<T>)
            return index == 0 ? T::TypeInfo(info) : DISP_E_BADINDEX;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (!names || !ids)
            return E_POINTER;
        if constexpr (HasTypeInfo<T>) {
            ComPtr<ITypeInfo> info;
            const HRESULT hr = T::TypeInfo(info.Put());
            return FAILED(hr) ? hr : info->GetIDsOfNames(names, count, ids);
        }
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            // Only the member name is looked up; names of arguments are not known here.
            if (i == 0)
                hr = T::Table().IdOfName(names[0] ? std::u16string_view(names[0]) : u"", ids[0]);
            else
                ids[i] = DISPID_UNKNOWN, hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* arg_error) override
    {
        return T::Table().Invoke(static_cast<T&>(*this), id, flags, params, result, arg_error);
    }

protected:
    ~DispatchObject() = default;
};

} // namespace win
