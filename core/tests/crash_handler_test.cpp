#include "core/crash_handler.h"

#include "platform/kernel/thread.h"
#include "platform/kernel/tests/stack_overflow_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace crash_handler_test {

namespace stdfs = std::filesystem;

std::string Format(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    CrashFormatV(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string ReadFile(const stdfs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder for crash files, named in LOCALAPPDATA. A death test's child
// started afresh (the "threadsafe" style) runs SetUp again and takes its
// parent's folder from kRootVariable.
class CrashFolderTest : public ::testing::Test
{
protected:
    static constexpr const char* kRootVariable = "VYK_CRASH_TEST_ROOT";

    void SetUp() override
    {
        if (const char* parents = std::getenv(kRootVariable))
            root = parents;
        else
            root = stdfs::temp_directory_path() / ("vyk_crash_" + std::to_string(getpid()) + "_" +
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        stdfs::remove_all(root);
        stdfs::create_directories(root);
        setenv(kRootVariable, root.c_str(), 1);
        setenv("LOCALAPPDATA", root.c_str(), 1);
        setenv("TZ", "UTC0", 1);
    }
    void TearDown() override
    {
        unsetenv(kRootVariable);
        unsetenv("LOCALAPPDATA");
        stdfs::remove_all(root);
    }

    // The crash folder's files whose names start with the prefix; every file
    // without one.
    std::vector<stdfs::path> CrashFiles(const std::string& prefix = "") const
    {
        std::vector<stdfs::path> files;
        const stdfs::path folder = GetCrashDumpFolder(false);
        if (!stdfs::exists(folder))
            return files;
        for (const auto& entry : stdfs::directory_iterator(folder)) {
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                files.push_back(entry.path());
        }
        return files;
    }
    std::vector<stdfs::path> CrashLogs() const { return CrashFiles("CrashLog_"); }

    stdfs::path root;
};

TEST(CrashFormat, MatchesPrintfForTheFormsTheLogUses)
{
    EXPECT_EQ(Format("%s caused %s (0x%08x) ", "a.out", "x", 0xc0000005u), "a.out caused x (0xc0000005) ");
    EXPECT_EQ(Format("%04x:%016zx", 0x33u, std::size_t(0x401000)), "0033:0000000000401000");
    EXPECT_EQ(Format("%d%% %ld %lld %u", -42, -7L, 123456789012LL, 4000000000u), "-42% -7 123456789012 4000000000");
    EXPECT_EQ(Format("[%-10d][%5d][%05d][%-4s][%4s]", 12, -3, -3, "ab", "ab"), "[12        ][   -3][-0003][ab  ][  ab]");
    EXPECT_EQ(Format("%c%c %02x %X %s", 'o', 'k', 7u, 0xabcu, static_cast<const char*>(nullptr)), "ok 07 ABC (null)");
    EXPECT_EQ(Format("%s", std::string(300, 'x').c_str()).size(), 255u); // cut to the room
}

TEST(CrashHandler, DescriptionsAndSignalMapping)
{
    EXPECT_STREQ(GetExceptionDescription(0xC0000005u), "an Access Violation");
    EXPECT_STREQ(GetExceptionDescription(0xC00000FDu), "a Stack Overflow");
    EXPECT_STREQ(GetExceptionDescription(0x12345678u), "an Unknown exception type");

    siginfo_t info{};
    const struct {
        int signal;
        int code;
        DWORD expected;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0xC0000005u}, {SIGILL, ILL_ILLOPC, 0xC000001Du}, {SIGFPE, FPE_INTDIV, 0xC0000094u},
        {SIGFPE, FPE_FLTDIV, DWORD(SIGFPE)}, {SIGBUS, BUS_ADRERR, DWORD(SIGBUS)}, {SIGABRT, 0, DWORD(SIGABRT)},
        {SIGSEGV, SI_USER, DWORD(SIGSEGV)}, // sent with kill: no access to name
    };
    for (const auto& c : cases) {
        info.si_code = c.code;
        const CrashException e = MakeCrashException(c.signal, &info, nullptr);
        EXPECT_EQ(e.code, c.expected) << c.signal;
        EXPECT_EQ(e.signal, c.signal);
    }
}

TEST(CrashHandler, FileNamePartAndFileTime)
{
    EXPECT_STREQ(GetFileNamePart("/usr/bin/tallyvane"), "tallyvane");
    EXPECT_STREQ(GetFileNamePart("C:\\p\\Tallyvane.exe"), "Tallyvane.exe");
    EXPECT_STREQ(GetFileNamePart("plain"), "plain");

    setenv("TZ", "UTC0", 1);
    CCrashHandler::Prepare();
    char text[32];
    FormatFileTime(text, 1706745599); // 2024-01-31 23:59:59 UTC
    EXPECT_STREQ(text, "1/31/2024 23:59:58");
    FormatFileTime(text, 0);
    EXPECT_STREQ(text, "1/1/1970 00:00:00");
}

TEST_F(CrashFolderTest, StackDumpOfTenWordsPadsTheLastLine)
{
    CCrashHandler::Prepare();
    const std::uint32_t words[10] = {0x64636261, 1, 2, 3, 4, 5, 6, 7, 0x00414243, 0x7F7E2020};
    const stdfs::path path = root / "stack.txt";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    WriteStackDump(fd, words, words + 10);
    CrashLogFlush(fd);
    ::close(fd);

    std::istringstream lines(ReadFile(path));
    std::string line;
    std::vector<std::string> body;
    while (std::getline(lines, line))
        if (line.rfind("0x", 0) == 0)
            body.push_back(line);
    ASSERT_EQ(body.size(), 3u);
    EXPECT_NE(body[0].find(": 64636261 00000001 00000002 00000003 abcd............\r"), std::string::npos) << body[0];
    EXPECT_NE(body[2].find(": 00414243 7f7e2020                   CBA.  ~.\r"), std::string::npos) << body[2];
}

TEST_F(CrashFolderTest, UnreadableStackWritesTheFaultLine)
{
    CCrashHandler::Prepare();
    const stdfs::path path = root / "stack.txt";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    WriteStackDump(fd, reinterpret_cast<const void*>(16), reinterpret_cast<const void*>(64));
    CrashLogFlush(fd);
    ::close(fd);
    EXPECT_NE(ReadFile(path).find("Exception encountered during stack dump.\r\n"), std::string::npos);
}

TEST_F(CrashFolderTest, LongLogIsWrittenInPiecesAndWhole)
{
    const stdfs::path path = root / "long.txt";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::string expected;
    for (int i = 0; i < 400; ++i) {
        CrashLogPrint(fd, "line %04d of a log that grows past the buffer\r\n", i);
        char line[80];
        std::snprintf(line, sizeof line, "line %04d of a log that grows past the buffer\r\n", i);
        expected += line;
        if (i == 200) {
            EXPECT_GT(stdfs::file_size(path), 0u); // pieces went out before the end
        }
    }
    CrashLogFlush(fd);
    ::close(fd);
    EXPECT_EQ(ReadFile(path), expected);
}

__attribute__((no_sanitize("undefined"), noinline)) void WriteThroughNull()
{
    volatile int* volatile target = nullptr;
    *target = 1;
}

TEST_F(CrashFolderTest, NullDereferenceWritesOneCrashLogAndExitsNonZero)
{
    EXPECT_EXIT(
        {
            CCrashHandler::Install();
            WriteThroughNull();
        },
        ::testing::ExitedWithCode(128 + SIGSEGV), "");

    const auto logs = CrashLogs();
    ASSERT_EQ(logs.size(), 1u);
    // The two dumps beside it, under the same stamp, and nothing else.
    const std::string name = logs[0].filename().string();
    const std::string stamp = name.substr(name.size() - std::string("20240131-235959.txt").size(), 15);
    EXPECT_EQ(CrashFiles().size(), 3u);
    for (const char* prefix : {"MiniDump_", "FullDump_"})
        EXPECT_TRUE(stdfs::is_regular_file(logs[0].parent_path() /
                                           (prefix + GetApplicationName(true) + "_" + stamp + ".dmp")))
            << prefix;
    EXPECT_EQ(name.rfind("CrashLog_" + GetApplicationName(true) + "_", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("CrashLog_" + GetApplicationName(true) + "_20240131-235959.txt").size());
    const std::string log = ReadFile(logs[0]);
    for (const char* part : {"caused an Access Violation (0xc0000005)", "Exception handler called in CCrashHandler::Handle.",
                             "Write to location 0000000000000000 caused an access violation.", "\r\nContext:\r\n",
                             "RIP:    0x", "Bytes at CS:EIP:", "Stack:", "Stacktrace:", "Module 1\r\n",
                             "Operating system:  ", "\r\n===== [end of crash log] =====\r\n"})
        EXPECT_NE(log.find(part), std::string::npos) << part;
    // The trace starts where the fault was, not in the handler, and names
    // the program's own functions.
    const std::size_t trace = log.find("Stacktrace:\r\n");
    ASSERT_NE(trace, std::string::npos);
    const std::size_t first = log.find("\tat ", trace);
    ASSERT_NE(first, std::string::npos) << log.substr(trace);
    EXPECT_NE(log.substr(first, log.find('\n', first) - first).find("WriteThroughNull"), std::string::npos)
        << log.substr(trace);
    EXPECT_NE(log.find("NullDereferenceWritesOneCrashLogAndExitsNonZero", first), std::string::npos) << log.substr(trace);
}

__attribute__((noinline)) void TraceFrom(int fd, const ucontext_t* context)
{
    WriteStackTrace(fd, context, false);
    CrashLogFlush(fd);
}

__attribute__((noinline)) void TakeContextAndTrace(int fd)
{
    ucontext_t context;
    getcontext(&context);
    TraceFrom(fd, &context);
}

// A context taken elsewhere on the stack: the trace starts at its frame and
// leaves out the frames of the caller of the trace.
TEST_F(CrashFolderTest, StackTraceWalksFromTheGivenContext)
{
    CCrashHandler::Prepare();
    const stdfs::path path = root / "trace.txt";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    TakeContextAndTrace(fd);
    ::close(fd);
    const std::string trace = ReadFile(path);
    const std::size_t first = trace.find("\tat ");
    ASSERT_NE(first, std::string::npos) << trace;
    EXPECT_NE(trace.substr(first, trace.find('\n', first) - first).find("TakeContextAndTrace"), std::string::npos)
        << trace;
    EXPECT_NE(trace.find("StackTraceWalksFromTheGivenContext"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("TraceFrom"), std::string::npos) << trace;
    EXPECT_NE(trace.find("End of stacktrace"), std::string::npos) << trace;
}

// Installs the handler and runs `body` over and over on this thread until
// another thread's SIGSEGV stops it there. A hang ends the process with its
// own code instead of stopping the test.
template <typename Body>
void FaultWhileRunning(Body body)
{
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(90));
        std::_Exit(99);
    }).detach();
    CCrashHandler::Install();
    const pthread_t self = pthread_self();
    std::atomic<bool> running{false};
    std::thread([&running, self] {
        while (!running)
            std::this_thread::yield();
        pthread_kill(self, SIGSEGV);
    }).detach();
    for (;;) {
        body();
        running = true;
    }
}

TEST_F(CrashFolderTest, FullDumpClearedLeavesTheSmallDumpAndTheLog)
{
    EXPECT_EXIT(
        {
            CCrashHandler::FullDump = false;
            CCrashHandler::Install();
            WriteThroughNull();
        },
        ::testing::ExitedWithCode(128 + SIGSEGV), "");
    EXPECT_EQ(CrashLogs().size(), 1u);
    EXPECT_EQ(CrashFiles("MiniDump_").size(), 1u);
    EXPECT_EQ(CrashFiles().size(), 2u);
}

// Files may be at most 512 KiB: each dump is larger and fails part-way, the
// log fits. The log is still written, the dumps leave nothing behind and say
// so, and the process ends as always.
TEST_F(CrashFolderTest, DumpsThatCannotBeWrittenLeaveTheLog)
{
    EXPECT_EXIT(
        {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = 512 * 1024;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                std::_Exit(3);
            CCrashHandler::Install();
            WriteThroughNull();
        },
        ::testing::ExitedWithCode(128 + SIGSEGV),
        "Crash dump .*/MiniDump_.* not written: the file cannot be written \\(file too large\\)");
    const auto logs = CrashLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(ReadFile(logs[0]).find("===== [end of crash log] ====="), std::string::npos);
    EXPECT_EQ(CrashFiles().size(), 1u); // no dump, no part of one
}

// The names the crash log may take from a second ago to a minute from now,
// in the dump folder (made if missing): a test puts something in each.
std::vector<stdfs::path> CrashLogsOfTheNextMinute()
{
    const stdfs::path folder = GetCrashDumpFolder(true);
    std::vector<stdfs::path> logs;
    const std::time_t now = std::time(nullptr);
    for (std::time_t second = now - 1; second < now + 60; ++second) {
        std::tm local{};
        localtime_r(&second, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        logs.push_back(folder / ("CrashLog_" + GetApplicationName(true) + "_" + stamp + ".txt"));
    }
    return logs;
}

// Where no byte of a file can be written, the log says so on standard error
// and leaves no empty file, as the dumps do; the process still ends with
// the crash's own code. The disk is full for the log (it is /dev/full for
// every second of the next minute), or no file may grow at all.
TEST_F(CrashFolderTest, LogThatCannotBeWrittenIsRemovedAndSaidOnce)
{
    EXPECT_EXIT(
        {
            for (const stdfs::path& log : CrashLogsOfTheNextMinute())
                if (::symlink("/dev/full", log.c_str()) != 0)
                    std::_Exit(3);
            CCrashHandler::Install();
            WriteThroughNull();
        },
        ::testing::ExitedWithCode(128 + SIGSEGV),
        "Crash log .*/CrashLog_.* not written: the file cannot be written \\(no space left on the device\\)");
    // The link the log went to is gone, the 60 others are left; the dumps are there.
    EXPECT_EQ(CrashLogs().size(), 60u);
    EXPECT_EQ(CrashFiles("MiniDump_").size(), 1u);
    EXPECT_EQ(CrashFiles("FullDump_").size(), 1u);
    stdfs::remove_all(GetCrashDumpFolder(false));

    // The lines cannot be seen here: the death test keeps standard error in a file too.
    EXPECT_EXIT(
        {
            rlimit limit{};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                std::_Exit(3);
            CCrashHandler::Install();
            WriteThroughNull();
        },
        ::testing::ExitedWithCode(128 + SIGSEGV), "");
    EXPECT_EQ(CrashFiles().size(), 0u); // no log, no dump, no part of one
}

// A thread that allocates all the time is stopped by the fault: whatever
// lock of the allocator it holds, the dumps and the log are written and the
// process ends with the crash's code.
TEST_F(CrashFolderTest, FaultWhileAllocatingStillWritesTheDumps)
{
    std::size_t size = 16;
    EXPECT_EXIT(FaultWhileRunning([&size] {
                    size = size * 7 % 40000 + 16;
                    void* volatile block = std::malloc(size);
                    std::free(block);
                }),
                ::testing::ExitedWithCode(128 + SIGSEGV), "");
    EXPECT_EQ(CrashFiles("MiniDump_").size(), 1u);
    EXPECT_EQ(CrashLogs().size(), 1u);
    EXPECT_EQ(CrashFiles("FullDump_").size(), 1u);
}

// The log file of every second of the next minute is a pipe nobody reads, so
// the report blocks in its open: the bound still ends the process, with the
// crash's own code.
TEST_F(CrashFolderTest, ReportThatBlocksStillEndsWithTheCrashCode)
{
    EXPECT_EXIT(
        {
            for (const stdfs::path& log : CrashLogsOfTheNextMinute())
                if (::mkfifo(log.c_str(), 0600) != 0)
                    std::_Exit(3);
            CCrashHandler::ReportSeconds = 1;
            CCrashHandler::Install();
            WriteThroughNull();
        },
        ::testing::ExitedWithCode(128 + SIGSEGV), "The crash report did not finish in time");
}

// A fault that comes while the interrupted code holds the thread's own lock
// (the thread's attributes are read under it, the memory map with them): the
// end of the process must need no lock, or the handler waits for ever.
TEST_F(CrashFolderTest, FaultInsideALockedCallStillEndsWithTheCrashCode)
{
    EXPECT_EXIT(FaultWhileRunning([] {
                    pthread_attr_t attributes;
                    if (pthread_getattr_np(pthread_self(), &attributes) == 0)
                        pthread_attr_destroy(&attributes);
                }),
                ::testing::ExitedWithCode(128 + SIGSEGV), "");
}

using vyk::kernel::testing::OverflowStack;
using vyk::kernel::testing::SanitizerAltStacksOff;

void ExpectOneStackOverflowLog(const std::vector<stdfs::path>& logs)
{
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = ReadFile(logs[0]);
    EXPECT_NE(log.find("caused a Stack Overflow (0xc00000fd)"), std::string::npos);
    EXPECT_NE(log.find("===== [end of crash log] ====="), std::string::npos);
}

TEST_F(CrashFolderTest, StackOverflowIsReportedFromTheAlternateStack)
{
    EXPECT_EXIT(
        {
            CCrashHandler::Install();
            OverflowStack(0);
        },
        ::testing::ExitedWithCode(128 + SIGSEGV), "A stack overflow occurred");
    ExpectOneStackOverflowLog(CrashLogs());
}

// The installing thread's alternate stack is of no use to another thread: each
// thread the kernel layer starts brings its own.
TEST_F(CrashFolderTest, StackOverflowOnAKernelStartedThreadIsReported)
{
    const SanitizerAltStacksOff sanitizerOff;
    EXPECT_EXIT(
        {
            CCrashHandler::Install();
            vyk::kernel::StartThread("overflows", [] { OverflowStack(0); }).join();
        },
        ::testing::ExitedWithCode(128 + SIGSEGV), "A stack overflow occurred");
    ExpectOneStackOverflowLog(CrashLogs());
}

TEST_F(CrashFolderTest, SecondFaultWritesNothingMore)
{
    EXPECT_EXIT(
        {
            CCrashHandler::Install();
            CCrashHandler::Handle(nullptr);
            WriteThroughNull();
        },
        ::testing::ExitedWithCode(128 + SIGSEGV), "");
    const auto logs = CrashLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(ReadFile(logs[0]).find("caused an Unknown exception type (0x00000000)"), std::string::npos);
}

__attribute__((noinline)) void Throw()
{
    throw std::runtime_error("nobody catches this");
}

void ThrowPastNoexcept() noexcept
{
    Throw();
}

TEST_F(CrashFolderTest, UncaughtExceptionAndAbortAreReported)
{
    EXPECT_EXIT(
        {
            CCrashHandler::Install();
            ThrowPastNoexcept();
        },
        ::testing::ExitedWithCode(128 + SIGABRT), "");
    auto logs = CrashLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(ReadFile(logs[0]).find("caused an Uncaught C++ Exception (0xe06d7363)"), std::string::npos);
    stdfs::remove(logs[0]);

    EXPECT_EXIT(
        {
            CCrashHandler::Install();
            std::abort();
        },
        ::testing::ExitedWithCode(128 + SIGABRT), "");
    logs = CrashLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(ReadFile(logs[0]).find("caused an Unknown exception type (0x00000006)"), std::string::npos);
}

TEST_F(CrashFolderTest, UnwritableFolderOnlyTellsStandardError)
{
    setenv("LOCALAPPDATA", "/proc/no-such-place", 1);
    EXPECT_EXIT(
        {
            CCrashHandler::Install();
            WriteThroughNull();
        },
        ::testing::ExitedWithCode(128 + SIGSEGV), "Error creating exception report");
}

} // namespace crash_handler_test
