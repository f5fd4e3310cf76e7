/*
 * Exercises the path helpers in two ways: the pure text functions are checked against literal
 * Windows-style paths, and the functions that touch the disk run on a small tree which the fixture
 * builds anew for every test. Disk tests build native paths with Boost, then pass them through
 * Ansi(), because the helpers take ANSI text with backslashes. Expected results thus go through
 * the same conversion as the inputs. StripDotSegments is also compared with two regular
 * expressions over a large set of generated texts.
 */
#include "core/fs_paths.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/regex.hpp>

#include <algorithm>
#include <fstream>
#include <random>

namespace fs = boost::filesystem;

namespace {

TEST(FsPaths, PathParts) {
  EXPECT_EQ(FsFileName("C:\\data\\file.txt"), "file.txt");
  // A path that ends in a separator has no last name, so the result is ".", while an empty path
  // stays empty.
  EXPECT_EQ(FsFileName("C:\\data\\"), ".");
  EXPECT_EQ(FsFileName(""), "");
  EXPECT_EQ(FsParentPath("file.txt"), "");
  EXPECT_EQ(FsParentPath("C:\\data\\file.txt"), "C:\\data");
  EXPECT_EQ(FsRemoveExtension("C:\\logs\\Tallyvane.log"), "C:\\logs\\Tallyvane");
  // Two changes at once: slashes turn into backslashes, and the two UTF-8 bytes C3 A9 become the
  // single ANSI byte E9.
  EXPECT_EQ(SystemPathToAnsi("/home/caf\xC3\xA9/x"), "\\home\\caf\xE9\\x");
}

struct InFolderCase {
  const char* path;
  const char* folder;
  bool inside;
};

TEST(FsPaths, IsInFolder) {
  // The rules these pin down: a folder is not inside itself, letter case counts, leading ".\" and
  // inner ".." are resolved first, and whole names are compared, so "C:\ab" is not under "C:\a".
  const InFolderCase cases[] = {
      {"C:\\a\\b\\c.txt", "C:\\a\\", true},
      {"C:\\a", "C:\\a", false},
      {"C:\\A\\b", "C:\\a", false},
      {".\\x\\y", "x", true},
      {"C:\\a\\..\\b\\c", "C:\\b", true},
      {"C:\\ab\\c", "C:\\a", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FsIsInFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(FsPaths, StripDotSegments) {
  EXPECT_EQ(StripDotSegments(".\\.\\x\\y"), "x\\y");
  EXPECT_EQ(StripDotSegments("x\\y\\.\\."), "x\\y\\");
  // Only single dots are dropped: ".." at the front is a step up, and removing it would change the
  // target.
  EXPECT_EQ(StripDotSegments("..\\x"), "..\\x");
}

// The rule as it was first written, in two regular expressions: every text
// of up to six characters from the characters that matter, and longer random
// ones, strip alike.
TEST(FsPaths, StripDotSegmentsAsTheExpressions) {
  // Boost lets ^ and $ match beside line breaks inside the text too, which is why the generated
  // texts contain them.
  const boost::regex leading(R"(^(\.[\\/]+)+)");
  const boost::regex trailing(R"((\.[\\/]+)*\.[\\/]*$)");
  const auto expected = [&](const std::string& path) {
    return boost::regex_replace(boost::regex_replace(path, leading, ""), trailing, "");
  };
  int differing = 0;
  const auto check = [&](const std::string& path) {
    const std::string want = expected(path);
    // The count goes on after ten differences but the messages stop, so a broken rule doesn't
    // flood the log; the final check still fails with the full total.
    if (StripDotSegments(path) != want && ++differing <= 10)
      ADD_FAILURE() << "'" << path << "' gives '" << StripDotSegments(path) << "', not '" << want << "'";
  };
  const std::string letters = "./\\a\n\r";
  std::vector<std::string> texts{""};
  for (int length = 1; length <= 6; ++length) {
    std::vector<std::string> longer;
    // Only texts of the previous length are extended; extending the shorter ones again would add
    // duplicates. With six letters this gives 1 + 6 + 36 + ... + 46656 = 55987 texts.
    for (const std::string& text : texts)
      if (static_cast<int>(text.size()) == length - 1)
        for (const char c : letters)
          longer.push_back(text + c);
    // Appended after the loop, since growing the vector while iterating over it would invalidate
    // the iterators.
    texts.insert(texts.end(), longer.begin(), longer.end());
  }
  for (const std::string& text : texts)
    check(text);
  // A fixed seed makes a failing text come up again on the next run.
  std::mt19937 random(20261218);
  const std::string more = "./\\ab\n\r\f:";
  for (int i = 0; i < 5000; ++i) {
    // Lengths start at 7, just past those covered exhaustively above.
    std::string text(std::uniform_int_distribution<int>(7, 40)(random), ' ');
    for (char& c : text)
      c = more[std::uniform_int_distribution<std::size_t>(0, more.size() - 1)(random)];
    check(text);
  }
  EXPECT_EQ(differing, 0);
}

TEST(FsPaths, RelativePath) {
  // With false, a path that isn't below the base comes back unchanged; with true it is reached
  // through "..", here up from "c" and down to "b".
  EXPECT_EQ(FsRelativePath("C:\\a\\b", "C:\\a\\c", false), "C:\\a\\b");
  EXPECT_EQ(FsRelativePath("C:\\a\\b", "C:\\a\\c", true), "..\\b");
  EXPECT_EQ(FsRelativePath("C:\\a\\c\\d", "C:\\a", false), "c\\d");
}

class FsPathsFolder : public testing::Test {
protected:
  void SetUp() override {
    // unique_path replaces each % with a random hexadecimal digit, so runs side by side don't
    // share a folder.
    root = fs::temp_directory_path() / fs::unique_path("vyk-fs-%%%%-%%%%");
    fs::create_directories(root / "one" / "deep");
    fs::create_directories(root / "two");
    Touch(root / "one" / "a.xml", "one");
    Touch(root / "one" / "b.txt", "b");
    Touch(root / "one" / "deep" / "c.XML", "c");
    Touch(root / "two" / "a.xml", "two");
  }
  void TearDown() override { fs::remove_all(root); }

  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next call; an existing file is truncated.
  static void Touch(const fs::path& file, const std::string& text) { std::ofstream(file.string()) << text; }
  // Reads one word up to white space, enough for the texts written here; a file that can't be
  // opened gives an empty string.
  static std::string Read(const fs::path& file) {
    std::string text;
    std::ifstream(file.string()) >> text;
    return text;
  }
  std::string Ansi(const fs::path& path) const { return SystemPathToAnsi(path.string()); }

  fs::path root;
};

TEST_F(FsPathsFolder, FindFilesMatchesTheWholePathIgnoringCase) {
  std::vector<std::string> found;
  // The first flag is recursion, so c.XML in "deep" is not found; the second asks for full paths
  // instead of bare names.
  EXPECT_TRUE(FindFiles(found, Ansi(root / "one"), "*.XML", false, false));
  EXPECT_EQ(found, std::vector<std::string>{"a.xml"});

  found.clear();
  // The pattern must cover the whole path, so a bare name without a leading star finds nothing.
  EXPECT_FALSE(FindFiles(found, Ansi(root / "one"), "a.xml", false, false));
  EXPECT_TRUE(FindFiles(found, Ansi(root / "one"), "*\\A.XML", false, true));
  EXPECT_EQ(found, std::vector<std::string>{Ansi(root / "one" / "a.xml")});

  found.clear();
  // An empty pattern accepts every file. The result is sorted because directory order is
  // unspecified.
  EXPECT_TRUE(FindFiles(found, Ansi(root / "one"), "", true, false));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"a.xml", "b.txt", "c.XML"}));
}

// Wildcards are matched without a regular expression: many stars and the
// characters an expression would treat as special are plain pattern text.
TEST_F(FsPathsFolder, FindFilesTakesAnyPatternText) {
  Touch(root / "one" / "x{1}.txt", "x");
  std::vector<std::string> found;
  EXPECT_TRUE(FindFiles(found, Ansi(root / "one"), "*\\X{1}.*", false, false));
  EXPECT_EQ(found, std::vector<std::string>{"x{1}.txt"});
  found.clear();
  // No file name ends in "q", so this must fail, and do so quickly: a matcher that tried every
  // split among the stars would not finish.
  EXPECT_FALSE(FindFiles(found, Ansi(root / "one"), std::string(5000, '*') + "a" + std::string(5000, '*') + "q",
                         false, false));
  EXPECT_TRUE(found.empty());
}

TEST_F(FsPathsFolder, FindFilesErrors) {
  std::vector<std::string> found{"kept"};
  // A missing folder is an ordinary false and leaves earlier results in place, whereas a file
  // given as the folder throws.
  EXPECT_FALSE(FindFiles(found, Ansi(root / "missing"), "*", false, false));
  EXPECT_EQ(found.size(), 1u);
  EXPECT_THROW(FindFiles(found, Ansi(root / "one" / "b.txt"), "*", false, false), fs::filesystem_error);
}

TEST_F(FsPathsFolder, FindFilesInFoldersStopsAtTheFirstMatch) {
  const std::vector<std::string> folders = {Ansi(root / "missing"), Ansi(root / "one"), Ansi(root / "two")};
  std::vector<std::string> found;
  // The last flag ends the search at the first folder with a match; without it both a.xml files
  // are collected. The missing folder is skipped either way.
  EXPECT_TRUE(FindFilesInFolders(found, folders, "*\\a.xml", false, true, true));
  EXPECT_EQ(found, std::vector<std::string>{Ansi(root / "one" / "a.xml")});
  found.clear();
  EXPECT_TRUE(FindFilesInFolders(found, folders, "*\\a.xml", false, true, false));
  EXPECT_EQ(found.size(), 2u);
}

TEST_F(FsPathsFolder, CopyFirstFoundNeverOverwrites) {
  fs::create_directories(root / "dest");
  // "two" comes before "one", so the copied text shows that list order decides.
  const std::vector<std::string> folders = {Ansi(root / "missing"), Ansi(root / "two"), Ansi(root / "one")};
  EXPECT_TRUE(FsCopyFirstFound("a.xml", folders, Ansi(root / "dest")));
  EXPECT_EQ(Read(root / "dest" / "a.xml"), "two");
  Touch(root / "dest" / "a.xml", "mine");
  EXPECT_FALSE(FsCopyFirstFound("a.xml", folders, Ansi(root / "dest")));
  EXPECT_EQ(Read(root / "dest" / "a.xml"), "mine");
  EXPECT_FALSE(FsCopyFirstFound("none.txt", folders, Ansi(root / "dest")));
}

TEST_F(FsPathsFolder, FolderTestsAndCreation) {
  const std::string made = Ansi(root / "x" / "y");
  EXPECT_FALSE(FsIsDirectory(made));
  EXPECT_TRUE(FsCreateDirectories(made));
  // False means that nothing was created, even though the folder exists.
  EXPECT_FALSE(FsCreateDirectories(made));
  EXPECT_TRUE(FsIsDirectory(made));
  EXPECT_TRUE(FsExists(Ansi(root / "one" / "b.txt")));
  EXPECT_FALSE(FsIsDirectory(Ansi(root / "one" / "b.txt")));
  EXPECT_FALSE(FsExists(Ansi(root / "none")));
  // A parent that is a regular file gives false, not an exception.
  EXPECT_FALSE(FsCreateDirectories(Ansi(root / "one" / "b.txt" / "sub")));
  EXPECT_FALSE(FsCurrentPath().empty());
}

}  // namespace
