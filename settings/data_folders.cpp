/*
 * Maps folder ids to paths and searches those folders for settings and driver files. An id leads
 * through the table to a root and a sub-path, and GetDataFolderPath joins them; the searches
 * collect the folders that exist and pass them on to the file functions. Paths are kept in UTF-8
 * here and converted to ANSI just for the file functions, whose results are converted back. The
 * order of the ids in a list carries meaning: FindDataFile takes the first match, while
 * GetDriverFiles with unique names keeps the last.
 */
#include "settings/data_folders.h"

#include "core/combine_path.h"
#include "core/file_functions.h"
#include "core/fs_paths.h"
#include "core/os_info.h"
#include "core/special_folders.h"
#include "core/text_file.h"
#include "platform/win/codepage.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace {

// One folder: kind is the root number GetFolderRoot takes. The sub-path is added to the root
// without a separator, so it must be empty or begin with a backslash.
struct FolderRow {
  unsigned int kind;
  const char* subPath;
};

// Built on the first call and constant afterwards, so the reference stays valid. Other functions
// here name folders by these ids, so renumbering a row also changes their searches. For example,
// id 3 is the current folder followed by "\Drivers\Definitions\Input".
const std::map<int, FolderRow>& FolderTable() {
  static const std::map<int, FolderRow> table = {
      {0, {0, "\\Drivers\\Settings"}},
      {1, {1, ""}},
      {2, {1, "\\Drivers\\Settings"}},
      {3, {1, "\\Drivers\\Definitions\\Input"}},
      {4, {0, "\\Drivers\\Definitions\\Input"}},
      {5, {1, "\\Ini Files"}},
      {6, {1, "\\Drivers\\Definitions\\Output"}},
      {7, {0, "\\Drivers\\Definitions\\Output"}},
      {8, {1, "\\XML\\Driver"}},
      {9, {1, "\\Drivers"}},
      {10, {0, "\\Drivers"}},
      {11, {1, ""}},
      {12, {1, "\\XML\\Eventing"}},
      {13, {0, "\\Eventing"}},
      {14, {1, ""}},
      {15, {1, "\\Settings"}},
      {16, {0, "\\Settings"}},
      {17, {2, "\\Drivers\\Settings"}},
      {18, {3, "\\Drivers\\Settings"}},
      {19, {0, ""}},
      {20, {2, "\\CadIcons"}},
      {21, {4, "\\CadIcons"}},
      {22, {1, ""}},
      {23, {2, "\\GeodeticResources"}},
      {24, {4, "\\GeodeticResources"}},
      {25, {2, "\\Geo"}},
      {26, {4, "\\Geo"}},
      {27, {3, "\\Geo"}},
      {28, {3, "\\Geo\\Geoid"}},
      {29, {3, "\\Geo\\Shift"}},
      {30, {1, "\\XML\\Driver\\Tide"}},
      {31, {2, "\\Tide"}},
      {32, {3, "\\Tide"}},
      {33, {1, "\\Drivers\\Schema"}},
      {34, {3, "\\ColorMaps\\Default"}},
  };
  return table;
}

// The data-folder texts are UTF-8; the file system wants "/".
fs::path SystemPath(const std::string& utf8Path) {
  return fs::path(Vyk::to_generic_slashes(utf8Path));
}

// The path functions work on ANSI texts.
std::vector<std::string> ToAnsi(const std::vector<std::string>& paths) {
  std::vector<std::string> result;
  for (const auto& path : paths)
    result.push_back(win::Utf8ToAnsi(path));
  return result;
}

// Only the backslash counts as a separator: "C:\Data\a.ini" gives "a.ini", and a text without one
// is returned whole.
std::string FileNamePart(const std::string& path) {
  const std::size_t separator = path.find_last_of('\\');
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

bool GetFolderRoot(unsigned int kind, std::string& root) {
  static const std::map<unsigned int, std::pair<int, const char*>> shellRoots = {
      {0, {CSIDL_COMMON_DOCUMENTS, "\\Vyk\\Zelvo"}},
      {2, {CSIDL_PROGRAM_FILES_COMMON, "\\Vyk"}},
      {3, {CSIDL_COMMON_DOCUMENTS, "\\Vyk\\Shared"}},
      {4, {CSIDL_PROGRAM_FILES_COMMONX86, "\\Vyk"}},
  };
  // Stays empty for a kind above 4, for which the function still returns true; callers have to
  // test the root for being empty as well.
  CString text;
  if (const auto it = shellRoots.find(kind); it != shellRoots.end()) {
    CString folder;
    if (!GetSpecialFolder(it->second.first, "", folder, TRUE))
      return false;
    text = CombinePath(folder, it->second.second);
  } else if (kind == 1) {
    text = GetCurrentFolder(false);
  }
  root = win::AnsiToUtf8(text.View());
  return true;
}

bool GetDataFolderPath(int id, const std::string& subFolder, std::string& path, bool create,
                       bool trailingSeparator) {
  const auto& table = FolderTable();
  const auto row = table.find(id);
  if (row == table.end())
    return false;
  std::string text;
  // With an empty root the sub-path alone would be left, which begins with a separator and would
  // point at the top of the drive.
  if (!GetFolderRoot(row->second.kind, text) || text.empty())
    return false;
  text += row->second.subPath;
  // The separator is added here, so subFolder is given without a leading one. Id 2 with "A" and a
  // trailing separator ends in "\Drivers\Settings\A\".
  if (!subFolder.empty())
    text += "\\" + subFolder;
  boost::system::error_code error;
  if (create && !fs::exists(SystemPath(text), error))
    fs::create_directories(SystemPath(text), error);  // a failure shows in the result
  if (trailingSeparator)
    text += "\\";
  std::replace(text.begin(), text.end(), '/', '\\');
  // Set before the final test, so a caller that gets false for a missing folder can still see
  // which path was meant.
  path = text;
  return fs::exists(SystemPath(text), error) && !error;
}

bool GetDataFolderPath(int id, std::string& path, bool create, bool trailingSeparator) {
  return GetDataFolderPath(id, std::string(), path, create, trailingSeparator);
}

bool FindDataFile(std::string& path, const std::vector<int>& folderIds, const std::string& fileName) {
  std::vector<std::string> folders;
  for (const int id : folderIds) {
    std::string folder;
    // A folder that does not exist is dropped without changing the order of the others.
    if (GetDataFolderPath(id, folder, false, true))
      folders.push_back(folder);
  }
  std::vector<std::string> found;
  try {
    FindFilesInFolders(found, ToAnsi(folders), win::Utf8ToAnsi("*\\" + fileName), false, true, true);
  } catch (const fs::filesystem_error&) {
    return false;
  }
  if (found.empty())
    return false;
  // The result is set only on success; when nothing matches, path keeps what the caller had in it.
  path = win::AnsiToUtf8(found.front());
  return true;
}

// Looks in the product's "\Settings" folder first, then in "\Settings" under the current folder
// and last in the current folder itself.
bool FindSettingsFile(std::string& path, const std::string& fileName) {
  return FindDataFile(path, {16, 15, 14}, fileName);
}

// The product's driver settings come before those under the current folder; the current folder
// itself and its "\XML\Driver" follow.
bool FindDriverSettingsFile(std::string& path, const std::string& fileName) {
  return FindDataFile(path, {0, 2, 1, 8}, fileName);
}

std::vector<int> GetDataFolderIdList() {
  return {2, 4, 7, 13, 16, 17, 18, 19, 28, 29, 32, 34};
}

// Where a list holds both kinds of folder, those under the current folder stand before the
// product's. GetDriverFiles with unique names therefore prefers the product's file.
DriverFileSpec GetDriverFileSpec(int kind) {
  switch (kind) {
    case 0: return {{"*\\DRIVERS.IO", "*\\DRIVERS.IO.json"}, {11, 9, 10}};
    case 1: return {{"*.ini"}, {5, 3, 4}};
    case 2: return {{"*.XML"}, {8, 6, 7}};
    case 3: return {{"*.XML"}, {12, 13}};
    case 4: return {{"*.json"}, {33}};
    default: throw std::invalid_argument("");
  }
}

// Appends to the caller's list and returns that same list. An unknown kind adds nothing, and
// folders that do not exist are left out.
std::vector<std::string>& GetDriverFileFolders(int kind, std::vector<std::string>& folders) {
  DriverFileSpec driverFiles;
  try {
    driverFiles = GetDriverFileSpec(kind);
  } catch (const std::invalid_argument&) {
    return folders;
  }
  for (const int id : driverFiles.folderIds) {
    std::string path;
    if (GetDataFolderPath(id, path, false, true))
      folders.push_back(path);
  }
  return folders;
}

void GetDriverFiles(int kind, std::vector<std::string>& files, bool uniqueNames) {
  DriverFileSpec driverFiles;
  try {
    driverFiles = GetDriverFileSpec(kind);
  } catch (const std::invalid_argument&) {
    return;
  }
  std::vector<std::string> folders;
  GetDriverFileFolders(kind, folders);
  std::vector<std::string> collected;
  for (const auto& folder : folders) {
    for (const auto& pattern : driverFiles.patterns) {
      std::vector<std::string> found;
      try {
        // The try block encloses a single search, so a folder that fails for one pattern does not
        // end the search of the remaining patterns and folders.
        FindFiles(found, win::Utf8ToAnsi(folder), win::Utf8ToAnsi(pattern), false, true);
      } catch (const fs::filesystem_error&) {
        continue;  // an entry that cannot be listed is left out like a missing one
      }
      for (const auto& file : found)
        collected.push_back(win::AnsiToUtf8(file));
    }
  }
  if (!uniqueNames) {
    // This branch replaces what files held, while the one for unique names below adds to it.
    files = collected;
    return;
  }
  // Assigning by name overwrites the earlier entry: with a.ini in folders 5 and 4, the one from 4
  // remains. Names are compared byte by byte, so "A.ini" and "a.ini" both stay.
  std::map<std::string, std::string> byName;  // byte order, later folders win
  for (const auto& file : collected)
    byName[FileNamePart(file)] = file;
  for (const auto& [name, file] : byName)
    files.push_back(file);
}
