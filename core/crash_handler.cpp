/*
 * Turns a fatal signal or an uncaught C++ exception into a small dump, a text log and, if wanted,
 * a full dump, then ends the process with 128 plus the signal number. Prepare gathers in g_state,
 * while ordinary library calls are still allowed, what the handlers read later. SignalHandler and
 * TerminateHandler start the time limit, build a CrashException and pass it through
 * UnhandledExceptionFilter to Handle, which lets one thread report while others wait. Dumps come
 * from a forked writer; the log goes through one static buffer that CrashLogPrint fills and
 * CrashLogFlush empties.
 */
#include "core/crash_handler.h"

#include "core/crash_dump_writer.h"
#include "core/fd_lines_internal.h"
#include "core/os_version.h"
#include "core/special_folders.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <link.h>
#include <sys/mman.h>
#include <unwind.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

std::atomic<bool> CCrashHandler::FullDump{true};
// Handle swaps this to false, so of several fatal events one gets the report and the others find
// it already taken.
std::atomic<bool> CCrashHandler::Armed{true};
// Zero counts as 1 wherever this is read: alarm(0) would set no alarm at all.
std::atomic<unsigned> CCrashHandler::ReportSeconds{20};

namespace {

constexpr std::size_t kPathRoom = 4096;
constexpr std::size_t kLogBufferSize = 8192;
// CrashLogPrint flushes once more than this is held, and one print adds less than kPrintRoom: 7168
// + 1024 = 8192, the buffer's size. Change the three together, or a long line near the limit runs
// past the end.
constexpr std::size_t kLogFlushAt = 7168;
constexpr std::size_t kPrintRoom = 1024;
// At most 768 lines of 16 bytes in the log.
constexpr std::size_t kStackDumpBytes = 12288;
// Must hold the nested frames of a whole report, several with path buffers of 4096 bytes and more.
// The forked dump writer also runs on its copy of the stack it was forked on.
constexpr std::size_t kAltStackSize = 256 * 1024;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Everything the signal path reads, filled by Prepare.
struct PreparedState
{
    // Set last by Prepare. Handle and GetTimeStampText look at it before they rely on the other
    // fields.
    std::atomic<bool> ready{false};
    char folder[kPathRoom] = {};
    char appName[256] = {};
    char exePath[kPathRoom] = {};
    char osDescription[256] = {};
    long processors = 0;
    long pageSize = 4096;
    long utcOffset = 0; // seconds east of UTC when prepared
    int probe[2] = {-1, -1}; // pipe that tells readable memory from unreadable
};

PreparedState g_state;

// Shared by CrashLogPrint and CrashLogFlush without a lock and without a note of its file: one
// thread writes one log at a time, and flushes it before it prints to another descriptor.
char g_logBuffer[kLogBufferSize];
std::size_t g_logCount = 0;
int g_logError = 0; // the first write of the log that failed

// Zero until a thread has won the report in Handle. WaitForReporter compares it with the caller's
// own id.
std::atomic<pid_t> g_reportingThread{0};
std::atomic<bool> g_reportDone{false};
std::atomic<int> g_crashExitCode{0}; // set by the first fatal signal or termination
std::atomic<long long> g_reportStart{0}; // monotonic milliseconds

// The dumps' exception information, kept by the filter.
std::atomic<pid_t> g_exceptionThread{0};
// Not owned. On the crash paths here the record lives in the frame of SignalHandler or
// TerminateHandler, which end the process instead of returning.
std::atomic<const CrashException*> g_exception{nullptr};

// The dump writer at work and its file, for an end that cannot wait for it.
std::atomic<pid_t> g_dumpWriter{0};
// Filled before g_dumpWriter is set, because ReportTookTooLong reads it as soon as it sees a
// writer there.
char g_dumpTemporary[kPathRoom];

alignas(16) char g_altStack[kAltStackSize];

// Cuts the text to fit and ends it with a null: room 4 and "abcdef" give "abc". The room must be
// at least 1, since the terminator is written in any case.
void CopyText(char* out, std::size_t room, const char* text)
{
    std::size_t i = 0;
    for (; text[i] != '\0' && i + 1 < room; ++i)
        out[i] = text[i];
    out[i] = '\0';
}

// 0, or the error (errno) that stopped the write.
int WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A write that returns 0 sets no errno. It is reported as a full disk, so that the loop
        // cannot spin without progress.
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

void DebugOutput(const char* text)
{
    WriteAll(STDERR_FILENO, text, std::strlen(text));
}

// The attribute makes the compiler check arguments against the format. CrashFormatV takes them by
// the format alone, so a mismatch would read the wrong ones.
int CrashFormat(char* out, std::size_t room, const char* format, ...) __attribute__((format(printf, 3, 4)));
int CrashFormat(char* out, std::size_t room, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = CrashFormatV(out, room, format, args);
    va_end(args);
    return written;
}

pid_t CurrentThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// Monotonic, so that setting the system clock during a report moves no deadline. 12 s and
// 345678901 ns give 12345.
long long NowMilliseconds()
{
    timespec now{};
    syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// Raw system calls: the kernel, not a sanitizer's wrapper, checks the memory.
ssize_t RawWrite(int fd, const void* data, std::size_t size)
{
    return syscall(SYS_write, fd, data, size);
}

ssize_t RawRead(int fd, void* data, std::size_t size)
{
    return syscall(SYS_read, fd, data, size);
}

// Copies memory that may be unmapped; false instead of a fault.
bool SafeRead(void* out, const void* from, std::size_t size)
{
    // Without the probe pipe nothing can be tested, so all memory counts as unreadable.
    if (g_state.probe[0] < 0)
        return false;
    char* dest = static_cast<char*>(out);
    const char* src = static_cast<const char*>(from);
    while (size > 0) {
        // The kernel reads the source during the write and returns an error for an unmapped
        // address, where a plain load would raise a signal. The chunk is read back before the next
        // write, so the pipe has room each time and the non-blocking write does not fail for being
        // full.
        const std::size_t chunk = size < 4096 ? size : 4096;
        const ssize_t written = RawWrite(g_state.probe[1], src, chunk);
        if (written <= 0)
            return false;
        ssize_t got = 0;
        while (got < written) {
            const ssize_t n = RawRead(g_state.probe[0], dest + got, static_cast<std::size_t>(written - got));
            if (n <= 0)
                return false;
            got += n;
        }
        // A write may take only part of a chunk, for example up to the edge of a mapping. The next
        // round starts at the rest and fails there if it is unreadable.
        dest += written;
        src += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Civil date from days since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(long days, int& year, int& month, int& day)
{
    // Moves day 0 to 1 March of the year 0, so that a leap day is the last day of its year. Day 0
    // of 1970 traced: 719468 gives era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306, mp 10,
    // hence day 1, month 1 and year 369 + 1600 + 1 = 1970.
    days += 719468;
    // An era is 400 years, 146097 days. Division truncates towards zero, so negative days are
    // shifted first to round down: -1 becomes -146097 / 146097 = -1, not 0.
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    // Takes out the leap days passed so far, with the century rules, so that dividing by 365 gives
    // a year from 0 to 399.
    const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0; five of them in a row have 153 days. Day 30 gives 152 / 153 =
    // 0, still March, and day 31 gives 157 / 153 = 1, April.
    const long mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the year that began the March before, hence the added 1.
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

struct LocalTime
{
    int year, month, day, hour, minute, second;
};

// Local time with the offset taken when the handler was prepared.
LocalTime ToLocal(std::time_t utc)
{
    // localtime_r may take the C library's locks, which the interrupted code can hold, so plain
    // arithmetic does the work here. A change to or from summer time after Prepare is not seen.
    const long local = static_cast<long>(utc) + g_state.utcOffset;
    long days = local / 86400;
    long secondOfDay = local % 86400;
    // Times before 1970 leave a negative remainder. -1 gives day 0 and second -1, corrected to day
    // -1 and second 86399: 1969-12-31 23:59:59.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    LocalTime t{};
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(secondOfDay / 3600);
    t.minute = static_cast<int>(secondOfDay / 60 % 60);
    t.second = static_cast<int>(secondOfDay % 60);
    return t;
}

// Writes the form YYYYMMDD-HHMMSS, such as 20240307-090537, whose order by name is also the order
// by time. No printf, so it can run in the signal handler.
void FormatTimeStamp(char (&text)[32], std::time_t utc)
{
    const LocalTime t = ToLocal(utc);
    char* out = text;
    auto two = [&out](int value) {
        *out++ = static_cast<char>('0' + value / 10 % 10);
        *out++ = static_cast<char>('0' + value % 10);
    };
    // The year goes out as two pairs, 2024 as 20 and 24.
    two(t.year / 100);
    two(t.year % 100);
    two(t.month);
    two(t.day);
    *out++ = '-';
    two(t.hour);
    two(t.minute);
    two(t.second);
    *out = '\0';
}

// Makes each missing parent in turn, then the folder itself. True when the last mkdir succeeds or
// finds the name already there; an empty path is refused.
bool CreateFolders(const char* path)
{
    if (path[0] == '\0')
        return false;
    char partial[kPathRoom];
    CopyText(partial, sizeof partial, path);
    // Starts after the first character, so that a leading slash does not yield an empty name.
    // Errors on parents are ignored, because most exist already and a real obstacle makes the last
    // mkdir fail too.
    for (char* p = partial + 1; *p != '\0'; ++p) {
        if (*p != '/')
            continue;
        *p = '\0';
        mkdir(partial, 0755);
        *p = '/';
    }
    return mkdir(partial, 0755) == 0 || errno == EEXIST;
}

// One line of /proc/self/maps.
struct Mapping
{
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::uintptr_t offset = 0;
    const char* path = ""; // valid during the callback only
};

// Moves p to the first character that is not a lower-case hexadecimal digit, where the caller goes
// on. Without any digit it returns 0 and leaves p in place.
std::uintptr_t ParseHex(const char*& p)
{
    std::uintptr_t value = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            value = value * 16 + static_cast<std::uintptr_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + static_cast<std::uintptr_t>(c - 'a' + 10);
        else
            return value;
    }
}

// From "7f10a000-7f10c000 r-xp 00002000 08:01 131 /usr/lib/libx.so" come start 0x7f10a000, end
// 0x7f10c000, offset 0x2000 and the path. The path is the whole rest of the line, spaces included,
// and is empty for anonymous memory. It points into the line, which must outlive m.
bool ParseMapping(char* line, Mapping& m)
{
    const char* p = line;
    m.start = ParseHex(p);
    if (*p++ != '-')
        return false;
    m.end = ParseHex(p);
    for (int field = 0; field < 2; ++field) { // permissions, then offset
        while (*p == ' ')
            ++p;
        if (field == 1)
            m.offset = ParseHex(p);
        while (*p != ' ' && *p != '\0')
            ++p;
    }
    for (int field = 0; field < 2; ++field) { // device, inode
        while (*p == ' ')
            ++p;
        while (*p != ' ' && *p != '\0')
            ++p;
    }
    while (*p == ' ')
        ++p;
    m.path = p;
    return true;
}

// Calls visit(mapping) for every line; stops when it returns false.
template <typename Visit>
void ForEachMapping(Visit visit)
{
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Static to spare the alternate stack. A visitor must therefore not start another
    // ForEachMapping, which would overwrite the lines still being read.
    static char buffer[8192];
    // The room is one byte less than the buffer, which leaves a place for the terminator the
    // callback puts at the line's end.
    crash_dump::ForEachLine(
        fd, buffer, sizeof buffer - 1, [](int from, char* to, std::size_t room) { return read(from, to, room); },
        [&](char* line, char* lineEnd) {
            *lineEnd = '\0';
            Mapping m;
            // A line that cannot be parsed is passed over and the reading goes on.
            return !ParseMapping(line, m) || visit(m);
        });
    close(fd);
}

// Leaves end at 0 when no mapping holds the address. An empty path alone does not mean that, since
// anonymous memory has none; callers that need to know must look at end.
void FindMapping(std::uintptr_t address, char (&path)[kPathRoom], std::uintptr_t& end)
{
    path[0] = '\0';
    end = 0;
    ForEachMapping([&](const Mapping& m) {
        // The end is exclusive, so of two adjoining mappings only the upper one holds the address
        // on their border.
        if (address < m.start || address >= m.end)
            return true;
        CopyText(path, sizeof path, m.path);
        end = m.end;
        return false;
    });
}

// When another thread writes the report, let it finish: its exit ends us too.
void WaitForReporter()
{
    const pid_t self = CurrentThreadId();
    for (;;) {
        const pid_t reporter = g_reportingThread.load();
        // The reporter itself must not wait: if it faults again inside the report, it would
        // otherwise wait for its own end.
        if (reporter == 0 || reporter == self || g_reportDone.load())
            return;
        const timespec pauseTime{0, 10 * 1000 * 1000};
        nanosleep(&pauseTime, nullptr);
    }
}

// Ends the process as _exit does, by the system call itself. A sanitizer build
// runs its own code before every call that does not return, and on the
// alternate stack that code takes locks (the allocator's, the thread's own)
// the interrupted code may hold: the handler would then wait for ever. Hence
// also not marked as not returning.
void EndProcessNow(int code)
{
    for (;;)
        syscall(SYS_exit_group, code);
}

// Runs in a signal handler while a report may be stuck at any point, so it uses system calls and
// stored state only.
void ReportTookTooLong(int)
{
    DebugOutput("The crash report did not finish in time\n");
    if (const pid_t writer = g_dumpWriter.load(); writer > 0) {
        // The writer is a process of its own and would outlive this one. It is killed before its
        // file is removed, so that it cannot go on writing.
        syscall(SYS_kill, writer, SIGKILL);
        syscall(SYS_unlink, g_dumpTemporary);
    }
    EndProcessNow(g_crashExitCode.load());
}

// A report can block for good, e.g. on a lock the interrupted code holds or a
// log file that never opens: an alarm then ends the process with its crash
// code anyway. Only the first fatal event sets it.
void BoundTheReport(int exitCode)
{
    int none = 0;
    // Zero means that no fatal event has come yet. A later one must not move the deadline or
    // change the exit code kept for the alarm.
    if (!g_crashExitCode.compare_exchange_strong(none, exitCode))
        return;
    g_reportStart = NowMilliseconds();
    struct sigaction action{};
    action.sa_handler = ReportTookTooLong;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    // The program may have blocked SIGALRM in this thread. While blocked here and in the other
    // threads, the alarm would stay pending and a stuck report would never end.
    pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    const unsigned seconds = CCrashHandler::ReportSeconds.load();
    alarm(seconds > 0 ? seconds : 1);
}

void TerminateHandler()
{
    // Ends with 134, as a process killed by abort shows in a shell.
    BoundTheReport(128 + SIGABRT);
    // A real frame of this stack, which an uncaught exception leaves whole:
    // the trace walks from here through std::terminate to the throw.
    ucontext_t context;
    getcontext(&context);
    CrashException exception;
    exception.code = EXCEPTION_CPP_UNCAUGHT;
#if defined(__x86_64__)
    exception.address = reinterpret_cast<const void*>(context.uc_mcontext.gregs[REG_RIP]);
#endif
    exception.context = &context;
    CCrashHandler::UnhandledExceptionFilter(&exception);
    WaitForReporter();
    EndProcessNow(128 + SIGABRT);
}

void SignalHandler(int signal, siginfo_t* info, void* rawContext)
{
    BoundTheReport(128 + signal);
    // Once the report is taken, a further crashing thread skips to the wait below, so that its
    // exit does not cut the report short.
    if (CCrashHandler::Armed.load()) {
        // The record stays on this stack for the whole report; the filter and the dumps keep only
        // its address.
        const CrashException exception =
            MakeCrashException(signal, info, static_cast<const ucontext_t*>(rawContext));
        CCrashHandler::UnhandledExceptionFilter(&exception);
    }
    WaitForReporter();
    EndProcessNow(128 + signal);
}

// "<folder>/<prefix><application>_<stamp><extension>"; false without a folder.
bool CrashFilePath(char (&path)[kPathRoom], const char* prefix, const char* stamp, const char* extension)
{
    path[0] = '\0';
    if (g_state.folder[0] == '\0')
        return false;
    // For example "MiniDump_", "tool", the stamp and ".dmp" give
    // folder/MiniDump_tool_20240307-090537.dmp. A path longer than kPathRoom is cut.
    CrashFormat(path, sizeof path, "%s/%s%s_%s%s", g_state.folder, prefix, g_state.appName, stamp, extension);
    return true;
}

// The moment when the given share of the report's time has passed.
long long ReportMoment(long long share, long long of)
{
    const unsigned seconds = CCrashHandler::ReportSeconds.load();
    // With 20 seconds, a share of 1/3 ends 6666 ms after the start and 9/10 after 18000 ms, both
    // before the alarm at 20 s. The multiplication comes first, since 1/3 alone would be 0 in
    // integers.
    return g_reportStart.load() + (seconds > 0 ? seconds : 1) * 1000LL * share / of;
}

// Forks the dump writer and waits for it until the deadline; a writer that
// takes longer is stopped and its file removed. True when the dump is there.
// Plain system calls only: glibc's fork would take the allocator's locks.
bool WriteDumpBefore(const char* path, const CrashException* exception, bool fullMemory, long long deadline)
{
    // The registers of this thread as it waits. Both this context and the subject are on the
    // stack, which the forked writer gets as a copy.
    ucontext_t calling;
    getcontext(&calling);
    crash_dump::DumpSubject subject;
    subject.process = static_cast<pid_t>(syscall(SYS_getpid));
    subject.callingThread = CurrentThreadId();
    subject.callingContext = &calling;
    if (exception != nullptr) {
        const pid_t kept = g_exceptionThread.load();
        // The filter's thread counts only for the filter's own record; it lets another thread dump
        // an exception it did not raise. For any other record the caller is taken as the thread
        // that raised it.
        subject.exceptionThread = g_exception.load() == exception && kept != 0 ? kept : subject.callingThread;
        subject.exception = exception;
    }
    // Hidden, beside the dump, until it is whole.
    char temporary[kPathRoom];
    const char* name = GetFileNamePart(path);
    // The part up to and including the last slash, limited to the buffer. CopyText's room includes
    // the terminator, hence the added 1 below. "/a/b/x.dmp" in process 42 gives
    // "/a/b/.x.dmp.42.tmp", in the same folder, so that the final rename stays within one file
    // system.
    const std::size_t folderLength = static_cast<std::size_t>(name - path) < kPathRoom - 1 ? name - path : kPathRoom - 1;
    CopyText(temporary, folderLength + 1, path);
    CrashFormat(temporary + folderLength, sizeof temporary - folderLength, ".%s.%d.tmp", name,
                static_cast<int>(subject.process));
    char line[kPathRoom + 128];

    // Holds the writer back until it has leave to trace this process. A byte starts it, and so
    // does the end of the pipe.
    int go[2];
    if (syscall(SYS_pipe2, go, O_CLOEXEC) != 0) {
        CrashFormat(line, sizeof line, "Crash dump %s not written: no pipe to its writer\n", path);
        DebugOutput(line);
        return false;
    }
    // A child that signals nobody at its end: the program's own SIGCHLD
    // handling never sees it.
    const long writer = syscall(SYS_clone, 0L, nullptr, nullptr, nullptr, 0L);
    // The child has a copy of all memory and only this thread. Locks that other threads held stay
    // locked in it for good, so it goes straight to RunWriter and ends by the system call, without
    // exit handlers or stdio flushes.
    if (writer == 0) {
        // Closed here, or the child's own copy would keep the pipe open and it would never see the
        // end if the parent died before sending the byte.
        syscall(SYS_close, go[1]);
        EndProcessNow(crash_dump::RunWriter(subject, fullMemory ? crash_dump::DumpKind::Full : crash_dump::DumpKind::Small,
                                            path, temporary, go[0]));
    }
    syscall(SYS_close, go[0]);
    if (writer < 0) {
        syscall(SYS_close, go[1]);
        CrashFormat(line, sizeof line, "Crash dump %s not written: its writer did not start\n", path);
        DebugOutput(line);
        return false;
    }
    // The name first, then the writer's id: the alarm may strike between the two and must not find
    // a writer without its file.
    CopyText(g_dumpTemporary, sizeof g_dumpTemporary, temporary);
    g_dumpWriter = static_cast<pid_t>(writer);
    // Where the system lets only a process's ancestors trace it.
    syscall(SYS_prctl, PR_SET_PTRACER, writer, 0L, 0L, 0L);
    // Sent only after PR_SET_PTRACER, since the writer starts tracing as soon as the byte arrives.
    syscall(SYS_write, go[1], "g", 1);
    syscall(SYS_close, go[1]);

    int status = 0;
    bool ended = false;
    for (;;) {
        // __WALL is needed because the child was cloned without SIGCHLD as its end signal, and a
        // plain wait passes over such children. WNOHANG returns 0 while it still runs, which
        // leaves room for the deadline check.
        const long done = syscall(SYS_wait4, writer, &status, WNOHANG | __WALL, nullptr);
        // Any error but an interruption also ends the loop, with ended still false, so the writer
        // is stopped and its file removed below.
        if (done == writer || (done < 0 && errno != EINTR)) {
            ended = done == writer;
            break;
        }
        if (NowMilliseconds() >= deadline)
            break;
        const timespec pause{0, 2 * 1000 * 1000};
        syscall(SYS_nanosleep, &pause, nullptr);
    }
    if (!ended) {
        syscall(SYS_kill, writer, SIGKILL);
        // Waits without a limit, as SIGKILL cannot be refused. Afterwards the writer is gone and
        // cannot create the file again behind the unlink; no zombie stays behind either.
        syscall(SYS_wait4, writer, &status, __WALL, nullptr);
        syscall(SYS_unlink, temporary);
        CrashFormat(line, sizeof line, "Crash dump %s not written: not finished within the report's time\n", path);
        DebugOutput(line);
    }
    // Cleared once the writer is reaped, because its id may then be given to another process,
    // which a late alarm would kill.
    g_dumpWriter = 0;
    // A writer that was killed or that returned a failure code has left no dump in place. In the
    // second case it has given the reason itself.
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// Allocates, reads files and uses the time zone data, so it belongs outside signal handlers. It
// can run again: texts and the offset are refreshed, while an open probe pipe is kept.
void CCrashHandler::Prepare()
{
    // Only the name is worked out here. Handle makes the folder when a crash needs it, so a
    // program that never crashes leaves none behind.
    const std::string folder = GetCrashDumpFolder(false);
    CopyText(g_state.folder, sizeof g_state.folder, folder.c_str());
    CopyText(g_state.appName, sizeof g_state.appName, GetApplicationName(true).c_str());
    const ssize_t n = readlink("/proc/self/exe", g_state.exePath, sizeof g_state.exePath - 1);
    // readlink adds no terminator and returns -1 on failure, which leaves an empty path here.
    g_state.exePath[n > 0 ? n : 0] = '\0';
    CopyText(g_state.osDescription, sizeof g_state.osDescription, GetOsDescription().c_str());
    g_state.processors = sysconf(_SC_NPROCESSORS_ONLN);
    g_state.pageSize = sysconf(_SC_PAGESIZE);

    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    g_state.utcOffset = local.tm_gmtoff;

    // Non-blocking, so that SafeRead fails instead of hanging if the pipe is unexpectedly full or
    // empty.
    if (g_state.probe[0] < 0 && pipe2(g_state.probe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_state.probe[0] = g_state.probe[1] = -1;

    void* frames[4];
    backtrace(frames, 4); // loads the unwinder now, not inside a signal handler
    g_state.ready = true;
}

// On failure returns false at once: signals already set keep the handler, and the terminate
// handler is not installed.
bool CCrashHandler::Install()
{
    Prepare();

    stack_t altStack{};
    altStack.ss_sp = g_altStack;
    altStack.ss_size = sizeof g_altStack;
    // The alternate stack counts for the calling thread alone. Call Install on the thread whose
    // stack overflow has to be reported, since the handler cannot run on a stack that is used up.
    if (sigaltstack(&altStack, nullptr) != 0)
        return false;

    struct sigaction action{};
    action.sa_sigaction = SignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) {
        if (sigaction(signal, &action, nullptr) != 0)
            return false;
    }
    std::set_terminate(TerminateHandler);
    return true;
}

LONG CCrashHandler::UnhandledExceptionFilter(const CrashException* exception)
{
    if (exception != nullptr && exception->code == EXCEPTION_STACK_OVERFLOW)
        DebugOutput("A stack overflow occurred\n");
    // Stored before Handle, because the dumps look up the exception's thread there, and so does
    // WriteDump when called during the report. The return value is 0 in every case.
    g_exceptionThread = CurrentThreadId();
    g_exception = exception;
    Handle(exception);
    return 0;
}

int CCrashHandler::Handle(const CrashException* exception)
{
    // Tests and clears in one step, so that two threads crashing together cannot both write a
    // report.
    if (!Armed.exchange(false))
        return 0;
    g_reportingThread = CurrentThreadId();
    if (!g_state.ready)
        Prepare(); // called outside a signal handler, before any Install
    long long notStarted = 0;
    // The crash paths have set the start already in BoundTheReport. This serves a direct call,
    // whose deadlines would otherwise be counted from 0 and be long past.
    g_reportStart.compare_exchange_strong(notStarted, NowMilliseconds());
    // A write past the file size limit fails and is said, instead of ending
    // the process before the report is out.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);

    CreateFolders(g_state.folder);
    char stamp[32];
    // One stamp for all files of a report, so that the dumps and the log of one crash share it in
    // their names.
    FormatTimeStamp(stamp, std::time(nullptr));
    char path[kPathRoom];
    // A third of the report's time for the small dump, so that the log
    // still gets written when the dump cannot be.
    if (CrashFilePath(path, "MiniDump_", stamp, ".dmp"))
        WriteDumpBefore(path, exception, false, ReportMoment(1, 3));
    CrashFilePath(path, "CrashLog_", stamp, ".txt"); // stays empty without a folder: the open fails and says so
    WriteCrashLog(path, exception, "CCrashHandler::Handle");
    // The full dump ends before the report's bound ends the process.
    if (FullDump && CrashFilePath(path, "FullDump_", stamp, ".dmp"))
        WriteDumpBefore(path, exception, true, ReportMoment(9, 10));
    // Releases the threads in WaitForReporter, each of which then ends the process itself. It must
    // stay behind the last file.
    g_reportDone = true;
    return 0;
}

void WriteDump(const char* dumpPath, bool withExceptionInformation, bool fullMemory)
{
    // Has the whole report time for itself, counted from the call, not from a crash. The exception
    // information is that of the last filter call; before any, the dump has none.
    const unsigned seconds = CCrashHandler::ReportSeconds.load();
    WriteDumpBefore(dumpPath, withExceptionInformation ? g_exception.load() : nullptr, fullMemory,
                    NowMilliseconds() + (seconds > 0 ? seconds : 1) * 1000LL);
}

CrashException MakeCrashException(int signal, const siginfo_t* info, const ucontext_t* context)
{
    CrashException e;
    e.signal = signal;
    e.signalCode = info != nullptr ? info->si_code : 0;
    e.context = context;
    // The signal number stands as the code until a case below finds a better one. SIGBUS, SIGABRT
    // and other signals without a case keep it and are described as an unknown exception type.
    e.code = static_cast<DWORD>(signal);
#if defined(__x86_64__)
    if (context != nullptr)
        e.address = reinterpret_cast<const void*>(context->uc_mcontext.gregs[REG_RIP]);
#endif
    const int sigCode = info != nullptr ? info->si_code : 0;
    if (e.IsSent()) {
        // Nothing faulted: the signal's fields are the sender's, not an address.
        e.parameterCount = 2;
        e.parameters[0] = info != nullptr ? static_cast<DWORD_PTR>(info->si_pid) : 0;
        e.parameters[1] = info != nullptr ? static_cast<DWORD_PTR>(info->si_uid) : 0;
        return e;
    }
    switch (signal) {
    case SIGSEGV: {
        e.code = EXCEPTION_ACCESS_VIOLATION;
        const auto faultAddress = reinterpret_cast<std::uintptr_t>(info != nullptr ? info->si_addr : nullptr);
        e.parameterCount = 2;
        e.parameters[1] = faultAddress;
#if defined(__x86_64__)
        if (context != nullptr) {
            // Bit 1 of the x86 page fault error code is set for a write: parameters[0] is then 1,
            // otherwise 0. parameters[1] holds the address.
            e.parameters[0] = (context->uc_mcontext.gregs[REG_ERR] & 2) != 0 ? 1 : 0;
            const auto sp = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
            // An overflow is guessed from the distance to the stack pointer: from 64 KiB below to
            // 4 KiB above. With sp 0x7ffd00020000, a fault at 0x7ffd0001fff8 counts; one at 0x10
            // does not, since 0x10 + 65536 is far below sp. Adding on both sides avoids a
            // subtraction that could wrap.
            if (faultAddress + 65536 >= sp && faultAddress <= sp + 4096) { // the guard page below the stack
                e.code = EXCEPTION_STACK_OVERFLOW;
                e.parameterCount = 0;
            }
        }
#endif
        break;
    }
    case SIGILL:
        e.code = EXCEPTION_ILLEGAL_INSTRUCTION;
        break;
    case SIGFPE:
        if (sigCode == FPE_INTDIV)
            e.code = EXCEPTION_INT_DIVIDE_BY_ZERO;
        else if (sigCode == FPE_INTOVF)
            e.code = EXCEPTION_INT_OVERFLOW;
        break;
    default:
        break;
    }
    return e;
}

// The texts carry their article, because the log puts them into "%s caused %s". They are
// constants, so the signal path can use them without allocating.
const char* GetExceptionDescription(DWORD code)
{
    switch (code) {
    case 0x40010005u: return "a Control-C";
    case 0x40010008u: return "a Control-Break";
    case 0x80000002u: return "a Datatype Misalignment";
    case 0x80000003u: return "a Breakpoint";
    case 0xC0000005u: return "an Access Violation";
    case 0xC0000006u: return "an In Page Error";
    case 0xC0000017u: return "a No Memory";
    case 0xC000001Du: return "an Illegal Instruction";
    case 0xC0000025u: return "a Noncontinuable Exception";
    case 0xC0000026u: return "an Invalid Disposition";
    case 0xC000008Cu: return "a Array Bounds Exceeded";
    case 0xC000008Du: return "a Float Denormal Operand";
    case 0xC000008Eu: return "a Float Divide by Zero";
    case 0xC000008Fu: return "a Float Inexact Result";
    case 0xC0000090u: return "a Float Invalid Operation";
    case 0xC0000091u: return "a Float Overflow";
    case 0xC0000092u: return "a Float Stack Check";
    case 0xC0000093u: return "a Float Underflow";
    case 0xC0000094u: return "an Integer Divide by Zero";
    case 0xC0000095u: return "an Integer Overflow";
    case 0xC0000096u: return "a Privileged Instruction";
    case 0xC00000FDu: return "a Stack Overflow";
    case 0xC0000142u: return "a DLL Initialization Failed";
    case 0xE06D7363u: return "an Uncaught C++ Exception";
    default: return "an Unknown exception type";
    }
}

// Empty when there is no base folder. Prepare stores that empty text, CrashFilePath then returns
// false and no dump is tried.
std::string GetCrashDumpFolder(bool create)
{
    const std::string base = GetLocalAppDataPath();
    if (base.empty())
        return {};
    std::string folder = base + "/Vyk/CrashDumps/" + GetApplicationName(false);
    if (create)
        CreateFolders(folder.c_str());
    return folder;
}

// "tool.bin" gives "tool" without its extension, and "app.v2.bin" gives "app.v2", as only the last
// dot counts. A name with nothing left, or a failed readlink, gives "Unknown".
std::string GetApplicationName(bool withoutExtension)
{
    char path[kPathRoom];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    path[n > 0 ? n : 0] = '\0';
    std::string name = GetFileNamePart(path);
    if (withoutExtension) {
        if (const auto dot = name.rfind('.'); dot != std::string::npos)
            name.erase(dot);
    }
    return name.empty() ? "Unknown" : name;
}

std::string GetTimeStampText()
{
    // Before Prepare there is no stored offset, so the library works out the local time. Both
    // branches give the same form.
    if (!g_state.ready) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
        return text;
    }
    char text[32];
    FormatTimeStamp(text, std::time(nullptr));
    return text;
}

// Returns a pointer into the argument, not a copy; WriteDumpBefore subtracts the two to get the
// folder's length. A path that ends in a separator gives an empty name.
const char* GetFileNamePart(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

// Month, day and year, then the time: 3/7/2024 09:05:36. Like FormatTimeStamp it uses the stored
// offset and no library formatting.
void FormatFileTime(char (&text)[32], std::time_t fileTime)
{
    const LocalTime t = ToLocal(fileTime);
    char* out = text;
    // Collects the digits lowest first and then writes them backwards. The do loop gives 0 one
    // digit, which twoDigits fills up to "00".
    auto number = [&out](int value, bool twoDigits) {
        char digits[12];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        if (twoDigits && count < 2)
            digits[count++] = '0';
        while (count > 0)
            *out++ = digits[--count];
    };
    number(t.month, false);
    *out++ = '/';
    number(t.day, false);
    *out++ = '/';
    number(t.year, false);
    *out++ = ' ';
    number(t.hour, true);
    *out++ = ':';
    number(t.minute, true);
    *out++ = ':';
    // Rounds down to an even second, as in FAT file times: 37 becomes 36.
    number(t.second / 2 * 2, true);
    *out = '\0';
}

// A printf for the signal path, without locks or allocation. It knows the flags - and 0, a width,
// l, ll and z, and the conversions c, s, d, i, u, x, X, p and %; use no others, such as a
// precision or %f. Unlike snprintf it returns the characters stored, not those wanted, which lets
// CrashLogPrint add the result to its count.
int CrashFormatV(char* out, std::size_t room, const char* format, va_list args)
{
    if (room == 0)
        return 0;
    std::size_t used = 0;
    auto put = [&](char c) {
        // Keeps the last byte for the terminator. Further characters are dropped, but the
        // arguments are still taken in order.
        if (used + 1 < room)
            out[used++] = c;
    };
    for (const char* f = format; *f != '\0'; ++f) {
        if (*f != '%') {
            put(*f);
            continue;
        }
        ++f;
        bool left = false, zero = false;
        for (;; ++f) {
            if (*f == '-')
                left = true;
            else if (*f == '0')
                zero = true;
            else
                break;
        }
        int width = 0;
        while (*f >= '0' && *f <= '9')
            width = width * 10 + (*f++ - '0');
        int longs = 0;
        // Counts the argument's size: l is 1, while ll and z are both 2 and read as long long,
        // which fits size_t on a 64-bit system.
        while (*f == 'l' || *f == 'z') {
            longs += *f == 'z' ? 2 : 1;
            ++f;
        }
        char digits[32];
        int count = 0;
        const char* text = nullptr;
        bool negative = false;
        switch (*f) {
        case '%': put('%'); continue;
        case 'c': digits[count++] = static_cast<char>(va_arg(args, int)); break;
        case 's':
            text = va_arg(args, const char*);
            if (text == nullptr)
                text = "(null)";
            break;
        case 'd':
        case 'i': {
            long long value = longs >= 2 ? va_arg(args, long long) : longs == 1 ? va_arg(args, long) : va_arg(args, int);
            // Negates in unsigned arithmetic, because the smallest long long has no positive
            // counterpart and negating it directly would overflow.
            unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                                     : static_cast<unsigned long long>(value);
            negative = value < 0;
            do {
                digits[count++] = static_cast<char>('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude > 0);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'p': {
            unsigned long long value = 0;
            if (*f == 'p')
                value = reinterpret_cast<std::uintptr_t>(va_arg(args, void*));
            else
                value = longs >= 2 ? va_arg(args, unsigned long long)
                        : longs == 1 ? va_arg(args, unsigned long) : va_arg(args, unsigned);
            const unsigned base = *f == 'u' ? 10 : 16;
            const char* set = *f == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
            do {
                digits[count++] = set[value % base];
                value /= base;
            } while (value > 0);
            break;
        }
        default:
            // The format ended after a percent sign. One step back lets the loop's own step land
            // on the terminator again instead of beyond it.
            if (*f == '\0')
                --f;
            continue;
        }
        if (text != nullptr) {
            const int length = static_cast<int>(std::strlen(text));
            for (int pad = width - length; !left && pad > 0; --pad)
                put(' ');
            for (int i = 0; i < length; ++i)
                put(text[i]);
            for (int pad = width - length; left && pad > 0; --pad)
                put(' ');
            continue;
        }
        // Numbers and characters: digits are stored lowest first.
        const bool isChar = *f == 'c';
        const int length = count + (negative ? 1 : 0);
        // With zero padding the sign goes before the zeros, otherwise after the blanks: -42 is
        // "-0042" with %05d, "  -42" with %5d and "-42  " with %-5d.
        if (negative && zero && !left)
            put('-');
        for (int pad = width - length; !left && pad > 0; --pad)
            put(zero && !isChar ? '0' : ' ');
        if (negative && !(zero && !left))
            put('-');
        while (count > 0)
            put(digits[--count]);
        for (int pad = width - length; left && pad > 0; --pad)
            put(' ');
    }
    out[used] = '\0';
    return static_cast<int>(used);
}

void CrashLogFlush(int fd)
{
    const int error = WriteAll(fd, g_logBuffer, g_logCount);
    if (g_logError == 0)
        g_logError = error;
    // Emptied even after a failed write, so that later prints still have room. The first error is
    // the one kept for the closing message.
    g_logCount = 0;
}

int CrashLogPrint(int fd, const char* format, ...)
{
    // Makes room before printing, so that kPrintRoom bytes are free in the buffer. A single print
    // longer than 1023 characters is cut, as may happen with a very long path.
    if (g_logCount > kLogFlushAt)
        CrashLogFlush(fd);
    va_list args;
    va_start(args, format);
    const int written = CrashFormatV(g_logBuffer + g_logCount, kPrintRoom, format, args);
    va_end(args);
    g_logCount += static_cast<std::size_t>(written);
    return written;
}

namespace {

// The process's mapped size, from the first field of /proc/self/statm.
unsigned long long MappedBytes()
{
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[64] = {};
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    unsigned long long pages = 0;
    // Stops at the first character that is no digit, the blank after the first field. The field
    // counts pages: 5120 pages of 4096 bytes are 20971520 bytes.
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + static_cast<unsigned long long>(text[i] - '0');
    return pages * static_cast<unsigned long long>(g_state.pageSize);
}

} // namespace

void WriteSystemDetails(int fd)
{
    char now[32];
    FormatFileTime(now, std::time(nullptr));
    CrashLogPrint(fd, "Error occurred at %s.\r\n", now);
    CrashLogPrint(fd, "%s \r\n", g_state.exePath[0] != '\0' ? g_state.exePath : "Unknown");
    CrashLogPrint(fd, "Operating system:  %s.\r\n", g_state.osDescription);
    // 8664: the Windows processor type of x86-64.
    CrashLogPrint(fd, "%ld processor(s), type %d.\r\n", g_state.processors, 8664);

    struct sysinfo info{};
    if (sysinfo(&info) != 0)
        return;
    // sysinfo counts memory in units of mem_unit bytes, and each field must be multiplied by it.
    // Zero is taken as plain bytes.
    const unsigned long long unit = info.mem_unit != 0 ? info.mem_unit : 1;
    const unsigned long long total = info.totalram * unit;
    const unsigned long long free = (info.freeram + info.bufferram) * unit;
    const unsigned long long paging = total + info.totalswap * unit;
    const unsigned long long pagingFree = free + info.freeswap * unit;
    rlimit addressLimit{};
    // Without a limit set for the process, the 47 bits of an ordinary x86-64 user address space
    // are taken, 128 TiB.
    const unsigned long long userSpace =
        getrlimit(RLIMIT_AS, &addressLimit) == 0 && addressLimit.rlim_cur != RLIM_INFINITY
            ? addressLimit.rlim_cur
            : (1ull << 47);
    const unsigned long long used = MappedBytes();
    const unsigned long long userSpaceFree = userSpace > used ? userSpace - used : 0;
    // Rounds up to whole MiB: 1 byte gives 1, and 1048576 bytes give 1, not 2.
    auto mb = [](unsigned long long bytes) { return (bytes + 0xFFFFF) >> 20; };
    CrashLogPrint(fd, "%llu%% memory in use.\r\n", total == 0 ? 0 : (total - free) * 100 / total);
    CrashLogPrint(fd, "%llu MBytes physical memory.\r\n", mb(total));
    CrashLogPrint(fd, "%llu MBytes physical memory free.\r\n", mb(free));
    CrashLogPrint(fd, "%llu MBytes paging file.\r\n", mb(paging));
    CrashLogPrint(fd, "%llu MBytes paging file free.\r\n", mb(pagingFree));
    CrashLogPrint(fd, "%llu MBytes user address space.\r\n", mb(userSpace));
    CrashLogPrint(fd, "%llu MBytes user address space free.\r\n", mb(userSpaceFree));
}

void WriteStackDump(int fd, const void* sp, const void* end)
{
    CrashLogPrint(fd, "\r\n\r\nStack:\r\n");
    static unsigned char stack[kStackDumpBytes];
    const auto first = reinterpret_cast<std::uintptr_t>(sp);
    const auto last = reinterpret_cast<std::uintptr_t>(end);
    std::size_t size = last > first ? last - first : 0;
    // Limited to the static buffer and rounded down to whole words: 10 bytes become 8. An end at
    // or below sp gives 0 and prints no lines.
    size = (size < sizeof stack ? size : sizeof stack) / 4 * 4;
    // All or nothing: the memory is copied first and printed from the copy, so a gap in it costs
    // the whole dump but cannot fault halfway through a line.
    if (!SafeRead(stack, sp, size)) {
        CrashLogPrint(fd, "Exception encountered during stack dump.\r\n");
        return;
    }
    const std::size_t words = size / 4;
    for (std::size_t lineStart = 0; lineStart < words; lineStart += 4) {
        CrashLogPrint(fd, "0x%016zx: ", first + lineStart * 4);
        const std::size_t inLine = words - lineStart < 4 ? words - lineStart : 4;
        for (std::size_t i = 0; i < inLine; ++i) {
            std::uint32_t word = 0;
            std::memcpy(&word, stack + (lineStart + i) * 4, 4);
            CrashLogPrint(fd, "%08x ", word);
        }
        // Nine blanks stand for each missing word, as wide as "%08x ", so that the text column of
        // a short last line stays in place.
        for (std::size_t i = inLine; i < 4; ++i)
            CrashLogPrint(fd, "         ");
        for (std::size_t i = 0; i < inLine * 4; ++i) {
            const unsigned char c = stack[lineStart * 4 + i];
            CrashLogPrint(fd, "%c", c >= 0x20 && c <= 0x7E ? c : '.');
        }
        CrashLogPrint(fd, "\r\n");
    }
    CrashLogPrint(fd, "\r\n");
}

void WriteStackDump(int fd, const void* sp)
{
    char path[kPathRoom];
    std::uintptr_t mappingEnd = 0;
    const auto first = reinterpret_cast<std::uintptr_t>(sp);
    FindMapping(first, path, mappingEnd);
    std::uintptr_t end = first + kStackDumpBytes;
    // Stops at the mapping's end, as the read would otherwise fail as a whole. With sp at
    // 0x7ffd1000 and the mapping ending at 0x7ffd3000, 8192 bytes are shown instead of 12288.
    if (mappingEnd != 0 && mappingEnd < end)
        end = mappingEnd;
    WriteStackDump(fd, sp, reinterpret_cast<const void*>(end));
}

namespace {

constexpr int kTraceFrames = 64;
// Frames of the handler itself that may lie above the context's frame.
constexpr int kTraceSkipMost = 1024;

// The instruction pointers of a stack, from the context's frame outwards.
struct TraceWalk
{
    std::uintptr_t ip = 0; // the context's instruction; 0: start at the caller
    std::uintptr_t sp = 0; // the context's stack pointer
    int skipped = 0;
    bool found = false;
    bool belowContext = false; // the walk started deeper on the context's stack
    int count = 0;
    std::uintptr_t frames[kTraceFrames];
    bool returnAddress[kTraceFrames]; // else the very instruction, as a signal's

    // Does not check the room: callers stop as soon as count reaches kTraceFrames.
    void Add(std::uintptr_t frame, bool isReturnAddress)
    {
        frames[count] = frame;
        returnAddress[count] = isReturnAddress;
        ++count;
    }
};

// The context's frame is the one after a signal's trampoline whose
// instruction is the context's own, or, for a context taken on this very
// stack (getcontext, as on the uncaught-exception path), the first frame
// whose stack pointer is not below the context's: every frame nearer the
// walk's start was called after the context was taken. During a backtrace
// the unwinder's CFA is the frame's stack pointer (its callee's CFA).
bool IsContextFrame(_Unwind_Context* context, TraceWalk& walk, std::uintptr_t ip, bool signalFrame)
{
    // Without a context the very first frame is accepted, so the trace starts at the code that
    // asked for it.
    if (walk.ip == 0 || (ip == walk.ip && signalFrame))
        return true;
    if (walk.sp == 0)
        return false;
    const std::uintptr_t frameSp = _Unwind_GetCFA(context);
    // Decided once, at the walk's first frame. On another stack, comparing stack pointers would
    // mean nothing, and only the match by instruction remains.
    if (walk.skipped == 0)
        walk.belowContext = frameSp < walk.sp; // else another stack: an alternate one, say
    return walk.belowContext && frameSp >= walk.sp;
}

_Unwind_Reason_Code CollectFrame(_Unwind_Context* context, void* argument)
{
    auto& walk = *static_cast<TraceWalk*>(argument);
    int beforeInstruction = 0;
    const std::uintptr_t ip = _Unwind_GetIPInfo(context, &beforeInstruction);
    if (!walk.found) {
        walk.found = IsContextFrame(context, walk, ip, beforeInstruction != 0);
        // Gives up after kTraceSkipMost frames with found still false, which makes WriteStackTrace
        // try the frame pointers.
        if (!walk.found)
            return ++walk.skipped < kTraceSkipMost ? _URC_NO_REASON : _URC_NORMAL_STOP;
    }
    // beforeInstruction is set when the address is the interrupted instruction itself; otherwise
    // it is a return address, which lies behind its call.
    walk.Add(ip, beforeInstruction == 0);
    return walk.count < kTraceFrames ? _URC_NO_REASON : _URC_NORMAL_STOP;
}

// The frames of a context the unwinder did not reach (one of another stack):
// its instruction, then the chain of saved frame pointers, as far as it can
// be read.
void WalkFramePointers(const ucontext_t& context, TraceWalk& walk)
{
#if defined(__x86_64__)
    walk.Add(static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RIP]), false);
    auto frame = static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RBP]);
    // The register may hold anything in code built without frame pointers. A null or misaligned
    // value ends the walk, and SafeRead catches addresses that are not mapped.
    while (walk.count < kTraceFrames && frame != 0 && frame % sizeof(void*) == 0) {
        std::uintptr_t saved[2] = {}; // the caller's frame pointer, the return address
        if (!SafeRead(saved, reinterpret_cast<const void*>(frame), sizeof saved) || saved[1] == 0)
            break;
        walk.Add(saved[1], true);
        // Callers lie at higher addresses, so a chain that does not climb is broken or circular
        // and would fill the trace with repeats. The return address just read is kept.
        if (saved[0] <= frame)
            break;
        frame = saved[0];
    }
#else
    (void)context;
    (void)walk;
#endif
}

// An ELF file's symbol table, mapped for the report's lookups.
struct SymbolFile
{
    // An empty path marks a free slot. symbols and names point into image and end with it.
    char path[kPathRoom] = {};
    const char* image = nullptr;
    std::size_t size = 0;
    const ElfW(Sym)* symbols = nullptr;
    std::size_t symbolCount = 0;
    const char* names = nullptr;
    std::size_t namesSize = 0;
    std::uintptr_t firstAddress = 0; // of the first loaded segment, page-aligned
};

constexpr int kSymbolFiles = 8;
SymbolFile g_symbolFiles[kSymbolFiles];

// Maps the file and finds its full symbol table (.symtab), or the dynamic
// one when the file has been stripped. Plain system calls: a sanitizer's
// wrappers are not for a signal handler.
bool OpenSymbolFile(const char* path, SymbolFile& file)
{
    CopyText(file.path, sizeof file.path, path);
    const int fd = static_cast<int>(syscall(SYS_open, path, O_RDONLY | O_CLOEXEC));
    if (fd < 0)
        return false;
    struct stat info{};
    const bool sized = syscall(SYS_fstat, fd, &info) == 0 && info.st_size >= static_cast<off_t>(sizeof(ElfW(Ehdr)));
    void* image = sized ? reinterpret_cast<void*>(syscall(SYS_mmap, nullptr, static_cast<std::size_t>(info.st_size),
                                                          PROT_READ, MAP_PRIVATE, fd, 0L))
                        : MAP_FAILED;
    syscall(SYS_close, fd);
    // A failed system call returns -1, which is the value of MAP_FAILED, so one test serves for
    // the failed call and for a file too small for a header.
    if (image == MAP_FAILED)
        return false;
    file.image = static_cast<const char*>(image);
    file.size = static_cast<std::size_t>(info.st_size);

    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(file.image);
    // Subtracts instead of adding, because offset + bytes could wrap around for a damaged file.
    // With a size of 1000, offset 900 and 200 bytes fail, as only 100 are left.
    auto holds = [&file](std::uint64_t offset, std::uint64_t bytes) {
        return offset <= file.size && bytes <= file.size - offset;
    };
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != (__ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32) ||
        header->e_shentsize != sizeof(ElfW(Shdr)) || header->e_phentsize != sizeof(ElfW(Phdr)) ||
        !holds(header->e_shoff, std::uint64_t(header->e_shnum) * sizeof(ElfW(Shdr))) ||
        !holds(header->e_phoff, std::uint64_t(header->e_phnum) * sizeof(ElfW(Phdr))))
        return false;
    const auto* programs = reinterpret_cast<const ElfW(Phdr)*>(file.image + header->e_phoff);
    for (int i = 0; i < header->e_phnum; ++i) {
        if (programs[i].p_type == PT_LOAD) {
            // Loadable segments are sorted by address, so the first is the lowest. 0x400040
            // becomes 0x400000 with pages of 4096 bytes; a position-independent file usually gives
            // 0.
            file.firstAddress = programs[i].p_vaddr & ~static_cast<std::uintptr_t>(g_state.pageSize - 1);
            break;
        }
    }
    const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(file.image + header->e_shoff);
    // The whole file is searched for the full table before the dynamic one is considered. sh_link
    // names the section with the table's strings and must be checked before it serves as an index.
    for (const unsigned type : {SHT_SYMTAB, SHT_DYNSYM}) {
        for (int i = 0; i < header->e_shnum; ++i) {
            const ElfW(Shdr)& table = sections[i];
            if (table.sh_type != type || table.sh_link >= header->e_shnum || !holds(table.sh_offset, table.sh_size))
                continue;
            const ElfW(Shdr)& strings = sections[table.sh_link];
            if (!holds(strings.sh_offset, strings.sh_size))
                continue;
            file.symbols = reinterpret_cast<const ElfW(Sym)*>(file.image + table.sh_offset);
            file.symbolCount = table.sh_size / sizeof(ElfW(Sym));
            file.names = file.image + strings.sh_offset;
            file.namesSize = strings.sh_size;
            return true;
        }
    }
    return false;
}

void CloseSymbolFiles()
{
    // Also unmaps files whose tables were not usable, since OpenSymbolFile records the mapping
    // before it examines it. Clearing the slot makes it free for the next trace.
    for (SymbolFile& file : g_symbolFiles) {
        if (file.image != nullptr)
            syscall(SYS_munmap, file.image, file.size);
        file = SymbolFile{};
    }
}

const SymbolFile* SymbolFileOf(const char* path)
{
    for (SymbolFile& file : g_symbolFiles) {
        // Slots fill in order, so the first free one ends the search. A file that cannot be opened
        // keeps its slot too, with symbols null, and is not tried again for every frame.
        if (file.path[0] == '\0') {
            OpenSymbolFile(path, file);
            return &file;
        }
        if (std::strcmp(file.path, path) == 0)
            return &file;
    }
    return nullptr; // more modules than room: the dynamic symbols must do
}

// The function that holds the address in the file's symbol table; null when none does.
const char* FindSymbol(const SymbolFile& file, std::uintptr_t fileAddress)
{
    for (std::size_t i = 0; i < file.symbolCount; ++i) {
        const ElfW(Sym)& symbol = file.symbols[i];
        // The test against st_value comes first, so the subtraction cannot wrap. A function at
        // 0x1130 of size 0x20 holds 0x1136 but not 0x1150; a symbol of size 0 holds nothing.
        if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF ||
            fileAddress < symbol.st_value || fileAddress - symbol.st_value >= symbol.st_size ||
            symbol.st_name >= file.namesSize)
            continue;
        const char* name = file.names + symbol.st_name;
        // The name must end within the string table, or printing it could run past the mapping.
        if (std::memchr(name, '\0', file.namesSize - symbol.st_name) != nullptr && name[0] != '\0')
            return name;
    }
    return nullptr;
}

void WriteTraceFrame(int fd, std::uintptr_t address, bool returnAddress)
{
    Dl_info info{};
    // A return address may be the first byte of the next function: the
    // call's own last byte names the caller.
    const std::uintptr_t inside = returnAddress ? address - 1 : address;
    const void* at = reinterpret_cast<const void*>(inside);
    if (dladdr(at, &info) == 0 || info.dli_fname == nullptr) {
        CrashLogPrint(fd, "\tat %s, address 0x%016zx.\n", "??", address);
        CrashLogPrint(fd, "in %s\n", "");
        return;
    }
    // The loader names the program by what it was started as.
    const char* path = info.dli_fname[0] == '/' || g_state.exePath[0] == '\0' ? info.dli_fname : g_state.exePath;
    const char* name = nullptr;
    if (const SymbolFile* file = SymbolFileOf(path); file != nullptr && file->symbols != nullptr) {
        const auto base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        // Turns the address in memory into the file's own. With base 0x555555554000 and
        // firstAddress 0, 0x555555555136 becomes 0x1136; for a program loaded at its fixed address
        // 0x400000, both cancel out and 0x401136 stays.
        name = FindSymbol(*file, inside - base + file->firstAddress);
    }
    if (name == nullptr)
        name = info.dli_sname != nullptr ? info.dli_sname : "??";
    // Prints the address as the walk found it; only the lookups use the byte before a return
    // address.
    CrashLogPrint(fd, "\tat %s, address 0x%016zx.\n", name, address);
    CrashLogPrint(fd, "in %s\n", path);
}

} // namespace

void WriteStackTrace(int fd, const ucontext_t* context, bool)
{
    CrashLogPrint(fd, "\r\n\r\nStacktrace:\r\n");
    static TraceWalk walk;
    walk = TraceWalk{};
#if defined(__x86_64__)
    if (context != nullptr) {
        walk.ip = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
        walk.sp = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
    }
#endif
    // Starts in the handler's own frames. CollectFrame passes over them until it meets the
    // context's frame, then collects from there outwards.
    _Unwind_Backtrace(CollectFrame, &walk);
    if (!walk.found && context != nullptr) {
        walk.count = 0;
        WalkFramePointers(*context, walk);
    }
    for (int i = 0; i < walk.count; ++i)
        WriteTraceFrame(fd, walk.frames[i], walk.returnAddress[i]);
    // Must come before WriteModuleList: these mappings begin at offset 0 with an ELF header and
    // would be listed as modules of the process.
    CloseSymbolFiles();
    CrashLogPrint(fd, "End of stacktrace\r\n");
}

void WriteModuleList(int fd)
{
    CrashLogPrint(fd, "\r\n");
    int number = 1;
    std::uintptr_t lastBase = 0;
    static char current[kPathRoom];
    current[0] = '\0';
    std::uintptr_t base = 0, end = 0;
    auto emit = [&]() {
        if (current[0] == '\0')
            return;
        unsigned char magic[4] = {};
        // Passes over other mapped files, such as fonts or data. The header is read from memory
        // through SafeRead, as the mapping may not be readable.
        if (!SafeRead(magic, reinterpret_cast<const void*>(base), 4) ||
            std::memcmp(magic, "\x7f" "ELF", 4) != 0)
            return;
        struct stat info{};
        char fileTime[32] = "";
        long long fileSize = 0;
        // A file that is gone from the disk is still listed, with size 0 and no time. The number
        // goes up only for modules printed, so there are no gaps.
        if (stat(current, &info) == 0) {
            fileSize = info.st_size;
            FormatFileTime(fileTime, info.st_mtime);
        }
        CrashLogPrint(fd, "Module %d\r\n", number++);
        CrashLogPrint(fd, "%s\r\n", current);
        CrashLogPrint(fd, "Image Base: 0x%016zx  Image Size: 0x%08zx\r\n", base, end - base);
        CrashLogPrint(fd, "File Size:  %-10lld  File Time:  %s\r\n", fileSize, fileTime);
        CrashLogPrint(fd, "\r\n");
        lastBase = base;
    };
    ForEachMapping([&](const Mapping& m) {
        // Joins adjoining segments of one file: 0x7f0000000000 to 0x7f0000002000 and on to
        // 0x7f0000009000 give one image of size 0x9000.
        if (current[0] != '\0' && std::strcmp(current, m.path) == 0 && m.start == end) {
            end = m.end; // next segment of the same image
            return true;
        }
        emit();
        current[0] = '\0';
        // A module begins where its file is mapped from offset 0. Later segments behind a gap have
        // another offset and do not start a second entry.
        if (m.path[0] == '/' && m.offset == 0 && m.start > lastBase) {
            CopyText(current, sizeof current, m.path);
            base = m.start;
            end = m.end;
        }
        return true;
    });
    // An image is written when the next mapping ends it; the last one has none after it.
    emit();
}

// Returns 0 in every case; failures are said on standard error. Without an exception the code and
// address are 0 and the context part stays empty.
int WriteCrashLog(const char* logPath, const CrashException* exception, const char* handlerName)
{
    const int fd = open(logPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        DebugOutput("Error creating exception report\r\n");
        return 0;
    }
    g_logCount = 0;
    g_logError = 0;
    const DWORD code = exception != nullptr ? exception->code : 0;
    const auto ip = reinterpret_cast<std::uintptr_t>(exception != nullptr ? exception->address : nullptr);
    char module[kPathRoom];
    std::uintptr_t ignored = 0;
    FindMapping(ip, module, ignored);
    const ucontext_t* context = exception != nullptr ? exception->context : nullptr;
    // The kernel packs the segment registers into one field, CS in the lowest 16 bits and SS in
    // the highest: 0x002b000000000033 gives CS 0x33 and SS 0x2b.
    unsigned codeSegment = 0;
#if defined(__x86_64__)
    if (context != nullptr)
        codeSegment = static_cast<unsigned>(context->uc_mcontext.gregs[REG_CSGSFS] & 0xFFFF);
#endif

    CrashLogPrint(fd, "%s caused %s (0x%08x) \r\nin module %s at %04x:%016zx.\r\n\r\n",
                  g_state.exePath[0] != '\0' ? GetFileNamePart(g_state.exePath) : "Unknown",
                  GetExceptionDescription(code), code, module[0] != '\0' ? GetFileNamePart(module) : "Unknown",
                  codeSegment, ip);
    CrashLogPrint(fd, "Exception handler called in %s.\r\n", handlerName);
    WriteSystemDetails(fd);
    if (exception != nullptr && exception->IsSent()) {
        // For a sent signal the parameters hold the sender's process and user, not an address;
        // abort and raise show up as the process itself.
        const auto sender = static_cast<long>(exception->parameters[0]);
        if (sender == static_cast<long>(getpid()))
            CrashLogPrint(fd, "Signal %d raised by the process itself.\r\n", exception->signal);
        else
            CrashLogPrint(fd, "Signal %d sent by process %ld.\r\n", exception->signal, sender);
    } else if (code == EXCEPTION_ACCESS_VIOLATION && exception->parameterCount >= 2)
        CrashLogPrint(fd, "%s location %016zx caused an access violation.\r\n",
                      exception->parameters[0] != 0 ? "Write to" : "Read from",
                      static_cast<std::size_t>(exception->parameters[1]));

    CrashLogPrint(fd, "\r\nContext:\r\n");
#if defined(__x86_64__)
    if (context != nullptr) {
        const greg_t* r = context->uc_mcontext.gregs;
        auto u = [r](int index) { return static_cast<unsigned long long>(r[index]); };
        CrashLogPrint(fd, "RDI:    0x%016llx  RSI: 0x%016llx  RAX:   0x%016llx\r\n", u(REG_RDI), u(REG_RSI), u(REG_RAX));
        CrashLogPrint(fd, "RBX:    0x%016llx  RCX: 0x%016llx  RDX:   0x%016llx\r\n", u(REG_RBX), u(REG_RCX), u(REG_RDX));
        CrashLogPrint(fd, "RIP:    0x%016llx  RBP: 0x%016llx  SegCs: 0x%08x\r\n", u(REG_RIP), u(REG_RBP), codeSegment);
        CrashLogPrint(fd, "EFlags: 0x%08llx  RSP: 0x%016llx  SegSs: 0x%08x\r\n", u(REG_EFL), u(REG_RSP),
                      static_cast<unsigned>((u(REG_CSGSFS) >> 48) & 0xFFFF));
        CrashLogPrint(fd, "R8:     0x%016llx  R9:  0x%016llx  R10:   0x%016llx\r\n", u(REG_R8), u(REG_R9), u(REG_R10));
        CrashLogPrint(fd, "R11:    0x%016llx  R12: 0x%016llx  R13:   0x%016llx\r\n", u(REG_R11), u(REG_R12), u(REG_R13));
        CrashLogPrint(fd, "R14:    0x%016llx  R15: 0x%016llx\r\n", u(REG_R14), u(REG_R15));
    }
#endif

    CrashLogPrint(fd, "\r\nBytes at CS:EIP:\r\n");
    unsigned char code16[16] = {};
    // After a jump to a bad address the bytes cannot be read, and sixteen question mark pairs
    // stand in for them. The read succeeds for all 16 bytes or counts as failed.
    const bool readable = ip != 0 && SafeRead(code16, reinterpret_cast<const void*>(ip), sizeof code16);
    for (unsigned char byte : code16) {
        if (readable)
            CrashLogPrint(fd, "%02x ", byte);
        else
            CrashLogPrint(fd, "?? ");
    }
#if defined(__x86_64__)
    if (context != nullptr)
        WriteStackDump(fd, reinterpret_cast<const void*>(context->uc_mcontext.gregs[REG_RSP]));
#endif
    WriteStackTrace(fd, context, false);
    WriteModuleList(fd);
    CrashLogPrint(fd, "\r\n===== [end of %s] =====\r\n", "crash log");
    CrashLogFlush(fd);
    struct stat written{};
    // Asked after the last flush and before the close, while the descriptor is still valid.
    const bool empty = fstat(fd, &written) == 0 && written.st_size == 0;
    // Some file systems report a failed write only at the close. An earlier error has precedence,
    // and an interrupted close loses nothing that could be written again.
    if (close(fd) != 0 && g_logError == 0 && errno != EINTR)
        g_logError = errno;
    if (g_logError != 0) {
        // A full disk: an empty log tells nothing and goes; a part is kept.
        if (empty)
            unlink(logPath);
        char line[kPathRoom + 128];
        CrashFormat(line, sizeof line, "Crash log %s %s: the file cannot be written (%s)\n", logPath,
                    empty ? "not written" : "cut short", crash_dump::ErrorText(g_logError));
        DebugOutput(line);
    }
    return 0;
}
