// The libraries' tables and service slots that threads outliving main reach
// (a detached worker, a reader blocked in a read, a reaper) stay usable while
// the process ends: the exit probe reaches each from threads that keep
// starting while main returns or exit runs the exit handlers. What such a
// table holds of files is let go all the same: the run's namespace is left
// empty, and its registry file holds by itself what the run wrote.
#include "platform/kernel/tests/child_end.h"
#include "platform/kernel/tests/kernel_test_support.h"
#include "platform/registry/registry.h"
#include "platform/registry/tests/file_alone.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace late_thread_exit_test {

struct ProbeEnd
{
    int code = -1; // exit code, 128 + the signal, -1 when it had to be stopped
    std::string err;
};

// One run of the exit probe, its registry file and standard error in a
// folder of its own.
class ProbeRun
{
public:
    ProbeRun(const std::filesystem::path& folder, const std::string& name, const char* how, const std::string& space)
        : m_errPath((folder / "probe.err").string())
    {
        std::filesystem::create_directories(folder);
        std::vector<std::string> environment{"VYK_REGISTRY_FILE=" + (folder / "registry.sqlite3").string(),
                                             "VYK_IPC_NAMESPACE=" + space};
        for (char** variable = environ; *variable != nullptr; ++variable)
            if (std::string(*variable).rfind("VYK_REGISTRY_FILE=", 0) != 0 &&
                std::string(*variable).rfind("VYK_IPC_NAMESPACE=", 0) != 0)
                environment.emplace_back(*variable);
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        char* argv[] = {const_cast<char*>(VYK_STATIC_EXIT_PROBE), const_cast<char*>(name.c_str()),
                        const_cast<char*>(how), nullptr};
        if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv, envp.data()) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }

    // Waits for the end; a probe that takes longer than two minutes is killed.
    ProbeEnd Finish()
    {
        ProbeEnd end;
        if (m_pid > 0)
            end.code = kernel_test::WaitForChildEnd(m_pid, std::chrono::minutes(2));
        m_pid = 0;
        std::ifstream in(m_errPath);
        std::ostringstream text;
        text << in.rdbuf();
        end.err = text.str();
        return end;
    }

    ~ProbeRun()
    {
        if (m_pid > 0)
            Finish();
    }

private:
    std::string m_errPath;
    pid_t m_pid = 0;
};

class LateThreadExit : public ::testing::TestWithParam<const char*>
{
};

// What the registry row's fill wrote, read from the run's registry file
// alone (without the log beside it); -1 when the file does not hold it.
long FilledValueInFileAlone(const std::filesystem::path& folder)
{
    const std::filesystem::path alone = registry_testing::CopyOfFileAlone(folder / "registry.sqlite3", folder);
    if (alone.empty())
        return -1;
    const char* previous = std::getenv("VYK_REGISTRY_FILE");
    const std::string kept = previous != nullptr ? previous : "";
    ::setenv("VYK_REGISTRY_FILE", alone.c_str(), 1);
    long value = -1;
    HKEY key = nullptr;
    DWORD filled = 0;
    DWORD size = sizeof filled;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Exit probe", 0, KEY_READ, &key) == ERROR_SUCCESS &&
        RegQueryValueEx(key, "Filled", nullptr, nullptr, reinterpret_cast<BYTE*>(&filled), &size) == ERROR_SUCCESS)
        value = static_cast<long>(filled);
    RegCloseKey(key);
    if (previous != nullptr)
        ::setenv("VYK_REGISTRY_FILE", kept.c_str(), 1);
    else
        ::unsetenv("VYK_REGISTRY_FILE");
    return value;
}

// 50 runs, half of them returning from main and half calling exit, a few at
// a time: no sanitizer report, code 0, every time.
TEST_P(LateThreadExit, ThreadsStartedWhileTheProcessEndsFindTheTableWhole)
{
    struct Folder {
        std::filesystem::path path;
        ~Folder() { std::filesystem::remove_all(path); }
    } scratch{std::filesystem::temp_directory_path() /
              ("vyk-late-exit-" + std::to_string(::getpid()) + "-" + GetParam())};
    constexpr int kRuns = 50;
    constexpr int kAtOnce = 4;
    const auto spaceOf = [](int run) {
        return "probe" + std::to_string(::getpid()) + "-" + GetParam() + "-" + std::to_string(run);
    };
    for (int first = 0; first < kRuns; first += kAtOnce) {
        std::vector<std::unique_ptr<ProbeRun>> runs;
        for (int run = first; run < first + kAtOnce && run < kRuns; ++run)
            runs.push_back(std::make_unique<ProbeRun>(scratch.path / std::to_string(run), GetParam(),
                                                      run % 2 == 0 ? "return" : "exit", spaceOf(run)));
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const int run = first + static_cast<int>(i);
            SCOPED_TRACE(std::string(run % 2 == 0 ? "return" : "exit") + ", run " + std::to_string(run));
            const ProbeEnd end = runs[i]->Finish();
            const std::vector<std::string> left = vyk::kernel::testing::ObjectsInNamespace(spaceOf(run));
            vyk::kernel::testing::RemoveObjectsInNamespace(spaceOf(run));
            ASSERT_EQ(end.code, 0) << "(-1: still running after two minutes)\n" << end.err;
            ASSERT_EQ(end.err.find("Sanitizer"), std::string::npos) << end.err;
            ASSERT_EQ(end.err.find("runtime error"), std::string::npos) << end.err;
            ASSERT_EQ(left, std::vector<std::string>{});
            if (std::string(GetParam()) == "registry") {
                ASSERT_EQ(FilledValueInFileAlone(scratch.path / std::to_string(run)), 1);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, LateThreadExit,
                         ::testing::Values("registry", "string-resources", "resource-table", "layout-watch",
                                           "class-table", "fs-paths", "share-service", "placement-service",
                                           "server-messages", "server-state", "client-access", "version-registry",
                                           "drawing-globals", "project-services", "crs-text-slot",
                                           "chart-datum-factory", "dm-message-function", "controller-state",
                                           "worker-wake", "brimlode-app", "geodetic-settings", "geodesy-resources",
                                           "session-schemas"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

} // namespace late_thread_exit_test
