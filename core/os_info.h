#pragma once
// The running process and its surroundings: executable name and folder, the
// current folder, known folders, environment variables and the command line.
// Paths come back in the older code's form: ANSI text with "\" separators.
#include "platform/mfc/carray.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <string>

// From /proc/self/exe.
CString GetExecutableName(bool withExtension);
// The whole path, or its folder with the trailing "\".
CString GetModulePath(bool folderOnly);
// A "\" is appended when asked, whatever the text ends with.
CString GetCurrentFolder(bool withSeparator);
void SetCurrentFolder(const char* path);
CString GetCommonFilesFolder();
CString GetDocumentsFolder();
// With the maker folder, "\Vyk" is appended and created when missing.
CString GetLocalAppDataFolder(bool withMakerFolder);
// Linux has no interface-language service: 9, the primary id of English.
WORD GetUserUILanguage();

// Values in the ANSI code page; empty when the name is empty or unset.
CString GetEnvironmentString(const CString& name);
// UTF-8 forms.
bool GetEnvironmentValue(const std::string& name, std::string& value);
bool SetEnvironmentValue(const std::string& name, const std::string& value);
bool RemoveEnvironmentValue(const std::string& name);
bool HasEnvironmentValue(const std::string& name);

// The process's command line, rebuilt from /proc/self/cmdline in the Windows
// form: the program quoted, then each argument, quoted when it holds a blank,
// a tab or nothing.
CString GetCommandLine();
// The arguments part: the text between the fourth-last and third-last quote of
// a line that ends with a quote and holds at least six; otherwise what follows
// the program and its closing quote, leading white space removed.
CString GetCommandLineArguments();
// The rule above on a given line whose program part ends with programEnd
// (".exe" on Windows) followed by one more character.
CString ExtractCommandLineArguments(const CString& commandLine, const CString& programEnd);
// Appends every element of the command line, the program first, quotes removed.
bool GetCommandLineArgumentList(CStringArray& out);
