#include <platform/com/ClassFactory.h>

#include <new>

namespace win {

ClassFactory* ClassFactory::Create(Creator creator, std::atomic<long>* server_locks)
{
    return new (std::nothrow) ClassFactory(std::move(creator), server_locks);
}

ClassFactory::ClassFactory(Creator creator, std::atomic<long>* server_locks)
    : creator_(std::move(creator)), server_locks_(server_locks)
{
}

HRESULT ClassFactory::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ClassFactory::AddRef() { return ++references_; }

ULONG ClassFactory::Release()
{
    ULONG left = --references_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return creator_(iid, object);
}

HRESULT ClassFactory::LockServer(BOOL lock)
{
    if (server_locks_)
        *server_locks_ += lock ? 1 : -1;
    return S_OK;
}

} // namespace win
