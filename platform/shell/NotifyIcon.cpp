/*
 * Keeps the session's tray icons as rows of a SQLite table in the session database, one row per
 * (window, identifier) pair, through a single process-wide connection that is opened on first use
 * and guarded by a mutex. Shell_NotifyIcon runs each request inside one immediate transaction and
 * commits only when every step succeeded. The reading side, LiveRows, returns rows in the order
 * they were added and prunes those whose window can no longer be found. TrayIcons lays the
 * survivors out in the notification area at the right end of the taskbar strip, where TrayIconAt
 * hit-tests them and ClickTrayIcon posts their callback messages.
 */
#include <platform/shell/Shell.h>

#include <platform/base/Errors.h>
#include <platform/user/DesktopSession.h>
#include <platform/user/User.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace win {

namespace {

// How long a statement waits on a lock held by another connection to the session database before
// failing.
constexpr int kBusyTimeoutMs = 10000;

// seq keeps the order of addition for layout, and UNIQUE(hwnd, uid) backs the one-row-per-pair
// rule that NIM_ADD checks.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS tray_icons(
    seq INTEGER PRIMARY KEY AUTOINCREMENT, hwnd INTEGER NOT NULL, uid INTEGER NOT NULL,
    callback INTEGER NOT NULL, tip TEXT NOT NULL, w INTEGER NOT NULL, h INTEGER NOT NULL, pixels BLOB,
    UNIQUE(hwnd, uid));
)";

// The tray's table lives in the session's database beside the window table; this component
// keeps its own connection so the window layer knows nothing of it.
class TrayStore {
public:
    static TrayStore* Get()
    {
        // Opened once per process. If the open fails, the null result stays for the process's
        // lifetime and every call fails.
        static TrayStore* store = Open();
        return store;
    }
    // The connection is opened with SQLITE_OPEN_NOMUTEX, so this mutex is what serialises threads;
    // every use of db holds it.
    std::mutex lock;
    sqlite3* db = nullptr;

private:
    static TrayStore* Open()
    {
        std::string folder = desktop::SessionFolder();
        if (folder.empty())
            return nullptr;
        auto* store = new TrayStore;
        std::string path = folder + "/session.db";
        if (sqlite3_open_v2(path.c_str(), &store->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            delete store;
            return nullptr;
        }
        sqlite3_busy_timeout(store->db, kBusyTimeoutMs);
        sqlite3_exec(store->db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
        sqlite3_exec(store->db, kSchema, nullptr, nullptr, nullptr);
        return store;
    }
};

// A prepared statement finalised when the scope ends.
struct Statement {
    // A failed prepare leaves stmt null; stepping a null statement gives SQLITE_MISUSE, so the
    // callers report failure.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    sqlite3_stmt* stmt = nullptr;
};

// Stores the handle's bits as an integer; LiveRows converts them back the same way.
sqlite3_int64 HandleValue(HWND hwnd) { return static_cast<sqlite3_int64>(reinterpret_cast<uintptr_t>(hwnd)); }

bool OwnWindow(HWND hwnd)
{
    DWORD pid = 0;
    // Only a live window of the calling process may own a record.
    return IsWindow(hwnd) && GetWindowThreadProcessId(hwnd, &pid) && pid == static_cast<DWORD>(getpid());
}

std::string TipOf(const NOTIFYICONDATA& data)
{
    // Bounded at kNotifyTipChars - 1, which is 127 bytes, so a tip with no terminator is still
    // cut.
    return std::string(data.szTip, strnlen(data.szTip, kNotifyTipChars - 1));
}

bool Exists(sqlite3* db, const NOTIFYICONDATA& data)
{
    Statement s(db, "SELECT 1 FROM tray_icons WHERE hwnd = ? AND uid = ?");
    sqlite3_bind_int64(s.stmt, 1, HandleValue(data.hWnd));
    sqlite3_bind_int64(s.stmt, 2, data.uID);
    return sqlite3_step(s.stmt) == SQLITE_ROW;
}

bool Add(sqlite3* db, const NOTIFYICONDATA& data)
{
    // A placeholder row with empty values; NIM_ADD then lets Modify fill in whatever the flags
    // name.
    Statement s(db, "INSERT INTO tray_icons(hwnd, uid, callback, tip, w, h, pixels) VALUES(?, ?, 0, '', 0, 0, NULL)");
    sqlite3_bind_int64(s.stmt, 1, HandleValue(data.hWnd));
    sqlite3_bind_int64(s.stmt, 2, data.uID);
    return sqlite3_step(s.stmt) == SQLITE_DONE;
}

// Writes the parts the flags name; the others keep what they had.
bool Modify(sqlite3* db, const NOTIFYICONDATA& data)
{
    bool ok = true;
    auto run = [&](const char* sql, auto bind) {
        Statement s(db, sql);
        bind(s.stmt);
        // The key is always bound as ?10 and ?11, so this binding fits every UPDATE whichever of
        // ?1 to ?3 it uses.
        sqlite3_bind_int64(s.stmt, 10, HandleValue(data.hWnd));
        sqlite3_bind_int64(s.stmt, 11, data.uID);
        // After one failure the later statements are still prepared and bound but never stepped.
        ok = ok && sqlite3_step(s.stmt) == SQLITE_DONE;
    };
    if (data.uFlags & NIF_MESSAGE)
        run("UPDATE tray_icons SET callback = ?1 WHERE hwnd = ?10 AND uid = ?11",
            [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 1, data.uCallbackMessage); });
    if (data.uFlags & NIF_TIP) {
        std::string tip = TipOf(data);
        run("UPDATE tray_icons SET tip = ?1 WHERE hwnd = ?10 AND uid = ?11",
            [&](sqlite3_stmt* st) { sqlite3_bind_text(st, 1, tip.c_str(), static_cast<int>(tip.size()), SQLITE_TRANSIENT); });
    }
    if (data.uFlags & NIF_ICON) {
        IconImage image;
        // Asks for the image nearest the strip's icon side. If that fails, the row's size becomes
        // 0 x 0 and its pixels NULL, which clears any earlier icon.
        const bool icon = GetIconImage(data.hIcon, shell::kTrayIconSide, &image);
        run("UPDATE tray_icons SET w = ?1, h = ?2, pixels = ?3 WHERE hwnd = ?10 AND uid = ?11", [&](sqlite3_stmt* st) {
            sqlite3_bind_int(st, 1, icon ? image.width : 0);
            sqlite3_bind_int(st, 2, icon ? image.height : 0);
            if (icon)
                sqlite3_bind_blob(st, 3, image.argb.data(), static_cast<int>(image.argb.size() * 4), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(st, 3);
        });
    }
    return ok;
}

bool Delete(sqlite3* db, sqlite3_int64 hwnd, sqlite3_int64 uid)
{
    Statement s(db, "DELETE FROM tray_icons WHERE hwnd = ? AND uid = ?");
    sqlite3_bind_int64(s.stmt, 1, hwnd);
    sqlite3_bind_int64(s.stmt, 2, uid);
    // Requires that a row was actually removed, so deleting a pair that is not there fails.
    return sqlite3_step(s.stmt) == SQLITE_DONE && sqlite3_changes(db) > 0;
}

} // namespace

BOOL Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data)
{
    TrayStore* store = TrayStore::Get();
    if (!data || !store || !OwnWindow(data->hWnd)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(store->lock);
    sqlite3* db = store->db;
    // Takes the write lock up front, so the existence check and the write see the same table
    // across processes; the result is not checked.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    bool ok = false;
    switch (message) {
    case NIM_ADD:
        ok = !Exists(db, *data) && Add(db, *data) && Modify(db, *data);
        break;
    case NIM_MODIFY:
        ok = Exists(db, *data) && Modify(db, *data);
        break;
    case NIM_DELETE:
        ok = Delete(db, HandleValue(data->hWnd), data->uID);
        break;
    // Unknown messages leave ok false, so they roll back and return FALSE.
    default:
        break;
    }
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    return ok ? TRUE : FALSE;
}

namespace shell {

namespace {

// The rows whose window still exists; the others (a window destroyed without NIM_DELETE, or a
// process that ended) are deleted on the way.
std::vector<TrayIcon> LiveRows()
{
    std::vector<TrayIcon> icons;
    TrayStore* store = TrayStore::Get();
    if (!store)
        return icons;
    std::lock_guard<std::mutex> guard(store->lock);
    std::vector<std::pair<sqlite3_int64, sqlite3_int64>> dead;
    {
        Statement s(store->db, "SELECT hwnd, uid, callback, tip, w, h, pixels FROM tray_icons ORDER BY seq");
        while (sqlite3_step(s.stmt) == SQLITE_ROW) {
            TrayIcon icon;
            sqlite3_int64 hwnd = sqlite3_column_int64(s.stmt, 0);
            icon.hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(hwnd));
            icon.id = static_cast<UINT>(sqlite3_column_int64(s.stmt, 1));
            // The window's row is missing, so the record is only noted here; it is deleted after
            // this statement is finalised rather than while it is still stepping.
            if (!desktop::FindRow(icon.hwnd)) {
                dead.emplace_back(hwnd, icon.id);
                continue;
            }
            icon.callback = static_cast<UINT>(sqlite3_column_int64(s.stmt, 2));
            icon.tip = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 3));
            icon.width = sqlite3_column_int(s.stmt, 4);
            icon.height = sqlite3_column_int(s.stmt, 5);
            const void* blob = sqlite3_column_blob(s.stmt, 6);
            size_t bytes = static_cast<size_t>(sqlite3_column_bytes(s.stmt, 6));
            // Pixels are kept only when the byte count matches width x height x 4 (16 x 16 needs
            // 1024); otherwise the size is zeroed and pixels stay empty.
            if (blob && bytes == static_cast<size_t>(icon.width) * icon.height * 4) {
                icon.pixels.resize(bytes / 4);
                std::memcpy(icon.pixels.data(), blob, bytes);
            } else {
                icon.width = icon.height = 0;
            }
            icons.push_back(std::move(icon));
        }
    }
    // These deletes run outside any transaction, and their results are ignored.
    for (auto [hwnd, uid] : dead)
        Delete(store->db, hwnd, uid);
    return icons;
}

RECT AreaFor(size_t count)
{
    RECT bar = TaskbarRect();
    // With no strip, a fixed 20-pixel-high, kTrayMinimumWidth-wide rectangle at the screen's
    // bottom-right corner stands in.
    if (bar.bottom - bar.top <= 0) {
        RECT screen = desktop::ScreenRect();
        return RECT{screen.right - kTrayMinimumWidth, screen.bottom - 20, screen.right, screen.bottom};
    }
    // Three icons need 3 x 24 + 12 = 84 pixels; no icons gives 12, which is raised to the 40-pixel
    // minimum.
    int width = std::max<int>(kTrayMinimumWidth, static_cast<int>(count) * kTraySlotWidth + 2 * kTrayMargin);
    return RECT{bar.right - 3 - width, bar.top + 3, bar.right - 3, bar.bottom - 3};
}

} // namespace

RECT TaskbarRect()
{
    RECT screen = desktop::ScreenRect();
    RECT work = desktop::WorkArea();
    // The top is the lower of the work area's bottom and the screen's, so a work area reaching the
    // screen's bottom gives a zero-height strip.
    return RECT{screen.left, std::min(work.bottom, screen.bottom), screen.right, screen.bottom};
}

// Reads, and prunes, the rows again just to count them.
RECT TrayNotifyRect() { return AreaFor(LiveRows().size()); }

std::vector<TrayIcon> TrayIcons()
{
    std::vector<TrayIcon> icons = LiveRows();
    RECT area = AreaFor(icons.size());
    int top = area.top + (area.bottom - area.top - kTrayIconSide) / 2;
    for (size_t i = 0; i < icons.size(); ++i) {
        // Each icon is centred in its slot: with L the area's left edge, the icon at i = 1 starts
        // at L + 6 + 24 + 4 = L + 34.
        int left = area.left + kTrayMargin + static_cast<int>(i) * kTraySlotWidth + (kTraySlotWidth - kTrayIconSide) / 2;
        icons[i].rect = RECT{left, top, left + kTrayIconSide, top + kTrayIconSide};
    }
    return icons;
}

bool TrayIconAt(POINT point, TrayIcon* found)
{
    for (TrayIcon& icon : TrayIcons()) {
        // The whole slot answers, not only the icon's pixels.
        RECT slot = icon.rect;
        // The icon's 16 x 16 rectangle grows to the whole 24-pixel slot width and 4 pixels above
        // and below; edges are half-open, and the first match in strip order wins.
        slot.left -= (kTraySlotWidth - kTrayIconSide) / 2;
        slot.right = slot.left + kTraySlotWidth;
        slot.top -= 4;
        slot.bottom += 4;
        if (point.x >= slot.left && point.x < slot.right && point.y >= slot.top && point.y < slot.bottom) {
            *found = std::move(icon);
            return true;
        }
    }
    return false;
}

bool ClickTrayIcon(const TrayIcon& icon, TrayClick click)
{
    if (!icon.callback)
        return false;
    // The cursor moves to the icon's centre before the posts, so the window sees it there when the
    // messages arrive.
    SetCursorPos((icon.rect.left + icon.rect.right) / 2, (icon.rect.top + icon.rect.bottom) / 2);
    std::vector<UINT> sequence;
    switch (click) {
    case TrayClick::Left:
        sequence = {WM_LBUTTONDOWN, WM_LBUTTONUP};
        break;
    case TrayClick::Right:
        sequence = {WM_RBUTTONDOWN, WM_RBUTTONUP};
        break;
    case TrayClick::Double:
        sequence = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
        break;
    }
    for (UINT mouse : sequence)
        if (!PostMessage(icon.hwnd, icon.callback, icon.id, static_cast<LPARAM>(mouse)))
            return false;
    return true;
}

} // namespace shell

} // namespace win
