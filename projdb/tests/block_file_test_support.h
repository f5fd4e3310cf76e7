#pragma once
// Block files written byte by byte in a fresh temp folder, for the tests of
// the block file and of the lists stored in it.
#include "platform/mfc/cfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace projdb_test {

inline void AppendInt32(std::string& bytes, std::int64_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline void AppendBlock(std::string& bytes, std::int32_t id, const std::string& data)
{
    AppendInt32(bytes, id);
    AppendInt32(bytes, static_cast<std::int64_t>(data.size()));
    bytes += data;
}

// A count followed by the blocks given, {id, data}.
inline std::string BlockFileBytes(std::int64_t count, const std::vector<std::pair<std::int32_t, std::string>>& blocks)
{
    std::string bytes;
    AppendInt32(bytes, count);
    for (const auto& [id, data] : blocks)
        AppendBlock(bytes, id, data);
    return bytes;
}

class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() /
                ("projdb_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    // Writes the bytes as a file and opens it for reading and writing.
    void OpenWith(CFile& file, const std::string& bytes, const std::string& name = "setup.db")
    {
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
        ASSERT_TRUE(file.Open(PathOf(name).c_str(), CFile::modeReadWrite | CFile::typeBinary));
    }
    // A new empty file, open for reading and writing.
    void Create(CFile& file, const std::string& name = "setup.db")
    {
        ASSERT_TRUE(file.Open(PathOf(name).c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary));
    }
    std::string Content(const std::string& name = "setup.db") const
    {
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path m_dir;
};

} // namespace projdb_test
