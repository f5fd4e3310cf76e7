/*
 * Reports on the running process by reading /proc/self, the environment and the working directory.
 * The CString functions hand out ANSI text, while the std::string ones pass environment bytes
 * through unchanged. Executable name and folder are cut from one path, and the command-line
 * functions share one split of /proc/self/cmdline. Nothing is cached here, so each call asks the
 * system again.
 */
#include "core/os_info.h"

#include "core/fs_paths.h"
#include "core/special_folders.h"
#include "platform/win/codepage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

CString FromSystem(const std::string& path) {
  return CString(SystemPathToAnsi(path));
}

std::string ExecutablePath() {
  // readlink writes no terminating NUL, so the string is built from the returned length; a failure
  // gives an empty path.
  char buffer[4096];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

std::vector<std::string> CommandLineElements() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> elements;
  std::size_t start = 0;
  // Each argument ends in a NUL, so "a\0\0b\0" gives "a", "" and "b": empty arguments keep their
  // place, and the final NUL adds no extra element.
  while (start < raw.size()) {
    const std::size_t end = raw.find('\0', start);
    elements.push_back(raw.substr(start, end - start));
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return elements;
}

CString ShellFolder(int csidl) {
  return FromSystem(GetShellFolderPath(csidl));
}

}  // namespace

CString GetExecutableName(bool withExtension) {
  const CString path = GetModulePath(false);
  int separator = path.ReverseFind('\\');
  if (separator < 0)
    separator = path.ReverseFind(':');
  // Without a separator the index is -1, so Mid(0) keeps the whole text.
  CString name = path.Mid(separator + 1);
  const int dot = name.ReverseFind('.');
  if (!withExtension && dot >= 0)
    name = name.Left(dot);
  return name;
}

CString GetModulePath(bool folderOnly) {
  const CString path = FromSystem(ExecutablePath());
  if (!folderOnly)
    return path;
  int separator = path.ReverseFind('\\');
  if (separator < 0)
    separator = path.ReverseFind(':');
  // The separator stays on the folder, so a file name can be appended directly.
  return separator < 0 ? path : path.Left(separator + 1);
}

CString GetCurrentFolder(bool withSeparator) {
  CString folder(FsCurrentPath());
  if (withSeparator)
    folder += '\\';
  return folder;
}

void SetCurrentFolder(const char* path) {
  if (path != nullptr && chdir(win::ToSystemPath(std::string_view(path)).c_str()) != 0) {
    // The result is ignored, as callers expect.
  }
}

CString GetCommonFilesFolder() {
  return ShellFolder(CSIDL_PROGRAM_FILES_COMMON);
}

CString GetDocumentsFolder() {
  return ShellFolder(CSIDL_PERSONAL);
}

CString GetLocalAppDataFolder(bool withMakerFolder) {
  CString folder = ShellFolder(CSIDL_LOCAL_APPDATA);
  if (!withMakerFolder)
    return folder;
  folder += "\\Vyk";
  // The stat and mkdir calls need the system form of the path, while the caller gets the ANSI
  // form, whether or not the folder could be made.
  const std::string system = win::ToSystemPath(folder.View());
  struct stat info {};
  if (stat(system.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    mkdir(system.c_str(), 0777);  // one level; the result is not needed
  return folder;
}

WORD GetUserUILanguage() {
  return 9;
}

// An unset variable and one set to nothing look the same here; HasEnvironmentValue tells them
// apart.
CString GetEnvironmentString(const CString& name) {
  if (name.IsEmpty())
    return {};
  const char* value = std::getenv(win::AnsiToUtf8(name.View()).c_str());
  return value ? CString(win::Utf8ToAnsi(value)) : CString();
}

// When the variable is unset, value keeps what it held.
bool GetEnvironmentValue(const std::string& name, std::string& value) {
  const char* found = std::getenv(name.c_str());
  if (found == nullptr)
    return false;
  value = found;
  return true;
}

bool SetEnvironmentValue(const std::string& name, const std::string& value) {
  return setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool RemoveEnvironmentValue(const std::string& name) {
  // unsetenv also succeeds for a name that is not set, so this test is what makes the result false
  // then.
  if (!HasEnvironmentValue(name))
    return false;
  return unsetenv(name.c_str()) == 0;
}

bool HasEnvironmentValue(const std::string& name) {
  return std::getenv(name.c_str()) != nullptr;
}

namespace {

bool NeedsQuotes(const std::string& argument) {
  return argument.empty() || argument.find_first_of(" \t") != std::string::npos;
}

}  // namespace

CString GetCommandLine() {
  const std::vector<std::string> elements = CommandLineElements();
  if (elements.empty())
    return {};
  std::string line = "\"" + elements.front() + "\"";
  for (std::size_t i = 1; i < elements.size(); ++i)
    line += NeedsQuotes(elements[i]) ? " \"" + elements[i] + "\"" : " " + elements[i];
  return CString(win::Utf8ToAnsi(line));
}

CString GetCommandLineArguments() {
  const std::vector<std::string> elements = CommandLineElements();
  if (elements.empty())
    return {};
  // The whole first element serves as the program end, so the one character skipped after it is
  // the closing quote.
  return ExtractCommandLineArguments(GetCommandLine(), CString(win::Utf8ToAnsi(elements.front())));
}

CString ExtractCommandLineArguments(const CString& commandLine, const CString& programEnd) {
  std::vector<int> quotes;
  for (int i = 0; i < commandLine.GetLength(); ++i) {
    if (commandLine[i] == '"')
      quotes.push_back(i);
  }
  const int length = commandLine.GetLength();
  if (length > 0 && commandLine[length - 1] == '"' && quotes.size() >= 6) {
    // In "p" "a" "b" the quotes stand at 0, 2, 4, 6, 8 and 10; the fourth-last is 4 and the
    // third-last 6, which gives a.
    const int from = quotes[quotes.size() - 4];
    const int to = quotes[quotes.size() - 3];
    return commandLine.Mid(from + 1, to - from - 1);
  }
  const int program = programEnd.IsEmpty() ? -1 : commandLine.Find(programEnd);
  if (program < 0)
    return {};
  // For "tool" -x 5 with the program end tool, the match is at 1, the rest starts at 1 + 4 + 1 =
  // 6, and trimming leaves -x 5.
  CString rest = commandLine.Mid(program + programEnd.GetLength() + 1);
  return rest.TrimLeft();
}

// Adds to the list without clearing it; false means that no element could be read and the list is
// unchanged.
bool GetCommandLineArgumentList(CStringArray& out) {
  const std::vector<std::string> elements = CommandLineElements();
  for (const std::string& element : elements) {
    CString argument(win::Utf8ToAnsi(element));
    argument.Remove('"');
    out.Add(argument);
  }
  return !elements.empty();
}
