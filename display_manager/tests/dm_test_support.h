/*
 * Gives each test an empty folder on disk, made before the test and removed after it, and a
 * comparison for rectangles. The folder is kept in two forms that must name the same place: m_dir
 * for the file system library and m_root as the string handed to the code under test. Path builds
 * names for that code, while the file helpers go through Sys, which turns "\" into "/".
 */
#pragma once
// A temporary folder per test, as an ANSI path with "\" separators.
#include "core/fs_paths.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace dm_testing
{

inline bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // The names of parameterised tests hold a "/", which would otherwise make nested folders.
        for (char& c : name)
            if (c == '/')
                c = '_';
        // The process id keeps test programs that run at the same time apart.
        m_dir = std::filesystem::temp_directory_path() / ("vyk-dm-" + std::to_string(::getpid()) + "-" + name);
        // An earlier run that crashed may have had the same process id and left its files here.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_root = SystemPathToAnsi(m_dir.string()).c_str();
    }
    void TearDown() override
    {
        // With an error code the removal reports failure instead of throwing out of the teardown.
        std::error_code error;
        // Read-only files do not stop removal: the folder's permissions decide.
        std::filesystem::remove_all(m_dir, error);
    }

    // root\relative (relative uses "\").
    CString Path(const char* relative) const { return m_root + "\\" + relative; }
    std::filesystem::path Sys(const char* relative) const
    {
        std::string r = relative;
        for (char& c : r)
            if (c == '\\')
                c = '/';
        return m_dir / r;
    }
    void WriteFile(const char* relative, const std::string& content) const
    {
        const auto path = Sys(relative);
        // Makes the parent folders too, so a test can write "Survey\\Bridge\\cloud.bin" in one
        // call.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string ReadFile(const char* relative) const
    {
        std::ifstream in(Sys(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const char* relative) const { return std::filesystem::exists(Sys(relative)); }

    std::filesystem::path m_dir;
    CString m_root;
};

} // namespace dm_testing
