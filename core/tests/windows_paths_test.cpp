/*
 * Checks path functions that split and join paths as text under Windows rules while accepting both
 * separators. A table sends each path through the three splitting functions in narrow form, and
 * through the file name one in wide form too. The other tests compare single calls with literal
 * results, and no file is created.
 */
#include "core/windows_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace windows_paths_test {

namespace wp = Vyk::WinPath;

struct PathCase
{
    const char* path;
    const char* fileName;
    const char* parent;
    const char* extension;
};

TEST(WindowsPaths, DecomposesEitherFormKeepingRoots)
{
    // A root is its own parent and has no file name, as "C:\" and "\\host\share" show. A leading
    // dot starts no extension, so ".profile" and ".." have none, and the dot in the folder "dir.x"
    // does not count for "moon".
    const PathCase cases[] = {
        {"C:\\data\\old.GRD", "old.GRD", "C:\\data", ".GRD"},
        {"C:\\a.zkf", "a.zkf", "C:\\", ".zkf"},
        {"C:a.zkf", "a.zkf", "C:", ".zkf"},
        {"C:\\", "", "C:\\", ""},
        {"\\\\host\\share\\dir\\a.zkf", "a.zkf", "\\\\host\\share\\dir", ".zkf"},
        {"\\\\host\\share\\a.zkf", "a.zkf", "\\\\host\\share", ".zkf"},
        {"\\\\host\\share", "", "\\\\host\\share", ""},
        {"/srv/share/a.b.zkf", "a.b.zkf", "/srv/share", ".zkf"},
        {"/a", "a", "/", ""},
        {"D:\\Other/sub", "sub", "D:\\Other", ""},
        {"dir\\", "", "dir", ""},
        {"moon.txt", "moon.txt", "", ".txt"},
        {"C:\\dir.x\\moon", "moon", "C:\\dir.x", ""},
        {"C:\\dir\\.profile", ".profile", "C:\\dir", ""},
        {"C:\\dir\\..", "..", "C:\\dir", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(wp::FileName(std::string(c.path)), c.fileName);
        EXPECT_EQ(wp::ParentPath(std::string(c.path)), c.parent);
        EXPECT_EQ(wp::Extension(std::string(c.path)), c.extension);
        // The wide form answers alike.
        const std::u16string wide(c.path, c.path + std::char_traits<char>::length(c.path));
        // Widening char by char is enough because the table holds ASCII only.
        const std::string fileName(c.fileName);
        EXPECT_EQ(wp::FileName(wide), std::u16string(fileName.begin(), fileName.end()));
    }
}

TEST(WindowsPaths, ReplaceExtensionTouchesOnlyTheFileName)
{
    EXPECT_EQ(wp::ReplaceExtension(std::string("C:\\data\\old.GRD"), ".statgrid"), "C:\\data\\old.statgrid");
    EXPECT_EQ(wp::ReplaceExtension(std::string("C:\\dir.x\\old"), ".statgrid"), "C:\\dir.x\\old.statgrid");
    // Only the last extension goes, and an empty replacement takes the dot with it.
    EXPECT_EQ(wp::ReplaceExtension(std::string("/tmp/a.b.grd"), ""), "/tmp/a.b");
    EXPECT_EQ(wp::ReplaceExtension(std::u16string(u"C:\\x\\a.grd"), u".statgrid"), u"C:\\x\\a.statgrid");
}

TEST(WindowsPaths, JoinUsesTheSeparatorTheFolderUses)
{
    EXPECT_EQ(wp::Join(std::string("D:\\Share"), "a.zkf"), "D:\\Share\\a.zkf");
    EXPECT_EQ(wp::Join(std::string("D:\\Share\\"), "a.zkf"), "D:\\Share\\a.zkf");
    EXPECT_EQ(wp::Join(std::string("/tmp/share"), "a.zkf"), "/tmp/share/a.zkf");
    EXPECT_EQ(wp::Join(std::string("\\\\host\\share"), "a.zkf"), "\\\\host\\share\\a.zkf");
    // "C:" without a separator means the current folder of that drive; adding one would name a
    // file in the root instead.
    EXPECT_EQ(wp::Join(std::string("C:"), "a.zkf"), "C:a.zkf");
    EXPECT_EQ(wp::Join(std::string(""), "a.zkf"), "a.zkf");
    // This folder has no separator to copy, so the backslash is used.
    EXPECT_EQ(wp::Join(std::string("dir"), "a.zkf"), "dir\\a.zkf");
    EXPECT_EQ(wp::Join(std::u16string(u"/tmp"), u"a.zkf"), u"/tmp/a.zkf");
}

TEST(WindowsPaths, RootsAndLastSeparator)
{
    EXPECT_EQ(wp::RootLength(std::string("C:\\a")), 3u);
    EXPECT_EQ(wp::RootLength(std::string("C:a")), 2u);
    // Two backslashes, "host", one backslash and "share" make 2 + 4 + 1 + 5 = 12; the separator
    // after the share is not counted.
    EXPECT_EQ(wp::RootLength(std::string("\\\\host\\share\\a")), 12u);
    EXPECT_EQ(wp::RootLength(std::string("/a")), 1u);
    EXPECT_EQ(wp::RootLength(std::string("a\\b")), 0u);
    // Both kinds count: the slash at 6 comes after the backslash at 2.
    EXPECT_EQ(wp::FindLastSeparator(std::string("C:\\dir/moon.txt")), 6u);
    EXPECT_EQ(wp::FindLastSeparator(std::string("moon.txt")), std::string::npos);
}

} // namespace windows_paths_test
