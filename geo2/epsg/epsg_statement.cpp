/*
 * Wraps an SQLite prepared statement so that its handle has one owner from preparation to
 * finalisation. Callers construct it, check or ignore ok(), bind, then step and read columns of
 * the current row. A failed preparation leaves a null handle, which binding, stepping and
 * resetting pass over.
 */
#include "geo2/epsg/epsg_statement.h"

#include <sqlite3.h>

#include <utility>

namespace Vyk::geo2::epsg_db {

statement::statement(epsg_manager& manager, std::string_view sql)
{
    // The length is passed because a string_view need not end in a zero byte.
    const int result =
        sqlite3_prepare_v2(manager.connection(), sql.data(), static_cast<int>(sql.size()), &handle_, nullptr);
    if (result != SQLITE_OK) {
        manager.record_error(result, nullptr, {});
        sqlite3_finalize(handle_);
        handle_ = nullptr;
    }
}

statement::~statement()
{
    sqlite3_finalize(handle_);
}

// The source is left with a null handle, so its destructor finalises nothing.
statement::statement(statement&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

statement& statement::operator=(statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

statement& statement::bind(int index, std::int64_t value)
{
    if (handle_)
        sqlite3_bind_int64(handle_, index, value);
    return *this;
}

statement& statement::bind(int index, const std::string& text)
{
    // SQLite takes its own copy, so the caller's string may go before the first step.
    if (handle_)
        sqlite3_bind_text(handle_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

bool statement::step()
{
    return handle_ && sqlite3_step(handle_) == SQLITE_ROW;
}

void statement::reset()
{
    if (handle_)
        sqlite3_reset(handle_);
}

std::int64_t statement::code(int column) const
{
    return sqlite3_column_int(handle_, column);
}

double statement::number(int column) const
{
    return sqlite3_column_double(handle_, column);
}

std::string statement::text(int column) const
{
    return column_text(handle_, column);
}

} // namespace Vyk::geo2::epsg_db
