#pragma once

// IClassFactory, and a class factory over a creation function, counted like any object.

#include <platform/com/Unknown.h>

#include <atomic>
#include <functional>

namespace win {

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

// Makes a new object and answers QueryInterface(iid) on it; the function owns the result's
// first reference. Aggregation is not supported (CLASS_E_NOAGGREGATION).
class ClassFactory final : public IClassFactory {
public:
    using Creator = std::function<HRESULT(REFIID iid, void** object)>;

    // server_locks, when given, counts LockServer for the module's DllCanUnloadNow.
    static ClassFactory* Create(Creator creator, std::atomic<long>* server_locks = nullptr);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

private:
    ClassFactory(Creator creator, std::atomic<long>* server_locks);
    ~ClassFactory() = default;

    std::atomic<ULONG> references_{1};
    Creator creator_;
    std::atomic<long>* server_locks_;
};

} // namespace win
