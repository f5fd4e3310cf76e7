#pragma once
// Path functions over the file-system library. Paths are narrow texts in the
// ANSI code page, with "\" (or "/") as separator; they reach the file system
// through win::ToSystemPath, and paths handed back use "\". A drive prefix such
// as "C:" is ordinary text here: "C:\a" is the relative path C:/a on Linux.
#include <string>
#include <vector>

// The file system's path (UTF-8, "/") as a narrow ANSI path with "\".
std::string SystemPathToAnsi(const std::string& systemPath);

bool FsIsDirectory(const std::string& path);
bool FsExists(const std::string& path);
// "." for a path ending in a separator.
std::string FsFileName(const std::string& path);
std::string FsParentPath(const std::string& path);
std::string FsRemoveExtension(const std::string& path);
std::string FsCurrentPath();
// True when a folder was created, false when it existed or could not be made.
bool FsCreateDirectories(const std::string& path);
// The relative form of path against base; path itself when they share nothing,
// or when the relative form climbs out of base and allowParent is false.
std::string FsRelativePath(const std::string& path, const std::string& base, bool allowParent);
// True when path lies below folder (case-sensitive, lexical); a folder is not inside itself.
bool FsIsInFolder(const std::string& path, const std::string& folder);
// Removes leading "./" elements and trailing "." elements.
std::string StripDotSegments(const std::string& path);

// The wildcard must match the whole path ("*\name", "*.xml"), ignoring case.
// Errors while listing an existing folder are thrown as the file-system error.
bool FindFiles(std::vector<std::string>& out, const std::string& folder, const std::string& wildcard,
               bool recursive, bool fullPath);
bool FindFilesInFolders(std::vector<std::string>& out, const std::vector<std::string>& folders,
                        const std::string& wildcard, bool recursive, bool fullPath, bool stopAtFirst);
// Copies the first folder's fileName into destFolder; never overwrites.
bool FsCopyFirstFound(const std::string& fileName, const std::vector<std::string>& folders,
                      const std::string& destFolder);
