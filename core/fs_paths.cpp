/*
 * Turns narrow ANSI paths into boost paths with ToFs, works on those and turns the results back
 * with FromFs. Calls that ask the disk about one path pass an error_code, so a failure becomes
 * false, an empty text or the unchanged input. FindMatching uses the throwing forms, so its
 * listing errors leave FindFiles and FindFilesInFolders as exceptions. StripDotSegments works on
 * text alone and prepares both sides for FsIsInFolder.
 */
#include "core/fs_paths.h"

#include "core/time_text.h"
#include "platform/win/codepage.h"

#include <boost/filesystem.hpp>

#include <algorithm>

namespace fs = boost::filesystem;

std::string SystemPathToAnsi(const std::string& systemPath) {
  std::string path = win::Utf8ToAnsi(systemPath);
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

namespace {

fs::path ToFs(const std::string& path) {
  return fs::path(win::ToSystemPath(std::string_view(path)));
}

std::string FromFs(const fs::path& path) {
  return SystemPathToAnsi(path.string());
}

// Other types count as existing, even type_unknown, which boost reports for an entry that is there
// but cannot be examined.
bool ExistsStatus(const fs::file_status& status) {
  return status.type() != fs::status_error && status.type() != fs::file_not_found;
}

}  // namespace

bool FsIsDirectory(const std::string& path) {
  boost::system::error_code error;
  return fs::is_directory(ToFs(path), error);
}

bool FsExists(const std::string& path) {
  boost::system::error_code error;
  return ExistsStatus(fs::status(ToFs(path), error));
}

std::string FsFileName(const std::string& path) {
  return FromFs(ToFs(path).filename());
}

std::string FsParentPath(const std::string& path) {
  return FromFs(ToFs(path).parent_path());
}

// Takes off the last extension only: "a.tar.gz" becomes "a.tar".
std::string FsRemoveExtension(const std::string& path) {
  return FromFs(ToFs(path).replace_extension());
}

std::string FsCurrentPath() {
  boost::system::error_code error;
  const fs::path current = fs::current_path(error);
  return error ? std::string() : FromFs(current);
}

bool FsCreateDirectories(const std::string& path) {
  boost::system::error_code error;
  const bool created = fs::create_directories(ToFs(path), error);
  return !error && created;
}

std::string FsRelativePath(const std::string& path, const std::string& base, bool allowParent) {
  boost::system::error_code error;
  // Resolves symbolic links and takes relative arguments against the current folder, so the answer
  // depends on the disk as well as on the two texts.
  const fs::path relative = fs::relative(ToFs(path), ToFs(base), error);
  if (error)
    return path;
  const std::string r = FromFs(relative);
  if (r.empty())
    return path;
  if (!allowParent && r.size() > 2 && r.compare(0, 2, "..") == 0)
    return path;
  return r;
}

namespace {

bool IsDotSeparator(char c) {
  return c == '\\' || c == '/';
}

// A line ends at '\n', '\r' or '\f': the dot segments of each line are
// stripped on their own.
bool IsLineEnd(char c) {
  return c == '\n' || c == '\r' || c == '\f';
}

// One line: the "./" segments it begins with, then the run of '.', '/' and
// '\\' it ends with from its first '.' that no other '.' follows directly
// ("x/./." and "x." end "x/" and "x"; "x/.." ends "x/.").
void StripLineDots(std::string_view line, std::string& out) {
  std::size_t begin = 0;
  while (begin + 1 < line.size() && line[begin] == '.' && IsDotSeparator(line[begin + 1])) {
    begin += 2;
    // Swallows repeated separators too: ".//a" must become "a", not the absolute "/a".
    while (begin < line.size() && IsDotSeparator(line[begin]))
      ++begin;
  }
  std::size_t run = line.size();
  while (run > begin && (line[run - 1] == '.' || IsDotSeparator(line[run - 1])))
    --run;
  std::size_t from = run;
  // Moves from to the last dot of the last ".." pair. In "x/.." the run starts at 1 and the pair
  // at 2, so from becomes 3 and "x/." is kept. A run of separators alone, as in "x/", has no dot
  // to cut at and stays whole.
  for (std::size_t i = run; i + 1 < line.size(); ++i)
    if (line[i] == '.' && line[i + 1] == '.')
      from = i + 1;
  while (from < line.size() && line[from] != '.')
    ++from;
  const std::size_t end = from < line.size() ? from : line.size();
  out.append(line.substr(begin, end - begin));
}

} // namespace

// Plain string work: a thread still running at exit may compare paths, and
// the regular expression library frees its matcher's memory at exit.
std::string StripDotSegments(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  std::size_t line = 0;
  // Runs one step past the last character, so that the end of the text closes the last line as a
  // line end would.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !IsLineEnd(path[i]))
      continue;
    StripLineDots(std::string_view(path).substr(line, i - line), out);
    if (i < path.size())
      out.push_back(path[i]);
    line = i + 1;
  }
  return out;
}

bool FsIsInFolder(const std::string& path, const std::string& folder) {
  const fs::path p = ToFs(StripDotSegments(path)).lexically_normal();
  const fs::path f = ToFs(StripDotSegments(folder)).remove_trailing_separator().lexically_normal();
  auto pi = p.begin();
  // Compares whole elements, not characters, so "a\bc" does not count as inside "a\b". A trailing
  // separator on folder would add a last element that paths below it lack, hence its removal
  // above.
  for (const auto& element : f) {
    if (pi == p.end() || *pi != element)
      return false;
    ++pi;
  }
  return pi != p.end();
}

namespace {

void FindMatching(std::vector<std::string>& out, const fs::path& folder, const std::string& wildcard,
                  bool recursive, bool fullPath) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const fs::file_status status = entry.status();
    // With recursive set, a folder is entered and never matched itself; without it, the regular
    // file test below drops it. The status follows symbolic links, so linked folders are entered
    // too.
    if (recursive && fs::is_directory(status)) {
      FindMatching(out, entry.path(), wildcard, recursive, fullPath);
      continue;
    }
    if (!fs::is_regular_file(status))
      continue;
    const std::string whole = FromFs(entry.path());
    // The wildcard sees the whole path even when only the file name is stored.
    if (MatchWildcard(whole, wildcard))
      out.push_back(fullPath ? whole : FromFs(entry.path().filename()));
  }
}

}  // namespace

bool FindFiles(std::vector<std::string>& out, const std::string& folder, const std::string& wildcard,
               bool recursive, bool fullPath) {
  // Matches are appended to what out already holds, so success is measured by growth, not by out
  // being filled.
  const std::size_t before = out.size();
  boost::system::error_code error;
  const fs::path root = ToFs(folder);
  if (!ExistsStatus(fs::status(root, error)))
    return false;
  FindMatching(out, root, wildcard, recursive, fullPath);
  return out.size() > before;
}

bool FindFilesInFolders(std::vector<std::string>& out, const std::vector<std::string>& folders,
                        const std::string& wildcard, bool recursive, bool fullPath, bool stopAtFirst) {
  const std::size_t before = out.size();
  for (const auto& folder : folders) {
    // The search comes first in the condition, so stopAtFirst ends the loop only after a folder
    // with matches, and all of that folder's matches are kept.
    if (FindFiles(out, folder, wildcard, recursive, fullPath) && stopAtFirst)
      break;
  }
  return out.size() > before;
}

bool FsCopyFirstFound(const std::string& fileName, const std::vector<std::string>& folders,
                      const std::string& destFolder) {
  const fs::path target = ToFs(destFolder) / ToFs(fileName);
  for (const auto& folder : folders) {
    const fs::path source = ToFs(folder) / ToFs(fileName);
    boost::system::error_code error;
    if (!fs::is_regular_file(source, error))
      continue;
    // The first folder holding the file decides: when this copy fails, for instance because the
    // target exists, later folders are not tried.
    fs::copy_file(source, target, fs::copy_option::fail_if_exists, error);
    return !error;
  }
  return false;
}
