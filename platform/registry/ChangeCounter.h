#pragma once

// A counter of committed registry writes, shared by every process of the prefix through a small
// mapped file beside the database. It lets a process keep the values it has read and reuse them
// without asking SQLite, which costs file-lock system calls on every read transaction (PRAGMA
// data_version included), while no write has been committed.
//
// A writer marks its commit in flight before COMMIT (the count turns odd) and done after it (even).
// A reader may keep what it read only when the count was even and the same before and after the
// read. A writer killed between the two marks leaves the count odd: readers then go to the
// database every time until the next write completes, which is slow but never stale.
//
// Writes that bypass this library (the sqlite3 shell) do not move the count, and neither do the
// writes of processes that mapped a counter file since deleted and made anew; caches would then
// keep old values until the next write they do see.

#include <platform/base/Types.h>

#include <cstdint>
#include <string>

namespace win::registry {

class ChangeCounter {
public:
    // The count that marks a counter without its file: never even, so nothing is kept.
    static constexpr std::uint64_t kUnavailable = 1;

    ChangeCounter() = default;
    ~ChangeCounter();
    ChangeCounter(const ChangeCounter&) = delete;
    ChangeCounter& operator=(const ChangeCounter&) = delete;

    // Maps the file, creating it (mode 0600) when absent. On failure the counter stays unavailable
    // and the registry works without a cache.
    bool Open(const std::string& path);

    std::uint64_t Read() const;
    static bool Settled(std::uint64_t count) { return (count & 1) == 0; }

    // Around a COMMIT, inside the write transaction that serialises writers.
    void BeginCommit();
    void EndCommit();

private:
    std::uint64_t* count_ = nullptr;
};

} // namespace win::registry
