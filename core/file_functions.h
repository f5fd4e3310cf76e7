#pragma once
// File and folder functions on paths held as CString in the ANSI code page.
// The path-text functions are pure and count only "\" as a separator. What
// reaches the file system goes through win::ToSystemPath ("\" becomes "/"), and
// paths read from it come back with "\". A drive prefix ("C:") is plain text:
// on Linux "C:\a" is the relative path C:/a. A network name "\\server\share"
// reaches the file system as //server/share, which Linux reads as /server/share.
#include "platform/mfc/cstring.h"
#include "platform/mfc/carray.h"
#include "platform/win/win_types.h"

#include <functional>

// Windows file attributes, as far as Linux can tell them: read-only is a file
// without write permission, hidden a name beginning with ".".
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// Access rights for HasFileAccess.
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD GENERIC_EXECUTE = 0x20000000u;
inline constexpr DWORD GENERIC_ALL = 0x10000000u;

// Path texts; a null path gives an empty result.
CString GetFolderFromPath(const char* path, BOOL withoutSeparator);
CString GetFileTitleFromPath(const char* path, BOOL withoutExtension);
CString RemoveExtension(const char* path);
BOOL HasExtension(const char* path);
CString GetExtension(const char* path, BOOL withDot);
void SetExtension(CString& path, const CString& ext, BOOL onlyWhenMissing);
CString WithExtension(const char* path, const CString& ext, BOOL onlyWhenMissing);
// Replaces lower-case occurrences, else upper-case ones; mixed case stays.
void ReplaceExtensionInText(CString& text, const CString& oldExt, const CString& newExt);
CString ReplaceExtensionInText(const char* text, const CString& oldExt, const CString& newExt);
CString GetTextBeforeSpace(const char* text);
// Drive ("C:"), folder with its trailing separator, name, extension with its ".";
// both "\" and "/" separate here, as in the run-time library.
void SplitPath(const char* path, CString& drive, CString& folder, CString& name, CString& ext);
CString CompactPathToLength(const char* path, int maxLength);
// The width of a text in pixels, as the window that shows it measures it.
using TextWidthMeasurer = std::function<int(const CString&)>;
// Drops leading folders (drive + "\...\" + the rest) until the path fits
// width pixels; the path unchanged when it fits, has no folder, or even
// drive + name + extension does not fit. Gives the shortest form tried when
// no folder is left.
CString CompactPathToWidth(const char* path, const TextWidthMeasurer& measure, int width);
// Path of "to" (a file) relative to "from" (a file when it has an extension,
// else a folder): ".\x" or "..\x"; FALSE when the two share no first element
// (different drives or servers). Elements compare with case, as Linux names do.
BOOL MakeRelativePathTo(const CString& from, const CString& to, CString& out);
BOOL EqualNoCase(const CString& a, const char* b);

// File names.
CString MakeValidFileName(const CString& name, BOOL replace, char replacement);
BOOL IsValidFileName(const char* name);
// A drive prefix ("C:\" or "C:/") keeps its colon; every other colon goes.
CString MakeValidPath(const CString& path, BOOL replace, char replacement);
BOOL HasNoLeadingDot(const char* name);
// folder\name.ext, or folder\name (n).ext with the first free n when unique is TRUE.
CString MakeUniqueFileName(const CString& folder, const CString& name, const CString& ext, BOOL fullPath,
                           BOOL unique);

// Tests, sizes and attributes.
// Whether name exists, in folder when one is given; "*" and "?" in the file
// name part match as patterns (case-sensitive, as the file system is).
BOOL FindFileInFolder(const char* name, const char* folder = nullptr);
BOOL IsDirectory(const char* path);
BOOL IsFolderReadOnly(const char* folder);
// Checked against the process's effective user and groups.
BOOL HasFileAccess(const char* path, DWORD desiredAccess);
// Throws CFileException* for failures other than denied access.
BOOL CanOpenFile(const char* path, UINT openFlags);
BOOL CanCreateFile(const char* path);
LONGLONG GetFileSize64(const char* path);
BOOL SetReadOnly(const char* path, BOOL readOnly);
BOOL ClearFileAttributes(const char* path, DWORD mask);
// Hands path to the desktop's opener (xdg-open).
BOOL OpenWithShell(const char* path);

// Searching.
CString FindFirstFileInFolder(const CString& folder, const CString& pattern);
BOOL FindFilesRecursive(CStringArray& out, const CString& folder, const CString& pattern, BOOL recursive,
                        BOOL fullPath);
BOOL ListSubfolders(CStringArray& out, const CString& folder, const CString& pattern, BOOL recursive,
                    BOOL fullPath);
CString GetTempFolder();
// See core/special_folders.h for where each folder lives.
BOOL GetSpecialFolder(int csidl, const CString& subPath, CString& out, BOOL create);

// Creating, copying and deleting.
// The path must start from an existing root: its drive ("C:", a folder of that
// name here) or, on Linux, "\" alone; relative and network paths give FALSE.
BOOL CreateFolderPath(const CString& path);
// Also accepts "\\server\share\..." when \\server\share exists as a folder
// (//server/share, that is /server/share on Linux).
BOOL CreateFolderPathEx(const CString& path);
void DeleteFolderTree(const char* folder);
// Moves path to the user's trash (the desktop's trash folder layout); the
// owner window is not used, nothing asks for confirmation.
bool DeleteToRecycleBin(const CString& path, void* owner);
BOOL CopyFolder(const CString& source, const CString& target, BOOL recursive);
BOOL CopyFolderTree(const CString& source, const CString& target, BOOL recursive, BOOL stopOnError,
                    CString& failedPath);
