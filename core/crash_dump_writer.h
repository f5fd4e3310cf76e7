#pragma once
// Crash dumps of a process, written by another process: the crash handler
// forks a writer, which stops the crashed process's other threads for their
// registers and reads its memory through /proc. The writer is a copy of a
// process that may hold any lock, its allocator's too: it uses plain system
// calls and memory it maps itself, nothing else.
#include <sys/types.h>
#include <ucontext.h>

struct CrashException;

namespace crash_dump {

// What is dumped and who waits for the dump.
struct DumpSubject
{
    pid_t process = 0;
    // The thread that started the writer and waits for it, with its registers.
    pid_t callingThread = 0;
    const ucontext_t* callingContext = nullptr;
    // The exception's thread and record; no record, no exception information.
    pid_t exceptionThread = 0;
    const CrashException* exception = nullptr;
};

// Small: a minidump with every thread's stack and registers, the modules and
// their data segments, the exception and the system. Full: an ELF core file
// of all readable memory, every thread's registers and the exception.
enum class DumpKind
{
    Small,
    Full
};

// The writer's whole work, run in the forked writer: waits until goSignal
// gives a byte or ends, writes `temporary` and renames it to `path`. Returns
// the writer's exit code: 0 when the dump is in place; otherwise it has said
// why on standard error and removed the temporary file.
int RunWriter(const DumpSubject& subject, DumpKind kind, const char* path, const char* temporary, int goSignal);

// A short text for a file error (errno) in the crash report's lines.
const char* ErrorText(int error);

} // namespace crash_dump
