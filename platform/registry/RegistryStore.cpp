/*
 * Implements the registry database behind the Win32 calls on one SQLite connection. Open creates
 * the file, configures WAL, runs a quick integrity check, lays out the schema and prepares every
 * statement; nothing else may run before it succeeds. Keys are found by walking folded names from
 * a parent id. Every change runs inside InWriteTransaction, which brackets the COMMIT with the
 * change counter. FindKey and ReadValue hand the cache the counter value they read and store an
 * answer only when the counter is unchanged after the database lookup. A NOTADB or CORRUPT result
 * sets damage_, which every public method except Open then returns.
 */
#include <platform/registry/RegistryStore.h>

#include <platform/base/Errors.h>
#include <platform/registry/KeyPath.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace win::registry {

namespace {

// How long a call waits for another process's write to finish before it gives up.
constexpr int kBusyTimeoutMs = 30000;
// The layout this code writes; a database of a later layout is not ours to change.
constexpr int kSchemaVersion = 1;
constexpr mode_t kDatabaseMode = 0600;
// The change counter lives beside the database: a database at registry.db gets
// registry.db.changes.
constexpr const char* kChangeCounterSuffix = ".changes";
// FILETIME counts 100 ns steps from 1601; the Unix epoch is this many seconds later.
constexpr ULONGLONG kUnixEpochInFileTimeSeconds = 11644473600ull;

// Runs once, through sqlite3_exec, on a file whose user_version is 0. The three roots get ids 1 to
// 3, matching kClassesRootId to kLocalMachineId, and parent 0. AUTOINCREMENT keeps SQLite from
// reusing a deleted row's id. The unique (parent, folded) index makes sibling names unique
// regardless of ASCII case. vals has no foreign key to keys, so value rows are removed explicitly
// wherever keys go.
constexpr const char* kSchema = R"sql(
CREATE TABLE keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER NOT NULL,
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    written INTEGER NOT NULL);
CREATE UNIQUE INDEX keys_by_parent ON keys(parent, folded);
CREATE TABLE vals(
    key INTEGER NOT NULL,
    folded TEXT NOT NULL,
    name TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY(key, folded)) WITHOUT ROWID;
INSERT INTO keys(id, parent, name, folded, written) VALUES
    (1, 0, 'HKEY_CLASSES_ROOT', 'hkey_classes_root', 0),
    (2, 0, 'HKEY_CURRENT_USER', 'hkey_current_user', 0),
    (3, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine', 0);
PRAGMA user_version = 1;
)sql";

// The ids of every key below ?1 (not ?1 itself).
#define BELOW_KEY                                                                                            \
    "WITH RECURSIVE below(id) AS (SELECT id FROM keys WHERE parent = ?1 "                                    \
    "UNION ALL SELECT keys.id FROM keys JOIN below ON keys.parent = below.id) "

// Converts the realtime clock to FILETIME units. For example, tv_sec 0 and tv_nsec 0 give
// 11644473600 × 10000000 = 116444736000000000.
ULONGLONG FileTimeNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<ULONGLONG>(now.tv_sec) + kUnixEpochInFileTimeSeconds) * 10000000ull +
           static_cast<ULONGLONG>(now.tv_nsec) / 100;
}

// Copies a value out as RegQueryValueEx does: a null buffer asks for the size only.
DWORD CopyOut(const void* source, std::size_t length, BYTE* data, DWORD* size)
{
    // When data is non-null, size must be non-null and hold the buffer's size. For example, a
    // 10-byte value and *size 8 give *size 10 and ERROR_MORE_DATA with nothing copied. A null data
    // and a null size succeed without output.
    DWORD needed = static_cast<DWORD>(length);
    if (data) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, source, length);
    }
    if (size)
        *size = needed;
    return ERROR_SUCCESS;
}

} // namespace

// Only stores the path; the file is not touched until Open.
RegistryStore::RegistryStore(std::string path) : path_(std::move(path)) {}

// sqlite3_close_v2 lets the connection go once the statements, destroyed after this body, are
// finalised.
RegistryStore::~RegistryStore() { sqlite3_close_v2(db_); }

// The file is created here with mode 0600 before SQLite sees it. sqlite3_open_v2 below is given no
// SQLITE_OPEN_CREATE, so it relies on this file existing. A step that fails returns with db_ still
// open, and the destructor closes it.
DWORD RegistryStore::Open()
{
    // SQLite would create the file with the umask's mode; the registry holds secrets of the user.
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kDatabaseMode);
    if (fd < 0)
        return Win32ErrorFromErrno(errno);
    ::close(fd);
    // NOMUTEX drops SQLite's per-connection lock; the caller's serialisation of every call
    // replaces it.
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return Fail(rc, ERROR_CANTOPEN);
    if (DWORD error = Configure())
        return error;
    // The check comes before EnsureSchema, so a damaged file is marked before anything is written
    // to it.
    if (DWORD error = CheckIntegrity())
        return error;
    if (DWORD error = EnsureSchema())
        return error;
    if (DWORD error = PrepareStatements())
        return error;
    changes_.Open(path_ + kChangeCounterSuffix);
    return ERROR_SUCCESS;
}

DWORD RegistryStore::Configure()
{
    // Lock waits by other processes' transactions, including BEGIN IMMEDIATE, retry for up to 30
    // seconds before failing with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    std::string mode;
    if (DWORD error = Exec("PRAGMA journal_mode = WAL", &mode))
        return error;
    if (mode != "wal")
        return ERROR_CANTOPEN;
    // In WAL mode NORMAL loses no committed write when a process dies; after a power loss the last
    // writes may be gone but the database stays whole, as with a lazily flushed hive.
    return Exec("PRAGMA synchronous = NORMAL");
}

DWORD RegistryStore::CheckIntegrity()
{
    std::string verdict;
    // quick_check(1) reports at most one problem. Its first row reads "ok" only when none was
    // found, and any other text marks the database corrupt for good.
    if (DWORD error = Exec("PRAGMA quick_check(1)", &verdict))
        return error;
    return verdict == "ok" ? ERROR_SUCCESS : MarkDamaged(ERROR_REGISTRY_CORRUPT);
}

DWORD RegistryStore::EnsureSchema()
{
    std::string version;
    if (DWORD error = Exec("PRAGMA user_version", &version))
        return error;
    // An empty or non-numeric answer reads as 0 through atoi, the same as a new file.
    if (std::atoi(version.c_str()) > kSchemaVersion)
        return MarkDamaged(ERROR_BADDB);
    if (std::atoi(version.c_str()) == kSchemaVersion)
        return ERROR_SUCCESS;
    // Several processes may meet a new file at once: the first to take the write lock lays out the
    // tables, the others find them done.
    if (DWORD error = Exec("BEGIN IMMEDIATE"))
        return error;
    // The version is read again under the write lock. Another process may have laid out the tables
    // between the first read and BEGIN IMMEDIATE. A non-zero version then skips kSchema and only
    // commits.
    DWORD error = Exec("PRAGMA user_version", &version);
    if (!error && std::atoi(version.c_str()) == 0)
        error = Exec(kSchema);
    if (!error)
        error = Exec("COMMIT");
    // The ROLLBACK result is ignored; the first error is the one returned.
    if (error)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return error;
}

DWORD RegistryStore::PrepareStatements()
{
    // Each entry refers to a member of statements_, so one loop prepares them all.
    struct Entry {
        SqliteStatement& statement;
        const char* sql;
    };
    Statements& s = statements_;
    const Entry entries[] = {
        {s.find_child, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2"},
        {s.key_written, "SELECT written FROM keys WHERE id = ?1"},
        {s.insert_key, "INSERT INTO keys(parent, name, folded, written) VALUES(?1, ?2, ?3, ?4)"},
        {s.touch_key, "UPDATE keys SET written = ?2 WHERE id = ?1"},
        {s.read_value, "SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2"},
        {s.write_value, "INSERT INTO vals(key, folded, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                        "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data"},
        {s.delete_value, "DELETE FROM vals WHERE key = ?1 AND folded = ?2"},
        {s.has_children, "SELECT EXISTS(SELECT 1 FROM keys WHERE parent = ?1)"},
        {s.delete_values, "DELETE FROM vals WHERE key = ?1"},
        {s.delete_key, "DELETE FROM keys WHERE id = ?1"},
        {s.delete_tree_values, BELOW_KEY "DELETE FROM vals WHERE key IN below"},
        {s.delete_tree_keys, BELOW_KEY "DELETE FROM keys WHERE id IN below"},
        {s.enum_key, "SELECT name, written FROM keys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2"},
        {s.enum_value, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY folded LIMIT 1 OFFSET ?2"},
        {s.info_keys, "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0) FROM keys WHERE parent = ?1"},
        {s.info_values, "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), "
                        "coalesce(max(length(data)), 0) FROM vals WHERE key = ?1"},
        {s.begin, "BEGIN IMMEDIATE"},
        {s.commit, "COMMIT"},
        {s.rollback, "ROLLBACK"},
    };
    // Stops at the first statement that fails to prepare; its rc is mapped by Fail, so a damaged
    // file marks damage here too.
    for (const Entry& entry : entries) {
        if (int rc = entry.statement.Prepare(db_, entry.sql))
            return Fail(rc, ERROR_CANTOPEN);
    }
    return ERROR_SUCCESS;
}

DWORD RegistryStore::Exec(const char* sql, std::string* first)
{
    // A capture-less lambda converts to the C callback sqlite3_exec takes. It keeps the first
    // column of the first row that has one and returns 0 so execution continues.
    auto keep_first = [](void* out, int columns, char** values, char**) {
        auto text = static_cast<std::string*>(out);
        if (text && text->empty() && columns > 0 && values[0])
            *text = values[0];
        return 0;
    };
    if (first)
        first->clear();
    // sqlite3_exec runs every statement in sql, which lets kSchema be applied in one call.
    int rc = sqlite3_exec(db_, sql, keep_first, first, nullptr);
    return rc == SQLITE_OK ? ERROR_SUCCESS : Fail(rc, ERROR_CANTOPEN);
}

// BEGIN IMMEDIATE takes the write lock before body reads anything, so its checks and writes see
// one state that no other process changes before COMMIT. An error from body, or a failed COMMIT,
// rolls everything back.
template <typename Body> DWORD RegistryStore::InWriteTransaction(Body body)
{
    if (damage_)
        return damage_;
    if (int rc = SqliteStatement::Use(statements_.begin).Run(); rc != SQLITE_DONE)
        return Fail(rc, ERROR_CANTWRITE);
    DWORD error = body();
    if (!error) {
        // The counter brackets the COMMIT itself, so readers that compare counter values before
        // and after a lookup can tell a change may have landed.
        changes_.BeginCommit();
        int rc = SqliteStatement::Use(statements_.commit).Run();
        changes_.EndCommit();
        if (rc == SQLITE_DONE)
            return ERROR_SUCCESS;
        error = Fail(rc, ERROR_CANTWRITE);
    }
    // A failed COMMIT may already have ended the transaction; ROLLBACK then fails harmlessly.
    SqliteStatement::Use(statements_.rollback).Run();
    return error;
}

DWORD RegistryStore::Fail(int rc, DWORD fallback)
{
    // The mask keeps SQLite's primary code. For example, an extended code of 779, which is 11 plus
    // 3 × 256, is treated as SQLITE_CORRUPT (11). Only NOTADB and CORRUPT are sticky; the rest are
    // returned for this call alone.
    switch (rc & 0xFF) {
    case SQLITE_NOTADB:
        return MarkDamaged(ERROR_BADDB);
    case SQLITE_CORRUPT:
        return MarkDamaged(ERROR_REGISTRY_CORRUPT);
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    default:
        return fallback;
    }
}

DWORD RegistryStore::MarkDamaged(DWORD damage)
{
    // A damaged file stays exactly as it is for whoever looks at it next: no checkpoint may copy
    // anything into it when the connection closes.
    if (!damage_ && db_)
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    damage_ = damage;
    return damage;
}

// ERROR_FILE_NOT_FOUND means no child of that name. Callers decide whether the parent itself is
// gone.
DWORD RegistryStore::FindChild(KeyId parent, const std::string& folded, KeyId& child)
{
    SqliteStatement::Use query(statements_.find_child);
    int rc = query.Bind(1, parent).Bind(2, folded).Step();
    if (rc == SQLITE_ROW) {
        child = query.Int(0);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : Fail(rc, ERROR_CANTREAD);
}

// The name is stored as spelled and stamped with the current time, and the new row's id comes from
// sqlite3_last_insert_rowid. A sibling with the same folded name breaks the unique index, and that
// failure maps to ERROR_CANTWRITE.
DWORD RegistryStore::InsertKey(KeyId parent, std::string_view name, KeyId& child)
{
    std::string folded = FoldName(name);
    SqliteStatement::Use insert(statements_.insert_key);
    insert.Bind(1, parent).Bind(2, name).Bind(3, folded);
    int rc = insert.Bind(4, static_cast<std::int64_t>(FileTimeNow())).Run();
    if (rc != SQLITE_DONE)
        return Fail(rc, ERROR_CANTWRITE);
    child = sqlite3_last_insert_rowid(db_);
    return ERROR_SUCCESS;
}

// Uses key_written only to test whether the row exists.
DWORD RegistryStore::CheckKey(KeyId key)
{
    SqliteStatement::Use query(statements_.key_written);
    int rc = query.Bind(1, key).Step();
    if (rc == SQLITE_ROW)
        return ERROR_SUCCESS;
    return rc == SQLITE_DONE ? ERROR_KEY_DELETED : Fail(rc, ERROR_CANTREAD);
}

// Stamps the key's write time; called after its values change or its contents are cleared.
DWORD RegistryStore::Touch(KeyId key)
{
    SqliteStatement::Use update(statements_.touch_key);
    int rc = update.Bind(1, key).Bind(2, static_cast<std::int64_t>(FileTimeNow())).Run();
    return rc == SQLITE_DONE ? ERROR_SUCCESS : Fail(rc, ERROR_CANTWRITE);
}

DWORD RegistryStore::Missing(KeyId key, DWORD otherwise)
{
    DWORD error = CheckKey(key);
    return error ? error : otherwise;
}

// Walks names inside the caller's transaction without the cache. Only a miss directly under from
// checks whether from itself is gone. For example, with names {"A", "B"}: if from was deleted, the
// lookup of "a" misses and the result is ERROR_KEY_DELETED; if A exists but B does not, it is
// ERROR_FILE_NOT_FOUND. Empty names just test from.
DWORD RegistryStore::Resolve(KeyId from, const std::vector<std::string>& names, KeyId& key)
{
    key = from;
    for (const std::string& name : names) {
        KeyId parent = key;
        DWORD error = FindChild(parent, FoldName(name), key);
        if (error == ERROR_FILE_NOT_FOUND && parent == from)
            return Missing(from, ERROR_FILE_NOT_FOUND);
        if (error)
            return error;
    }
    return names.empty() ? CheckKey(from) : ERROR_SUCCESS;
}

// The lookup runs outside any transaction. Each level first asks the cache under the counter value
// read at the start. A database answer is kept only when a second read of the counter still gives
// that value, so a lookup that may have raced a commit is not cached.
DWORD RegistryStore::FindKey(KeyId from, const std::vector<std::string>& names, KeyId& key)
{
    if (damage_)
        return damage_;
    if (names.empty()) {
        key = from;
        return CheckKey(from);
    }
    const std::uint64_t count = changes_.Read();
    key = from;
    for (const std::string& name : names) {
        std::string folded = FoldName(name);
        if (auto child = cache_.FindChild(count, key, folded)) {
            key = *child;
            continue;
        }
        KeyId parent = key;
        DWORD error = FindChild(parent, folded, key);
        if (error == ERROR_FILE_NOT_FOUND && parent == from)
            return Missing(from, ERROR_FILE_NOT_FOUND);
        if (error)
            return error;
        if (changes_.Read() == count)
            cache_.KeepChild(count, parent, folded, key);
    }
    return ERROR_SUCCESS;
}

// from is checked first, so a handle whose key was deleted gets ERROR_KEY_DELETED instead of keys
// created under a missing parent. created turns true when any level is inserted and is never reset
// here; the caller starts it at false.
DWORD RegistryStore::CreateIn(KeyId from, const std::vector<std::string>& names, bool may_create, KeyId& key,
                              bool& created)
{
    if (DWORD error = CheckKey(from))
        return error;
    key = from;
    for (const std::string& name : names) {
        KeyId parent = key;
        DWORD error = FindChild(parent, FoldName(name), key);
        if (error == ERROR_FILE_NOT_FOUND) {
            if (!may_create)
                return ERROR_ACCESS_DENIED;
            error = InsertKey(parent, name, key);
            created = true;
        }
        if (error)
            return error;
    }
    return ERROR_SUCCESS;
}

DWORD RegistryStore::CreateKey(KeyId from, const std::vector<std::string>& names, bool may_create, KeyId& key,
                               bool& created)
{
    created = false;
    return InWriteTransaction([&]() -> DWORD { return CreateIn(from, names, may_create, key, created); });
}

DWORD RegistryStore::CreateKeyWithValues(KeyId from, const std::vector<std::string>& names, bool may_create,
                                         const std::vector<ValueWrite>& values, KeyId& key)
{
    // A failing value rolls back the keys this call created as well. The key is touched only when
    // values were written; a newly inserted key already carries its creation time.
    return InWriteTransaction([&]() -> DWORD {
        bool created = false;
        if (DWORD error = CreateIn(from, names, may_create, key, created))
            return error;
        for (const ValueWrite& value : values)
            if (DWORD error = WriteIn(key, value))
                return error;
        return values.empty() ? ERROR_SUCCESS : Touch(key);
    });
}

// For statements whose single parameter ?1 is the key.
DWORD RegistryStore::RunOn(SqliteStatement& statement, KeyId key)
{
    int rc = SqliteStatement::Use(statement).Bind(1, key).Run();
    return rc == SQLITE_DONE ? ERROR_SUCCESS : Fail(rc, ERROR_CANTWRITE);
}

// For Tree, the values below go before the keys below. delete_tree_values finds its ids by walking
// keys, so deleting the keys first would leave their values out of reach. Contents keeps the key
// and stamps it; the other scopes remove its row after its own values.
DWORD RegistryStore::DeleteResolved(KeyId key, DeleteScope scope)
{
    if (scope == DeleteScope::LeafKey) {
        SqliteStatement::Use query(statements_.has_children);
        int rc = query.Bind(1, key).Step();
        if (rc != SQLITE_ROW)
            return Fail(rc, ERROR_CANTREAD);
        if (query.Int(0))
            return ERROR_ACCESS_DENIED;
    } else {
        if (DWORD error = RunOn(statements_.delete_tree_values, key))
            return error;
        if (DWORD error = RunOn(statements_.delete_tree_keys, key))
            return error;
    }
    if (DWORD error = RunOn(statements_.delete_values, key))
        return error;
    return scope == DeleteScope::Contents ? Touch(key) : RunOn(statements_.delete_key, key);
}

DWORD RegistryStore::DeleteKey(KeyId from, const std::vector<std::string>& names, DeleteScope scope)
{
    // The path is resolved inside the same transaction as the deletion, so no other process can
    // change it in between.
    return InWriteTransaction([&]() -> DWORD {
        KeyId key = 0;
        if (DWORD error = Resolve(from, names, key))
            return error;
        // The roots are not keys that anyone may remove.
        if (scope != DeleteScope::Contents && key <= kLocalMachineId)
            return ERROR_ACCESS_DENIED;
        return DeleteResolved(key, scope);
    });
}

// The read_value use ends before Missing runs its own query when no row matched.
DWORD RegistryStore::ReadStoredValue(KeyId key, const std::string& folded, CachedValue& value)
{
    {
        SqliteStatement::Use query(statements_.read_value);
        int rc = query.Bind(1, key).Bind(2, folded).Step();
        if (rc == SQLITE_ROW) {
            value.type = static_cast<DWORD>(query.Int(0));
            auto bytes = static_cast<const char*>(query.Blob(1));
            value.data.assign(bytes, query.Bytes(1));
            return ERROR_SUCCESS;
        }
        if (rc != SQLITE_DONE)
            return Fail(rc, ERROR_CANTREAD);
    }
    return Missing(key, ERROR_FILE_NOT_FOUND);
}

// Answers may come from the cache. Not-found and key-deleted outcomes are cached like successes,
// so repeated misses under an unchanged counter skip the database. Other errors are returned
// uncached. answer points either at a cache entry or at the local read, and both outlive the
// CopyOut below.
DWORD RegistryStore::ReadValue(KeyId key, std::string_view name, DWORD* type, BYTE* data, DWORD* size)
{
    if (damage_)
        return damage_;
    std::string folded = FoldName(name);
    const std::uint64_t count = changes_.Read();
    const CachedValue* answer = cache_.FindValue(count, key, folded);
    CachedValue read;
    if (!answer) {
        read.result = ReadStoredValue(key, folded, read);
        bool settled = read.result == ERROR_SUCCESS || read.result == ERROR_FILE_NOT_FOUND ||
                       read.result == ERROR_KEY_DELETED;
        if (!settled)
            return read.result;
        if (changes_.Read() == count)
            cache_.KeepValue(count, key, folded, read);
        answer = &read;
    }
    // A cached or fresh failure returns before *type or the buffers are touched.
    if (answer->result)
        return answer->result;
    if (type)
        *type = answer->type;
    return CopyOut(answer->data.data(), answer->data.size(), data, size);
}

// On conflict only type and data change, so the name keeps its first spelling. For example,
// writing "FOO" over "Foo" leaves "Foo".
DWORD RegistryStore::WriteIn(KeyId key, const ValueWrite& value)
{
    std::string folded = FoldName(value.name);
    SqliteStatement::Use write(statements_.write_value);
    write.Bind(1, key).Bind(2, folded).Bind(3, value.name).Bind(4, static_cast<std::int64_t>(value.type));
    int rc = write.BindBlob(5, value.data, value.size).Run();
    return rc == SQLITE_DONE ? ERROR_SUCCESS : Fail(rc, ERROR_CANTWRITE);
}

DWORD RegistryStore::WriteValue(KeyId key, std::string_view name, DWORD type, const BYTE* data, DWORD size)
{
    return InWriteTransaction([&]() -> DWORD {
        // vals has no foreign key, so without this check a write through a deleted key's handle
        // would add an orphan row.
        if (DWORD error = CheckKey(key))
            return error;
        if (DWORD error = WriteIn(key, {name, type, data, size}))
            return error;
        return Touch(key);
    });
}

DWORD RegistryStore::DeleteValue(KeyId key, std::string_view name)
{
    // The name is folded outside the lambda. sqlite3_changes counts the rows removed by this
    // DELETE; zero means either the value or the key is missing, and Missing tells which.
    std::string folded = FoldName(name);
    return InWriteTransaction([&]() -> DWORD {
        int rc = SqliteStatement::Use(statements_.delete_value).Bind(1, key).Bind(2, folded).Run();
        if (rc != SQLITE_DONE)
            return Fail(rc, ERROR_CANTWRITE);
        return sqlite3_changes(db_) ? Touch(key) : Missing(key, ERROR_FILE_NOT_FOUND);
    });
}

// Each index runs a fresh query ordered by folded name with OFFSET index, so it reflects the
// current state and uses no cache. For example, children "b", "A", "c" sort as a, b, c, and index
// 1 gives "b". Past the end, ERROR_NO_MORE_ITEMS is returned unless the key itself was deleted.
DWORD RegistryStore::EnumKey(KeyId key, DWORD index, std::string& name, ULONGLONG& last_write_time)
{
    if (damage_)
        return damage_;
    {
        SqliteStatement::Use query(statements_.enum_key);
        int rc = query.Bind(1, key).Bind(2, static_cast<std::int64_t>(index)).Step();
        if (rc == SQLITE_ROW) {
            name = query.Text(0);
            last_write_time = static_cast<ULONGLONG>(query.Int(1));
            return ERROR_SUCCESS;
        }
        if (rc != SQLITE_DONE)
            return Fail(rc, ERROR_CANTREAD);
    }
    return Missing(key, ERROR_NO_MORE_ITEMS);
}

DWORD RegistryStore::EnumValue(KeyId key, DWORD index, std::string& name, DWORD* type, BYTE* data, DWORD* size)
{
    if (damage_)
        return damage_;
    {
        SqliteStatement::Use query(statements_.enum_value);
        int rc = query.Bind(1, key).Bind(2, static_cast<std::int64_t>(index)).Step();
        // name and *type are filled even when the data buffer then proves too small.
        if (rc == SQLITE_ROW) {
            name = query.Text(0);
            if (type)
                *type = static_cast<DWORD>(query.Int(1));
            const void* bytes = query.Blob(2);
            return CopyOut(bytes, query.Bytes(2), data, size);
        }
        if (rc != SQLITE_DONE)
            return Fail(rc, ERROR_CANTREAD);
    }
    return Missing(key, ERROR_NO_MORE_ITEMS);
}

// The three queries run outside a transaction. The name maxima cast to BLOB so length counts bytes
// rather than characters. coalesce gives 0 for a key without subkeys or values.
DWORD RegistryStore::QueryInfo(KeyId key, KeyInfo& info)
{
    if (damage_)
        return damage_;
    {
        SqliteStatement::Use query(statements_.key_written);
        int rc = query.Bind(1, key).Step();
        if (rc == SQLITE_DONE)
            return ERROR_KEY_DELETED;
        if (rc != SQLITE_ROW)
            return Fail(rc, ERROR_CANTREAD);
        info.last_write_time = static_cast<ULONGLONG>(query.Int(0));
    }
    {
        SqliteStatement::Use query(statements_.info_keys);
        int rc = query.Bind(1, key).Step();
        if (rc != SQLITE_ROW)
            return Fail(rc, ERROR_CANTREAD);
        info.sub_keys = static_cast<DWORD>(query.Int(0));
        info.max_sub_key_length = static_cast<DWORD>(query.Int(1));
    }
    SqliteStatement::Use query(statements_.info_values);
    int rc = query.Bind(1, key).Step();
    if (rc != SQLITE_ROW)
        return Fail(rc, ERROR_CANTREAD);
    info.values = static_cast<DWORD>(query.Int(0));
    info.max_value_name_length = static_cast<DWORD>(query.Int(1));
    info.max_value_length = static_cast<DWORD>(query.Int(2));
    return ERROR_SUCCESS;
}

} // namespace win::registry
