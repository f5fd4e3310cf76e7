// Rebuilding the dataset file from SQL scripts. All or nothing: the new
// database is made in a file of its own beside the dataset and takes the
// dataset's place only when both scripts ran whole, so a failed rebuild never
// costs the dataset that was there (deleting it first, a missing or failing
// script would leave an empty or partial dataset). A script on its own keeps
// the statements that ran before a failing one.
#include "core/string_utils.h"
#include "geo2/epsg/epsg_manager.h"

#include <sqlite3.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace Vyk::geo2::epsg_db {

namespace {

// A new empty file beside the dataset (same folder, so the rename that puts
// it in place does not cross file systems); empty when none can be made. It
// gets the old dataset's permissions, or those SQLite gives a new database
// (0644), instead of mkstemp's 0600, so that the rebuilt dataset stays
// readable to whoever read the old one.
std::string make_rebuild_file(const std::string& dataset)
{
    std::string pattern = dataset + ".rebuild-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return {};
    ::close(fd);
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status old = fs::status(dataset, error);
    const fs::perms wanted = fs::is_regular_file(old) ? old.permissions()
                                                      : fs::perms::owner_read | fs::perms::owner_write |
                                                            fs::perms::group_read | fs::perms::others_read;
    fs::permissions(pattern, wanted, error);
    return pattern;
}

void remove_quietly(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(path + "-journal", ignored);
}

} // namespace

bool epsg_manager::rebuild_database(const std::string& first_script, const std::string& second_script)
{
    disconnect();
    if (database_file_.empty()) {
        record_error(SQLITE_CANTOPEN, nullptr, {});
        return false;
    }
    const std::string building = make_rebuild_file(database_file_);
    if (building.empty()) {
        record_error(SQLITE_CANTOPEN, nullptr, {});
        return false;
    }
    sqlite3* target = nullptr;
    const int opened = sqlite3_open_v2(building.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    bool whole = false;
    if (opened != SQLITE_OK)
        record_error(opened, nullptr, {});
    else
        whole = run_sql_script(target, first_script) == 0 && run_sql_script(target, second_script) == 0;
    sqlite3_close(target);
    if (!whole) {
        remove_quietly(building);
        return false;
    }
    try {
        std::filesystem::rename(building, database_file_);
    } catch (const std::filesystem::filesystem_error&) {
        remove_quietly(building);
        throw;
    }
    return true;
}

int epsg_manager::run_sql_script(sqlite3* connection, const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        record_error(file_error, nullptr, {});
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        record_error(file_error, nullptr, {});
        return 1;
    }
    // Only the mark itself goes; the statement after it on the first line runs.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    ReplaceAll(text, "Colombia - region", "Colombia region");

    // The statements before a failing one are committed: the script's
    // caller decides what a partial result is worth (the rebuild drops it).
    sqlite3_exec(connection, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
    char* message = nullptr;
    int result = sqlite3_exec(connection, text.c_str(), nullptr, nullptr, &message);
    char* end_message = nullptr;
    const int ended = sqlite3_exec(connection, "END TRANSACTION;", nullptr, nullptr, &end_message);
    if (result == SQLITE_OK && ended != SQLITE_OK) {
        result = ended; // a commit that fails is the script's failure
        message = end_message;
    } else {
        sqlite3_free(end_message);
    }
    if (result != SQLITE_OK)
        record_error(result, message, {});
    return result;
}

} // namespace Vyk::geo2::epsg_db
