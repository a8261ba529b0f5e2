#include <platform/net/InternetHandle.h>

#include <platform/base/Errors.h>

#include <unordered_map>

namespace win {
namespace {

std::mutex g_lock;
std::unordered_map<void*, std::shared_ptr<InternetHandle>>& Table()
{
    static auto* table = new std::unordered_map<void*, std::shared_ptr<InternetHandle>>();
    return *table;
}

} // namespace

void* InternetHandleTable::Add(std::shared_ptr<InternetHandle> handle)
{
    void* key = handle.get();
    std::lock_guard guard(g_lock);
    Table()[key] = std::move(handle);
    return key;
}

std::shared_ptr<InternetHandle> InternetHandleTable::Find(void* handle)
{
    std::lock_guard guard(g_lock);
    auto it = Table().find(handle);
    if (it == Table().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

bool InternetHandleTable::Remove(void* handle)
{
    std::shared_ptr<InternetHandle> removed;
    std::lock_guard guard(g_lock);
    auto it = Table().find(handle);
    if (it == Table().end())
        return false;
    removed = std::move(it->second);
    Table().erase(it);
    removed->closed.store(true, std::memory_order_release);
    return true;
}

} // namespace win
