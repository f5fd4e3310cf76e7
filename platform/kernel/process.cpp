#include "platform/kernel/process.h"

#include "platform/kernel/kernel_handle.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vyk::kernel {
namespace {

using detail::Deadline;

struct ChildState
{
    bool ended = false;
    DWORD exitCode = 0;
    std::optional<DWORD> terminateCode;
};

struct Children
{
    std::mutex mutex;
    std::map<pid_t, ChildState> states;
};

Children& OurChildren()
{
    static Children children;
    return children;
}

// Collects an ended child's status without blocking; true once it has ended.
bool Reap(pid_t pid)
{
    auto& children = OurChildren();
    std::lock_guard lock(children.mutex);
    ChildState& state = children.states[pid];
    if (state.ended)
        return true;
    int status = 0;
    const pid_t rc = ::waitpid(pid, &status, WNOHANG);
    if (rc == 0)
        return false;
    state.ended = true;
    if (rc < 0) // reaped elsewhere: the code is lost
        return true;
    if (WIFEXITED(status))
        state.exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        state.exitCode = state.terminateCode.value_or(128u + static_cast<DWORD>(WTERMSIG(status)));
    return true;
}

class Process : public detail::KernelObject
{
public:
    Process(pid_t pid, bool child) : m_pid(pid), m_child(child), m_pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
    ~Process() override
    {
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }

    DWORD Wait(const Deadline& deadline) override
    {
        while (!HasEnded()) {
            if (deadline.HasPassed() || deadline.IsImmediate())
                return WAIT_TIMEOUT;
            if (m_pidfd >= 0) {
                pollfd ready{m_pidfd, POLLIN, 0};
                ::poll(&ready, 1, deadline.RemainingMs());
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return WAIT_OBJECT_0;
    }

    bool HasEnded() const { return m_child ? Reap(m_pid) : !IsProcessAlive(static_cast<DWORD>(m_pid)); }
    pid_t Pid() const { return m_pid; }
    bool IsChild() const { return m_child; }

private:
    pid_t m_pid;
    bool m_child;
    int m_pidfd;
};

bool IsOurChild(pid_t pid)
{
    auto& children = OurChildren();
    std::lock_guard lock(children.mutex);
    return children.states.count(pid) != 0;
}

std::string FindProgram(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return program;
}

std::vector<char*> PointerList(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (const auto& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void RunChild(const ProcessStartup& startup, const char* program, char* const* argv,
                           char* const* envp, pid_t parent, int errorPipe)
{
    if (startup.endWithParent) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    }
    sigset_t all;
    ::sigemptyset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP)
            ::signal(signal, SIG_DFL);
    }
    if (startup.niceIncrement != 0)
        ::setpriority(PRIO_PROCESS, 0, ::getpriority(PRIO_PROCESS, 0) + startup.niceIncrement);
    int error = 0;
    const int standard[3] = {startup.standardInput, startup.standardOutput, startup.standardError};
    for (int target = 0; target < 3; ++target) {
        if (standard[target] < 0)
            continue;
        // dup2 onto itself keeps close-on-exec, so clear it by hand then.
        const bool done = standard[target] == target
                              ? ::fcntl(target, F_SETFD, 0) == 0
                              : ::dup2(standard[target], target) == target;
        if (!done) {
            error = errno;
            [[maybe_unused]] const auto written = ::write(errorPipe, &error, sizeof error);
            ::_exit(127);
        }
    }
    if (startup.workingDirectory.empty() || ::chdir(startup.workingDirectory.c_str()) == 0) {
        ::execve(program, argv, envp);
    }
    error = errno;
    [[maybe_unused]] const auto written = ::write(errorPipe, &error, sizeof error);
    ::_exit(127);
}

} // namespace

BOOL CreateChildProcess(const ProcessStartup& startup, ProcessInformation& information)
{
    information = {};
    if (startup.arguments.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string program = FindProgram(startup.arguments[0]);
    const auto argv = PointerList(startup.arguments);
    const auto envp = PointerList(startup.environment);
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        RunChild(startup, program.c_str(), argv.data(), envp.data(), parent, errorPipe[1]);
    ::close(errorPipe[1]);
    if (pid < 0) {
        SetLastError(ErrorFromErrno(errno));
        ::close(errorPipe[0]);
        return FALSE;
    }
    int error = 0;
    ssize_t got;
    do {
        got = ::read(errorPipe[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(errorPipe[0]);
    if (got == static_cast<ssize_t>(sizeof error)) { // exec failed
        ::waitpid(pid, nullptr, 0);
        SetLastError(ErrorFromErrno(error));
        return FALSE;
    }
    {
        auto& children = OurChildren();
        std::lock_guard lock(children.mutex);
        children.states[pid] = ChildState{};
    }
    information.process = detail::AddHandle(std::make_shared<Process>(pid, true));
    information.processId = static_cast<DWORD>(pid);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

int NiceIncrementOf(DWORD priorityClass)
{
    switch (priorityClass) {
    case IDLE_PRIORITY_CLASS: return 19;
    case BELOW_NORMAL_PRIORITY_CLASS: return 10;
    default: return 0;
    }
}

std::vector<std::string> CurrentEnvironment()
{
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry)
        environment.emplace_back(*entry);
    return environment;
}

std::vector<std::string> EnvironmentWith(std::vector<std::string> environment,
                                         const std::string& name, const std::string& value)
{
    const std::string prefix = name + "=";
    std::erase_if(environment, [&](const std::string& entry) { return entry.starts_with(prefix); });
    environment.push_back(prefix + value);
    return environment;
}

HANDLE OpenProcess(DWORD processId)
{
    if (!IsProcessAlive(processId)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto pid = static_cast<pid_t>(processId);
    return detail::AddHandle(std::make_shared<Process>(pid, IsOurChild(pid)));
}

BOOL TerminateProcess(HANDLE process, UINT exitCode)
{
    const auto object = detail::FindHandleAs<Process>(process);
    if (!object)
        return FALSE;
    if (object->IsChild()) {
        auto& children = OurChildren();
        std::lock_guard lock(children.mutex);
        ChildState& state = children.states[object->Pid()];
        if (!state.ended)
            state.terminateCode = exitCode;
    }
    if (::kill(object->Pid(), SIGKILL) != 0 && errno != ESRCH) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode)
{
    const auto object = detail::FindHandleAs<Process>(process);
    if (!object || !exitCode)
        return FALSE;
    if (!object->HasEnded()) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    *exitCode = 0;
    if (object->IsChild()) {
        auto& children = OurChildren();
        std::lock_guard lock(children.mutex);
        *exitCode = children.states[object->Pid()].exitCode;
    }
    return TRUE;
}

DWORD GetProcessId(HANDLE process)
{
    const auto object = detail::FindHandleAs<Process>(process);
    return object ? static_cast<DWORD>(object->Pid()) : 0;
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(::getpid());
}

bool IsProcessAlive(DWORD processId)
{
    if (processId == 0 || processId > 0x7FFFFFFFu)
        return false;
    const auto pid = static_cast<pid_t>(processId);
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size())
        return true;
    const char state = line[close + 2];
    return state != 'Z' && state != 'X';
}

} // namespace vyk::kernel
