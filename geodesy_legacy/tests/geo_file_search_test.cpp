/*
 * Checks how geoid and shift files are looked up by bare name across several data folders, and how
 * sub-folder, title and extension are derived from a file name. The search tests run through a
 * fixture that prepares a test data root, plants small files where needed and deletes them
 * afterwards. Expected paths use backslashes, as the search returns them, while the files
 * themselves are created through forward-slash paths. Besides the result, the tests count the
 * lines of the tried-paths text, so a changed search order or an extra folder shows up there.
 */
#include "geodesy_legacy/geo_file_search.h"
#include "geodesy_legacy/tests/legacy_test_support.h"
#include "settings/data_folders.h"
#include "settings/project_settings.h"
#include "settings/vyk_registry.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

// Files planted through CreateIn are remembered in created_ and removed after each test, because a
// leftover would turn another test's expected miss into a hit.
class GeoFileSearch : public ::testing::Test
{
protected:
    void SetUp() override { Vyk::geo2::test::catalogue_test_root(); }
    void TearDown() override
    {
        // Removal uses the error-code overload, so a file that is already gone does not throw out
        // of TearDown. The folders made by CreateIn stay behind.
        boost::system::error_code ignored;
        for (const auto& file : created_)
            boost::filesystem::remove(file, ignored);
    }

    // Creates <data folder>/<sub>/<name> and returns the data folder as the search sees it.
    std::string CreateIn(int folderId, const std::string& sub, const std::string& name)
    {
        std::string folder;
        GetDataFolderPath(folderId, folder, true, false);
        // The folder comes with backslashes, which boost::filesystem takes as ordinary characters
        // on POSIX. The converted copy is for creating the file; the untouched form is returned so
        // that callers can build the expected search result from it.
        std::string system = folder;
        std::replace(system.begin(), system.end(), '\\', '/');
        boost::filesystem::create_directories(system + "/" + sub);
        const std::string file = system + "/" + sub + "/" + name;
        std::ofstream(file) << "x";
        created_.push_back(file);
        return folder;
    }

    // Each tried path ends with a newline, so the newline count is the number of paths tried.
    static int Lines(const CString& text)
    {
        return static_cast<int>(std::count(text.View().begin(), text.View().end(), '\n'));
    }

private:
    std::vector<std::string> created_;
};

TEST_F(GeoFileSearch, AFileFoundNowhereLeavesTheBareNameAndTheTriedPaths)
{
    CString tried;
    EXPECT_STREQ(FindGeoidFileInDataFolders("C:\\models\\absent-h50.gtx", tried, ""), "absent-h50.gtx");
    // Only the data folders are tried here. The search with a project parameter adds the bare name
    // and so reaches 5.
    EXPECT_EQ(Lines(tried), 4);
    EXPECT_EQ(tried.Find("models"), -1); // the given folder is not tried
    EXPECT_NE(tried.Find("\\Geoid\\absent-h50.gtx\n"), -1);

    CString withProject;
    EXPECT_STREQ(FindModelFileWithProject("absent-h50.gtx", withProject, nullptr), "");
    EXPECT_EQ(Lines(withProject), 5);
    EXPECT_NE(withProject.Find("\nabsent-h50.gtx\n"), -1); // the bare name, the current folder

    // With a project (none open: its folder is empty; the default folder mask
    // keeps the geoid folder in the project, so the secondary root is not tried).
    const CProjectSettings project(FALSE);
    CString inProject;
    EXPECT_STREQ(FindModelFileWithProject("absent-h50.gtx", inProject, &project), "");
    EXPECT_EQ(Lines(inProject), 6);
    // With an empty project folder the last path tried starts directly with the backslash before
    // Geoid.
    EXPECT_TRUE(inProject.Str().ends_with("\n\\Geoid\\absent-h50.gtx\n"));

    // The two shift searches differ only on a miss: one hands back the bare name, the other an
    // empty string.
    EXPECT_STREQ(FindShiftFile("absent-h50.gsb", ""), "absent-h50.gsb");
    EXPECT_STREQ(FindShiftFileOrEmpty("absent-h50.gsb", nullptr), "");
}

TEST_F(GeoFileSearch, TheFirstDataFolderHoldingTheFileWins)
{
    const std::string fallback = CreateIn(25, "Geoid", "model-h50.gtx");
    CString tried;
    const CString found = FindGeoidFileInDataFolders("model-h50.gtx", tried, "");
    EXPECT_STREQ(found, (fallback + "\\Geoid\\model-h50.gtx").c_str());
    // The path that succeeds is not added to the text, so a hit in the third folder leaves two
    // lines.
    EXPECT_EQ(Lines(tried), 2); // 27 and 23 before it
    // The leading directory is dropped before the search, and a null project falls back to the
    // data folders, hence the same path as above.
    EXPECT_STREQ(FindGeoidFileInProject("dir/model-h50.gtx", nullptr), found);

    const std::string shared = CreateIn(27, "NadCon", "grid-h50.LAS");
    EXPECT_STREQ(FindShiftFile("grid-h50.LAS", ""), (shared + "\\NadCon\\grid-h50.LAS").c_str());
    EXPECT_STREQ(FindShiftFileOrEmpty("grid-h50.LAS", nullptr), (shared + "\\NadCon\\grid-h50.LAS").c_str());
    // A sub-folder given with backslashes is used without them.
    EXPECT_STREQ(FindShiftFile("grid-h50.LAS", "\\NadCon\\"), (shared + "\\NadCon\\grid-h50.LAS").c_str());
}

TEST_F(GeoFileSearch, LibrariesAndEmptyNamesAreNotSearched)
{
    CString tried;
    EXPECT_STREQ(FindGeoidFileInDataFolders("x\\model.dll", tried, ""), "model.dll");
    EXPECT_STREQ(FindGeoidFileInDataFolders("MODEL.DLL", tried, ""), "MODEL.DLL");
    EXPECT_STREQ(FindGeoidFileInDataFolders("", tried, ""), "");
    // One text served all three calls, so it being empty shows that none of them tried a folder.
    EXPECT_TRUE(tried.IsEmpty());
}

TEST(GeoFileNames, SubFoldersTitlesAndExtensions)
{
    EXPECT_STREQ(ShiftSubFolderForFile("x.LAS"), "NadCon");
    EXPECT_STREQ(ShiftSubFolderForFile("x.los"), "NadCon");
    EXPECT_STREQ(ShiftSubFolderForFile("x.gsb"), "Shift");
    EXPECT_STREQ(ShiftSubFolderForFile("x"), "Shift");

    // A dot in a directory name does not start an extension, and of several dots in the name only
    // the last one does: c.d.e becomes c.d.
    EXPECT_STREQ(FileTitleFromPath("a.b\\c", true), "c");
    EXPECT_STREQ(FileTitleFromPath("dir/x.gtx", true), "x");
    EXPECT_STREQ(FileTitleFromPath("a\\b/c.d.e", true), "c.d");
    EXPECT_STREQ(FileTitleFromPath("a\\b/c.d.e", false), "c.d.e");
    EXPECT_STREQ(FileTitleFromPath("plain", true), "plain");

    // The directory is dropped, the new extension may come with or without its dot, and an empty
    // one keeps the old extension.
    EXPECT_STREQ(ReplaceFileExtension("dir\\a.gsb", "gtx"), "a.gtx");
    EXPECT_STREQ(ReplaceFileExtension("dir\\a.gsb", ".gtx"), "a.gtx");
    EXPECT_STREQ(ReplaceFileExtension("dir\\a.gsb", ""), "a.gsb");
    EXPECT_STREQ(GeoidFolderName(), "Geoid");
}

TEST(GeoFileNames, ProjectFileExtensionsFromTheRegistry)
{
    Vyk::geo2::test::catalogue_test_root();
    {
        CVYKRegistry registry(2, 1, HKEY_CURRENT_USER);
        // A value left by an earlier run would hide the built-in default checked next.
        registry.DeleteValue("ProjectGeoidFileExt");
    }
    EXPECT_STREQ(GetProjectGeoidFileExt(), "zkfvom");
    EXPECT_STREQ(GetProjectShiftFileExt(), "zkfhom");
    {
        CVYKRegistry registry(2, 1, HKEY_CURRENT_USER);
        registry.WriteCString("ProjectGeoidFileExt", "pro");
    }
    EXPECT_STREQ(GetProjectGeoidFileExt(), "pro");
    // The value is deleted again so that later readers of the registry get the default.
    CVYKRegistry(2, 1, HKEY_CURRENT_USER).DeleteValue("ProjectGeoidFileExt");
}

} // namespace
