#pragma once

// What this process has read from the database, kept for as long as the change counter has not
// moved (see ChangeCounter.h): the answers of value reads and the ids of subkeys found by name.
// Absent values are kept too: programs read many settings that were never written and take their
// defaults. Only reads outside a write transaction may be kept, since a transaction's own
// uncommitted rows vanish if it rolls back.

#include <platform/base/Types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace win::registry {

using KeyId = std::int64_t;

struct CachedValue {
    // ERROR_SUCCESS, or the error the read gave (ERROR_FILE_NOT_FOUND, ERROR_KEY_DELETED).
    DWORD result = 0;
    DWORD type = 0;
    std::string data;
};

class ReadCache {
public:
    // What was kept at this count, or nothing.
    const CachedValue* FindValue(std::uint64_t count, KeyId key, const std::string& folded_name) const;
    std::optional<KeyId> FindChild(std::uint64_t count, KeyId parent, const std::string& folded_name) const;

    // Keep what was read while the count stood at `count`; everything kept at another count goes.
    void KeepValue(std::uint64_t count, KeyId key, const std::string& folded_name, const CachedValue& value);
    void KeepChild(std::uint64_t count, KeyId parent, const std::string& folded_name, KeyId child);

private:
    using Names = std::unordered_map<std::string, CachedValue>;
    using Children = std::unordered_map<std::string, KeyId>;

    // False when nothing may be kept at this count; else the cache is ready to take an entry.
    bool MakeRoom(std::uint64_t count);

    std::unordered_map<KeyId, Names> values_;
    std::unordered_map<KeyId, Children> children_;
    std::uint64_t count_ = 0;
    std::size_t size_ = 0;
};

} // namespace win::registry
