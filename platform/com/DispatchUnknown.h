#pragma once

// IUnknown for an object whose only interface is IDispatch: QueryInterface answers IUnknown and
// IDispatch, and the last Release deletes the object. Base is IDispatch itself, or
// DispatchObject<T> for an object that answers from a dispatch table.
//
//   class Counter final : public DispatchUnknown<DispatchObject<Counter>> { ... };

#include <platform/com/Dispatch.h>

#include <atomic>

namespace win {

template <class Base = IDispatch> class DispatchUnknown : public Base {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_IDispatch) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    // The object starts with the references its maker holds: one for a pointer handed out
    // directly, none for one that a ComPtr takes first.
    explicit DispatchUnknown(ULONG references = 1) : references_(references) {}
    virtual ~DispatchUnknown() = default;

private:
    std::atomic<ULONG> references_;
};

} // namespace win
