#pragma once
// Writes a small dump, a crash log and a full dump when the process dies of a
// fatal signal or an uncaught C++ exception. Everything the signal path needs
// is prepared when the handler is installed; the report itself neither
// allocates nor takes locks, and the dumps are written by a forked process.
#include "platform/win/win_types.h"

#include <atomic>
#include <cstdarg>
#include <csignal>
#include <cstddef>
#include <ctime>
#include <string>
#include <ucontext.h>

// Windows exception codes the log names.
inline constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005u;
inline constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001Du;
inline constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094u;
inline constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095u;
inline constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FDu;
inline constexpr DWORD EXCEPTION_CPP_UNCAUGHT = 0xE06D7363u;

// What a Windows exception record carried, taken from a signal or from
// std::terminate.
struct CrashException
{
    DWORD code = 0;               // Windows code; the signal number when none fits
    int signal = 0;               // 0 for an uncaught C++ exception
    int signalCode = 0;           // the signal's si_code; 0 or less when a process sent it
    const void* address = nullptr; // faulting instruction
    // 2 for an access violation: write flag, address; 2 for a signal a
    // process sent: the sender's process id and user id.
    int parameterCount = 0;
    DWORD_PTR parameters[2] = {};
    const ucontext_t* context = nullptr;

    // Sent by kill, tgkill or the like rather than raised by a fault.
    bool IsSent() const { return signal != 0 && signalCode <= 0; }
};

class CCrashHandler
{
public:
    // Set: the report writes the full dump (an ELF core file) after the log.
    static std::atomic<bool> FullDump;
    // Cleared by the first report; a process reports once.
    static std::atomic<bool> Armed;
    // How long a crash report may take before the process ends without it.
    static std::atomic<unsigned> ReportSeconds;

    // Handlers for SEGV, BUS, ILL, FPE and ABRT on an alternate stack of the
    // calling thread, plus std::set_terminate. After the report the process
    // ends with 128 + the signal number (134 for an uncaught C++ exception).
    // A report that takes longer than ReportSeconds is cut short, same code.
    static bool Install();
    // Gathers the paths and texts a report needs; Install calls it.
    static void Prepare();

    // Keeps the calling thread and the exception as the dumps' exception
    // information and writes the report on the calling thread; 0.
    static LONG UnhandledExceptionFilter(const CrashException* exception);
    // Writes the small dump, the crash log and, with FullDump, the full dump,
    // once per process; exception may be null. 0.
    static int Handle(const CrashException* exception);
};

// A dump of this process into dumpPath: a minidump with every thread's stack
// and registers, the modules and their data segments; with full memory an ELF
// core file of all readable memory. The exception information is what the
// filter kept. A forked writer does the work, within ReportSeconds; a dump
// that cannot be written is said on standard error and leaves no file.
void WriteDump(const char* dumpPath, bool withExceptionInformation, bool fullMemory);

// Maps a signal to the Windows exception the log describes.
CrashException MakeCrashException(int signal, const siginfo_t* info, const ucontext_t* context);
const char* GetExceptionDescription(DWORD code);

// <local application data>/Vyk/CrashDumps/<executable file name>, as a system
// path (see GetLocalAppDataPath); empty when no local application data is known.
std::string GetCrashDumpFolder(bool create);
// The executable's file name, "Unknown" when empty.
std::string GetApplicationName(bool withoutExtension);
// Local time "%04d%02d%02d-%02d%02d%02d".
std::string GetTimeStampText();

// Text after the last separator ("/" or "\"), or the whole text.
const char* GetFileNamePart(const char* path);
// "%d/%d/%d %02d:%02d:%02d": month, day, year and local time, seconds in steps of 2.
void FormatFileTime(char (&text)[32], std::time_t fileTime);

// The log's own printf subset (flags "-" and "0", width, "l"/"ll"/"z";
// d i u x X s c p %), safe inside a signal handler.
int CrashFormatV(char* out, std::size_t room, const char* format, va_list args);
// Buffered write to the log; at most 1024 characters per call. Returns the
// number of characters formatted.
int CrashLogPrint(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes what the buffer holds and empties it.
void CrashLogFlush(int fd);

int WriteCrashLog(const char* logPath, const CrashException* exception, const char* handlerName);
void WriteSystemDetails(int fd);
// 32-bit words from sp up to end, four to a line with their characters.
void WriteStackDump(int fd, const void* sp, const void* end);
// Up to the end of the stack mapping, at most 12288 bytes above sp.
void WriteStackDump(int fd, const void* sp);
void WriteStackTrace(int fd, const ucontext_t* context, bool withSourceFiles);
// Every ELF image mapped into the process, from /proc/self/maps.
void WriteModuleList(int fd);
