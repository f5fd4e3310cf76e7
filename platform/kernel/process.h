#pragma once
// Child processes and process ids. A process handle is a HANDLE of this
// layer: WaitForSingleObject waits for the process to end, CloseHandle drops it.
#include "platform/kernel/kernel_types.h"

#include <string>
#include <vector>

namespace vyk::kernel {

struct ProcessStartup
{
    // arguments[0] is the program; without a '/' it is looked up on the PATH.
    std::vector<std::string> arguments;
    // When set, the file run instead, taken as it is; arguments[0] is then only
    // the child's argv[0].
    std::string program;
    // The child's whole environment, "NAME=value" each.
    std::vector<std::string> environment;
    // Empty: the parent's current folder.
    std::string workingDirectory;
    // The child is killed when this process ends (PR_SET_PDEATHSIG).
    bool endWithParent = false;
    // Added to the child's nice value; lowering it needs privileges and is
    // silently skipped without them.
    int niceIncrement = 0;
    // Descriptors the child gets as its standard input, output and error;
    // -1 leaves the parent's.
    int standardInput = -1;
    int standardOutput = -1;
    int standardError = -1;
};

inline constexpr DWORD NORMAL_PRIORITY_CLASS = 0x20;
inline constexpr DWORD IDLE_PRIORITY_CLASS = 0x40;
inline constexpr DWORD HIGH_PRIORITY_CLASS = 0x80;
inline constexpr DWORD REALTIME_PRIORITY_CLASS = 0x100;
inline constexpr DWORD BELOW_NORMAL_PRIORITY_CLASS = 0x4000;
inline constexpr DWORD ABOVE_NORMAL_PRIORITY_CLASS = 0x8000;

// The nice increment of a priority class; the classes above normal need
// privileges and are kept at normal (0).
int NiceIncrementOf(DWORD priorityClass);

struct ProcessInformation
{
    HANDLE process = nullptr;
    DWORD processId = 0;
};

// Starts the child; FALSE with the last error set when it could not be run.
BOOL CreateChildProcess(const ProcessStartup& startup, ProcessInformation& information);

// This process's environment, and a copy of an environment with one variable
// set (replaced when present).
std::vector<std::string> CurrentEnvironment();
std::vector<std::string> EnvironmentWith(std::vector<std::string> environment,
                                         const std::string& name, const std::string& value);

// A handle on a running process, or on a child of ours that ended and whose
// handles are not all closed yet (its exit code stays readable); null when
// there is none of that id.
HANDLE OpenProcess(DWORD processId);
// Kills the process; its exit code then reads as the given one.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// STILL_ACTIVE while it runs; for an ended child its exit status, or 128 plus
// the signal that ended it. Exit codes of processes that are not our children
// are unknown (0).
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
DWORD GetProcessId(HANDLE process);
DWORD GetCurrentProcessId();
// True while a process of that id runs (a zombie counts as ended).
bool IsProcessAlive(DWORD processId);
// The start time of a process (clock ticks since boot, field 22 of
// /proc/<pid>/stat); 0 when there is no process of that id. Process ids are
// reused, so the id and its start time together name one process for good.
ULONGLONG GetProcessStartTime(DWORD processId);
// The start time of the calling process.
ULONGLONG GetCurrentProcessStartTime();
// True while the process of that id and start time runs; a start time of 0
// stands for an unknown one and matches any process of the id.
bool IsProcessAlive(DWORD processId, ULONGLONG startTime);

} // namespace vyk::kernel
