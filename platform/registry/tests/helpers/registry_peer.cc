// Another process beside a registry test, on the file named by
// VYK_REGISTRY_FILE, told what to do one line at a time on standard input;
// each line is answered by one line on standard output once it is done:
//
//   read               begins a read of a connection of its own, opened
//                      read-only as any outside reader would: "reading"
//   release            ends that read: "released"
//   hold-write         begins a change that holds the write lock, not
//                      committed: "writing"
//   roll-back          undoes it: "rolled back"
//   set K N V          the DWORD value N = V under the key K: "set"
//   set-many K N C     the same value written C times (0 to C - 1): "set"
//   end                a program's end step (CheckpointFiles): "kept" and
//                      " <file>" for each file it named
//
// At the end of its input it exits (0), as a program ends after its end
// step. The first thing that fails is told on standard error and ends it
// with exit code 1.
#include "platform/registry/registry.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "registry_peer: %s\n", what.c_str());
    std::exit(1);
}

void Answer(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void Exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(std::string(sql) + ": " + sqlite3_errmsg(db));
}

sqlite3* Open(const std::string& file, bool readOnly)
{
    sqlite3* db = nullptr;
    const std::string uri = "file:" + file + (readOnly ? "?mode=ro" : "");
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_URI;
    if (sqlite3_open_v2(uri.c_str(), &db, flags, nullptr) != SQLITE_OK)
        Fail("cannot open " + file);
    sqlite3_busy_timeout(db, 30000);
    return db;
}

void SetDword(const std::string& keyPath, const std::string& name, DWORD value)
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                       nullptr, &key, nullptr) != ERROR_SUCCESS)
        Fail("cannot create " + keyPath);
    const LSTATUS rc =
        RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        Fail("RegSetValueEx answered " + std::to_string(rc));
}

} // namespace

int main()
{
    const char* file = std::getenv("VYK_REGISTRY_FILE");
    if (file == nullptr)
        Fail("no VYK_REGISTRY_FILE");
    sqlite3* reader = nullptr;
    sqlite3* writer = nullptr;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command, key, name;
        long number = 0;
        words >> command;
        if (command == "read") {
            reader = reader != nullptr ? reader : Open(file, true);
            Exec(reader, "BEGIN");
            Exec(reader, "SELECT count(*) FROM reg_values");
            Answer("reading");
        } else if (command == "release" && reader != nullptr) {
            Exec(reader, "COMMIT");
            Answer("released");
        } else if (command == "hold-write") {
            writer = writer != nullptr ? writer : Open(file, false);
            Exec(writer, "BEGIN IMMEDIATE");
            Exec(writer, "INSERT INTO keys(parent, name) VALUES (1, 'Uncommitted')");
            Answer("writing");
        } else if (command == "roll-back" && writer != nullptr) {
            Exec(writer, "ROLLBACK");
            Answer("rolled back");
        } else if (command == "set" && words >> key >> name >> number) {
            SetDword(key, name, static_cast<DWORD>(number));
            Answer("set");
        } else if (command == "set-many" && words >> key >> name >> number) {
            for (long n = 0; n < number; ++n)
                SetDword(key, name, static_cast<DWORD>(n));
            Answer("set");
        } else if (command == "end") {
            std::string kept = "kept";
            for (const std::string& named : Vyk::registry::CheckpointFiles())
                kept += " " + named;
            Answer(kept);
        } else {
            Fail("cannot do '" + line + "'");
        }
    }
    // The registry's own connection stays open to the exit, as in a program.
    sqlite3_close(reader);
    sqlite3_close(writer);
    return 0;
}
