// The crash dumps as a debugger sees them: a program of several threads dies,
// and lldb opens its small dump and gdb its full dump.
#include "platform/kernel/tests/child_end.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <regex>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace crash_dump_test {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const stdfs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program on the PATH; empty when there is none.
std::string FindTool(const char* name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const stdfs::path candidate = stdfs::path(folder) / name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

struct Finished
{
    int code = -1; // exit code, 128 + the signal that ended it, -1 when it had to be stopped
    std::string out;
    std::string err;
};

// Runs a program to its end, its output in files of `folder`; one that takes
// longer than `bound` is killed.
Finished RunToEnd(const std::vector<std::string>& arguments, const stdfs::path& folder,
             const std::vector<std::string>& moreEnvironment, std::chrono::seconds bound)
{
    Finished finished;
    const stdfs::path out = folder / "run.out";
    const stdfs::path err = folder / "run.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> environment(moreEnvironment);
    for (char** e = environ; *e != nullptr; ++e)
        environment.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        finished.err = "could not start " + arguments[0];
        return finished;
    }
    finished.code = kernel_test::WaitForChildEnd(pid, bound);
    finished.out = ReadFile(out);
    finished.err = ReadFile(err);
    return finished;
}

// The numbers after each match of `pattern`'s first group.
std::set<std::string> Matches(const std::string& text, const std::string& pattern)
{
    std::set<std::string> found;
    const std::regex expression(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    return found;
}

// How a probe dies and what the debuggers must show of it.
struct ProbeCase
{
    const char* how;
    int exitCode;
    const char* signal;
    const char* function;
    std::size_t threads;     // the probe's threads
    int functionFrames = 1;  // frames of `function` in each debugger's backtrace, at least
};

class CrashDumpProbe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = stdfs::temp_directory_path() /
               ("vyk_dump_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        stdfs::remove_all(root);
        stdfs::create_directories(root / "appdata");
        // The debuggers are the test's oracles: without them it fails.
        lldb = FindTool("lldb");
        gdb = FindTool("gdb");
        ASSERT_FALSE(lldb.empty()) << "lldb is not installed (tools/install-deps installs it): the small dump "
                                      "cannot be opened";
        ASSERT_FALSE(gdb.empty()) << "gdb is not installed (tools/install-deps installs it): the full dump "
                                     "cannot be opened";
    }
    void TearDown() override { stdfs::remove_all(root); }

    // The files of the crash-dump folder, by the part of the name before the application.
    std::map<std::string, stdfs::path> CrashFiles() const
    {
        std::map<std::string, stdfs::path> files;
        const stdfs::path folder = root / "appdata" / "Vyk" / "CrashDumps" / "crash_dump_probe";
        if (!stdfs::exists(folder))
            return files;
        for (const auto& entry : stdfs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            files[name.substr(0, name.find('_'))] = entry.path();
        }
        return files;
    }

    // What the dumps and the log show of one death.
    struct DebuggerViews
    {
        std::string log;
        std::string minidump;
        std::string gdb;
    };
    void RunAndOpenDumps(const ProbeCase& c, Finished& probe, DebuggerViews& views);

    stdfs::path root;
    std::string lldb;
    std::string gdb;
};

// The number of lines of `text` that hold `part`.
int LinesHolding(const std::string& text, const std::string& part)
{
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

// The probe's output and its files after it died as the case says; every
// thread with its registers and stack in both dumps, the dying one first
// with the function that died, and a global's value read back.
void CrashDumpProbe::RunAndOpenDumps(const ProbeCase& c, Finished& probe, DebuggerViews& views)
{
    stdfs::remove_all(root / "appdata");
    probe = RunToEnd({VYK_CRASH_DUMP_PROBE, c.how, "full"}, root, {"LOCALAPPDATA=" + (root / "appdata").string()},
                     120s);
    ASSERT_EQ(probe.code, c.exitCode) << probe.out << probe.err;
    const std::set<std::string> threads = Matches(probe.out, R"((?:thread|dies) (\d+))");
    const std::set<std::string> dying = Matches(probe.out, R"(dies (\d+))");
    ASSERT_EQ(threads.size(), c.threads) << probe.out;
    ASSERT_EQ(dying.size(), 1u) << probe.out;

    // The small dump, the log and the full dump, in that order, and nothing else.
    const auto files = CrashFiles();
    ASSERT_EQ(files.size(), 3u) << probe.err;
    ASSERT_EQ(files.count("MiniDump"), 1u);
    ASSERT_EQ(files.count("CrashLog"), 1u);
    ASSERT_EQ(files.count("FullDump"), 1u);
    EXPECT_LE(stdfs::last_write_time(files.at("MiniDump")), stdfs::last_write_time(files.at("CrashLog")));
    EXPECT_LE(stdfs::last_write_time(files.at("CrashLog")), stdfs::last_write_time(files.at("FullDump")));
    views.log = ReadFile(files.at("CrashLog"));
    views.minidump = ReadFile(files.at("MiniDump"));
    EXPECT_NE(views.log.find("===== [end of crash log] ====="), std::string::npos);

    const Finished small =
        RunToEnd({lldb, "--batch", "--no-lldbinit", "-c", files.at("MiniDump").string(), "-o", "thread list", "-o",
                  "bt 40", "-o", "p/x g_probeValue"},
                 root, {}, 300s);
    ASSERT_EQ(small.code, 0) << small.out << small.err;
    EXPECT_EQ(Matches(small.out, R"(thread #\d+: tid = (\d+))"), threads) << small.out;
    EXPECT_EQ(Matches(small.out, R"(\* thread #\d+: tid = (\d+))"), dying) << small.out;
    EXPECT_NE(small.out.find(std::string("stop reason = signal ") + c.signal), std::string::npos) << small.out;
    EXPECT_GE(LinesHolding(small.out, c.function), c.functionFrames) << small.out;
    EXPECT_NE(small.out.find("= 0x5eedc0de1234abcd"), std::string::npos) << small.out;

    const Finished full = RunToEnd({gdb, "--batch", "--nx", "-ex", "info threads", "-ex", "bt 40", "-ex",
                                    "print/x g_probeValue", "-ex", "print $_siginfo._sifields._kill.si_pid",
                                    VYK_CRASH_DUMP_PROBE, "-c", files.at("FullDump").string()},
                                   root, {}, 300s);
    ASSERT_EQ(full.code, 0) << full.out << full.err;
    EXPECT_EQ(Matches(full.out, R"(\(LWP (\d+)\))"), threads) << full.out;
    EXPECT_EQ(Matches(full.out, R"(\* 1 +Thread \w+ \(LWP (\d+)\))"), dying) << full.out;
    EXPECT_GE(LinesHolding(full.out, c.function), c.functionFrames) << full.out;
    EXPECT_NE(full.out.find("$1 = 0x5eedc0de1234abcd"), std::string::npos) << full.out;
    views.gdb = full.out;
}

TEST_F(CrashDumpProbe, DebuggersOpenBothDumps)
{
    const ProbeCase cases[] = {
        {"null", 128 + SIGSEGV, "SIGSEGV", "CrashByNullWrite", 5},
        {"throw", 128 + SIGABRT, "SIGABRT", "CrashByUncaughtException", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Finished probe;
        DebuggerViews views;
        RunAndOpenDumps(c, probe, views);
    }
}

// The thread's own stack is used up: the report runs on the thread's
// alternate stack, and the small dump keeps the stack from the guard page up,
// so that both debuggers unwind the recursion. The log's stack trace starts
// where the overflow happened and names the program's own function.
TEST_F(CrashDumpProbe, StackOverflowShowsTheRecursionInBothDumps)
{
    const ProbeCase cases[] = {
        {"overflow", 128 + SIGSEGV, "SIGSEGV", "RecurseForEver", 4, 10},
        {"overflow-thread", 128 + SIGSEGV, "SIGSEGV", "RecurseForEver", 5, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Finished probe;
        DebuggerViews views;
        RunAndOpenDumps(c, probe, views);
        EXPECT_NE(probe.err.find("A stack overflow occurred"), std::string::npos) << probe.err;
        EXPECT_NE(views.log.find("caused a Stack Overflow (0xc00000fd)"), std::string::npos);
        const std::size_t trace = views.log.find("Stacktrace:\r\n");
        ASSERT_NE(trace, std::string::npos) << views.log;
        const std::string firstFrame = views.log.substr(trace, views.log.find('\n', views.log.find("\tat ", trace)) - trace);
        EXPECT_NE(firstFrame.find("RecurseForEver"), std::string::npos) << firstFrame;
        EXPECT_GE(LinesHolding(views.log, "RecurseForEver"), 10) << views.log;
    }
}

// The function names of a crash log's stack trace, first frame first.
std::vector<std::string> TraceFrames(const std::string& log)
{
    std::vector<std::string> frames;
    const std::size_t trace = log.find("Stacktrace:\r\n");
    const std::size_t end = log.find("End of stacktrace", trace);
    if (trace == std::string::npos || end == std::string::npos)
        return frames;
    std::istringstream lines(log.substr(trace, end - trace));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("\tat ", 0) == 0)
            frames.push_back(line.substr(4, line.find(", address") - 4));
    }
    return frames;
}

// The frame that holds `part` in its name, from `from` on; frames.size() when none does.
std::size_t FrameNaming(const std::vector<std::string>& frames, const std::string& part, std::size_t from = 0)
{
    for (std::size_t i = from; i < frames.size(); ++i) {
        if (frames[i].find(part) != std::string::npos)
            return i;
    }
    return frames.size();
}

// An exception nobody catches, thrown three calls deep on a thread of its
// own: the log's trace walks from the terminate handler's own frame, through
// the run time's frames, to the function that threw and on to its callers;
// none of the report's own frames comes first.
TEST(CrashLogOfAnUncaughtException, TraceReachesTheThrowingFunctionAndItsCallers)
{
    const stdfs::path root = stdfs::temp_directory_path() / ("vyk_throw_trace_" + std::to_string(::getpid()));
    stdfs::remove_all(root);
    stdfs::create_directories(root / "appdata");
    const Finished probe = RunToEnd({VYK_CRASH_DUMP_PROBE, "throw-deep", "small"}, root,
                                    {"LOCALAPPDATA=" + (root / "appdata").string()}, 120s);
    ASSERT_EQ(probe.code, 128 + SIGABRT) << probe.out << probe.err;
    std::string log;
    const stdfs::path folder = root / "appdata" / "Vyk" / "CrashDumps" / "crash_dump_probe";
    for (const auto& entry : stdfs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("CrashLog_", 0) == 0)
            log = ReadFile(entry.path());
    }
    stdfs::remove_all(root);
    ASSERT_NE(log.find("caused an Uncaught C++ Exception (0xe06d7363)"), std::string::npos) << log;

    const std::vector<std::string> frames = TraceFrames(log);
    ASSERT_FALSE(frames.empty()) << log;
    EXPECT_NE(frames[0].find("TerminateHandler"), std::string::npos) << log;
    const std::size_t thrower = FrameNaming(frames, "ThrowingThirdCall");
    ASSERT_LT(thrower, frames.size()) << log;
    EXPECT_EQ(FrameNaming(frames, "SecondOfThreeCalls", thrower), thrower + 1) << log;
    EXPECT_EQ(FrameNaming(frames, "FirstOfThreeCalls", thrower), thrower + 2) << log;
    // The run time's frames between: code, never a type's name.
    for (std::size_t i = 0; i < thrower; ++i)
        EXPECT_EQ(frames[i].find("_ZTS"), std::string::npos) << i << "\n" << log;
    for (const char* reportFrame : {"WriteStackTrace", "WriteCrashLog", "UnhandledExceptionFilter"})
        EXPECT_EQ(FrameNaming(frames, reportFrame), frames.size()) << reportFrame << "\n" << log;
}

// A SIGSEGV that another process sent with kill faulted nowhere: the log
// names the sender and has no access line, the small dump's exception record
// has the sender's si_code and id, the full dump's signal information the same.
TEST_F(CrashDumpProbe, SignalSentByAnotherProcessIsSaidSo)
{
    const ProbeCase c{"sent", 128 + SIGSEGV, "SIGSEGV", "WaitForTheSentSignal", 5};
    Finished probe;
    DebuggerViews views;
    RunAndOpenDumps(c, probe, views);
    const std::set<std::string> senders = Matches(probe.out, R"(sender (\d+))");
    ASSERT_EQ(senders.size(), 1u) << probe.out;
    const std::string sender = *senders.begin();
    EXPECT_NE(views.log.find("Signal 11 sent by process " + sender + ".\r\n"), std::string::npos) << views.log;
    EXPECT_EQ(views.log.find("access violation"), std::string::npos) << views.log;
    EXPECT_EQ(views.log.find("Access Violation"), std::string::npos) << views.log;
    EXPECT_NE(views.gdb.find("$2 = " + sender + "\n"), std::string::npos) << views.gdb;

    // The exception stream (type 6) of the small dump.
    const std::string& dump = views.minidump;
    auto u32 = [&dump](std::size_t at) {
        std::uint32_t value = 0;
        if (at + 4 <= dump.size())
            std::memcpy(&value, dump.data() + at, 4);
        return value;
    };
    auto u64 = [&dump](std::size_t at) {
        std::uint64_t value = 0;
        if (at + 8 <= dump.size())
            std::memcpy(&value, dump.data() + at, 8);
        return value;
    };
    std::size_t record = 0;
    for (std::uint32_t s = 0; s < u32(8); ++s) {
        const std::size_t entry = u32(12) + 12 * s;
        if (u32(entry) == 6)
            record = u32(entry + 8) + 8; // past the thread id and its padding
    }
    ASSERT_NE(record, 0u);
    EXPECT_EQ(u32(record), static_cast<std::uint32_t>(SIGSEGV));       // code: the signal
    EXPECT_EQ(static_cast<std::int32_t>(u32(record + 4)), SI_USER);     // flags: si_code, sent by kill
    EXPECT_EQ(u32(record + 24), 2u);                                    // parameters
    EXPECT_EQ(std::to_string(u64(record + 32)), sender);                // the sender's process id
    EXPECT_EQ(u64(record + 40), static_cast<std::uint64_t>(::getuid())); // and user id
}

} // namespace crash_dump_test
