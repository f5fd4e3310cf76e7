/*
 * Tests how folder ids, settings files and driver files are turned into paths. The fixture points
 * the data root and the current folder at a scratch tree, so the expected paths can be built from
 * a few known folders. Tests create the files they need and then compare the returned strings,
 * which use backslashes. Several cases start with a marker in the output variable, to tell an
 * untouched result from a written one.
 */
#include "settings/data_folders.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace fs = boost::filesystem;

namespace {

// "\" form of a file-system path, as the data folders give it.
std::string Back(const fs::path& path) {
  std::string text = path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

class DataFolders : public testing::Test {
protected:
  void SetUp() override {
    root = fs::temp_directory_path() / fs::unique_path("vyk-data-%%%%-%%%%");
    current = root / "cwd";
    // Only the current folder is made here. The product and shared folders do not exist until a
    // test or the tested code creates them, and the tests of missing folders rely on that.
    fs::create_directories(current);
    const char* old = std::getenv("VYK_DATA_ROOT");
    // The old value is copied before setenv, which may invalidate the pointer that getenv
    // returned.
    savedRoot = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("VYK_DATA_ROOT", (root / "vyk").c_str(), 1);
    savedCurrent = fs::current_path();
    fs::current_path(current);
    product = root / "vyk" / "public-documents" / "Vyk" / "Zelvo";
    shared = root / "vyk" / "public-documents" / "Vyk" / "Shared";
  }
  void TearDown() override {
    // Leaves the scratch tree before it is removed; otherwise the process would be left in a
    // deleted working folder.
    fs::current_path(savedCurrent);
    if (savedRoot)
      setenv("VYK_DATA_ROOT", savedRoot->c_str(), 1);
    else
      unsetenv("VYK_DATA_ROOT");
    fs::remove_all(root);
  }

  static void Touch(const fs::path& file) {
    // Creates missing parent folders, so a test can name a file deep in a tree that does not exist
    // yet.
    fs::create_directories(file.parent_path());
    std::ofstream(file.string()) << "x";
  }

  fs::path root, current, product, shared, savedCurrent;
  std::optional<std::string> savedRoot;
};

TEST_F(DataFolders, UnknownIdsAreRefused) {
  for (int id : {35, -1}) {
    std::string path = "unchanged";
    // Creation is requested, and still an unknown id returns false and leaves the path alone.
    EXPECT_FALSE(GetDataFolderPath(id, path, true, true)) << id;
    EXPECT_EQ(path, "unchanged");
  }
}

TEST_F(DataFolders, CurrentFolderIds) {
  std::string path;
  EXPECT_TRUE(GetDataFolderPath(22, path, false, false));
  EXPECT_EQ(path, Back(current));
  // The fourth argument asks for a trailing backslash and the third for the folder to be created.
  EXPECT_TRUE(GetDataFolderPath(14, path, false, true));
  EXPECT_EQ(path, Back(current) + "\\");
  EXPECT_FALSE(GetDataFolderPath(15, path, false, false));  // cwd\Settings does not exist
  // A known id fills in the path even when the result is false because the folder is missing,
  // unlike an unknown id.
  EXPECT_EQ(path, Back(current / "Settings"));
}

TEST_F(DataFolders, SharedFoldersAreCreatedOnRequest) {
  std::string path;
  EXPECT_FALSE(GetDataFolderPath(28, path, false, false));
  EXPECT_EQ(path, Back(shared / "Geo" / "Geoid"));
  // The same id fails without the creation flag and succeeds with it, and both missing levels, Geo
  // and Geoid, are made.
  EXPECT_TRUE(GetDataFolderPath(28, path, true, false));
  EXPECT_TRUE(fs::is_directory(shared / "Geo" / "Geoid"));

  // The sub-folder is given with a forward slash and comes back with backslashes; both of its
  // levels are created below the folder of id 27.
  EXPECT_TRUE(GetDataFolderPath(27, "Models/2024", path, true, true));
  EXPECT_EQ(path, Back(shared / "Geo" / "Models" / "2024") + "\\");
  EXPECT_TRUE(fs::is_directory(shared / "Geo" / "Models" / "2024"));

  EXPECT_TRUE(GetDataFolderPath(17, path, true, false));
  EXPECT_EQ(path, Back(root / "vyk" / "common-files" / "Vyk" / "Drivers" / "Settings"));
}

TEST_F(DataFolders, FolderRoots) {
  // root7 starts as "x", so the empty string expected for root 7 proves that the call wrote to it.
  std::string root0, root1, root7 = "x";
  EXPECT_TRUE(GetFolderRoot(0, root0));
  EXPECT_EQ(root0, Back(product));
  EXPECT_TRUE(GetFolderRoot(1, root1));
  EXPECT_EQ(root1, Back(current));
  EXPECT_TRUE(GetFolderRoot(7, root7));
  EXPECT_EQ(root7, "");
  EXPECT_EQ(GetDataFolderIdList(), (std::vector<int>{2, 4, 7, 13, 16, 17, 18, 19, 28, 29, 32, 34}));
}

TEST_F(DataFolders, SettingsFilePrefersTheProductFolder) {
  // With the file only in the current folder, that one is found; once the product folder has a
  // file of the same name, the product's copy wins.
  Touch(current / "Settings" / "Rgb.txt");
  std::string path = "unchanged";
  EXPECT_TRUE(FindSettingsFile(path, "Rgb.txt"));
  EXPECT_EQ(path, Back(current / "Settings" / "Rgb.txt"));
  Touch(product / "Settings" / "Rgb.txt");
  EXPECT_TRUE(FindSettingsFile(path, "RGB.TXT"));  // names match without case
  EXPECT_EQ(path, Back(product / "Settings" / "Rgb.txt"));
  // The name may be a pattern: ? matches the g and * matches the extension.
  EXPECT_TRUE(FindSettingsFile(path, "R?b.*"));
  EXPECT_EQ(path, Back(product / "Settings" / "Rgb.txt"));
  path = "unchanged";
  EXPECT_FALSE(FindSettingsFile(path, "none.txt"));
  EXPECT_EQ(path, "unchanged");
  Touch(product / "Drivers" / "Settings" / "gps.xml");
  EXPECT_TRUE(FindDriverSettingsFile(path, "gps.xml"));
  EXPECT_EQ(path, Back(product / "Drivers" / "Settings" / "gps.xml"));
}

TEST_F(DataFolders, DriverListsOfTheProductFolderHideLocalOnes) {
  Touch(current / "DRIVERS.IO");
  Touch(product / "Drivers" / "DRIVERS.IO");
  Touch(product / "Drivers" / "DRIVERS.IO.json");

  std::vector<std::string> files{"kept"};
  // With true, found files are appended after "kept", and the local DRIVERS.IO is left out because
  // the product folder has a file of that name.
  GetDriverFiles(0, files, true);
  EXPECT_EQ(files, (std::vector<std::string>{"kept", Back(product / "Drivers" / "DRIVERS.IO"),
                                             Back(product / "Drivers" / "DRIVERS.IO.json")}));
  // With false, the old content is dropped and both DRIVERS.IO files are listed, the current
  // folder's first.
  GetDriverFiles(0, files, false);
  EXPECT_EQ(files, (std::vector<std::string>{Back(current / "DRIVERS.IO"), Back(product / "Drivers" / "DRIVERS.IO"),
                                             Back(product / "Drivers" / "DRIVERS.IO.json")}));

  std::vector<std::string> folders;
  GetDriverFileFolders(0, folders);
  EXPECT_EQ(folders, (std::vector<std::string>{Back(current) + "\\", Back(product / "Drivers") + "\\"}));
}

TEST_F(DataFolders, DriverFileKinds) {
  EXPECT_THROW(GetDriverFileSpec(5), std::invalid_argument);
  EXPECT_EQ(GetDriverFileSpec(2).folderIds, (std::vector<int>{8, 6, 7}));
  std::vector<std::string> files{"kept"};
  // A plain search normally replaces the list, but for an unknown kind it returns with the list as
  // it was. GetDriverFileSpec throws for the same number, and that exception must not get out of
  // this call.
  GetDriverFiles(5, files, false);
  EXPECT_EQ(files, std::vector<std::string>{"kept"});
  std::vector<std::string> folders{"kept"};
  EXPECT_EQ(GetDriverFileFolders(-1, folders), std::vector<std::string>{"kept"});

  // No folder of kind 1 exists: a unique search leaves the list, a plain one empties it.
  GetDriverFiles(1, files, true);
  EXPECT_EQ(files, std::vector<std::string>{"kept"});
  GetDriverFiles(1, files, false);
  EXPECT_TRUE(files.empty());

  // Names that differ only in case are different names.
  Touch(current / "Ini Files" / "gps.ini");
  Touch(product / "Drivers" / "Definitions" / "Input" / "GPS.ini");
  Touch(product / "Drivers" / "Definitions" / "Input" / "notes.txt");
  // Both spellings are kept even in a unique search, the product folder's file comes first, and
  // notes.txt is left out because it does not fit the names of this kind.
  GetDriverFiles(1, files, true);
  EXPECT_EQ(files, (std::vector<std::string>{Back(product / "Drivers" / "Definitions" / "Input" / "GPS.ini"),
                                             Back(current / "Ini Files" / "gps.ini")}));
}

}  // namespace
