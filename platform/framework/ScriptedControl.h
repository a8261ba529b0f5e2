#pragma once

// The COM side that a page's scriptable control shares with every other: its reference count,
// its IDispatch answered from its dispatch table, one outgoing event interface behind
// IConnectionPointContainer, its class information for hosts that bind script handlers by name,
// the creation function of its class object and the count of controls alive for the module's
// DllCanUnloadNow.
//
//   class CCounterCtl final : public fw::ScriptedControl<CCounterCtl, ICounterHost> {
//   public:
//       static const fw::ScriptedControlIds& Ids();       // class, dispatch and event interfaces
//       static const win::DispatchTable<CCounterCtl>& Table();  // {id, kind, Method<&C::Add>}, ...
//   private:
//       bool ServesPage() const override;                 // may this page script the control?
//       void* OwnInterface(win::REFIID iid) override;     // ICounterHost, when asked for it
//   };
//
// Interfaces lists the control's own further interfaces, so that its IUnknown is this one. A call
// from a page the control does not serve is refused with E_ACCESSDENIED before it reaches the
// table.

#include <platform/com/ConnectionPoint.h>
#include <platform/com/DispatchTable.h>
#include <platform/com/TypeLib.h>
#include <platform/framework/OleControl.h>

#include <atomic>
#include <new>
#include <string>

namespace fw {

struct ScriptedControlIds {
    win::CLSID clsid;
    win::IID dispatch; // the control's dispatch interface
    win::IID events;   // its default outgoing interface
    // The control's type library: the type of a GUID (the interfaces' and the class's).
    win::HRESULT (*type_info)(win::REFGUID guid, win::ITypeInfo** info);
};

template <class T, class... Interfaces>
class ScriptedControl : public win::DispatchObject<T>,
                        public win::IConnectionPointContainer,
                        public win::IProvideClassInfo2,
                        public Interfaces...,
                        public OleControl {
public:
    // For the class object: a new control answering iid, or E_OUTOFMEMORY.
    static win::HRESULT Create(win::REFIID iid, void** object)
    {
        auto* control = new (std::nothrow) T;
        if (!control)
            return win::E_OUTOFMEMORY;
        const win::HRESULT hr = control->QueryInterface(iid, object);
        control->Release();
        return hr;
    }
    static long LiveCount() { return live_; }
    // The dispatch interface as the type library describes it.
    static win::HRESULT TypeInfo(win::ITypeInfo** info) { return T::Ids().type_info(T::Ids().dispatch, info); }

    win::HRESULT QueryInterface(win::REFIID iid, void** object) override
    {
        if (!object)
            return win::E_POINTER;
        if (iid == win::IID_IUnknown || iid == win::IID_IDispatch || iid == T::Ids().dispatch)
            *object = static_cast<win::IDispatch*>(this);
        else if (iid == win::IID_IConnectionPointContainer)
            *object = static_cast<win::IConnectionPointContainer*>(this);
        else if (iid == win::IID_IProvideClassInfo || iid == win::IID_IProvideClassInfo2)
            *object = static_cast<win::IProvideClassInfo2*>(this);
        else if (void* own = OwnInterface(iid))
            *object = own;
        else
            return QueryBaseInterface(iid, object);
        AddRef();
        return win::S_OK;
    }
    win::ULONG AddRef() override { return ++references_; }
    win::ULONG Release() override
    {
        const win::ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    win::HRESULT Invoke(win::DISPID id, win::REFIID iid, win::LCID lcid, win::WORD flags, win::DISPPARAMS* params,
                        win::VARIANT* result, win::EXCEPINFO* exception, win::UINT* arg_error) override
    {
        if (!ServesPage())
            return win::E_ACCESSDENIED;
        return win::DispatchObject<T>::Invoke(id, iid, lcid, flags, params, result, exception, arg_error);
    }

    win::HRESULT EnumConnectionPoints(win::IEnumConnectionPoints** points) override
    {
        if (points)
            *points = nullptr;
        return win::E_NOTIMPL;
    }
    win::HRESULT FindConnectionPoint(win::REFIID iid, win::IConnectionPoint** point) override
    {
        if (!point)
            return win::E_POINTER;
        if (iid != T::Ids().events)
            return *point = nullptr, win::CONNECT_E_NOCONNECTION;
        *point = &events_;
        AddRef();
        return win::S_OK;
    }

    win::HRESULT GetClassInfo(win::ITypeInfo** info) override { return T::Ids().type_info(T::Ids().clsid, info); }
    win::HRESULT GetGUID(win::DWORD kind, win::GUID* guid) override
    {
        if (!guid)
            return win::E_POINTER;
        if (kind != win::GUIDKIND_DEFAULT_SOURCE_DISP_IID)
            return *guid = win::GUID_NULL, win::E_INVALIDARG;
        *guid = T::Ids().events;
        return win::S_OK;
    }

protected:
    ScriptedControl() : OleControl(T::Ids().clsid), events_(*this, T::Ids().events) { ++live_; }
    ~ScriptedControl() override { --live_; }

    // Functions for the control's dispatch table: a member function that answers the call, and
    // the two sides of a text property kept in a member (what script puts is kept as it came,
    // and the control is then modified).
    template <win::HRESULT (T::*F)(win::DispatchCall&)>
    static win::HRESULT Method(T& control, win::DispatchCall& call)
    {
        return (control.*F)(call);
    }
    template <std::string T::*Text>
    static win::HRESULT GetTextProperty(T& control, win::DispatchCall& call)
    {
        call.SetResultUtf8(control.*Text);
        return win::S_OK;
    }
    template <std::string T::*Text>
    static win::HRESULT PutTextProperty(T& control, win::DispatchCall& call)
    {
        if (win::HRESULT hr = call.GetPutUtf8(control.*Text); win::FAILED(hr))
            return hr;
        control.SetModifiedFlag();
        return win::S_OK;
    }

    // Whether the page the control sits in may script it.
    virtual bool ServesPage() const = 0;
    // One of the control's own Interfaces for iid, or null.
    virtual void* OwnInterface(win::REFIID) { return nullptr; }

    win::ConnectionPoint events_;

private:
    static inline std::atomic<long> live_{0};
    std::atomic<win::ULONG> references_{1};
};

} // namespace fw
