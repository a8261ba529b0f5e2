#include <platform/registry/SqliteStatement.h>

namespace win::registry {

namespace {

// SQLite binds a null pointer as NULL, and a value is never NULL: empty data points here.
constexpr char kEmpty[1] = {0};

} // namespace

SqliteStatement::~SqliteStatement() { Finalize(); }

int SqliteStatement::Prepare(sqlite3* db, std::string_view sql)
{
    Finalize();
    return sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement_,
                              nullptr);
}

void SqliteStatement::Finalize()
{
    sqlite3_finalize(statement_);
    statement_ = nullptr;
}

SqliteStatement::Use::~Use()
{
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

SqliteStatement::Use& SqliteStatement::Use::Bind(int index, std::int64_t value)
{
    sqlite3_bind_int64(statement_, index, value);
    return *this;
}

SqliteStatement::Use& SqliteStatement::Use::Bind(int index, std::string_view text)
{
    sqlite3_bind_text(statement_, index, text.empty() ? kEmpty : text.data(), static_cast<int>(text.size()),
                      SQLITE_STATIC);
    return *this;
}

SqliteStatement::Use& SqliteStatement::Use::BindBlob(int index, const void* data, std::size_t size)
{
    sqlite3_bind_blob(statement_, index, size == 0 ? kEmpty : data, static_cast<int>(size), SQLITE_STATIC);
    return *this;
}

int SqliteStatement::Use::Step() { return sqlite3_step(statement_); }

int SqliteStatement::Use::Run()
{
    int rc;
    while ((rc = sqlite3_step(statement_)) == SQLITE_ROW) {
    }
    return rc;
}

std::int64_t SqliteStatement::Use::Int(int column) const { return sqlite3_column_int64(statement_, column); }

std::string_view SqliteStatement::Use::Text(int column) const
{
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text ? std::string_view(text, sqlite3_column_bytes(statement_, column)) : std::string_view();
}

const void* SqliteStatement::Use::Blob(int column) const
{
    const void* data = sqlite3_column_blob(statement_, column);
    return data ? data : kEmpty;
}

std::size_t SqliteStatement::Use::Bytes(int column) const
{
    return static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
}

} // namespace win::registry
