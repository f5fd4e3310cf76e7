// The display stand-in against a real parent process: when its parent is
// killed it says so and ends with code 3, whatever it was doing (starting
// included), and lets go of its named objects on the way.
#include "ipc/child_process.h"
#include "platform/kernel/object_name.h"
#include "platform/kernel/process.h"
#include "platform/kernel/shared_object.h"
#include "platform/kernel/tests/kernel_test_support.h"
#include "tools/tests/stand_in_process.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cstdio>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace display_stub_test {

using namespace std::chrono_literals;
using e2e::StandInProcess;
using vyk::kernel::testing::ObjectsInNamespace;

std::string SelfPath()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// The parent: starts the stand-in and says "stub <pid> started". With
// "--die" it is killed at once, before the stand-in has looked at its parent;
// with "--no-init" it sends nothing. Else it hands it CMD_INIT and the
// commands given as numbers, says "stub <pid> answered <0|1>" per command.
// Then it waits on its standard input until it is killed.
int RunParent(int argc, char** argv)
{
    CChildProcess parent(std::vector<CString>{CString(VYK_DISPLAY_STUB), CString("Title"), CString("Set")},
                         vyk::kernel::GetCurrentProcessId(), 1, 0, vyk::kernel::NORMAL_PRIORITY_CLASS, 0, nullptr);
    CNamedIpcBuffer* settings = parent.GetSettingsBuffer();
    if (!parent.IsStarted() || settings == nullptr)
        return 2;
    std::cout << "stub " << parent.GetProcessId() << " started" << std::endl;
    const std::string mode = argc > 2 ? argv[2] : "";
    if (mode == "--die")
        ::raise(SIGKILL);
    if (mode != "--no-init") {
        if (!settings->Lock())
            return 2;
        Vyk::MultiIPCBuffer& buffer = settings->Buffer();
        buffer.SetRecordCount(buffer.AddBlock(1, sizeof(sChildCommand), sizeof(sChildCommand)), 1);
        settings->Unlock();
        std::vector<eChildCommands> commands{CMD_INIT};
        for (int i = 2; i < argc; ++i)
            commands.push_back(static_cast<eChildCommands>(std::atoi(argv[i])));
        for (const eChildCommands command : commands) {
            parent.WriteCommand(command);
            // A stand-in that ignores the command (CMD_EXIT while hanging) has
            // taken it once it reset the event.
            const bool answered = parent.NotifyNewSettings(command == CMD_EXIT ? 500 : 30000);
            std::cout << "stub " << parent.GetProcessId() << " answered " << answered << std::endl;
        }
    }
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Waits for the text in the stand-in's log; false after the time-out.
bool WaitForLog(const std::filesystem::path& log, const std::string& text)
{
    const auto end = e2e::Clock::now() + 30s;
    while (ReadWhole(log).find(text) == std::string::npos) {
        if (e2e::Clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

struct sCase
{
    const char* name;
    // Environment of the stand-in beside its log and namespace.
    e2e::Environment environment;
    // The parent's arguments: a mode, or commands after CMD_INIT as numbers.
    std::vector<std::string> arguments;
    // The parent's line that gives the stand-in's id; the parent is killed
    // after it unless it kills itself.
    const char* parentLine;
    // The stand-in's last line before the parent is killed.
    const char* lastLine;
};

TEST(DisplayStub, EndsWithCodeThreeWhenItsParentIsKilled)
{
    // The orphaned stand-in becomes our child, so its exit code can be read.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0) << std::strerror(errno);
    const sCase cases[] = {
        // Before the hand-shake: the stand-in is still starting when its
        // parent is gone, and finds a reaper as its parent.
        {"killed while the stand-in starts", {}, {"--die"}, "started", "Title started"},
        {"killed before CMD_INIT", {}, {"--no-init"}, "started", "Title started"},
        {"at rest after CMD_INIT", {}, {}, "answered 1", "Title CMD_INIT blocks 1"},
        {"hanging after an ignored CMD_EXIT", {{"VYK_DISPLAY_STUB_HANG", "1"}}, {"8"}, "answered 0",
         "CMD_EXIT ignored"},
    };
    int round = 0;
    for (const sCase& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string space = "stub-test-" + std::to_string(::getpid()) + "-" + std::to_string(++round);
        const std::filesystem::path log = std::filesystem::temp_directory_path() / ("vyk-" + space + ".log");
        std::filesystem::remove(log);
        e2e::Environment environment = item.environment;
        environment["VYK_IPC_NAMESPACE"] = space;
        environment["VYK_DISPLAY_STUB_LOG"] = log.string();
        std::vector<std::string> arguments{SelfPath(), "--stub-parent"};
        arguments.insert(arguments.end(), item.arguments.begin(), item.arguments.end());
        StandInProcess parent("parent", arguments, environment);
        ASSERT_GT(parent.pid, 0);
        const int said = parent.WaitFor(item.parentLine);
        ASSERT_GE(said, 0) << parent.Output() << ReadWhole(log);
        const std::string line = parent.Lines()[said];
        const pid_t stub = std::atoi(line.substr(line.find(' ') + 1).c_str());
        ASSERT_GT(stub, 0) << line;
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, stub, 0));
        ASSERT_GE(pidfd, 0) << std::strerror(errno);
        if (item.arguments != std::vector<std::string>{"--die"}) {
            // The stand-in is back in its wait for the next command.
            ASSERT_TRUE(WaitForLog(log, item.lastLine)) << ReadWhole(log);
            ASSERT_EQ(::kill(parent.pid, SIGKILL), 0);
        }
        EXPECT_NE(parent.Wait(30s), -1);
        pollfd ended{pidfd, POLLIN, 0};
        const bool gone = ::poll(&ended, 1, 30000) == 1;
        ::close(pidfd);
        if (!gone)
            ::kill(stub, SIGKILL);
        EXPECT_TRUE(gone) << "the stand-in outlived its parent\n" << ReadWhole(log);
        int status = 0;
        ASSERT_EQ(::waitpid(stub, &status, 0), stub);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 3);
        EXPECT_TRUE(WaitForLog(log, item.lastLine)) << ReadWhole(log);
        EXPECT_TRUE(WaitForLog(log, "Title parent gone")) << ReadWhole(log);
        // Nothing of its prefix stays held. The stand-in removes what it held
        // last; when the killed parent's hold is let go only after the
        // stand-in looked, what is left is held by nobody and goes with the
        // controller's next sweep (done here as the test's own clean-up).
        for (const std::string& name : ObjectsInNamespace(space)) {
            const std::string posixName = "/" + name;
            const auto end = e2e::Clock::now() + 30s;
            while (vyk::kernel::IsSharedObjectHeld(posixName) && e2e::Clock::now() < end)
                std::this_thread::sleep_for(10ms);
            EXPECT_FALSE(vyk::kernel::IsSharedObjectHeld(posixName)) << name << " is still held";
            vyk::kernel::RemoveUnheldSharedObject(posixName);
        }
        std::filesystem::remove(log);
    }
}

} // namespace display_stub_test

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--stub-parent") == 0)
        return display_stub_test::RunParent(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
