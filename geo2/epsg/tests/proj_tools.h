#pragma once
// PROJ beside the tests: its database read with SQLite, and its programs
// (projinfo, cs2cs) run with their output through files, so that no pipe can
// fill. A missing database or program throws: the oracle tests fail, never skip.
#include "geo2/epsg/tests/epsg_fixture.h"
#include "geo2/operations/point3.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace proj_tools {

class proj_db
{
public:
    proj_db()
    {
        const char* path = std::getenv("VYK_PROJ_DB");
        if (path == nullptr || sqlite3_open_v2(path, &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open proj.db (VYK_PROJ_DB): install proj-data (tools/install-deps)");
    }
    ~proj_db() { sqlite3_close(db_); }
    proj_db(const proj_db&) = delete;
    proj_db& operator=(const proj_db&) = delete;

    // The rows of a query, every column as text ("" for NULL).
    std::vector<std::vector<std::string>> rows(const std::string& sql) const
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
        std::vector<std::vector<std::string>> out;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row.emplace_back(text != nullptr ? text : "");
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// A finished run of a program: its exit status and what it wrote.
struct run_result
{
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string read_whole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program (looked up on the PATH) started at once with the input on its
// standard input; finish waits for it. Several can run side by side.
class started_run
{
public:
    started_run(const std::vector<std::string>& arguments, const std::string& input)
    {
        static epsg_test::temp_folder folder;
        static int serial = 0;
        stem_ = folder.file(std::to_string(++serial));
        epsg_test::write_file(stem_ + ".in", input);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, (stem_ + ".in").c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (stem_ + ".out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (stem_ + ".err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> copies = arguments;
        std::vector<char*> argv;
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int spawned = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            throw std::runtime_error(arguments[0] + " did not start: install proj-bin (tools/install-deps)");
    }
    started_run(const started_run&) = delete;
    started_run& operator=(const started_run&) = delete;
    ~started_run() { finish(); }

    const run_result& finish()
    {
        if (pid_ != 0) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = 0;
            result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            result_.out = read_whole(stem_ + ".out");
            result_.err = read_whole(stem_ + ".err");
        }
        return result_;
    }

private:
    std::string stem_;
    pid_t pid_ = 0;
    run_result result_;
};

inline run_result run(const std::vector<std::string>& arguments, const std::string& input)
{
    started_run started(arguments, input);
    return started.finish();
}

// cs2cs of one point (longitude, latitude, height; or easting, northing,
// height); the arguments name the two CRSs. Throws when cs2cs gives none.
inline Vyk::geo2::point3 cs2cs(const std::vector<std::string>& crs_arguments, const Vyk::geo2::point3& p)
{
    std::vector<std::string> arguments{"cs2cs", "-f", "%.10f"};
    arguments.insert(arguments.end(), crs_arguments.begin(), crs_arguments.end());
    std::ostringstream input;
    input.precision(12);
    input << p.x << ' ' << p.y << ' ' << p.z << '\n';
    const run_result result = run(arguments, input.str());
    Vyk::geo2::point3 out{};
    if (result.status != 0 || std::sscanf(result.out.c_str(), "%lf %lf %lf", &out.x, &out.y, &out.z) != 3)
        throw std::runtime_error("cs2cs gave no point: " + result.out + result.err);
    return out;
}

} // namespace proj_tools
