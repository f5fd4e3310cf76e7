#pragma once
// The suite's data folders: every folder id maps to a root and a sub-path.
// Roots: 0 the product data folder (common documents\Vyk\Zelvo), 1 the current
// folder, 2 and 4 the maker's common files folder (one view on Linux), 3 the
// maker's shared data (common documents\Vyk\Shared); see core/special_folders.h
// for where the common folders live. Paths are UTF-8 texts with "\" separators.
#include <string>
#include <vector>

struct DriverFileSpec {
  std::vector<std::string> patterns;  // "*" and "?" wildcards
  std::vector<int> folderIds;         // in search order
};

// False when the shell folder is not available; kinds above 4 give an empty root.
bool GetFolderRoot(unsigned int kind, std::string& root);
// True when something exists under the built path; path is unchanged for an
// unknown id or a missing root.
bool GetDataFolderPath(int id, const std::string& subFolder, std::string& path, bool create,
                       bool trailingSeparator);
bool GetDataFolderPath(int id, std::string& path, bool create, bool trailingSeparator);
// The first folder of the list that holds fileName (which may hold wildcards) wins.
bool FindDataFile(std::string& path, const std::vector<int>& folderIds, const std::string& fileName);
bool FindSettingsFile(std::string& path, const std::string& fileName);
bool FindDriverSettingsFile(std::string& path, const std::string& fileName);
std::vector<int> GetDataFolderIdList();
// Throws std::invalid_argument for a kind outside 0 to 4.
DriverFileSpec GetDriverFileSpec(int kind);
std::vector<std::string>& GetDriverFileFolders(int kind, std::vector<std::string>& folders);
// With uniqueNames, a file in a later folder hides one of the same name in an
// earlier folder, and the result is appended in name order.
void GetDriverFiles(int kind, std::vector<std::string>& files, bool uniqueNames);
