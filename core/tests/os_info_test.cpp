/*
 * Checks what the program learns about its surroundings: its command line, its own path, the
 * working and data folders, and environment variables. Paths come back as ANSI text with
 * backslashes, while boost works on the native paths, so the expected values go through
 * SystemPathToAnsi. The working folder and the environment belong to the whole process, so the
 * tests that change them must take care not to affect later ones.
 */
#include "core/os_info.h"

#include "core/fs_paths.h"
#include "core/tests/environment_guard.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

struct ArgumentsCase {
  const char* line;
  const char* expected;
};

TEST(OsInfo, CommandLineArgumentsRule) {
  // With six or eight quotes the result is the quoted text before the last one: "alpha" of alpha
  // and beta, "b" of a, b and c. With four quotes it is everything after ".exe", and without that
  // suffix nothing.
  const ArgumentsCase cases[] = {
      {"\"C:\\p\\prog.exe\" \"alpha\" \"beta\"", "alpha"},
      {"\"C:\\p\\prog.exe\" \"a\" \"b\" \"c\"", "b"},
      {"\"C:\\p\\prog.exe\" -x \"y z\"", "-x \"y z\""},
      {"\"C:\\p\\prog.exe\" \"only\"", "\"only\""},  // four quotes: the ".exe" rule
      {"prog -x", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExtractCommandLineArguments(c.line, ".exe"), c.expected) << c.line;
}

TEST(OsInfo, OwnCommandLine) {
  const std::vector<std::string>& argv = testing::internal::GetArgvs();
  CStringArray list;
  list.Add("kept");
  EXPECT_TRUE(GetCommandLineArgumentList(list));
  // Arguments are appended, not replaced: "kept" stays at index 0 and the program's name follows
  // at 1.
  ASSERT_EQ(list.GetSize(), static_cast<INT_PTR>(argv.size() + 1));
  EXPECT_EQ(list[1], argv[0].c_str());
  const CString line = GetCommandLine();
  EXPECT_EQ(line.Left(1), "\"");
  // The comparison holds for a single argument, so it is skipped when the test program was started
  // with another number of them.
  if (argv.size() == 2) {
    EXPECT_EQ(GetCommandLineArguments(), argv[1].c_str());
  }
}

TEST(OsInfo, ExecutableAndFolders) {
  EXPECT_EQ(GetExecutableName(true), fs::read_symlink("/proc/self/exe").filename().string().c_str());
  // The folder form ends in a backslash, so folder and name join without a separator.
  EXPECT_EQ(GetModulePath(true) + GetExecutableName(true), GetModulePath(false));
  EXPECT_EQ(GetModulePath(true).Right(1), "\\");

  // Remembered so that the process can leave the temporary folder before it is deleted below.
  const fs::path before = fs::current_path();
  const fs::path folder = fs::temp_directory_path() / fs::unique_path("vyk-cwd-%%%%-%%%%");
  fs::create_directories(folder);
  SetCurrentFolder(SystemPathToAnsi(folder.string()).c_str());
  EXPECT_EQ(GetCurrentFolder(false), SystemPathToAnsi(folder.string()).c_str());
  EXPECT_EQ(GetCurrentFolder(true), (SystemPathToAnsi(folder.string()) + "\\").c_str());
  // Neither null nor a folder that does not exist moves the process or raises an error.
  SetCurrentFolder(nullptr);
  SetCurrentFolder("\\no\\such\\folder");
  EXPECT_EQ(fs::current_path(), folder);
  fs::current_path(before);

  EnvironmentGuard env;
  env.Set("XDG_DATA_HOME", folder.c_str());
  env.Set("XDG_DOCUMENTS_DIR", (folder / "docs").c_str());
  env.Set("VYK_DATA_ROOT", (folder / "root").c_str());
  EXPECT_EQ(GetDocumentsFolder(), SystemPathToAnsi((folder / "docs").string()).c_str());
  EXPECT_EQ(GetCommonFilesFolder(), SystemPathToAnsi((folder / "root" / "common-files").string()).c_str());
  EXPECT_EQ(GetLocalAppDataFolder(true), (SystemPathToAnsi(folder.string()) + "\\Vyk").c_str());
  // The temporary folder was new and empty, so the call above must have created this subfolder.
  EXPECT_TRUE(fs::is_directory(folder / "Vyk"));
  EXPECT_EQ(GetUserUILanguage(), 9);
  fs::remove_all(folder);
}

TEST(OsInfo, Environment) {
  EnvironmentGuard env;
  // Stored as UTF-8, where the last letter takes two bytes. GetEnvironmentString converts it to
  // the one ANSI byte E9, while GetEnvironmentValue below returns the bytes unchanged.
  env.Set("VYK_TEST_VALUE", "caf\xC3\xA9");
  env.Set("VYK_TEST_MISSING", nullptr);
  EXPECT_EQ(GetEnvironmentString("VYK_TEST_VALUE"), "caf\xE9");  // ANSI text
  EXPECT_EQ(GetEnvironmentString(""), "");
  EXPECT_EQ(GetEnvironmentString("VYK_TEST_MISSING"), "");

  std::string value = "untouched";
  EXPECT_FALSE(GetEnvironmentValue("VYK_TEST_MISSING", value));
  // A missing variable leaves the caller's value alone, so a default can be set beforehand.
  EXPECT_EQ(value, "untouched");
  EXPECT_TRUE(GetEnvironmentValue("VYK_TEST_VALUE", value));
  EXPECT_EQ(value, "caf\xC3\xA9");

  EXPECT_FALSE(RemoveEnvironmentValue("VYK_TEST_MISSING"));
  // Setting an empty text defines the variable instead of removing it, so HasEnvironmentValue
  // tells empty from missing, which GetEnvironmentString cannot.
  EXPECT_TRUE(SetEnvironmentValue("VYK_TEST_MISSING", ""));
  EXPECT_TRUE(HasEnvironmentValue("VYK_TEST_MISSING"));
  EXPECT_TRUE(RemoveEnvironmentValue("VYK_TEST_MISSING"));
  EXPECT_FALSE(HasEnvironmentValue("VYK_TEST_MISSING"));
}

}  // namespace
