#pragma once
// What a registry file holds by itself: a copy of it without the "-wal" and
// "-shm" files SQLite keeps beside it, as a backup or a move of the one file
// would take it, and whether that copy is whole.
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace registry_testing {

// The copy, in a new folder below `folder`; empty when the file is not there.
inline std::filesystem::path CopyOfFileAlone(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return {};
    for (int n = 0;; ++n) {
        const std::filesystem::path copyFolder = folder / ("alone-" + std::to_string(n));
        if (std::filesystem::create_directories(copyFolder, error)) {
            const std::filesystem::path copy = copyFolder / file.filename();
            std::filesystem::copy_file(file, copy, error);
            return error ? std::filesystem::path() : copy;
        }
        if (error)
            return {};
    }
}

// What PRAGMA integrity_check says of a copy of the file alone: "ok" when
// it is whole, else its findings (or why it could not look).
inline std::string IntegrityOfFileAlone(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    const std::filesystem::path copy = CopyOfFileAlone(file, folder);
    if (copy.empty())
        return "(no copy)";
    sqlite3* db = nullptr;
    std::string text;
    const std::string uri = "file:" + copy.string() + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        text = "(no open)";
    } else {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto* row = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            text += (text.empty() ? "" : "; ") + std::string(row != nullptr ? row : "");
            rc = SQLITE_OK;
        }
        if (rc != SQLITE_DONE)
            text += (text.empty() ? "" : "; ") + std::string(sqlite3_errmsg(db));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return text;
}

} // namespace registry_testing
