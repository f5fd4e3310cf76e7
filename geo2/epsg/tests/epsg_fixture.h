#pragma once
// The test dataset: the table script and tests/data/epsg_fixture.sql, built
// by the manager's own rebuild into a temporary folder once per test process,
// and removed when the process ends.
#include "geo2/epsg/epsg_manager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace epsg_test {

// The generated dataset's manager, opened once per test process. A missing
// dataset throws, so every test that needs it fails; none is skipped.
inline Vyk::geo2::epsg_db::epsg_manager& generated_dataset_manager()
{
    static Vyk::geo2::epsg_db::epsg_manager* shared = nullptr;
    if (shared == nullptr) {
        const char* path = std::getenv("VYK_EPSG_DATASET");
        if (path == nullptr || !std::filesystem::is_regular_file(path))
            throw std::runtime_error("no generated EPSG dataset: install proj-data, configure again and build");
        shared = new Vyk::geo2::epsg_db::epsg_manager(path);
    }
    return *shared;
}

// A fresh folder under the system's temporary folder, removed with its contents.
class temp_folder
{
public:
    temp_folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vyk-epsg-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed for " + pattern);
        path_ = pattern;
    }
    ~temp_folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The tests' data folder (the test runner sets VYK_TEST_DATA).
inline std::filesystem::path test_data()
{
    const char* folder = std::getenv("VYK_TEST_DATA");
    if (folder == nullptr)
        throw std::runtime_error("VYK_TEST_DATA is not set (run the tests through ctest)");
    return folder;
}

inline std::string table_script()
{
    return (test_data() / ".." / ".." / "sql" / "epsg_v10_tables.sql").string();
}
inline std::string fixture_script()
{
    return (test_data() / "epsg_fixture.sql").string();
}

inline void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// Builds a dataset from the table script and a second script at path.
inline void build_dataset(const std::string& path, const std::string& second_script)
{
    Vyk::geo2::epsg_db::epsg_manager builder(path);
    if (!builder.rebuild_database(table_script(), second_script))
        throw std::runtime_error("the test dataset did not build: " + builder.last_error());
}

// The path of the fixture dataset; built on the first call.
inline const std::string& fixture_dataset()
{
    static const temp_folder folder;
    static const std::string path = [] {
        const std::string file = folder.file("EPSGGeodeticDatasetV10.sqlite3");
        build_dataset(file, fixture_script());
        return file;
    }();
    return path;
}

// One manager over a dataset for the whole suite; Dataset names its file.
template <const std::string& (*Dataset)()>
class shared_manager_test : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { manager = new Vyk::geo2::epsg_db::epsg_manager(Dataset()); }
    static void TearDownTestSuite()
    {
        delete manager;
        manager = nullptr;
    }
    static inline Vyk::geo2::epsg_db::epsg_manager* manager = nullptr;
};

} // namespace epsg_test
