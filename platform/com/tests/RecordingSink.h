#pragma once

// An event sink that records each call it receives: its DISPID and its arguments as text, in
// the order the script wrote them.

#include <platform/com/Dispatch.h>

#include <string>
#include <vector>

namespace win::comtest {

class RecordingSink final : public IDispatch {
public:
    struct Call {
        DISPID id;
        std::vector<std::string> args;
    };

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid != IID_IUnknown && iid != IID_IDispatch)
            return *object = nullptr, E_NOINTERFACE;
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    HRESULT GetTypeInfoCount(UINT* count) override { return *count = 0, S_OK; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        Call call{id, {}};
        for (UINT i = params->cArgs; i-- > 0;) {
            std::string text;
            Variant(params->rgvarg[i]).ToUtf8(text);
            call.args.push_back(text);
        }
        calls.push_back(call);
        return S_OK;
    }

    // Held on the stack by the test; the count shows that every reference came back.
    ULONG references = 1;
    std::vector<Call> calls;
};

} // namespace win::comtest
