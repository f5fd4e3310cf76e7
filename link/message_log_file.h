#pragma once
// The log file of a program's message log: <log folder><program name>.log,
// opened through the process logger for appending, with errors, information
// and debug lines, local time stamps with three decimals and split lines.
#include "platform/mfc/cstring.h"

class CProjectSettings;

// The file path: the folder (a separator added when it has none at its end)
// and the program name without folder or extension, then ".log". Empty when
// the folder or the name is empty. Never fails beyond std::bad_alloc.
CString MakeMessageLogFilePath(const CString& logFolder, const CString& programName);

// Opens the log file in logFolder for programName. False, said once in the
// program's messages, when no file was opened: no folder, a folder that
// cannot be made, a file that cannot be opened (a folder in its place).
// Never fails beyond std::bad_alloc.
bool OpenMessageLogFile(const CString& logFolder, const CString& programName);

// The same in the project's log folder (folder type 0x800). Never fails
// beyond std::bad_alloc.
bool OpenMessageLogFile(const CProjectSettings& project, const CString& programName);
