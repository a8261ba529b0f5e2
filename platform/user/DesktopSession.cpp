#include <platform/user/DesktopSession.h>

#include <platform/base/Errors.h>

#include <sqlite3.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace win::desktop {

namespace {

constexpr int kBusyTimeoutMs = 10000;
constexpr int kSunPathRoom = 100;
constexpr LONG kTaskbarHeight = 30;
constexpr UINT kFirstAtom = 0xC000;
constexpr UINT kLastAtom = 0xFFFF;
// Window handles are spread out from the row numbers so that they never meet the special values
// (HWND_TOP, HWND_BOTTOM, HWND_BROADCAST) or small integers a program might confuse them with.
constexpr uintptr_t kHandleBase = 0x10000;

constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS windows(
    id INTEGER PRIMARY KEY AUTOINCREMENT, pid INTEGER NOT NULL, start INTEGER NOT NULL, tid INTEGER NOT NULL,
    class TEXT NOT NULL, title TEXT NOT NULL, parent INTEGER NOT NULL, owner INTEGER NOT NULL,
    style INTEGER NOT NULL, exstyle INTEGER NOT NULL,
    l INTEGER NOT NULL, t INTEGER NOT NULL, r INTEGER NOT NULL, b INTEGER NOT NULL,
    z REAL NOT NULL, region BLOB, ctlid INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS windows_by_parent ON windows(parent, z);
CREATE TABLE IF NOT EXISTS atoms(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY, value TEXT NOT NULL);
)";

HWND HandleOf(sqlite3_int64 id) { return reinterpret_cast<HWND>(kHandleBase + static_cast<uintptr_t>(id) * 2); }
sqlite3_int64 IdOf(HWND hwnd)
{
    auto v = reinterpret_cast<uintptr_t>(hwnd);
    if (v < kHandleBase + 2 || (v & 1))
        return 0;
    return static_cast<sqlite3_int64>((v - kHandleBase) / 2);
}

// The start time of a process in clock ticks since boot, which tells a live process from a
// newer one that reuses its number; 0 when it is gone or has ended.
long long ProcessStart(DWORD pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%u/stat", pid);
    FILE* f = std::fopen(path, "re");
    if (!f)
        return 0;
    char buffer[1024];
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = 0;
    // The command name may hold spaces and parentheses: fields start after the last ')'.
    const char* p = std::strrchr(buffer, ')');
    if (!p)
        return 0;
    // A process that ended but whose parent has not reaped it yet owns nothing any more.
    if (p[1] == ' ' && (p[2] == 'Z' || p[2] == 'X'))
        return 0;
    int field = 2;
    for (; *p && field < 22; ++p)
        if (*p == ' ')
            ++field;
    return std::atoll(p);
}

class Store {
public:
    static Store* Get()
    {
        static Store* store = Open();
        return store;
    }

    std::mutex lock;
    sqlite3* db = nullptr;
    std::string folder;
    int folder_fd = -1;
    long long own_start = 0;
    std::map<DWORD, bool> alive; // pid → whether it lived when last looked at
    // What was read of the table, kept for as long as the table stands as it was read: window
    // trees by their root, the children of a parent in z-order, and the processes that own rows.
    // The session is looked at far more often than it changes (a watcher polling for the
    // foreground window, every paint), and each read is a query with a sort of its own.
    std::map<sqlite3_int64, std::vector<WindowRow>> trees;
    std::map<sqlite3_int64, std::vector<WindowRow>> children;
    std::optional<std::vector<std::pair<DWORD, long long>>> owners;
    // The state of the table those were read in: the data version moves with other processes'
    // commits, the change count with our own.
    std::pair<sqlite3_int64, sqlite3_int64> trees_read_at{-1, -1};

    // The state of the table now: its data version (-1 when it cannot be told) and our change count.
    std::pair<sqlite3_int64, sqlite3_int64> State()
    {
        sqlite3_stmt* version = Prepare("PRAGMA data_version");
        const sqlite3_int64 data_version =
            version && sqlite3_step(version) == SQLITE_ROW ? sqlite3_column_int64(version, 0) : -1;
        if (version)
            sqlite3_reset(version);
        return {data_version, sqlite3_total_changes64(db)};
    }

    // Forgets what was read when the table changed since; false when its state cannot be told
    // (nothing read may then be kept).
    bool Refresh()
    {
        const std::pair<sqlite3_int64, sqlite3_int64> now = State();
        if (now.first < 0 || now != trees_read_at) {
            trees.clear();
            children.clear();
            owners.reset();
            trees_read_at = now.first < 0 ? std::pair<sqlite3_int64, sqlite3_int64>{-1, -1} : now;
        }
        return now.first >= 0;
    }

    // What was read stays through a write of our own that it can follow (change is applied to
    // each row), made since Refresh said it was in step: unless another process wrote meanwhile.
    template <typename Change> void KeepReadsThroughOwnWrite(Change change)
    {
        const std::pair<sqlite3_int64, sqlite3_int64> now = State();
        if (now.first < 0 || now.first != trees_read_at.first)
            return;
        for (auto* rows_by : {&trees, &children})
            for (auto& [id, rows] : *rows_by)
                for (WindowRow& row : rows)
                    change(row);
        trees_read_at = now;
    }

    sqlite3_stmt* Prepare(const char* sql)
    {
        auto it = m_statements.find(sql);
        if (it != m_statements.end()) {
            sqlite3_reset(it->second);
            sqlite3_clear_bindings(it->second);
            return it->second;
        }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            return nullptr;
        m_statements.emplace(sql, stmt);
        return stmt;
    }

    bool IsAlive(DWORD pid, long long start)
    {
        if (pid == static_cast<DWORD>(getpid()))
            return true;
        return ProcessStart(pid) == start;
    }

private:
    static Store* Open();
    std::map<const char*, sqlite3_stmt*> m_statements;
};

std::string DefaultFolder()
{
    if (const char* env = std::getenv("ZUNT_DESKTOP"); env && *env)
        return env;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/zunt-desktop";
    return "/tmp/zunt-desktop-" + std::to_string(geteuid());
}

Store* Store::Open()
{
    std::string folder = DefaultFolder();
    mkdir(folder.c_str(), 0700);
    struct stat st {};
    // Only the user's own processes may reach the session: its sockets and table are in a folder
    // nobody else can enter.
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    auto* store = new Store;
    store->folder = folder;
    store->folder_fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    store->own_start = ProcessStart(static_cast<DWORD>(getpid()));
    std::string path = folder + "/session.db";
    if (sqlite3_open_v2(path.c_str(), &store->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    sqlite3_busy_timeout(store->db, kBusyTimeoutMs);
    // The table describes running processes only: it need not survive a crash of the machine,
    // so nothing waits for the disk.
    sqlite3_exec(store->db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
    if (sqlite3_exec(store->db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // A session an earlier build made has no control IDs yet; where the column is there, this fails.
    sqlite3_exec(store->db, "ALTER TABLE windows ADD COLUMN ctlid INTEGER NOT NULL DEFAULT 0", nullptr, nullptr, nullptr);
    return store;
}

WindowRow ReadRow(sqlite3_stmt* s)
{
    WindowRow row;
    row.hwnd = HandleOf(sqlite3_column_int64(s, 0));
    row.pid = static_cast<DWORD>(sqlite3_column_int64(s, 1));
    row.tid = static_cast<DWORD>(sqlite3_column_int64(s, 3));
    row.class_name = reinterpret_cast<const char*>(sqlite3_column_text(s, 4));
    row.title = reinterpret_cast<const char*>(sqlite3_column_text(s, 5));
    row.parent = sqlite3_column_int64(s, 6) ? HandleOf(sqlite3_column_int64(s, 6)) : nullptr;
    row.owner = sqlite3_column_int64(s, 7) ? HandleOf(sqlite3_column_int64(s, 7)) : nullptr;
    row.style = static_cast<DWORD>(sqlite3_column_int64(s, 8));
    row.ex_style = static_cast<DWORD>(sqlite3_column_int64(s, 9));
    row.rect = {static_cast<LONG>(sqlite3_column_int(s, 10)), static_cast<LONG>(sqlite3_column_int(s, 11)),
                static_cast<LONG>(sqlite3_column_int(s, 12)), static_cast<LONG>(sqlite3_column_int(s, 13))};
    row.z = sqlite3_column_double(s, 14);
    row.id = static_cast<LONG_PTR>(sqlite3_column_int64(s, 16));
    if (sqlite3_column_type(s, 15) == SQLITE_BLOB) {
        row.has_region = true;
        auto n = static_cast<size_t>(sqlite3_column_bytes(s, 15)) / sizeof(RECT);
        row.region.resize(n);
        if (n)
            std::memcpy(row.region.data(), sqlite3_column_blob(s, 15), n * sizeof(RECT));
    }
    return row;
}

constexpr const char* kColumns =
    "id, pid, start, tid, class, title, parent, owner, style, exstyle, l, t, r, b, z, region, ctlid";

void Exec(Store& store, const char* sql, sqlite3_int64 a, sqlite3_int64 b = 0, sqlite3_int64 c = 0)
{
    sqlite3_stmt* s = store.Prepare(sql);
    if (!s)
        return;
    sqlite3_bind_int64(s, 1, a);
    sqlite3_bind_int64(s, 2, b);
    sqlite3_bind_int64(s, 3, c);
    sqlite3_step(s);
    sqlite3_reset(s);
}

bool RunStatement(Store& store, const char* sql)
{
    sqlite3_stmt* s = store.Prepare(sql);
    bool ok = s && sqlite3_step(s) == SQLITE_DONE;
    if (s)
        sqlite3_reset(s);
    return ok;
}

void Rollback(Store& store)
{
    RunStatement(store, "ROLLBACK");
    store.trees_read_at = {-1, -1}; // rows read inside the transaction may be gone with it
}

// Tries to take the session's write lock at once; false with *busy set while another process
// holds it.
bool BeginAtOnce(Store& store, bool* busy)
{
    sqlite3_busy_timeout(store.db, 0);
    sqlite3_stmt* s = store.Prepare("BEGIN IMMEDIATE");
    const int rc = s ? sqlite3_step(s) : SQLITE_ERROR;
    if (s)
        sqlite3_reset(s);
    sqlite3_busy_timeout(store.db, kBusyTimeoutMs);
    *busy = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
    return rc == SQLITE_DONE;
}

// The statements of one operation in one transaction, with the store's lock: other processes see
// the operation whole, and it costs one commit where each statement would have been its own.
// While another process writes, the store's lock is let go of between tries of the write lock,
// so that this process's reads (a post reads the cursor, a message loop the windows) go on
// instead of waiting behind SQLite's busy time. Should the write lock stay taken past that
// time, the statements run one by one as before.
class Writing {
public:
    explicit Writing(Store& store) : store_(store), guard_(store.lock, std::defer_lock)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
        for (;;) {
            guard_.lock();
            bool busy = false;
            open_ = BeginAtOnce(store, &busy);
            if (open_ || !busy || std::chrono::steady_clock::now() >= deadline)
                return;
            guard_.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Ends the transaction early; the store's lock stays until the end.
    void Commit()
    {
        if (open_ && !RunStatement(store_, "COMMIT"))
            Rollback(store_);
        open_ = false;
    }
    ~Writing() { Commit(); }
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;

private:
    Store& store_;
    std::unique_lock<std::mutex> guard_;
    bool open_ = false;
};

// Drops the rows of processes that ended, with their queue sockets. Runs with the lock held.
void PurgeDead(Store& store)
{
    const bool known = store.Refresh();
    if (!known || !store.owners) {
        sqlite3_stmt* s = store.Prepare("SELECT DISTINCT pid, start FROM windows");
        if (!s)
            return;
        std::vector<std::pair<DWORD, long long>> owners;
        while (sqlite3_step(s) == SQLITE_ROW)
            owners.emplace_back(static_cast<DWORD>(sqlite3_column_int64(s, 0)), sqlite3_column_int64(s, 1));
        sqlite3_reset(s);
        store.owners = std::move(owners);
    }
    std::vector<std::pair<DWORD, long long>> dead;
    for (auto [pid, start] : *store.owners)
        if (!store.IsAlive(pid, start))
            dead.emplace_back(pid, start);
    if (!known)
        store.owners.reset();
    if (dead.empty())
        return;
    // A read does this on its way: it takes the write lock only if it is free, and leaves the
    // rows to the next read while another process writes, rather than wait with the store's lock.
    bool busy = false;
    if (!BeginAtOnce(store, &busy))
        return;
    for (auto [pid, start] : dead) {
        sqlite3_stmt* t = store.Prepare("SELECT DISTINCT tid FROM windows WHERE pid = ? AND start = ?");
        sqlite3_bind_int64(t, 1, pid);
        sqlite3_bind_int64(t, 2, start);
        while (sqlite3_step(t) == SQLITE_ROW)
            unlink(QueueSocketPath(static_cast<DWORD>(sqlite3_column_int64(t, 0))).c_str());
        sqlite3_reset(t);
        sqlite3_stmt* w = store.Prepare("SELECT id FROM windows WHERE pid = ? AND start = ? AND parent = 0");
        sqlite3_bind_int64(w, 1, pid);
        sqlite3_bind_int64(w, 2, start);
        while (sqlite3_step(w) == SQLITE_ROW)
            unlink((store.folder + "/s." + std::to_string(reinterpret_cast<uintptr_t>(HandleOf(sqlite3_column_int64(w, 0))))).c_str());
        sqlite3_reset(w);
        sqlite3_stmt* d = store.Prepare("DELETE FROM windows WHERE pid = ? AND start = ?");
        sqlite3_bind_int64(d, 1, pid);
        sqlite3_bind_int64(d, 2, start);
        sqlite3_step(d);
        sqlite3_reset(d);
    }
    if (!RunStatement(store, "COMMIT"))
        Rollback(store);
}

// The z range of hwnd's band among its siblings: topmost top-level windows sit above the rest.
struct Band {
    sqlite3_int64 parent;
    int topmost;
};

std::optional<Band> BandOf(Store& store, sqlite3_int64 id)
{
    sqlite3_stmt* s = store.Prepare("SELECT parent, (exstyle & 8) != 0 AND parent = 0 FROM windows WHERE id = ?");
    sqlite3_bind_int64(s, 1, id);
    std::optional<Band> band;
    if (sqlite3_step(s) == SQLITE_ROW)
        band = Band{sqlite3_column_int64(s, 0), sqlite3_column_int(s, 1)};
    sqlite3_reset(s);
    return band;
}

double Extreme(Store& store, const Band& band, bool top)
{
    sqlite3_stmt* s = store.Prepare(top ? "SELECT max(z) FROM windows WHERE parent = ? AND ((exstyle & 8) != 0 AND parent = 0) = ?"
                                        : "SELECT min(z) FROM windows WHERE parent = ? AND ((exstyle & 8) != 0 AND parent = 0) = ?");
    sqlite3_bind_int64(s, 1, band.parent);
    sqlite3_bind_int(s, 2, band.topmost);
    double z = 0;
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL)
        z = sqlite3_column_double(s, 0) + (top ? 1 : -1);
    sqlite3_reset(s);
    return z;
}

void SetZ(Store& store, sqlite3_int64 id, double z)
{
    sqlite3_stmt* s = store.Prepare("UPDATE windows SET z = ? WHERE id = ?");
    sqlite3_bind_double(s, 1, z);
    sqlite3_bind_int64(s, 2, id);
    sqlite3_step(s);
    sqlite3_reset(s);
}

} // namespace

std::string SessionFolder()
{
    Store* store = Store::Get();
    return store ? store->folder : std::string();
}

std::string QueueSocketPath(DWORD thread_id)
{
    Store* store = Store::Get();
    if (!store)
        return {};
    std::string name = "/q." + std::to_string(thread_id);
    // A socket address holds about a hundred bytes; a deep session folder is reached through
    // the descriptor kept open on it.
    if (store->folder.size() + name.size() < kSunPathRoom)
        return store->folder + name;
    return "/proc/self/fd/" + std::to_string(store->folder_fd) + name;
}

HWND InsertWindow(WindowRow row)
{
    Store* store = Store::Get();
    if (!store)
        return nullptr;
    Writing writing(*store);
    sqlite3_stmt* s = store->Prepare(
        "INSERT INTO windows(pid, start, tid, class, title, parent, owner, style, exstyle, l, t, r, b, z, ctlid) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)");
    if (!s)
        return nullptr;
    sqlite3_bind_int64(s, 1, getpid());
    sqlite3_bind_int64(s, 2, store->own_start);
    sqlite3_bind_int64(s, 3, row.tid);
    sqlite3_bind_text(s, 4, row.class_name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 5, row.title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 6, IdOf(row.parent));
    sqlite3_bind_int64(s, 7, IdOf(row.owner));
    sqlite3_bind_int64(s, 8, row.style);
    sqlite3_bind_int64(s, 9, row.ex_style);
    sqlite3_bind_int(s, 10, row.rect.left);
    sqlite3_bind_int(s, 11, row.rect.top);
    sqlite3_bind_int(s, 12, row.rect.right);
    sqlite3_bind_int(s, 13, row.rect.bottom);
    sqlite3_bind_int64(s, 14, row.id);
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        return nullptr;
    sqlite3_int64 id = sqlite3_last_insert_rowid(store->db);
    if (auto band = BandOf(*store, id))
        SetZ(*store, id, Extreme(*store, *band, true));
    return HandleOf(id);
}

void DeleteWindow(HWND hwnd)
{
    Store* store = Store::Get();
    if (!store)
        return;
    Writing writing(*store);
    Exec(*store, "DELETE FROM windows WHERE id = ?", IdOf(hwnd));
}

std::optional<WindowRow> FindRow(HWND hwnd)
{
    Store* store = Store::Get();
    sqlite3_int64 id = IdOf(hwnd);
    if (!store || !id)
        return std::nullopt;
    std::lock_guard guard(store->lock);
    static const std::string sql = std::string("SELECT ") + kColumns + " FROM windows WHERE id = ?";
    sqlite3_stmt* s = store->Prepare(sql.c_str());
    sqlite3_bind_int64(s, 1, id);
    std::optional<WindowRow> row;
    long long start = 0;
    if (sqlite3_step(s) == SQLITE_ROW) {
        row = ReadRow(s);
        start = sqlite3_column_int64(s, 2);
    }
    sqlite3_reset(s);
    if (row && !store->IsAlive(row->pid, start)) {
        PurgeDead(*store);
        return std::nullopt;
    }
    return row;
}

std::vector<WindowRow> ChildRows(HWND parent)
{
    std::vector<WindowRow> rows;
    Store* store = Store::Get();
    if (!store)
        return rows;
    std::lock_guard guard(store->lock);
    if (!parent)
        PurgeDead(*store);
    const bool known = store->Refresh();
    if (known)
        if (auto it = store->children.find(IdOf(parent)); it != store->children.end())
            return it->second;
    static const std::string sql = std::string("SELECT ") + kColumns +
                                   " FROM windows WHERE parent = ? ORDER BY (exstyle & 8) != 0 AND parent = 0 DESC, z DESC";
    sqlite3_stmt* s = store->Prepare(sql.c_str());
    sqlite3_bind_int64(s, 1, IdOf(parent));
    while (sqlite3_step(s) == SQLITE_ROW)
        rows.push_back(ReadRow(s));
    sqlite3_reset(s);
    if (known)
        store->children[IdOf(parent)] = rows;
    return rows;
}

std::vector<WindowRow> DescendantRows(HWND root)
{
    std::vector<WindowRow> rows;
    Store* store = Store::Get();
    if (!store || !root)
        return rows;
    std::lock_guard guard(store->lock);
    // A window is invalidated at every change of what it shows, far more often than any window
    // of the session moves or comes and goes: the tree is read again only after a change.
    const bool known = store->Refresh();
    if (known)
        if (auto it = store->trees.find(IdOf(root)); it != store->trees.end())
            return it->second;
    static const std::string sql =
        std::string("WITH RECURSIVE tree(id) AS (SELECT id FROM windows WHERE parent = ?1 UNION ALL "
                    "SELECT windows.id FROM windows JOIN tree ON windows.parent = tree.id) SELECT ") +
        kColumns + " FROM windows WHERE id IN tree ORDER BY z DESC";
    sqlite3_stmt* s = store->Prepare(sql.c_str());
    sqlite3_bind_int64(s, 1, IdOf(root));
    while (sqlite3_step(s) == SQLITE_ROW)
        rows.push_back(ReadRow(s));
    sqlite3_reset(s);
    if (known)
        store->trees[IdOf(root)] = rows;
    return rows;
}

long long TableVersion()
{
    Store* store = Store::Get();
    if (!store)
        return -1;
    std::lock_guard guard(store->lock);
    return store->State().first;
}

void UpdateRect(HWND hwnd, const RECT& rect)
{
    Store* store = Store::Get();
    if (!store)
        return;
    Writing writing(*store);
    sqlite3_stmt* s = store->Prepare("UPDATE windows SET l = ?, t = ?, r = ?, b = ? WHERE id = ?");
    sqlite3_bind_int(s, 1, rect.left);
    sqlite3_bind_int(s, 2, rect.top);
    sqlite3_bind_int(s, 3, rect.right);
    sqlite3_bind_int(s, 4, rect.bottom);
    sqlite3_bind_int64(s, 5, IdOf(hwnd));
    sqlite3_step(s);
    sqlite3_reset(s);
}

void UpdateStyles(HWND hwnd, DWORD style, DWORD ex_style)
{
    Store* store = Store::Get();
    if (!store)
        return;
    Writing writing(*store);
    auto before = BandOf(*store, IdOf(hwnd));
    Exec(*store, "UPDATE windows SET style = ?, exstyle = ? WHERE id = ?", style, ex_style, IdOf(hwnd));
    auto after = BandOf(*store, IdOf(hwnd));
    // Joining or leaving the topmost band puts the window at the top of its new band.
    if (before && after && before->topmost != after->topmost) {
        SetZ(*store, IdOf(hwnd), 0);
        SetZ(*store, IdOf(hwnd), Extreme(*store, *after, true));
    }
}

void UpdateTitle(HWND hwnd, const std::string& title)
{
    Store* store = Store::Get();
    if (!store)
        return;
    Writing writing(*store);
    // A title orders and places nothing, and windows that show progress change theirs often:
    // what was read of the table stays, with the new title in it, unless the table changed
    // otherwise meanwhile.
    store->Refresh();
    bool written = false;
    {
        sqlite3_stmt* s = store->Prepare("UPDATE windows SET title = ? WHERE id = ?");
        sqlite3_bind_text(s, 1, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 2, IdOf(hwnd));
        written = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
    }
    writing.Commit();
    if (written)
        store->KeepReadsThroughOwnWrite([&](WindowRow& row) {
            if (row.hwnd == hwnd)
                row.title = title;
        });
}

void UpdateParent(HWND hwnd, HWND parent, HWND owner)
{
    Store* store = Store::Get();
    if (!store)
        return;
    Writing writing(*store);
    Exec(*store, "UPDATE windows SET parent = ?, owner = ? WHERE id = ?", IdOf(parent), IdOf(owner), IdOf(hwnd));
    if (auto band = BandOf(*store, IdOf(hwnd))) {
        SetZ(*store, IdOf(hwnd), -1e300);
        SetZ(*store, IdOf(hwnd), Extreme(*store, *band, true));
    }
}

void UpdateRegion(HWND hwnd, const std::vector<RECT>* region)
{
    Store* store = Store::Get();
    if (!store)
        return;
    Writing writing(*store);
    sqlite3_stmt* s = store->Prepare("UPDATE windows SET region = ? WHERE id = ?");
    if (region)
        sqlite3_bind_blob(s, 1, region->data(), static_cast<int>(region->size() * sizeof(RECT)), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(s, 1);
    sqlite3_bind_int64(s, 2, IdOf(hwnd));
    sqlite3_step(s);
    sqlite3_reset(s);
}

namespace {

// An owned window stays above its owner: the windows the raised one owns (and theirs) follow it
// to the top of their band, in the order they had among themselves.
void RaiseOwned(Store& store, sqlite3_int64 owner, const Band& band, int depth)
{
    if (depth > 64) // an owner chain never runs this deep; a loop in it must not hang the raise
        return;
    sqlite3_stmt* s = store.Prepare("SELECT id FROM windows WHERE owner = ? AND id != ? AND parent = ? AND "
                                    "((exstyle & 8) != 0 AND parent = 0) = ? ORDER BY z");
    sqlite3_bind_int64(s, 1, owner);
    sqlite3_bind_int64(s, 2, owner);
    sqlite3_bind_int64(s, 3, band.parent);
    sqlite3_bind_int(s, 4, band.topmost);
    std::vector<sqlite3_int64> owned;
    while (sqlite3_step(s) == SQLITE_ROW)
        owned.push_back(sqlite3_column_int64(s, 0));
    sqlite3_reset(s);
    for (sqlite3_int64 id : owned) {
        SetZ(store, id, Extreme(store, band, true));
        RaiseOwned(store, id, band, depth + 1);
    }
}

} // namespace

void MoveToTop(HWND hwnd)
{
    Store* store = Store::Get();
    if (!store)
        return;
    Writing writing(*store);
    if (auto band = BandOf(*store, IdOf(hwnd))) {
        SetZ(*store, IdOf(hwnd), Extreme(*store, *band, true));
        RaiseOwned(*store, IdOf(hwnd), *band, 0);
    }
}

void MoveToBottom(HWND hwnd)
{
    Store* store = Store::Get();
    if (!store)
        return;
    Writing writing(*store);
    if (auto band = BandOf(*store, IdOf(hwnd)))
        SetZ(*store, IdOf(hwnd), Extreme(*store, *band, false));
}

void MoveBelow(HWND hwnd, HWND after)
{
    Store* store = Store::Get();
    if (!store)
        return;
    Writing writing(*store);
    auto band = BandOf(*store, IdOf(hwnd));
    auto other = BandOf(*store, IdOf(after));
    if (!band || !other || band->parent != other->parent || hwnd == after)
        return;
    sqlite3_stmt* s = store->Prepare("SELECT z FROM windows WHERE id = ?");
    sqlite3_bind_int64(s, 1, IdOf(after));
    double z_after = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_double(s, 0) : 0;
    sqlite3_reset(s);
    s = store->Prepare("SELECT max(z) FROM windows WHERE parent = ? AND z < ? AND id != ?");
    sqlite3_bind_int64(s, 1, band->parent);
    sqlite3_bind_double(s, 2, z_after);
    sqlite3_bind_int64(s, 3, IdOf(hwnd));
    bool has_below = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL;
    double z_below = has_below ? sqlite3_column_double(s, 0) : z_after - 2;
    sqlite3_reset(s);
    SetZ(*store, IdOf(hwnd), (z_after + z_below) / 2);
}

UINT AtomFor(const std::string& name)
{
    Store* store = Store::Get();
    if (!store || name.empty())
        return 0;
    Writing writing(*store);
    sqlite3_stmt* s = store->Prepare("INSERT OR IGNORE INTO atoms(name) VALUES(?)");
    sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(s);
    sqlite3_reset(s);
    s = store->Prepare("SELECT id FROM atoms WHERE name = ?");
    sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_int64 id = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_reset(s);
    if (id <= 0 || id > kLastAtom - kFirstAtom + 1)
        return 0;
    return kFirstAtom + static_cast<UINT>(id - 1);
}

std::string Setting(const std::string& name)
{
    Store* store = Store::Get();
    if (!store)
        return {};
    std::lock_guard guard(store->lock);
    sqlite3_stmt* s = store->Prepare("SELECT value FROM settings WHERE name = ?");
    sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    std::string value;
    if (sqlite3_step(s) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_reset(s);
    return value;
}

bool SetSetting(const std::string& name, const std::string& value)
{
    Store* store = Store::Get();
    if (!store)
        return false;
    Writing writing(*store);
    sqlite3_stmt* s = store->Prepare("INSERT OR REPLACE INTO settings(name, value) VALUES(?, ?)");
    sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, value.c_str(), -1, SQLITE_TRANSIENT);
    bool ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    return ok;
}

RECT ScreenRect()
{
    int w = 1280, h = 1024;
    std::string text = Setting("screen");
    int pw = 0, ph = 0;
    if (std::sscanf(text.c_str(), "%dx%d", &pw, &ph) == 2 && pw > 0 && ph > 0 && pw <= 16384 && ph <= 16384) {
        w = pw;
        h = ph;
    }
    return {0, 0, w, h};
}

RECT WorkArea()
{
    RECT screen = ScreenRect();
    RECT work{screen.left, screen.top, screen.right, screen.bottom - kTaskbarHeight};
    std::string text = Setting("work-area");
    int l, t, r, b;
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) == 4 && l < r && t < b)
        work = {l, t, r, b};
    return work;
}

} // namespace win::desktop
