/*
 * Edits Windows-style path texts and carries out file operations on them through POSIX calls and
 * boost::filesystem. The text functions work on the string alone, while paths bound for the disk
 * pass through Sys first. Searching, recursive deletion and recursive copying share ListFolder for
 * reading a folder, and the folder-creating functions share CollectMissingFolders and MakeFolder.
 * Failures come back mainly as FALSE, -1 or an empty result; CanOpenFile throws for causes other
 * than refused access.
 */
#include "core/file_functions.h"

#include "core/combine_path.h"
#include "core/fs_paths.h"
#include "core/special_folders.h"
#include "core/time_text.h"
#include "platform/mfc/cexception.h"
#include "platform/mfc/cfile.h"
#include "platform/win/codepage.h"
#include "platform/win/read_only.h"
#include "platform/kernel/thread.h"

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = boost::filesystem;

namespace {

// Null becomes an empty text first, because a std::string_view cannot be built from a null
// pointer.
std::string Sys(const char* path) {
  return win::ToSystemPath(std::string_view(path ? path : ""));
}

// Counterpart of Sys for what the file system returns. ListFolder sends bare file names through it
// and joins them to the caller's own folder text.
CString FromSys(const fs::path& path) {
  return CString(SystemPathToAnsi(path.string()));
}

// Gives -1 when there is no "\", so separator + 1 is the start of the last name in both cases.
int LastSeparator(const CString& path) {
  return path.ReverseFind('\\');
}

// The last "." when it comes after the last "\", else -1.
int ExtensionDot(const CString& path) {
  // In "a.b\c" the dot is at 1 and the separator at 3, so the dot belongs to a folder name and the
  // result is -1. With neither present both are -1, which also gives -1.
  const int dot = path.ReverseFind('.');
  return dot > LastSeparator(path) ? dot : -1;
}

// Makes one pass over the text for each listed character, either substituting or removing it. The
// replacement is ignored when replace is FALSE, and one that is itself in the list stays in the
// result.
CString Replaced(const CString& text, const char* characters, BOOL replace, char replacement) {
  CString result = text;
  for (const char* c = characters; *c; ++c) {
    if (replace)
      result.Replace(*c, replacement);
    else
      result.Remove(*c);
  }
  return result;
}

// lstat does not follow links, so a link whose target is gone still counts as an existing name.
bool PathExists(const std::string& systemPath) {
  struct stat info {};
  return lstat(systemPath.c_str(), &info) == 0;
}

// stat follows links, so a link to a folder counts as a folder here.
bool IsFolder(const std::string& systemPath) {
  struct stat info {};
  return stat(systemPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

struct FolderEntry {
  CString name;
  CString path;  // folder + "\" + name
  bool isFolder = false;
};

// The entries of folder whose names match pattern, in the order the system lists them.
std::vector<FolderEntry> ListFolder(const CString& folder, const CString& pattern) {
  std::vector<FolderEntry> entries;
  boost::system::error_code error;
  // A missing or unreadable folder gives an empty list, which callers cannot tell from a folder
  // without matches. The iterator itself leaves out "." and "..".
  fs::directory_iterator it(Sys(folder), error);
  if (error)
    return entries;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    const CString name = FromSys(it->path().filename());
    if (!MatchWildcard(name.View(), pattern.View()))
      continue;
    // The status has its own error variable: an entry whose status cannot be read is listed as not
    // a folder, and the loop's error keeps describing the iteration alone.
    boost::system::error_code statusError;
    entries.push_back({name, folder + "\\" + name, fs::is_directory(it->path(), statusError)});
    if (error)
      break;
  }
  return entries;
}

// Existing attributes in Windows terms, or INVALID when the path cannot be read.
constexpr DWORD kInvalidAttributes = 0xFFFFFFFFu;

DWORD FileAttributes(const char* path) {
  struct stat info {};
  const std::string system = Sys(path);
  // The null test comes before stat because Sys turns null into an empty text. stat follows links,
  // so the attributes are those of the target.
  if (path == nullptr || stat(system.c_str(), &info) != 0)
    return kInvalidAttributes;
  DWORD attributes = 0;
  if (S_ISDIR(info.st_mode))
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (win::IsReadOnlyMode(info.st_mode))
    attributes |= FILE_ATTRIBUTE_READONLY;
  // rfind with start 0 can match at position 0 alone, so this tests for a leading dot. A read-only
  // folder named ".cfg" ends up with 0x10 | 0x01 | 0x02 = 0x13.
  if (fs::path(system).filename().string().rfind('.', 0) == 0)
    attributes |= FILE_ATTRIBUTE_HIDDEN;
  // NORMAL stands for "no other attribute" and is therefore not combined with the bits above.
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// Only read-only can be changed here; asking to change hidden fails honestly.
BOOL SetFileAttributes(const char* path, DWORD attributes) {
  const DWORD current = FileAttributes(path);
  if (current == kInvalidAttributes)
    return FALSE;
  // The caller must pass the hidden bit as it currently is, so attributes are best built from
  // FileAttributes plus or minus the read-only bit. The remaining bits have no effect.
  if ((attributes & FILE_ATTRIBUTE_HIDDEN) != (current & FILE_ATTRIBUTE_HIDDEN))
    return FALSE;
  struct stat info {};
  const std::string system = Sys(path);
  if (stat(system.c_str(), &info) != 0)
    return FALSE;
  // The mask 07777 keeps the permission and special bits and drops the file type, which is part of
  // st_mode but not of what chmod takes. This is why the mode is read again: the attribute bits do
  // not carry it.
  const mode_t mode = win::WithReadOnly(info.st_mode & 07777, (attributes & FILE_ATTRIBUTE_READONLY) != 0);
  return chmod(system.c_str(), mode) == 0;
}

// Missing folders of path's chain, deepest first, up to the first existing one.
// Empty when no ancestor exists at all.
bool CollectMissingFolders(const CString& start, std::vector<CString>& missing) {
  // Climbs from start towards the root. With "\a" existing, "\a\b\c" collects "\a\b\c" and then
  // "\a\b". A parent is shorter than its child, so the climb ends; a name without a separator has
  // an empty parent, and if that is no folder either the result is false.
  CString folder = start;
  while (!IsDirectory(folder)) {
    if (folder.IsEmpty())
      return false;
    missing.push_back(folder);
    const CString parent = GetFolderFromPath(folder, TRUE);
    if (parent == folder)
      return false;
    folder = parent;
  }
  return true;
}

// Makes a single level, so the parent must exist already, and a folder that is already there
// counts as failure. The process's umask reduces the 0777.
bool MakeFolder(const CString& folder) {
  return mkdir(Sys(folder).c_str(), 0777) == 0;
}

BOOL CreateMissingFolders(const CString& path) {
  std::vector<CString> missing;
  if (!CollectMissingFolders(path, missing))
    return FALSE;
  // The list is deepest first, so walking it backwards makes parents before their children. After
  // a failure the folders made so far stay.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!MakeFolder(*it))
      return FALSE;
  }
  return TRUE;
}

// The root a path must start from: its drive, or "\" for a path that starts
// with one separator (a Linux absolute path).
CString PathRoot(const CString& path) {
  // "C:\a" gives "C:", "\home\x" gives "\", while "\\server\share" and "a\b" give an empty root,
  // which the callers take as a refusal or as a hint to try the network form.
  CString drive, folder, name, ext;
  SplitPath(path, drive, folder, name, ext);
  if (!drive.IsEmpty())
    return drive;
  const bool rooted = path.GetLength() > 0 && (path[0] == '\\' || path[0] == '/');
  const bool network = path.GetLength() > 1 && (path[1] == '\\' || path[1] == '/');
  return rooted && !network ? CString("\\") : CString();
}

std::string UrlEncodePath(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string result;
  // The unsigned type matters: a byte above 0x7F would be negative as a signed char, which
  // std::isalnum does not accept and which would index hex outside its range.
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::string_view("/-_.~").find(static_cast<char>(c)) != std::string_view::npos) {
      result += static_cast<char>(c);
    } else {
      result += '%';
      // High half first, then low half: a space, 0x20, becomes "%20". Text is encoded byte by
      // byte, so a character of several bytes gives several such groups.
      result += hex[c >> 4];
      result += hex[c & 15];
    }
  }
  return result;
}

// Stays empty when the data folder is unknown, so that the caller can stop instead of using
// "/Trash" at the file system's root.
std::string TrashFolder() {
  const std::string data = GetShellFolderPath(CSIDL_LOCAL_APPDATA);
  return data.empty() ? std::string() : data + "/Trash";
}

}  // namespace

// "C:\a\b.txt" gives "C:\a" or "C:\a\". A text without "\" has no folder part and gives an empty
// result.
CString GetFolderFromPath(const char* path, BOOL withoutSeparator) {
  const CString text = path;
  const int separator = LastSeparator(text);
  if (separator < 0)
    return {};
  return text.Left(withoutSeparator ? separator : separator + 1);
}

CString GetFileTitleFromPath(const char* path, BOOL withoutExtension) {
  const CString text = path;
  const int separator = LastSeparator(text);
  if (separator < 0)
    return text;
  const int dot = ExtensionDot(text);
  // The dot lies behind the separator here, so the length cannot be negative. In "C:\a\b.txt" the
  // separator is at 4 and the dot at 6, giving Mid(5, 1) = "b".
  if (withoutExtension && dot >= 0)
    return text.Mid(separator + 1, dot - separator - 1);
  return text.Mid(separator + 1);
}

// Cuts at the last dot alone: "a.tar.gz" becomes "a.tar".
CString RemoveExtension(const char* path) {
  const CString text = path;
  const int dot = ExtensionDot(text);
  return dot >= 0 ? text.Left(dot) : text;
}

// A dot at the very end counts too: "name." has an extension here, although GetExtension without
// the dot returns an empty text for it.
BOOL HasExtension(const char* path) {
  return path != nullptr && ExtensionDot(path) >= 0;
}

CString GetExtension(const char* path, BOOL withDot) {
  const CString text = path;
  const int dot = ExtensionDot(text);
  if (dot < 0)
    return {};
  return text.Mid(withDot ? dot : dot + 1);
}

// The new extension may come with or without its dot: "bak" and ".bak" both turn "a\b.txt" into
// "a\b.bak". An empty one just strips the old extension.
void SetExtension(CString& path, const CString& ext, BOOL onlyWhenMissing) {
  if (onlyWhenMissing && HasExtension(path))
    return;
  path = RemoveExtension(path);
  if (ext.IsEmpty())
    return;
  if (ext[0] != '.')
    path += '.';
  path += ext;
}

CString WithExtension(const char* path, const CString& ext, BOOL onlyWhenMissing) {
  CString result = path;
  SetExtension(result, ext, onlyWhenMissing);
  return result;
}

// Works on the whole text, not just its end, so it suits lists such as file filters. Both
// extensions get a dot if they lack one; an empty newExt therefore becomes "." and leaves "a."
// from "a.txt".
void ReplaceExtensionInText(CString& text, const CString& oldExt, const CString& newExt) {
  CString from = oldExt;
  CString to = newExt;
  if (from.IsEmpty() || from[0] != '.')
    from.Insert(0, '.');
  if (to.IsEmpty() || to[0] != '.')
    to.Insert(0, '.');
  // The new extension takes the case of the one found. For "a.txt|b.TXT" and txt to bak, the
  // lower-case pass replaces one occurrence and returns, so ".TXT" stays.
  if (text.Replace(from.MakeLower(), to.MakeLower()) > 0)
    return;
  text.Replace(from.MakeUpper(), to.MakeUpper());
}

CString ReplaceExtensionInText(const char* text, const CString& oldExt, const CString& newExt) {
  CString result = text;
  ReplaceExtensionInText(result, oldExt, newExt);
  return result;
}

// Without a space the whole text comes back; a leading space gives an empty result.
CString GetTextBeforeSpace(const char* text) {
  const CString whole = text;
  const int space = whole.Find(' ');
  return space < 0 ? whole : whole.Left(space);
}

// Cuts pieces off the front, so that the four outputs joined together give the input again.
// "C:\a.b\c.txt" becomes "C:", "\a.b\", "c" and ".txt".
void SplitPath(const char* path, CString& drive, CString& folder, CString& name, CString& ext) {
  CString rest = path;
  drive.Empty();
  if (rest.GetLength() >= 2 && rest[1] == ':') {
    drive = rest.Left(2);
    rest = rest.Mid(2);
  }
  const int separator = std::max(rest.ReverseFind('\\'), rest.ReverseFind('/'));
  folder = rest.Left(separator + 1);
  rest = rest.Mid(separator + 1);
  // The folder is gone from rest by now, so a dot in a folder name cannot be mistaken for the
  // start of the extension.
  const int dot = rest.ReverseFind('.');
  name = dot < 0 ? rest : rest.Left(dot);
  ext = dot < 0 ? CString() : rest.Mid(dot);
}

// Replaces leading folders by "..." until the text fits or no separator is left, so the result can
// still exceed maxLength; the last name is not shortened. With maxLength 12, "C:\aa\bb\c.txt" (14)
// becomes "C:\...\bb\c.txt" (15) and then "C:\...\c.txt" (12).
CString CompactPathToLength(const char* path, int maxLength) {
  CString text = path;
  const int first = text.Find('\\');
  if (first < 0)
    return text;
  int cut = first;
  while (text.GetLength() > maxLength) {
    const int next = text.Find('\\', cut + 1);
    if (next < 0)
      break;
    text = text.Left(first + 1) + "..." + text.Mid(next);
    // Moves to the separator right behind the "...": with first = 2 the dots fill 3 to 5 and that
    // separator is at 6. The next search then starts at the following folder and not at the dots.
    cut = first + 4;
  }
  return text;
}

CString CompactPathToWidth(const char* path, const TextWidthMeasurer& measure, int width)
{
    const CString whole = path ? path : "";
    CString drive, folder, name, ext;
    SplitPath(whole, drive, folder, name, ext);
    if (folder.IsEmpty())
        return whole;
    // The leading separator has to go: compact adds its own, and the first round would otherwise
    // remove just this separator instead of a folder.
    if (folder[0] == '\\')
        folder = folder.Mid(1);
    if (measure(whole) <= width || measure(drive + name + ext) > width)
        return whole;
    CString compact;
    // The whole path is known not to fit, so one folder is dropped before measuring again.
    // "C:\a\b\f.txt" is tried as "C:\...\b\f.txt", then as "C:\...\f.txt". A folder part written
    // with "/" has no "\" to find and goes in one step.
    do {
        const int next = folder.Find('\\');
        folder = next < 0 ? CString() : folder.Mid(next + 1);
        compact = drive + "\\...\\" + folder + name + ext;
    } while (!folder.IsEmpty() && measure(compact) > width);
    return compact;
}

namespace {

// The extra round at i == GetLength() adds the last element. "a\b\" gives "a", "b" and an empty
// one, and an empty text gives one empty element, so the result has at least one.
std::vector<CString> SplitElements(const CString& path) {
  std::vector<CString> elements;
  int start = 0;
  for (int i = 0; i <= path.GetLength(); ++i) {
    if (i == path.GetLength() || path[i] == '\\') {
      elements.push_back(path.Mid(start, i - start));
      start = i + 1;
    }
  }
  return elements;
}

}  // namespace

// Skips the shared leading elements, goes up once for each element left in base and then down into
// target. From "C:\a\b\x.txt" to "C:\a\c\y.txt" two elements are shared, giving "..\c\y.txt".
// Since out is emptied first, it must not be the same object as from or to; it stays empty on
// FALSE.
BOOL MakeRelativePathTo(const CString& from, const CString& to, CString& out) {
  out.Empty();
  std::vector<CString> base = SplitElements(from);
  const std::vector<CString> target = SplitElements(to);
  // A folder whose own name contains a dot is taken for a file unless it ends in "\": in "C:\a.b\"
  // the dot lies before the last separator and so is no extension.
  if (!GetExtension(from, FALSE).IsEmpty())
    base.pop_back();  // from names a file: start from its folder
  if (!base.empty() && base.back().IsEmpty())
    base.pop_back();  // a trailing separator
  std::size_t common = 0;
  // The bound common + 1 keeps the last element of target out of the comparison, so the result
  // still names the file when the rest of the path is shared.
  while (common < base.size() && common + 1 < target.size() && base[common] == target[common])
    ++common;
  if (common == 0)
    return FALSE;
  CString result = common == base.size() ? CString(".\\") : CString();
  for (std::size_t i = common; i < base.size(); ++i)
    result += "..\\";
  for (std::size_t i = common; i < target.size(); ++i)
    result += target[i] + (i + 1 < target.size() ? "\\" : "");
  out = result;
  return TRUE;
}

BOOL EqualNoCase(const CString& a, const char* b) {
  return a.CompareNoCase(b ? b : "") == 0;
}

// Both separators are in the list, so this takes a bare name and not a path. "a:b?" becomes "a_b_"
// with "_" as replacement, or "ab" when removing.
CString MakeValidFileName(const CString& name, BOOL replace, char replacement) {
  return Replaced(name, "\\?*/&:><\"|", replace, replacement);
}

// A name is valid when removing the forbidden characters changes nothing. The 0 is unused, because
// replace is FALSE.
BOOL IsValidFileName(const char* name) {
  const CString text = name;
  return !text.IsEmpty() && MakeValidFileName(text, FALSE, 0) == text;
}

// The separator is looked up after the first pass, since removing characters shifts positions.
// "C:\a:b" has it at 2, so "C:\" is kept and the rest becomes "ab"; "C:a" has no separator and
// loses its colon.
CString MakeValidPath(const CString& path, BOOL replace, char replacement) {
  CString result = Replaced(path, "?*><\"|", replace, replacement);
  const int separator = result.FindOneOf("\\/");
  const int keep = separator == 2 ? 3 : 0;  // a drive prefix such as C:\ stays
  return result.Left(keep) + Replaced(result.Mid(keep), ":", replace, replacement);
}

BOOL HasNoLeadingDot(const char* name) {
  return name != nullptr && name[0] != '\0' && name[0] != '.';
}

// ext comes without its dot, which the format adds. If "a.txt" and "a (1).txt" exist, the result
// is "a (2).txt". Nothing is created on disk, and with unique FALSE the disk is not consulted.
CString MakeUniqueFileName(const CString& folder, const CString& name, const CString& ext, BOOL fullPath,
                           BOOL unique) {
  CString fileName;
  fileName.Format("%s.%s", name.GetString(), ext.GetString());
  CString path;
  path.Format("%s\\%s", folder.GetString(), fileName.GetString());
  // Exact existence: names may hold "*" or "?" here, which must not match as patterns.
  for (int n = 1; unique && PathExists(Sys(path)); ++n) {
    fileName.Format("%s (%d).%s", name.GetString(), n, ext.GetString());
    path.Format("%s\\%s", folder.GetString(), fileName.GetString());
  }
  return fullPath ? path : fileName;
}

BOOL FindFileInFolder(const char* name, const char* folder) {
  if (name == nullptr && folder == nullptr)
    return FALSE;
  if (name == nullptr)
    return IsDirectory(folder);  // every entry of a folder: at least "." is found
  // The folder is joined to the name rather than made the current folder.
  const CString path = folder ? CString(folder) + "\\" + name : CString(name);
  // Wildcards are looked for in the last part alone; in the folder part "*" and "?" are ordinary
  // characters.
  const CString fileName = GetFileTitleFromPath(path, FALSE);
  if (fileName.FindOneOf("*?") < 0)
    return PathExists(Sys(path));
  const int separator = LastSeparator(path);
  const CString parent = separator < 0 ? CString(".") : path.Left(separator);
  return !ListFolder(parent, fileName).empty();
}

BOOL IsDirectory(const char* path) {
  return path != nullptr && IsFolder(Sys(path));
}

// Finds out by creating and removing a probe file instead of reading permission bits. A missing
// folder or a read-only mount therefore counts as read-only as well, and so does a probe that
// cannot be removed.
BOOL IsFolderReadOnly(const char* folder) {
  if (folder == nullptr)
    return TRUE;
  const std::string probe = Sys((CString(folder) + "\\~1BBC170.tmp").GetString());
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0)
    return TRUE;
  close(fd);
  return unlink(probe.c_str()) == 0 ? FALSE : TRUE;
}

BOOL HasFileAccess(const char* path, DWORD desiredAccess) {
  if (path == nullptr)
    return FALSE;
  // Maps the generic rights to access bits, GENERIC_ALL setting all three. The requested bits must
  // be granted together; when none of the four rights is given, just the existence of the path is
  // tested.
  int mode = 0;
  if (desiredAccess & (GENERIC_READ | GENERIC_ALL))
    mode |= R_OK;
  if (desiredAccess & (GENERIC_WRITE | GENERIC_ALL))
    mode |= W_OK;
  if (desiredAccess & (GENERIC_EXECUTE | GENERIC_ALL))
    mode |= X_OK;
  return faccessat(AT_FDCWD, Sys(path).c_str(), mode == 0 ? F_OK : mode, AT_EACCESS) == 0;
}

BOOL CanOpenFile(const char* path, UINT openFlags) {
  CFile file;
  CFileException error;
  if (file.Open(path, openFlags, &error)) {
    file.Close();
    return TRUE;
  }
  if (error.m_cause == CFileException::accessDenied || error.m_cause == CFileException::sharingViolation)
    return FALSE;
  // Thrown as a pointer in the MFC manner, so whoever catches it takes over the object.
  throw new CFileException(error.m_cause, error.m_lOsError, path);
}

// An existing file answers TRUE without being opened. Otherwise the missing folders and the file
// are really made and then removed again.
BOOL CanCreateFile(const char* path) {
  if (FindFileInFolder(path))
    return TRUE;
  std::vector<CString> missing;
  if (!CollectMissingFolders(GetFolderFromPath(path, TRUE), missing))
    return FALSE;
  // Counts the folders made, top level first. If missing is "\a\b\c", "\a\b" and just "\a\b" could
  // be made, created is 1 and the clean-up starts at index 2 - 1 = 1, which removes "\a\b" alone.
  std::size_t created = 0;
  for (auto it = missing.rbegin(); it != missing.rend() && MakeFolder(*it); ++it)
    ++created;
  bool fileCreated = false;
  if (created == missing.size()) {
    const std::string system = Sys(path);
    const int fd = open(system.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd >= 0) {
      close(fd);
      unlink(system.c_str());
      fileCreated = true;
    }
  }
  // Remove what was made, deepest first: the last `created` of the top-down order.
  for (std::size_t i = missing.size() - created; i < missing.size(); ++i)
    rmdir(Sys(missing[i]).c_str());
  return created == missing.size() && fileCreated;
}

// Gives -1 for null, a missing path and a folder, so 0 means an existing empty file.
LONGLONG GetFileSize64(const char* path) {
  struct stat info {};
  if (path == nullptr || stat(Sys(path).c_str(), &info) != 0 || S_ISDIR(info.st_mode))
    return -1;
  return static_cast<LONGLONG>(info.st_size);
}

BOOL SetReadOnly(const char* path, BOOL readOnly) {
  const DWORD attributes = FileAttributes(path);
  if (attributes == kInvalidAttributes)
    return FALSE;
  // When the state is already right no chmod is attempted, so this succeeds even where the process
  // may not change the mode.
  if (((attributes & FILE_ATTRIBUTE_READONLY) != 0) == (readOnly != FALSE))
    return TRUE;
  // The other attributes are handed back as read, because SetFileAttributes refuses a changed
  // hidden bit.
  return SetFileAttributes(path, readOnly ? attributes | FILE_ATTRIBUTE_READONLY
                                          : attributes & ~FILE_ATTRIBUTE_READONLY);
}

// FALSE also when none of the bits in mask is set, so it means "nothing was cleared" and not
// necessarily an error. A mask that includes a set hidden bit fails in SetFileAttributes.
BOOL ClearFileAttributes(const char* path, DWORD mask) {
  if (path == nullptr || !FindFileInFolder(path))
    return FALSE;
  const DWORD attributes = FileAttributes(path);
  if (attributes == kInvalidAttributes || (attributes & mask) == 0)
    return FALSE;
  return SetFileAttributes(path, attributes & ~mask);
}

BOOL OpenWithShell(const char* path) {
  if (path == nullptr)
    return FALSE;
  // argv needs writable char pointers, hence the local copies. The path goes over as one argument
  // without a command line being parsed, so spaces need no quoting.
  std::string target = Sys(path);
  char program[] = "xdg-open";
  char* argv[] = {program, target.data(), nullptr};
  pid_t pid = 0;
  // Returns an error number directly instead of setting errno. Success means that the opener was
  // started, not that it could show the file. The reaper thread copies pid, since this function
  // returns before the thread ends.
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
    return FALSE;
  // The opener runs on its own; reap it without making the caller wait.
  vyk::kernel::StartThread("Opener reaper", [pid] { waitpid(pid, nullptr, 0); }).detach();
  return TRUE;
}

// "First" is in the system's listing order, which is not sorted.
CString FindFirstFileInFolder(const CString& folder, const CString& pattern) {
  for (const auto& entry : ListFolder(folder, pattern)) {
    if (!entry.isFolder)
      return entry.path;
  }
  return {};
}

namespace {

// Kept apart from ListSubfolders so that deeper levels add to out instead of clearing it. A folder
// comes before its own subfolders, and one that does not match pattern is not entered either.
void AppendSubfolders(CStringArray& out, const CString& folder, const CString& pattern, BOOL recursive,
                      BOOL fullPath) {
  for (const auto& entry : ListFolder(folder, pattern)) {
    if (!entry.isFolder)
      continue;
    out.Add(fullPath ? entry.path : entry.name);
    if (recursive)
      AppendSubfolders(out, entry.path, pattern, recursive, fullPath);
  }
}

}  // namespace

BOOL ListSubfolders(CStringArray& out, const CString& folder, const CString& pattern, BOOL recursive,
                    BOOL fullPath) {
  out.RemoveAll();
  AppendSubfolders(out, folder, pattern, recursive, fullPath);
  return out.GetSize() > 0;
}

BOOL FindFilesRecursive(CStringArray& out, const CString& folder, const CString& pattern, BOOL recursive,
                        BOOL fullPath) {
  out.RemoveAll();
  CStringArray folders;
  folders.Add(folder);
  if (recursive) {
    CStringArray below;
    // The subfolders are gathered with full paths whatever fullPath says, because they are listed
    // next. The caller's pattern applies to files alone.
    ListSubfolders(below, folder, "*.*", TRUE, TRUE);
    folders.Append(below);
  }
  for (INT_PTR i = 0; i < folders.GetSize(); ++i) {
    for (const auto& entry : ListFolder(folders[i], pattern)) {
      if (!entry.isFolder)
        out.Add(fullPath ? entry.path : entry.name);
    }
  }
  return out.GetSize() > 0;
}

// Ends with a separator so that a file name can be appended directly; empty when the system names
// no usable folder.
CString GetTempFolder() {
  boost::system::error_code error;
  const fs::path folder = fs::temp_directory_path(error);
  return error ? CString() : FromSys(folder) + "\\";
}

BOOL GetSpecialFolder(int csidl, const CString& subPath, CString& out, BOOL create) {
  const std::string folder = GetShellFolderPath(create ? csidl | CSIDL_FLAG_CREATE : csidl);
  if (folder.empty())
    return FALSE;
  // out is filled before the test, so the caller gets the path even when FALSE means that the
  // folder does not exist. It is left untouched when the base folder is unknown.
  out = CombinePath(FromSys(folder), subPath);
  if (IsDirectory(out))
    return TRUE;
  if (!create)
    return FALSE;
  boost::system::error_code error;
  fs::create_directories(Sys(out), error);
  return !error && IsDirectory(out);
}

BOOL CreateFolderPath(const CString& path) {
  if (IsDirectory(path))
    return TRUE;
  // The root is tested first so that a path with a missing drive folder fails before anything is
  // created.
  const CString root = PathRoot(path);
  if (root.IsEmpty() || !IsDirectory(root))
    return FALSE;
  return CreateMissingFolders(path);
}

BOOL CreateFolderPathEx(const CString& path) {
  if (IsDirectory(path))
    return TRUE;
  const CString root = PathRoot(path);
  if (!root.IsEmpty() && IsDirectory(root))
    return CreateMissingFolders(path);
  if (path.Left(2) != "\\\\")
    return FALSE;
  // For "\\srv\share\a" serverEnd is 5 and shareEnd is 11, so Left(11) = "\\srv\share" must exist.
  // Server and share are not created here, just the folders below them.
  const int serverEnd = path.Find('\\', 2);
  if (serverEnd < 0)
    return FALSE;
  const int shareEnd = path.Find('\\', serverEnd + 1);
  if (shareEnd < 0 || !IsDirectory(path.Left(shareEnd)))
    return FALSE;
  return CreateMissingFolders(path);
}

// Empties the folder but leaves the folder itself. Results are not checked: what cannot be deleted
// stays, and the loop goes on with the rest.
void DeleteFolderTree(const char* folder) {
  CString base = folder;
  if (base.IsEmpty() || base[base.GetLength() - 1] != '\\')
    base += '\\';
  base = base.Left(base.GetLength() - 1);
  for (const auto& entry : ListFolder(base, "*.*")) {
    if (entry.isFolder) {
      // The contents go first, because rmdir removes empty folders alone.
      DeleteFolderTree(entry.path);
      rmdir(Sys(entry.path).c_str());
    } else {
      unlink(Sys(entry.path).c_str());
    }
  }
}

bool DeleteToRecycleBin(const CString& path, void* /*owner*/) {
  const std::string source = Sys(path);
  const std::string trash = TrashFolder();
  if (trash.empty() || !PathExists(source))
    return false;
  boost::system::error_code error;
  // Errors are not examined here; if a folder is missing afterwards, opening the info file or the
  // rename below fails instead.
  fs::create_directories(trash + "/files", error);
  fs::create_directories(trash + "/info", error);
  // The stored path must be absolute, so that it still holds when the current folder is another
  // one.
  const fs::path absolute = fs::absolute(source);
  const std::string name = absolute.filename().string();
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  // Tries "a.txt", then "a.txt.2", "a.txt.3" and so on, up to 9999.
  for (int n = 1; n < 10000; ++n) {
    const std::string trashName = n == 1 ? name : name + "." + std::to_string(n);
    const std::string info = trash + "/info/" + trashName + ".trashinfo";
    // O_EXCL makes creating the info file the reservation of the name: if it is already taken, by
    // another process too, the call fails with EEXIST and the next number is tried.
    const int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
      if (errno == EEXIST)
        continue;
      return false;
    }
    const std::string text =
        "[Trash Info]\nPath=" + UrlEncodePath(absolute.string()) + "\nDeletionDate=" + stamp + "\n";
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    // The info file is complete before the item moves. rename does not cross file systems; in that
    // case the info file is removed again, the source stays where it was and the result is false.
    if (written && rename(source.c_str(), (trash + "/files/" + trashName).c_str()) == 0)
      return true;
    unlink(info.c_str());
    return false;
  }
  return false;
}

BOOL CopyFolder(const CString& source, const CString& target, BOOL recursive) {
  CString discarded;
  return CopyFolderTree(source, target, recursive, FALSE, discarded);
}

// target must already exist, while sub-folders below it are created on the way. Existing files are
// overwritten. Without recursive, sub-folders are skipped and do not count as failures.
BOOL CopyFolderTree(const CString& source, const CString& target, BOOL recursive, BOOL stopOnError,
                    CString& failedPath) {
  if (!IsDirectory(target))
    return FALSE;
  BOOL result = TRUE;
  for (const auto& entry : ListFolder(source, "*.*")) {
    const CString destination = target + "\\" + entry.name;
    BOOL ok = TRUE;
    if (!entry.isFolder) {
      boost::system::error_code error;
      fs::copy_file(Sys(entry.path), Sys(destination), fs::copy_option::overwrite_if_exists, error);
      ok = !error;
    } else if (recursive) {
      if (!CreateFolderPathEx(destination)) {
        failedPath = entry.path;
        ok = FALSE;
      } else {
        ok = CopyFolderTree(entry.path, destination, TRUE, stopOnError, failedPath);
      }
    }
    if (ok)
      continue;
    if (result && !entry.isFolder)
      failedPath = entry.path;  // a failed sub-folder has set it already
    result = FALSE;
    // A failed sub-folder makes ok FALSE at this level too, so stopping carries through the whole
    // recursion. Otherwise the copy goes on and result remembers the failure.
    if (stopOnError)
      break;
  }
  return result;
}
