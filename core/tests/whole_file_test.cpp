#include "core/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class WholeFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("vyk-whole-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string Read(const std::filesystem::path& path) const
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static mode_t Mode(const std::filesystem::path& path)
    {
        struct stat info
        {
        };
        ::stat(path.c_str(), &info);
        return info.st_mode & 07777;
    }
    // Nothing but the files the test made: no temporary file stays behind.
    std::size_t Entries() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
    }

    std::filesystem::path dir_;
};

TEST_F(WholeFileTest, ReplacesOrCreatesKeepingTheOldFilesPermissions)
{
    const auto file = dir_ / "set.xml";
    ASSERT_TRUE(ReplaceFileWhole(file.string(), "first"));
    EXPECT_EQ(Read(file), "first");
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(ReplaceFileWhole(file.string(), std::string(100000, 'x')));
    EXPECT_EQ(Read(file), std::string(100000, 'x'));
    EXPECT_EQ(Mode(file), 0640u);
    ASSERT_TRUE(ReplaceFileWhole(file.string(), ""));
    EXPECT_EQ(Read(file), "");
    // A name as long as the file system allows still has room for its temporary file.
    const auto longest = dir_ / std::string(255, 'n');
    ASSERT_TRUE(ReplaceFileWhole(longest.string(), "long"));
    EXPECT_EQ(Read(longest), "long");
    EXPECT_EQ(Entries(), 2u);
}

TEST_F(WholeFileTest, RefusesWhatItMustNotReplace)
{
    const auto readOnly = dir_ / "backup.bak";
    ASSERT_TRUE(ReplaceFileWhole(readOnly.string(), "kept"));
    ::chmod(readOnly.c_str(), 0444);
    EXPECT_FALSE(ReplaceFileWhole(readOnly.string(), "new"));
    EXPECT_EQ(Read(readOnly), "kept");
    EXPECT_FALSE(ReplaceFileWhole(dir_.string(), "a folder"));
    EXPECT_FALSE(ReplaceFileWhole((dir_ / "missing" / "file").string(), "no folder"));
    EXPECT_EQ(Entries(), 1u);
}

} // namespace
