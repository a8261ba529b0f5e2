#pragma once

// The process's open key handles: each HKEY stands for a key id and the rights it was opened with.
// The predefined keys are always open, with every right.

#include <platform/base/Types.h>
#include <platform/registry/Registry.h>
#include <platform/registry/RegistryStore.h>

#include <optional>
#include <unordered_map>

namespace win::registry {

struct OpenKey {
    KeyId id = 0;
    REGSAM access = 0;
};

class KeyTable {
public:
    HKEY Add(OpenKey key);
    // False when the handle is not open (the predefined keys always close).
    bool Remove(HKEY key);
    std::optional<OpenKey> Find(HKEY key) const;
    void Clear();

private:
    std::unordered_map<UINT_PTR, OpenKey> open_;
    UINT_PTR next_ = 0;
};

} // namespace win::registry
