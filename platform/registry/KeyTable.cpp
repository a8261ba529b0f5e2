#include <platform/registry/KeyTable.h>

namespace win::registry {

namespace {

// Handle values step by 4, as Windows handles do, and wrap below the predefined keys.
constexpr UINT_PTR kFirstHandle = 0x100;
constexpr UINT_PTR kHandleStep = 4;
constexpr UINT_PTR kLastHandle = 0x7FFFFF00;

std::optional<KeyId> PredefinedKey(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT)
        return kClassesRootId;
    if (key == HKEY_CURRENT_USER)
        return kCurrentUserId;
    if (key == HKEY_LOCAL_MACHINE)
        return kLocalMachineId;
    return std::nullopt;
}

} // namespace

HKEY KeyTable::Add(OpenKey key)
{
    do {
        next_ = next_ < kFirstHandle || next_ >= kLastHandle ? kFirstHandle : next_ + kHandleStep;
    } while (open_.contains(next_));
    open_.emplace(next_, key);
    return reinterpret_cast<HKEY>(next_);
}

bool KeyTable::Remove(HKEY key)
{
    return PredefinedKey(key) || open_.erase(reinterpret_cast<UINT_PTR>(key)) == 1;
}

std::optional<OpenKey> KeyTable::Find(HKEY key) const
{
    if (auto id = PredefinedKey(key))
        return OpenKey{*id, KEY_ALL_ACCESS};
    auto found = open_.find(reinterpret_cast<UINT_PTR>(key));
    if (found == open_.end())
        return std::nullopt;
    return found->second;
}

void KeyTable::Clear() { open_.clear(); }

} // namespace win::registry
