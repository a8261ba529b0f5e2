#include <platform/gdi/GdiObject.h>

#include <platform/base/Errors.h>

#include <array>
#include <mutex>
#include <unordered_map>

namespace win::gdi {

namespace {

struct Table {
    std::mutex lock;
    std::unordered_map<const void*, std::unique_ptr<GdiObject>> objects;
};

Table& TheTable()
{
    static Table* table = new Table; // outlives every static destructor that might delete objects
    return *table;
}

} // namespace

void* Register(std::unique_ptr<GdiObject> object)
{
    Table& t = TheTable();
    void* handle = object.get();
    std::lock_guard guard(t.lock);
    t.objects.emplace(handle, std::move(object));
    return handle;
}

GdiObject* Find(const void* handle)
{
    Table& t = TheTable();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(handle);
    if (it == t.objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

bool Destroy(const void* handle)
{
    Table& t = TheTable();
    std::unique_ptr<GdiObject> doomed;
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(handle);
    if (it == t.objects.end())
        return false;
    doomed = std::move(it->second);
    t.objects.erase(it);
    return true;
}

} // namespace win::gdi
