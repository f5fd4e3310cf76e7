/*
 * Checks how version texts and numbers are found for a file. The tables come from three places:
 * the test program's own, one registered in memory for a temporary file, and one stored in a
 * separate probe program. CFileVersion looks texts up under a list of translation keys,
 * VersionResource under a single one, and CModuleVersion loads a named file with Init. In
 * CFileVersion and CModuleVersion a file without a table must give empty texts and zeros, not
 * leftovers of an earlier read.
 */
#include "core/file_version.h"

#include "core/fs_paths.h"
#include "core/os_info.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// The build gives this test program its table (core/CMakeLists.txt).
TEST(FileVersion, OwnProgramReportsTheBuildVersion) {
  // Without a path the running program is read.
  CFileVersion own;
  EXPECT_EQ(own.GetProductName(), "Vyk core tests");
  EXPECT_EQ(own.GetProductVersion(), "4.10.3.17");
  EXPECT_EQ(own.GetFileVersion(), "1.2.0.0");
  EXPECT_EQ(own.GetCompanyName(), "Vyk \"Survey\" Systems");
  EXPECT_EQ(own.GetFileDescription(), "Core library tests");
  EXPECT_EQ(own.GetSpecialBuild(), "");
  int major = -1, minor = -1, build = -1, revision = -1;
  EXPECT_TRUE(own.GetProductVersionNumbers(major, minor, build, revision));
  EXPECT_EQ(std::vector<int>({major, minor, build, revision}), std::vector<int>({4, 10, 3, 17}));

  // The explicit path and key lead to the same table as the default constructor.
  CFileVersion byPath(GetModulePath(false), "040904B0");
  EXPECT_EQ(byPath.GetProductName(), "Vyk core tests");

  VersionResource resource;
  // The old text shows that a query before any Load clears the output.
  CString value = "old";
  EXPECT_FALSE(resource.QueryString("ProductVersion", value));
  EXPECT_EQ(value, "");
  EXPECT_TRUE(resource.Load(""));  // the running program
  EXPECT_TRUE(resource.QueryString("ProductVersion", value));
  EXPECT_EQ(value, "4.10.3.17");
  // Here a missing file loads the running program's own table, unlike in CFileVersion, which
  // answers with empty texts.
  EXPECT_TRUE(resource.Load("\\no\\such\\file"));
  EXPECT_TRUE(resource.QueryString("FileVersion", value));
  EXPECT_EQ(value, "1.2.0.0");
  resource.Release();
  EXPECT_FALSE(resource.IsLoaded());
}

class FileVersionFile : public testing::Test {
protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / fs::unique_path("vyk-version-%%%%-%%%%");
    fs::create_directories(folder);
    // The bytes of both files hold no table; tool.bin gets one only through the registration
    // below.
    std::ofstream((folder / "tool.bin").string()) << "binary";
    std::ofstream((folder / "foreign.bin").string()) << "binary";
    file = SystemPathToAnsi((folder / "tool.bin").string());
    Vyk::VersionTable table;
    table.productVersion = std::array<WORD, 4>{2, 0, 5, 1};
    // Texts exist only under 040904E4, so a reader that lists 040904B0 first has to move on to the
    // second key.
    table.strings["040904E4"] = {{"ProductName", "Tool"}, {"LegalCopyright", "(c) Vyk"}};
    Vyk::RegisterVersionTable(file, table);
  }
  void TearDown() override {
    // The registration is not tied to this fixture's lifetime, so it is taken back by hand.
    Vyk::UnregisterVersionTable(file);
    fs::remove_all(folder);
  }

  fs::path folder;
  std::string file;
};

TEST_F(FileVersionFile, SettlesOnTheTranslationThatAnswers) {
  CFileVersion version(file.c_str(), "040904B0", "040904E4");
  EXPECT_EQ(version.GetPrivateBuild(), "");  // no translation holds it: the list stays
  ASSERT_EQ(version.GetTranslations().GetSize(), 2);
  // The first text found narrows the list to the key that gave it, and later lookups use that key
  // alone.
  EXPECT_EQ(version.GetProductName(), "Tool");
  ASSERT_EQ(version.GetTranslations().GetSize(), 1);
  EXPECT_EQ(version.GetTranslations()[0], "040904E4");
  EXPECT_EQ(version.GetLegalCopyright(), "(c) Vyk");

  CStringArray list;
  list.Add("040704B0");
  // Keys are compared without regard to case.
  list.Add("040904e4");
  CFileVersion lowerCase(file.c_str(), list);
  EXPECT_EQ(lowerCase.GetProductName(), "Tool");

  // The same file reached through another spelling of its path.
  const std::string other = SystemPathToAnsi((folder / "." / "tool.bin").string());
  EXPECT_EQ(CFileVersion(other.c_str(), "040904E4").GetProductName(), "Tool");

  VersionResource resource;
  CString value;
  EXPECT_TRUE(resource.Load(file.c_str()));
  EXPECT_FALSE(resource.QueryString("ProductName", value));  // asks under 040904b0 only
}

TEST_F(FileVersionFile, ForeignFilesAnswerEmptyTexts) {
  const std::string foreign = SystemPathToAnsi((folder / "foreign.bin").string());
  for (const std::string& name : {foreign, std::string("\\no\\such\\file"), std::string()}) {
    CFileVersion version(name.c_str(), "040904B0", "040904E4");
    EXPECT_EQ(version.GetProductName(), "") << name;
    EXPECT_EQ(version.GetComments(), "");
    // Starting at 9 shows that the failing call writes zeros.
    int major = 9, minor = 9, build = 9, revision = 9;
    EXPECT_FALSE(version.GetProductVersionNumbers(major, minor, build, revision));
    EXPECT_EQ(major + minor + build + revision, 0);
  }
  CFileVersion version(file.c_str(), "040904E4");
  int major = 0, minor = 0, build = 0, revision = 0;
  EXPECT_TRUE(version.GetProductVersionNumbers(major, minor, build, revision));
  EXPECT_EQ(std::vector<int>({major, minor, build, revision}), std::vector<int>({2, 0, 5, 1}));
  EXPECT_TRUE(version.ReadVersionBlock(file.c_str()));
  // Reading another file drops the earlier table even when it fails, so "Tool" is no longer
  // answered.
  EXPECT_FALSE(version.ReadVersionBlock(foreign.c_str()));
  EXPECT_EQ(version.GetProductName(), "");
}

// Another program of ours, read by file name from the table its build kept in the file.
TEST(ModuleVersion, ReadsAnotherProgramsTable)
{
    CModuleVersion version;
    // VYK_VERSION_PROBE is the probe program's path, supplied by the build.
    ASSERT_TRUE(version.Init(VYK_VERSION_PROBE));
    WORD file[4] = {}, product[4] = {};
    version.GetFileVersion(file);
    version.GetProductVersion(product);
    EXPECT_EQ(std::vector<WORD>(file, file + 4), (std::vector<WORD>{2, 7, 1, 8}));
    EXPECT_EQ(std::vector<WORD>(product, product + 4), (std::vector<WORD>{3, 1, 4, 0}));
    char text[520] = {};
    version.GetCompanyName(text, sizeof text);
    EXPECT_STREQ(text, "Vyk \"Survey\" Systems");
    version.GetFileDescription(text, sizeof text);
    EXPECT_STREQ(text, "Version probe");
    // Size 5 leaves four characters and the terminator, which cuts "Vyk probe" after the space.
    version.GetProductName(text, 5); // at most size - 1 characters
    EXPECT_STREQ(text, "Vyk ");
    EXPECT_EQ(version.GetStringValue("Comments"), "x");
    EXPECT_EQ(version.GetStringValue("FileVersion"), "2.7.1.8");
    EXPECT_EQ(version.GetStringValue("SpecialBuild"), "");
    EXPECT_EQ(version.GetFileType(), 0u);

    // CFileVersion reads the same file's table.
    CFileVersion other(VYK_VERSION_PROBE, "040904B0");
    EXPECT_EQ(other.GetProductName(), "Vyk probe");

    // Release empties the numbers but keeps the file name, so Reload needs no argument to read the
    // table again.
    version.Release();
    version.GetFileVersion(file);
    EXPECT_EQ(file[0], 0);
    EXPECT_TRUE(version.Reload());
    EXPECT_EQ(version.GetStringValue("ProductName"), "Vyk probe");
}

// A file without a table fails Init and leaves every field empty: a foreign
// program, a text file, a missing file, an ELF header cut short.
TEST(ModuleVersion, FileWithoutTableFailsInit)
{
    const fs::path folder = fs::temp_directory_path() / fs::unique_path("vyk-module-%%%%-%%%%");
    fs::create_directories(folder);
    std::ofstream((folder / "text.txt").string()) << "VYKVERSION1 not an ELF file";
    {
        std::ifstream probe(VYK_VERSION_PROBE, std::ios::binary);
        // Only the first 64 bytes are kept, so what the header points to lies beyond the end of
        // the copy.
        std::string head(64, '\0');
        probe.read(head.data(), static_cast<std::streamsize>(head.size()));
        std::ofstream((folder / "cut.bin").string(), std::ios::binary) << head;
    }
    for (const std::string& file : {std::string("/bin/sh"), (folder / "text.txt").string(),
                                   (folder / "missing.bin").string(), (folder / "cut.bin").string()}) {
        SCOPED_TRACE(file);
        CModuleVersion version;
        EXPECT_FALSE(version.Init(file.c_str()));
        // Filled beforehand, so that a call writing nothing would be noticed.
        char text[16] = "x";
        version.GetProductName(text, sizeof text);
        EXPECT_STREQ(text, "");
        WORD parts[4] = {9, 9, 9, 9};
        version.GetProductVersion(parts);
        EXPECT_EQ(parts[0], 0);
    }
    fs::remove_all(folder);
}

}  // namespace
