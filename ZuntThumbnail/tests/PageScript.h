#pragma once

// A page's side of the control in tests: its script's calls by name through IDispatch, and its
// event handlers, which record each event with the thread it arrived on.

#include <ZuntThumbnail/ZuntThumbnailIds.h>

#include <platform/com/Dispatch.h>
#include <platform/com/Variant.h>

#include <string>
#include <thread>
#include <vector>

namespace zunt::testing {

class EventLog final : public win::IDispatch {
public:
    struct Event {
        win::DISPID id;
        std::vector<std::string> args;
        std::thread::id thread;
    };
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override
    {
        if (iid != win::IID_IUnknown && iid != win::IID_IDispatch && iid != DIID__DZuntThumbnailEvents)
            return *object = nullptr, win::E_NOINTERFACE;
        *object = static_cast<win::IDispatch*>(this);
        AddRef();
        return win::S_OK;
    }
    win::ULONG AddRef() override { return ++references; }
    win::ULONG Release() override { return --references; }
    win::HRESULT GetTypeInfoCount(win::UINT* count) override { return *count = 0, win::S_OK; }
    win::HRESULT GetTypeInfo(win::UINT, win::LCID, win::ITypeInfo**) override { return win::E_NOTIMPL; }
    win::HRESULT GetIDsOfNames(win::REFIID, win::LPOLESTR*, win::UINT, win::LCID, win::DISPID*) override
    {
        return win::DISP_E_UNKNOWNNAME;
    }
    win::HRESULT Invoke(win::DISPID id, win::REFIID, win::LCID, win::WORD, win::DISPPARAMS* params, win::VARIANT*,
                        win::EXCEPINFO*, win::UINT*) override
    {
        Event e{id, {}, std::this_thread::get_id()};
        for (win::UINT i = params->cArgs; i-- > 0;) {
            std::string text;
            win::Variant(params->rgvarg[i]).ToUtf8(text);
            e.args.push_back(text);
        }
        events.push_back(e);
        return win::S_OK;
    }
    bool Has(win::DISPID id) const
    {
        for (const auto& e : events)
            if (e.id == id)
                return true;
        return false;
    }
    std::vector<Event> events;
    win::ULONG references = 1;
};

// A page's script: calls by name (looked up with GetIDsOfNames), arguments in the order written.
inline win::HRESULT Call(win::IDispatch* control, std::u16string_view name, std::vector<win::Variant> args,
                         win::Variant* result = nullptr)
{
    return win::DispatchByName(control, name, win::DISPATCH_METHOD | win::DISPATCH_PROPERTYGET, args.data(),
                               static_cast<win::UINT>(args.size()), result);
}

// A call by number, as a script engine makes it once it has looked the name up: arguments in
// the order written, a property put's value named DISPID_PROPERTYPUT.
inline win::HRESULT InvokeId(win::IDispatch* control, win::DISPID id, win::WORD flags, std::vector<win::Variant> args,
                             win::Variant* result)
{
    std::vector<win::VARIANT> reversed(args.rbegin(), args.rend());
    win::DISPID put = win::DISPID_PROPERTYPUT;
    bool is_put = (flags & win::DISPATCH_PROPERTYPUT) != 0;
    win::DISPPARAMS params{reversed.data(), is_put ? &put : nullptr, static_cast<win::UINT>(reversed.size()),
                           is_put ? 1u : 0u};
    return control->Invoke(id, win::GUID_NULL, win::LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
}

// The number GetIDsOfNames gives a name, or DISPID_UNKNOWN.
inline win::DISPID IdOf(win::IDispatch* control, std::u16string_view name)
{
    std::u16string text(name);
    win::LPOLESTR names[] = {text.data()};
    win::DISPID id = win::DISPID_UNKNOWN;
    control->GetIDsOfNames(win::GUID_NULL, names, 1, win::LOCALE_USER_DEFAULT, &id);
    return id;
}

inline win::HRESULT Put(win::IDispatch* control, std::u16string_view name, const win::Variant& value)
{
    return win::DispatchByName(control, name, win::DISPATCH_PROPERTYPUT, &value, 1, nullptr);
}

inline std::string Text(const win::Variant& v)
{
    std::string out;
    v.ToUtf8(out);
    return out;
}

} // namespace zunt::testing
