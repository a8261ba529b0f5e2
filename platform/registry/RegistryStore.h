#pragma once

// The registry database: one SQLite connection to <prefix>/registry.db with its statements
// prepared once. Keys are rows with a parent; values are rows of their key. Names are kept as
// given and compared and ordered in their folded form. Key ids are never reused, so a handle
// whose key was deleted can tell so.
//
// Not thread-safe: the caller serialises every call.

#include <platform/base/Types.h>
#include <platform/registry/ChangeCounter.h>
#include <platform/registry/SqliteStatement.h>
#include <platform/registry/ReadCache.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win::registry {

using KeyId = std::int64_t;

inline constexpr KeyId kClassesRootId = 1;
inline constexpr KeyId kCurrentUserId = 2;
inline constexpr KeyId kLocalMachineId = 3;

struct KeyInfo {
    DWORD sub_keys = 0;
    DWORD max_sub_key_length = 0;
    DWORD values = 0;
    DWORD max_value_name_length = 0;
    DWORD max_value_length = 0;
    ULONGLONG last_write_time = 0;
};

// One value of a write of several at once.
struct ValueWrite {
    std::string_view name;
    DWORD type;
    const BYTE* data;
    DWORD size;
};

// What a deletion takes: a key that has no subkeys, a key with everything below it, or everything
// below a key while the key stays.
enum class DeleteScope { LeafKey, Tree, Contents };

class RegistryStore {
public:
    explicit RegistryStore(std::string path);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    // Opens (creating an absent file with mode 0600) and checks the database. A damaged file gives
    // ERROR_BADDB or ERROR_REGISTRY_CORRUPT, and so does every later call.
    DWORD Open();
    DWORD Damage() const { return damage_; }

    DWORD FindKey(KeyId from, const std::vector<std::string>& names, KeyId& key);
    // may_create false: a missing key is ERROR_ACCESS_DENIED instead of being created.
    DWORD CreateKey(KeyId from, const std::vector<std::string>& names, bool may_create, KeyId& key, bool& created);
    DWORD DeleteKey(KeyId from, const std::vector<std::string>& names, DeleteScope scope);

    // Buffers as RegQueryValueEx takes them.
    DWORD ReadValue(KeyId key, std::string_view name, DWORD* type, BYTE* data, DWORD* size);
    DWORD WriteValue(KeyId key, std::string_view name, DWORD type, const BYTE* data, DWORD size);
    // CreateKey and the values written to the key it gives, in one transaction: all or nothing.
    DWORD CreateKeyWithValues(KeyId from, const std::vector<std::string>& names, bool may_create,
                              const std::vector<ValueWrite>& values, KeyId& key);
    DWORD DeleteValue(KeyId key, std::string_view name);

    DWORD EnumKey(KeyId key, DWORD index, std::string& name, ULONGLONG& last_write_time);
    DWORD EnumValue(KeyId key, DWORD index, std::string& name, DWORD* type, BYTE* data, DWORD* size);
    DWORD QueryInfo(KeyId key, KeyInfo& info);

private:
    struct Statements {
        SqliteStatement find_child, key_written, insert_key, touch_key;
        SqliteStatement read_value, write_value, delete_value;
        SqliteStatement has_children, delete_values, delete_key, delete_tree_values, delete_tree_keys;
        SqliteStatement enum_key, enum_value, info_keys, info_values;
        SqliteStatement begin, commit, rollback;
    };

    DWORD Configure();
    DWORD CheckIntegrity();
    DWORD EnsureSchema();
    DWORD PrepareStatements();
    DWORD Exec(const char* sql, std::string* first = nullptr);

    template <typename Body> DWORD InWriteTransaction(Body body);
    DWORD Fail(int rc, DWORD fallback);
    DWORD MarkDamaged(DWORD damage);

    DWORD Resolve(KeyId from, const std::vector<std::string>& names, KeyId& key);
    // The work of CreateKey and WriteValue inside a write transaction that the caller holds.
    DWORD CreateIn(KeyId from, const std::vector<std::string>& names, bool may_create, KeyId& key, bool& created);
    DWORD WriteIn(KeyId key, const ValueWrite& value);
    DWORD FindChild(KeyId parent, const std::string& folded, KeyId& child);
    DWORD InsertKey(KeyId parent, std::string_view name, KeyId& child);
    // ERROR_SUCCESS when the key exists, ERROR_KEY_DELETED when it does not.
    DWORD CheckKey(KeyId key);
    DWORD Touch(KeyId key);
    // The error for a key that had no row to show: deleted, or else `otherwise`.
    DWORD Missing(KeyId key, DWORD otherwise);
    DWORD DeleteResolved(KeyId key, DeleteScope scope);
    DWORD RunOn(SqliteStatement& statement, KeyId key);
    DWORD ReadStoredValue(KeyId key, const std::string& folded, CachedValue& value);

    std::string path_;
    sqlite3* db_ = nullptr;
    DWORD damage_ = 0;
    Statements statements_;
    ChangeCounter changes_;
    ReadCache cache_;
};

} // namespace win::registry
