/*
 * Checks the file helpers in two groups: functions that only cut and join path texts, and
 * functions that read or change the disk. The disk tests derive from a fixture that gives each
 * test a fresh temporary folder, filled with Touch and addressed through Ansi, which turns a
 * system path into the backslash form the helpers take. What is left on disk is then examined
 * directly through boost::filesystem. The recycle bin test first redirects the data folders
 * through EnvironmentGuard.
 */
#include "core/file_functions.h"

#include "core/fs_paths.h"
#include "core/special_folders.h"
#include "core/tests/environment_guard.h"
#include "platform/mfc/cexception.h"
#include "platform/mfc/cfile.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <fstream>

namespace fs = boost::filesystem;

namespace {

TEST(FileFunctions, PathTexts) {
  EXPECT_EQ(GetFileTitleFromPath("C:\\data\\file.txt", TRUE), "file");
  EXPECT_EQ(GetFileTitleFromPath("C:\\data\\file.txt", FALSE), "file.txt");
  // Without a backslash the text comes back whole, extension included, even though TRUE asks for
  // it to be cut.
  EXPECT_EQ(GetFileTitleFromPath("file.txt", TRUE), "file.txt");
  EXPECT_EQ(GetFileTitleFromPath(nullptr, TRUE), "");
  EXPECT_EQ(GetFolderFromPath("C:\\data\\file.txt", TRUE), "C:\\data");
  EXPECT_EQ(GetFolderFromPath("C:\\data\\file.txt", FALSE), "C:\\data\\");
  EXPECT_EQ(GetFolderFromPath("file.txt", TRUE), "");
  EXPECT_EQ(GetFolderFromPath("a/b/c", TRUE), "");  // only "\" separates
  // A dot in a folder name does not start an extension, and only the last extension goes.
  EXPECT_EQ(RemoveExtension("C:\\my.data\\file"), "C:\\my.data\\file");
  EXPECT_EQ(RemoveExtension("C:\\data\\file.tar.gz"), "C:\\data\\file.tar");
  EXPECT_FALSE(HasExtension("C:\\my.data\\file"));
  EXPECT_FALSE(HasExtension(nullptr));
  EXPECT_EQ(GetExtension("C:\\d\\f.txt", TRUE), ".txt");
  EXPECT_EQ(GetExtension("C:\\d\\f.txt", FALSE), "txt");
  EXPECT_EQ(GetExtension("C:\\d.x\\f", TRUE), "");
  EXPECT_EQ(GetTextBeforeSpace("abc def"), "abc");
  EXPECT_EQ(GetTextBeforeSpace("abc"), "abc");
  EXPECT_TRUE(EqualNoCase("Report.TXT", "report.txt"));
}

struct ExtensionCase {
  const char* path;
  const char* ext;
  BOOL onlyWhenMissing;
  const char* expected;
};

TEST(FileFunctions, SetExtension) {
  // The extension may come with or without its dot. TRUE leaves an existing one alone.
  const ExtensionCase cases[] = {
      {"name.old", "txt", FALSE, "name.txt"},
      {"name.old", ".txt", FALSE, "name.txt"},
      {"name.old", "txt", TRUE, "name.old"},
      {"name", "txt", TRUE, "name.txt"},
      {"name.old", "", FALSE, "name"},
  };
  for (const auto& c : cases) {
    CString path = c.path;
    // SetExtension edits its argument and WithExtension returns the result; both must agree on
    // each case.
    SetExtension(path, c.ext, c.onlyWhenMissing);
    EXPECT_EQ(path, c.expected) << c.path << " + " << c.ext;
    EXPECT_EQ(WithExtension(c.path, c.ext, c.onlyWhenMissing), c.expected);
  }
}

TEST(FileFunctions, ReplaceExtensionInText) {
  EXPECT_EQ(ReplaceExtensionInText("a.vxf", "vxf", "dxf"), "a.dxf");
  EXPECT_EQ(ReplaceExtensionInText("A.VXF", ".vxf", "dxf"), "A.DXF");
  // Mixed case matches neither the given spelling nor its upper-case form, so the text stays.
  EXPECT_EQ(ReplaceExtensionInText("A.Vxf", "vxf", "dxf"), "A.Vxf");
  // Lower-case matches win; the upper-case pass runs only when none was found.
  EXPECT_EQ(ReplaceExtensionInText("a.vxf b.VXF", "vxf", "dxf"), "a.dxf b.VXF");
}

struct CleanCase {
  const char* input;
  BOOL replace;
  const char* expected;
};

TEST(FileFunctions, ValidNamesAndPaths) {
  // The ampersand is treated as invalid as well. FALSE drops a bad character instead of replacing
  // it.
  const CleanCase names[] = {
      {"a:b?c", TRUE, "a_b_c"},
      {"a:b?c", FALSE, "abc"},
      {"r&d", TRUE, "r_d"},
      {"a\\b/c*d<e>f\"g|h", FALSE, "abcdefgh"},
  };
  for (const auto& c : names)
    EXPECT_EQ(MakeValidFileName(c.input, c.replace, '_'), c.expected) << c.input;

  // Separators survive here, and a colon only as part of a drive with a separator after it: "C:\"
  // is kept, while in "a:b\c" the colon is replaced.
  const CleanCase paths[] = {
      {"C:\\a:b\\c", TRUE, "C:\\a_b\\c"},
      {"a:b\\c", TRUE, "a_b\\c"},
      {"C:/a:b?", FALSE, "C:/ab"},
      {"C:\\a\\b", TRUE, "C:\\a\\b"},
  };
  for (const auto& c : paths)
    EXPECT_EQ(MakeValidPath(c.input, c.replace, '_'), c.expected) << c.input;

  EXPECT_TRUE(IsValidFileName("report.txt"));
  EXPECT_FALSE(IsValidFileName("a:b"));
  EXPECT_FALSE(IsValidFileName(""));
  EXPECT_TRUE(HasNoLeadingDot("a"));
  EXPECT_FALSE(HasNoLeadingDot(".hidden"));
  EXPECT_FALSE(HasNoLeadingDot(""));
}

TEST(FileFunctions, SplitPath) {
  CString drive, folder, name, ext;
  SplitPath("C:\\data\\sub\\file.tar.gz", drive, folder, name, ext);
  EXPECT_EQ(drive, "C:");
  // The pieces keep their separators and dot, so joined in order they give the path again.
  EXPECT_EQ(folder, "\\data\\sub\\");
  EXPECT_EQ(name, "file.tar");
  EXPECT_EQ(ext, ".gz");
  // Forward slashes separate here, unlike in GetFolderFromPath; reusing the variables shows that
  // the old drive and extension are cleared.
  SplitPath("/home/u/file", drive, folder, name, ext);
  EXPECT_EQ(drive, "");
  EXPECT_EQ(folder, "/home/u/");
  EXPECT_EQ(name, "file");
  EXPECT_EQ(ext, "");
}

TEST(FileFunctions, CompactPathToLength) {
  // This path has exactly 17 characters and stays. The next has 20 for a limit of 19, and
  // replacing "aaaa" by "..." makes 19. The limit is a wish, not a bound: the drive and the file
  // name are kept, so a limit of 5 still returns 15 characters.
  EXPECT_EQ(CompactPathToLength("C:\\a\\b\\c\\file.txt", 17), "C:\\a\\b\\c\\file.txt");
  EXPECT_EQ(CompactPathToLength("C:\\aaaa\\b\\c\\file.txt", 19), "C:\\...\\b\\c\\file.txt");
  EXPECT_EQ(CompactPathToLength("C:\\a\\b\\c\\file.txt", 5), "C:\\...\\file.txt");
  EXPECT_EQ(CompactPathToLength("file.txt", 2), "file.txt");
  EXPECT_EQ(CompactPathToLength("C:\\file.txt", 2), "C:\\file.txt");
}

struct RelativeCase {
  const char* from;
  const char* to;
  BOOL ok;
  const char* expected;
};

TEST(FileFunctions, MakeRelativePathTo) {
  // A last part with an extension counts as a file, so the path starts in its folder; without one
  // it counts as a folder. Different drives have no relative path.
  const RelativeCase cases[] = {
      {"C:\\a\\b", "C:\\a\\c\\d.txt", TRUE, "..\\c\\d.txt"},
      {"C:\\a\\b\\x.prj", "C:\\a\\b\\d.txt", TRUE, ".\\d.txt"},
      {"C:\\a", "C:\\a\\d.txt", TRUE, ".\\d.txt"},
      {"C:\\a\\b\\", "C:\\a\\d.txt", TRUE, "..\\d.txt"},
      {"C:\\a", "D:\\a\\d.txt", FALSE, ""},
  };
  for (const auto& c : cases) {
    CString out = "old";
    EXPECT_EQ(MakeRelativePathTo(c.from, c.to, out), c.ok) << c.from << " -> " << c.to;
    EXPECT_EQ(out, c.expected) << c.from << " -> " << c.to;
  }
}

class FileFunctionsFolder : public testing::Test {
protected:
  void SetUp() override {
    // unique_path replaces each % with a random hexadecimal digit, so parallel runs do not share a
    // folder.
    root = fs::temp_directory_path() / fs::unique_path("vyk-files-%%%%-%%%%");
    fs::create_directories(root);
  }
  void TearDown() override {
    boost::system::error_code error;
    // The error is ignored so that a failed change of permissions does not keep the folder from
    // being removed.
    fs::permissions(root, fs::add_perms | fs::owner_all, error);
    fs::remove_all(root);
  }

  // The path in the older code's form: ANSI, "\".
  CString Ansi(const fs::path& path) const { return CString(SystemPathToAnsi(path.string())); }
  // The stream is a temporary and closes at the end of the statement, so the file is complete when
  // the caller goes on.
  static void Touch(const fs::path& file, const std::string& text = "x") { std::ofstream(file.string()) << text; }

  fs::path root;
};

TEST_F(FileFunctionsFolder, MakeUniqueFileNameCountsUpExactly) {
  Touch(root / "report.txt");
  Touch(root / "report (1).txt");
  // Counting starts at (1) after the plain name and stops at the first free one. The fourth
  // argument asks for the full path; FALSE as the last one returns the plain name though it is
  // taken.
  EXPECT_EQ(MakeUniqueFileName(Ansi(root), "report", "txt", FALSE, TRUE), "report (2).txt");
  EXPECT_EQ(MakeUniqueFileName(Ansi(root), "report", "txt", TRUE, TRUE), Ansi(root / "report (2).txt"));
  EXPECT_EQ(MakeUniqueFileName(Ansi(root), "report", "txt", FALSE, FALSE), "report.txt");
  // A "*" in the name is a character here, never a pattern.
  EXPECT_EQ(MakeUniqueFileName(Ansi(root), "rep*", "txt", FALSE, TRUE), "rep*.txt");
  Touch(root / "rep*.txt");
  EXPECT_EQ(MakeUniqueFileName(Ansi(root), "rep*", "txt", FALSE, TRUE), "rep* (1).txt");
}

TEST_F(FileFunctionsFolder, FindFileInFolder) {
  Touch(root / "Data.xml");
  EXPECT_TRUE(FindFileInFolder(Ansi(root / "Data.xml")));
  EXPECT_FALSE(FindFileInFolder(Ansi(root / "none.xml")));
  EXPECT_TRUE(FindFileInFolder("Data.xml", Ansi(root)));
  // Wildcards match without regard to case.
  EXPECT_TRUE(FindFileInFolder(Ansi(root / "*.XML")));
  EXPECT_FALSE(FindFileInFolder(Ansi(root / "*.txt")));
  // Without a name the folder itself is looked up.
  EXPECT_TRUE(FindFileInFolder(nullptr, Ansi(root)));
  EXPECT_FALSE(FindFileInFolder(nullptr, nullptr));
  EXPECT_TRUE(IsDirectory(Ansi(root)));
  EXPECT_FALSE(IsDirectory(Ansi(root / "Data.xml")));
  EXPECT_FALSE(IsDirectory(nullptr));
}

TEST_F(FileFunctionsFolder, AccessTests) {
  Touch(root / "f.txt", "12345");
  EXPECT_FALSE(IsFolderReadOnly(Ansi(root)));
  // The check must not leave a file of this name behind.
  EXPECT_FALSE(fs::exists(root / "~1BBC170.tmp"));
  // A folder that is missing or null counts as read-only.
  EXPECT_TRUE(IsFolderReadOnly(Ansi(root / "missing")));
  EXPECT_TRUE(IsFolderReadOnly(nullptr));

  EXPECT_TRUE(HasFileAccess(Ansi(root / "f.txt"), GENERIC_READ | GENERIC_WRITE));
  EXPECT_FALSE(HasFileAccess(Ansi(root / "missing"), GENERIC_READ));

  EXPECT_EQ(GetFileSize64(Ansi(root / "f.txt")), 5);
  EXPECT_EQ(GetFileSize64(Ansi(root / "missing")), -1);
  EXPECT_EQ(GetFileSize64(Ansi(root)), -1);

  EXPECT_TRUE(CanOpenFile(Ansi(root / "f.txt"), CFile::modeRead));
  // CanOpenFile raises a missing file rather than returning FALSE. MFC exceptions are caught by
  // pointer and must be freed with Delete.
  try {
    CanOpenFile(Ansi(root / "missing"), CFile::modeRead);
    FAIL() << "a missing file must be raised";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
    e->Delete();
  }
}

TEST_F(FileFunctionsFolder, ReadOnlyAttribute) {
  Touch(root / "f.txt");
  const CString file = Ansi(root / "f.txt");
  EXPECT_TRUE(SetReadOnly(file, TRUE));
  EXPECT_EQ(fs::status(root / "f.txt").permissions() & fs::owner_write, 0);
  // Setting the attribute twice succeeds, but clearing one that is not set gives FALSE.
  EXPECT_TRUE(SetReadOnly(file, TRUE));
  EXPECT_TRUE(ClearFileAttributes(file, FILE_ATTRIBUTE_READONLY));
  EXPECT_NE(fs::status(root / "f.txt").permissions() & fs::owner_write, 0);
  EXPECT_FALSE(ClearFileAttributes(file, FILE_ATTRIBUTE_READONLY));  // nothing to clear
  EXPECT_FALSE(SetReadOnly(Ansi(root / "missing"), TRUE));
  EXPECT_FALSE(ClearFileAttributes(nullptr, FILE_ATTRIBUTE_READONLY));
}

// CFile::GetStatus and the attribute functions apply the one rule: the
// owner's write bit. A group-writable file locked and unlocked keeps its mode.
TEST_F(FileFunctionsFolder, ReadOnlyIsTheOwnersWriteBitEverywhere) {
  Touch(root / "g.txt");
  const CString file = Ansi(root / "g.txt");
  fs::permissions(root / "g.txt", fs::perms(0666));
  ASSERT_TRUE(SetReadOnly(file, TRUE));
  // Only the owner's 0200 is taken from 0666 and later given back; the write bits of group and
  // others stay.
  EXPECT_EQ(static_cast<unsigned>(fs::status(root / "g.txt").permissions()), 0466u);
  CFileStatus status;
  ASSERT_TRUE(CFile::GetStatus(file, status));
  EXPECT_NE(status.m_attribute & CFile::readOnly, 0);
  ASSERT_TRUE(SetReadOnly(file, FALSE));
  EXPECT_EQ(static_cast<unsigned>(fs::status(root / "g.txt").permissions()), 0666u);
  ASSERT_TRUE(CFile::GetStatus(file, status));
  EXPECT_EQ(status.m_attribute & CFile::readOnly, 0);
}

TEST_F(FileFunctionsFolder, CanCreateFileLeavesNothingBehind) {
  // The folders a and b do not exist: the answer is TRUE because they could be made, and nothing
  // of them may remain.
  EXPECT_TRUE(CanCreateFile(Ansi(root / "a" / "b" / "new.txt")));
  EXPECT_FALSE(fs::exists(root / "a"));
  Touch(root / "exists.txt");
  EXPECT_TRUE(CanCreateFile(Ansi(root / "exists.txt")));
  Touch(root / "plain");
  EXPECT_FALSE(CanCreateFile(Ansi(root / "plain" / "sub" / "new.txt")));
  EXPECT_FALSE(CanCreateFile("no-such-top\\sub\\x.txt"));
  EXPECT_FALSE(fs::exists("no-such-top"));
}

TEST_F(FileFunctionsFolder, CreateFolderPath) {
  EXPECT_TRUE(CreateFolderPath(Ansi(root / "x" / "y" / "z")));
  EXPECT_TRUE(fs::is_directory(root / "x" / "y" / "z"));
  EXPECT_TRUE(CreateFolderPath(Ansi(root / "x")));
  EXPECT_FALSE(CreateFolderPath("relative\\folder"));
  EXPECT_FALSE(CreateFolderPath("C:\\no-such-drive-here\\x"));
  EXPECT_TRUE(CreateFolderPathEx(Ansi(root / "e" / "f")));
  EXPECT_FALSE(CreateFolderPathEx("\\\\server"));
  EXPECT_FALSE(CreateFolderPathEx("\\\\server\\share\\x"));
  Touch(root / "file");
  EXPECT_FALSE(CreateFolderPath(Ansi(root / "file" / "sub")));
}

// Source entries in the order the system lists them.
std::vector<std::string> ListingOrder(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

TEST_F(FileFunctionsFolder, CopyFolderTreeReportsTheFailingPath) {
  const fs::path source = root / "source";
  const fs::path target = root / "target";
  fs::create_directories(source);
  fs::create_directories(target);
  for (const char* name : {"f1.txt", "f2.txt", "f3.txt", "f4.txt"})
    Touch(source / name);
  // The order is read before the copy, since the listing is not sorted and the test needs to know
  // which file comes first.
  const auto order = ListingOrder(source);
  // A folder in the way makes the copy of the first and the last listed file fail.
  fs::create_directories(target / order.front());
  fs::create_directories(target / order.back());

  CString failed = "old";
  // The fourth argument stops the copy at the first failure, so the files between the two blocked
  // ones are missing. With FALSE the copy goes on past failures, yet the path reported is still
  // the first one, not the last.
  EXPECT_FALSE(CopyFolderTree(Ansi(source), Ansi(target), FALSE, TRUE, failed));
  EXPECT_EQ(failed, Ansi(source / order.front()));
  for (std::size_t i = 1; i + 1 < order.size(); ++i)
    EXPECT_FALSE(fs::exists(target / order[i])) << "copied after the stop: " << order[i];

  failed = "old";
  EXPECT_FALSE(CopyFolderTree(Ansi(source), Ansi(target), FALSE, FALSE, failed));
  EXPECT_EQ(failed, Ansi(source / order.front()));
  for (std::size_t i = 1; i + 1 < order.size(); ++i)
    EXPECT_TRUE(fs::is_regular_file(target / order[i])) << order[i];
}

TEST_F(FileFunctionsFolder, CopyFolderTreeRecursive) {
  const fs::path source = root / "source";
  fs::create_directories(source / "sub" / "deeper");
  Touch(source / "a.txt", "a");
  Touch(source / "sub" / "deeper" / "b.txt", "b");
  fs::create_directories(root / "flat");
  // The third argument includes sub-folders; the target must exist beforehand, as the last check
  // shows.
  EXPECT_TRUE(CopyFolder(Ansi(source), Ansi(root / "flat"), FALSE));
  EXPECT_TRUE(fs::exists(root / "flat" / "a.txt"));
  EXPECT_FALSE(fs::exists(root / "flat" / "sub"));

  fs::create_directories(root / "deep");
  EXPECT_TRUE(CopyFolder(Ansi(source), Ansi(root / "deep"), TRUE));
  EXPECT_TRUE(fs::exists(root / "deep" / "sub" / "deeper" / "b.txt"));

  // A file in the way of a sub-folder: the sub-folder's path is reported.
  fs::create_directories(root / "blocked");
  Touch(root / "blocked" / "sub");
  CString failed;
  EXPECT_FALSE(CopyFolderTree(Ansi(source), Ansi(root / "blocked"), TRUE, FALSE, failed));
  EXPECT_EQ(failed, Ansi(source / "sub"));
  EXPECT_FALSE(CopyFolder(Ansi(source), Ansi(root / "no-target"), TRUE));
}

TEST_F(FileFunctionsFolder, SearchesAndDeletion) {
  fs::create_directories(root / "a" / "a1");
  fs::create_directories(root / "b");
  Touch(root / "top.xml");
  Touch(root / "a" / "one.XML");
  Touch(root / "a" / "a1" / "two.xml");
  Touch(root / "b" / "three.txt");

  CStringArray found;
  // A stale entry proves that the search empties the array first.
  found.Add("stale");
  EXPECT_TRUE(FindFilesRecursive(found, Ansi(root), "*.xml", TRUE, FALSE));
  std::vector<CString> names(found.GetData(), found.GetData() + found.GetSize());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names.front(), "top.xml");  // the folder itself comes first
  // The system's listing order decides where a and b come, so the names are sorted before
  // comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<CString>{"one.XML", "top.xml", "two.xml"}));

  EXPECT_TRUE(FindFilesRecursive(found, Ansi(root), "*.xml", FALSE, TRUE));
  ASSERT_EQ(found.GetSize(), 1);
  EXPECT_EQ(found[0], Ansi(root / "top.xml"));

  CStringArray folders;
  EXPECT_TRUE(ListSubfolders(folders, Ansi(root), "*.*", TRUE, TRUE));
  ASSERT_EQ(folders.GetSize(), 3);
  // Whether a or b comes first is open; only a1 directly behind a is fixed.
  for (INT_PTR i = 0; i < folders.GetSize(); ++i) {
    if (folders[i] == Ansi(root / "a")) {
      ASSERT_LT(i + 1, folders.GetSize());
      EXPECT_EQ(folders[i + 1], Ansi(root / "a" / "a1"));  // each folder before its own sub-folders
    }
  }
  EXPECT_EQ(FindFirstFileInFolder(Ansi(root / "a"), "*.*"), Ansi(root / "a" / "one.XML"));
  EXPECT_EQ(FindFirstFileInFolder(Ansi(root / "a" / "a1"), "*.txt"), "");

  DeleteFolderTree(Ansi(root));
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(FileFunctionsFolder, RecycleBinAndSpecialFolders) {
  EnvironmentGuard env;
  // The trash and the special folders now lie inside root, so the user's own data is untouched,
  // and the guard restores both variables at the end.
  env.Set("XDG_DATA_HOME", (root / "data").c_str());
  env.Set("VYK_DATA_ROOT", (root / "vyk").c_str());

  Touch(root / "old file.txt");
  EXPECT_TRUE(DeleteToRecycleBin(Ansi(root / "old file.txt"), nullptr));
  EXPECT_FALSE(fs::exists(root / "old file.txt"));
  EXPECT_TRUE(fs::exists(root / "data" / "Trash" / "files" / "old file.txt"));
  std::ifstream info((root / "data" / "Trash" / "info" / "old file.txt.trashinfo").string());
  std::string header, path;
  std::getline(info, header);
  std::getline(info, path);
  EXPECT_EQ(header, "[Trash Info]");
  EXPECT_EQ(path, "Path=" + (root / "old%20file.txt").string());
  Touch(root / "old file.txt");
  EXPECT_TRUE(DeleteToRecycleBin(Ansi(root / "old file.txt"), nullptr));
  // A second file of the same name gets a number behind its full name.
  EXPECT_TRUE(fs::exists(root / "data" / "Trash" / "files" / "old file.txt.2"));
  EXPECT_FALSE(DeleteToRecycleBin(Ansi(root / "missing"), nullptr));

  CString out = "unchanged";
  // The result tells whether the folder exists, so it is FALSE while the path is filled in all the
  // same. TRUE as the last argument creates the folder.
  EXPECT_FALSE(GetSpecialFolder(CSIDL_COMMON_DOCUMENTS, "Vyk\\Zelvo", out, FALSE));
  EXPECT_EQ(out, Ansi(root / "vyk" / "public-documents") + "\\Vyk\\Zelvo");
  EXPECT_TRUE(GetSpecialFolder(CSIDL_COMMON_DOCUMENTS, "Vyk\\Zelvo", out, TRUE));
  EXPECT_TRUE(fs::is_directory(root / "vyk" / "public-documents" / "Vyk" / "Zelvo"));
  // This folder exists by now because the trash was created in it.
  EXPECT_TRUE(GetSpecialFolder(CSIDL_LOCAL_APPDATA, "", out, FALSE));
  EXPECT_EQ(out, Ansi(root / "data"));
  out = "unchanged";
  // An unknown folder number leaves the text untouched.
  EXPECT_FALSE(GetSpecialFolder(0x7777, "x", out, TRUE));
  EXPECT_EQ(out, "unchanged");
  EXPECT_EQ(GetTempFolder().Right(1), "\\");
}

}  // namespace
