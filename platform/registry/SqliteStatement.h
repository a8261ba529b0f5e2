#pragma once

// One prepared SQLite statement, kept for the life of its connection. A statement that is not
// reset holds its read transaction open (and with it an old snapshot of the database), so every
// use goes through Use(), whose guard resets the statement and clears its bindings on exit.

#include <sqlite3.h>

#include <cstdint>
#include <string_view>

namespace win::registry {

class SqliteStatement {
public:
    class Use;

    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // An SQLite result code.
    int Prepare(sqlite3* db, std::string_view sql);
    void Finalize();

private:
    sqlite3_stmt* statement_ = nullptr;
};

class SqliteStatement::Use {
public:
    explicit Use(SqliteStatement& statement) : statement_(statement.statement_) {}
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    Use& Bind(int index, std::int64_t value);
    Use& Bind(int index, std::string_view text);
    Use& BindBlob(int index, const void* data, std::size_t size);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    // Steps to the end; SQLITE_DONE or an error code.
    int Run();

    std::int64_t Int(int column) const;
    std::string_view Text(int column) const;
    // The column's bytes; never null, also for an empty value.
    const void* Blob(int column) const;
    std::size_t Bytes(int column) const;

private:
    sqlite3_stmt* statement_;
};

} // namespace win::registry
