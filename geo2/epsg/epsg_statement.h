#pragma once
// One prepared statement on the dataset connection, private to this library.
// A statement that fails to prepare is recorded in the manager's last error
// (its code, no message, no context) and then steps no row; values are bound,
// never pasted into the text. Finalised on every path; movable, so that a
// function can hand out a statement positioned on its row.
#include "geo2/epsg/epsg_manager.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Vyk::geo2::epsg_db {

class statement
{
public:
    // Prepares the text on the manager's connection (the exact byte length).
    statement(epsg_manager& manager, std::string_view sql);
    ~statement();
    statement(statement&& other) noexcept;
    statement& operator=(statement&& other) noexcept;
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;

    // Whether the text prepared.
    bool ok() const { return handle_ != nullptr; }
    sqlite3_stmt* handle() const { return handle_; }

    // Parameters count from 1.
    statement& bind(int index, std::int64_t value);
    statement& bind(int index, const std::string& text);

    // Moves to the next row; false at the end, on a failure of the step (which
    // ends the loop without a record) or when the text did not prepare.
    bool step();
    // Starts again from the first row.
    void reset();

    // Read as a 32-bit integer and widened with its sign; NULL reads as 0.
    std::int64_t code(int column) const;
    // NULL reads as 0.0.
    double number(int column) const;
    // Up to the first zero byte; NULL reads as empty.
    std::string text(int column) const;

private:
    sqlite3_stmt* handle_ = nullptr;
};

} // namespace Vyk::geo2::epsg_db
