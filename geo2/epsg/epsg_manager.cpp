// Life cycle of the dataset manager, its connection and its failure record.
#include "geo2/epsg/epsg_manager.h"

#include <sqlite3.h>

#include <cstring>
#include <iterator>

namespace Vyk::geo2::epsg_db {

// Manages the connection to the dataset file and the caches filled from it. The constructor
// prepares the fixed tables and calls open, which connects and runs the loaders once, guarded by
// loaded_. set_database_file undoes all of that before opening another path, so the caches
// describe one file at a time. Connecting and loading are separate: connect and disconnect touch
// only the handle. A failed connection is not thrown but put into words by result_code_name and
// record_error and kept in last_error_.
std::string result_code_name(int code)
{
    // The position is the result code, so entries must keep their order: 14 gives
    // "SQLITE_CANTOPEN".
    static const char* const primary[] = {
        "SQLITE_OK",       "SQLITE_ERROR",      "SQLITE_INTERNAL", "SQLITE_PERM",      "SQLITE_ABORT", "SQLITE_BUSY",
        "SQLITE_LOCKED",   "SQLITE_NOMEM",      "SQLITE_READONLY", "SQLITE_INTERRUPT", "SQLITE_IOERR", "SQLITE_CORRUPT",
        "SQLITE_NOTFOUND", "SQLITE_FULL",       "SQLITE_CANTOPEN", "SQLITE_PROTOCOL",  "SQLITE_EMPTY", "SQLITE_SCHEMA",
        "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT", "SQLITE_MISMATCH", "SQLITE_MISUSE",    "SQLITE_NOLFS", "SQLITE_AUTH",
        "SQLITE_FORMAT",   "SQLITE_RANGE"};
    if (code >= 0 && code < static_cast<int>(std::size(primary)))
        return primary[code];
    switch (code) {
    case 100: return "SQLITE_ROW";
    case 101: return "SQLITE_DONE";
    case file_error: return "FILE_ERROR";
    default: return "UNKNOWN_ERROR";
    }
}

std::string column_text(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // Copies the text because SQLite's pointer becomes invalid once the statement moves on or is
    // finalized.
    return text ? std::string(text, std::strlen(text)) : std::string();
}

epsg_manager::epsg_manager(std::string path) : database_file_(std::move(path))
{
    writer_.set_precision(2);
    init_datum_aliases();
    set_naming_style(0);
    rebuild_method_groups();
    // Last, so that the loaders find the alias tables and the naming style in place. A failure
    // leaves an object whose is_open is false.
    open();
}

epsg_manager::~epsg_manager()
{
    clear_crs_name_maps();
    disconnect();
}

void epsg_manager::rebuild_method_groups()
{
    // The unions are constants made at compile time; nothing is left to
    // rebuild, and so no manager writes what another thread reads.
    static_assert(datum_transformation_methods.size() == 20);
    // A change in the length of either list stops the build here.
    static_assert(datum_transformation_methods_with_grids.size() == 23);
}

void epsg_manager::set_database_file(const std::string& path)
{
    // The same path without a connection does not return here, so a closed dataset is read afresh.
    if (connection_ && path == database_file_)
        return;
    clear_crs_name_maps();
    disconnect();
    set_naming_style(0);
    // A manager answers from one dataset: entries of the old file whose keys
    // the new one lacks must not survive the change.
    clear_dataset_caches();
    extent_cache_.clear();
    extents_loaded_ = false;
    // Must be reset before open, which returns at once while the flag is set.
    loaded_ = false;
    rebuild_method_groups();
    database_file_ = path;
    open();
}

// Leaves out the five CRS name maps, which clear_crs_name_maps empties. A new cache read from the
// dataset has to be added here, or its old entries survive a change of file.
void epsg_manager::clear_dataset_caches()
{
    unit_cache_.clear();
    ellipsoid_cache_.clear();
    meridian_cache_.clear();
    conversion_methods_.clear();
    rotation_targets_.clear();
    rotation_sources_.clear();
    method_names_.clear();
    crs_names_.clear();
    meridian_by_name_.clear();
    ellipsoid_by_name_.clear();
    method_by_name_.clear();
    vertical_datum_by_name_.clear();
    geodetic_datum_by_name_.clear();
    unit_by_name_.clear();
    geographic_crs_codes_.clear();
    geocentric_crs_codes_.clear();
    projected_crs_codes_.clear();
    compound_crs_codes_.clear();
    vertical_crs_codes_.clear();
    parameter_identifiers_.clear();
    parameter_names_.clear();
}

bool epsg_manager::open_connection()
{
    if (connection_)
        return true;
    // SQLite takes an empty file name as a request for a temporary database, which would open
    // without error but hold no tables.
    if (database_file_.empty())
        return false;
    sqlite3* handle = nullptr;
    const int result = sqlite3_open_v2(database_file_.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    if (result != SQLITE_OK) {
        record_error(result, nullptr, {});
        // SQLite usually hands out a handle even when opening fails, and it has to be closed;
        // closing a null handle does nothing.
        sqlite3_close_v2(handle);
        return false;
    }
    connection_ = handle;
    return true;
}

void epsg_manager::open()
{
    // disconnect leaves loaded_ set, so open does nothing after it; connect restores the
    // connection without reading the tables again.
    if (loaded_ || !open_connection())
        return;
    load_units();
    load_ellipsoids();
    load_vertical_datums();
    load_geodetic_datums();
    load_crs_list();
    load_longitude_rotations();
    load_operations();
    load_parameters();
    loaded_ = true;
}

bool epsg_manager::connect()
{
    return open_connection();
}

void epsg_manager::disconnect()
{
    if (connection_) {
        // Closing this way lets SQLite delay the release until statements still open have been
        // finalized.
        sqlite3_close_v2(connection_);
        connection_ = nullptr;
    }
}

void epsg_manager::clear_crs_name_maps()
{
    geographic_crs_by_name_.clear();
    geocentric_crs_by_name_.clear();
    projected_crs_by_name_.clear();
    vertical_crs_by_name_.clear();
    compound_crs_by_name_.clear();
}

void epsg_manager::record_error(int code, char* sqlite_message, const std::string& context)
{
    std::string text = result_code_name(code);
    if (sqlite_message) {
        text += " : ";
        text += sqlite_message;
        // The message belongs to this method from the call on, so the caller must not use or free
        // it afterwards.
        sqlite3_free(sqlite_message);
    }
    if (!context.empty()) {
        text += " : ";
        text += context;
    }
    // Keeps only the latest failure. A file that cannot be opened leaves just "SQLITE_CANTOPEN",
    // as open_connection passes neither message nor context.
    last_error_ = std::move(text);
}

} // namespace Vyk::geo2::epsg_db
