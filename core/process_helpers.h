#pragma once
// Starting programs with an argument vector (never through a shell), tying
// them to this process's life, waiting on many handles, and what the process
// may do.
#include "platform/mfc/carray.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <vector>

// Environment blocks are Windows-style: "NAME=value\0...\0\0"; null inherits
// this process's environment.
//
// The program is the first argument; the arguments text is one more argument
// when it is not null. Children end with this process (see GetProcessJob).
// INVALID_HANDLE_VALUE when it could not be started.
HANDLE StartProgram(const char* program, const char* arguments, const char* environmentBlock);
// Each element of the list is one argument, an empty one included.
HANDLE StartProgramWithArguments(const char* program, const CStringArray& arguments, const char* environmentBlock);
// As StartProgramWithArguments, with the child's standard output, input and
// error on the given descriptors (-1 leaves this process's).
HANDLE StartProgramRedirected(const char* program, const CStringArray& arguments, const char* environmentBlock,
                              int standardOutput, int standardInput, int standardError);
// The command line the Windows original built, for logs: "prog" args, an
// argument holding a blank between double quotes.
CString BuildStartCommandLine(const char* program, const CStringArray& arguments);

// Started directly when this process runs as root, otherwise through pkexec
// when it is installed. 0 when started, -1 when not.
int StartProgramElevated(const char* program, const char* parameters, HANDLE* process = nullptr);

// Children of the Start functions carry PR_SET_PDEATHSIG (set between fork and
// exec), so they end when the thread that started them ends, which is what the
// kill-on-close job gave. The job handle is a token of that; closing it ends
// nothing.
HANDLE GetProcessJob();
// True for a running child of the Start functions: it already ends with us.
bool AssignToProcessJob(HANDLE process);

// Index of the first signalled handle (groups of 64, all but the last polled),
// WAIT_TIMEOUT, or the wait's own failure result.
DWORD WaitForAnyObject(DWORD count, const HANDLE* handles, DWORD milliseconds);

// A resource of the project's resource table (platform/resources), which
// stands in for the resource sections: by type name and id, from the module
// of that name (empty or null: the program). True when it is there and not
// empty; otherwise false, the output untouched. The text holds exactly as
// many characters as the resource has bytes.
bool LoadResourceData(CByteArray& data, const char* type, int id, const char* moduleName);
bool LoadResourceText(CString& text, const char* type, int id);

// Root, or a member of the "sudo", "wheel" or "admin" group (also when not
// running with those rights).
bool IsUserInAdministratorsGroup();
// The effective user is root.
bool IsProcessElevated();
// Windows privilege names map onto Linux capabilities ("SeSystemtimePrivilege"
// is CAP_SYS_TIME); held means in the permitted set, effective or not. An
// unknown name gives false.
bool HasPrivileges(const std::vector<CString>& names);
bool HasPrivilege(const char* name);
// The effective user is root.
bool IsUserAdministrator();
// The suite's uninstall entry exists under HKEY_LOCAL_MACHINE (either view).
bool IsUninstallEntryPresent();
