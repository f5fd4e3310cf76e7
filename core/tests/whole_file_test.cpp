#include "core/whole_file.h"

#include "platform/kernel/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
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

// The id of a process that has ended.
pid_t IdOfAnEndedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A save goes first through the temporary files earlier saves of the same
// target left: those of ended processes go (older names without a start
// time too), those of running ones and of other targets stay.
TEST_F(WholeFileTest, TemporaryFilesOfEndedSaversGo)
{
    const std::string ended = std::to_string(IdOfAnEndedProcess());
    const std::string self = std::to_string(::getpid());
    const std::string start = std::to_string(vyk::kernel::GetCurrentProcessStartTime());
    const std::string parent = std::to_string(::getppid());
    const std::set<std::string> stale = {
        ".set.xml." + ended + "-7.tmp",
        ".set.xml." + ended + "-12345-8.tmp",
        // The id again, of another process: one that ran before this one.
        ".set.xml." + self + "-" + std::to_string(std::stoull(start) - 1) + "-9.tmp",
    };
    const std::set<std::string> kept = {
        ".set.xml." + self + "-" + start + "-100.tmp",
        ".set.xml." + parent + "-1.tmp",
        ".other.xml." + ended + "-7.tmp",
        ".set.xml." + ended + "-x-7.tmp",
        ".set.xml.old",
        "set.xml",
    };
    for (const auto& name : stale)
        std::ofstream(dir_ / name) << "part";
    for (const auto& name : kept)
        std::ofstream(dir_ / name) << "part";
    ASSERT_TRUE(ReplaceFileWhole((dir_ / "set.xml").string(), "whole"));
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, kept);
    EXPECT_EQ(Read(dir_ / "set.xml"), "whole");
}

TEST_F(WholeFileTest, DamagedFilesAreKeptAsideUnderNamesOfTheirOwn)
{
    const auto file = dir_ / "vyk.project";
    std::set<std::string> asides;
    for (const char* bytes : {"<half", "", "<other"}) {
        std::ofstream(file, std::ios::binary) << bytes;
        const std::string aside = KeepDamagedFileAside(file.string());
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(aside.rfind(file.string() + ".damaged-", 0), 0u) << aside;
        EXPECT_EQ(Read(aside), bytes);
        EXPECT_FALSE(std::filesystem::exists(file));
        asides.insert(aside);
    }
    // Within one second too, never one over another.
    EXPECT_EQ(asides.size(), 3u);
    EXPECT_EQ(KeepDamagedFileAside(file.string()), "");
}

} // namespace
