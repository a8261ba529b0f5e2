#include "ZuntSensNet.h"

#include <platform/com/ComErrors.h>

#include <atomic>

using namespace win;

namespace {

// The event receiver; it has nothing to receive until network events are subscribed.
class CZuntSensNet final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IZuntSensNet) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        ULONG left = --m_references;
        if (!left)
            delete this;
        return left;
    }

private:
    ~CZuntSensNet() = default;
    std::atomic<ULONG> m_references{1};
};

} // namespace

IClassFactory* CreateZuntSensNetFactory()
{
    return ClassFactory::Create([](REFIID iid, void** object) {
        auto* receiver = new CZuntSensNet;
        HRESULT hr = receiver->QueryInterface(iid, object);
        receiver->Release();
        return hr;
    });
}
