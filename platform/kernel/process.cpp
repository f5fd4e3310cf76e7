/*
 * Starts child processes and gives process handles the Windows behaviour of waiting, ending and
 * exit codes. CreateChildProcess forks, learns through a pipe whether exec worked and enters the
 * child in a table guarded by one mutex. The table counts the handles of each child, and HasEnded
 * collects the exit status into it, where GetExitCodeProcess reads it. Processes that are not our
 * children have no entry: they are judged by signal 0 and /proc, and their exit code reads as 0.
 * The last part caches the own process id and start time in a way that survives a fork.
 */
#include "platform/kernel/process.h"

#include "platform/kernel/fork_generation.h"
#include "platform/kernel/kernel_handle.h"
#include "platform/win/never_destroyed.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vyk::kernel {
namespace {

using detail::Deadline;

// A child stays in the table until it has ended and no handle of it is
// left: until then its exit code can be read and OpenProcess finds it.
struct ChildState
{
    int handles = 0;
    bool ended = false;
    DWORD exitCode = 0;
    std::optional<DWORD> terminateCode;
};

struct Children
{
    std::mutex mutex;
    std::map<pid_t, ChildState> states;
};

// Never destroyed: handles closed by objects of static storage reach it at exit.
Children& OurChildren()
{
    static win::NeverDestroyed<Children> children;
    return *children;
}

// Collects an ended child's status without blocking; true once it has ended.
// The table's mutex must be held.
bool ReapLocked(ChildState& state, pid_t pid)
{
    // A status can be collected only once, and the id may be reused afterwards, so waitpid must
    // not run again for this entry.
    if (state.ended)
        return true;
    int status = 0;
    const pid_t rc = ::waitpid(pid, &status, WNOHANG);
    if (rc == 0)
        return false;
    state.ended = true;
    if (rc < 0) // reaped elsewhere: the code is lost
        return true;
    // An exit status of 3 gives 3. Death by SIGKILL (9) gives 128 + 9 = 137, or the code passed to
    // TerminateProcess if there was one.
    if (WIFEXITED(status))
        state.exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        state.exitCode = state.terminateCode.value_or(128u + static_cast<DWORD>(WTERMSIG(status)));
    return true;
}

bool Reap(pid_t pid)
{
    auto& children = OurChildren();
    std::lock_guard lock(children.mutex);
    const auto it = children.states.find(pid);
    return it == children.states.end() || ReapLocked(it->second, pid);
}

// Drops the children that ended and have no handle left (reaping those that
// ended unwatched, so that they do not stay zombies). The mutex must be held.
void PruneChildrenLocked(Children& children)
{
    for (auto it = children.states.begin(); it != children.states.end();) {
        if (it->second.handles <= 0 && ReapLocked(it->second, it->first))
            it = children.states.erase(it);
        else
            ++it;
    }
}

// Counts a handle of a child in or out of the table.
void CountChildHandle(pid_t pid, int delta)
{
    auto& children = OurChildren();
    std::lock_guard lock(children.mutex);
    const auto it = children.states.find(pid);
    if (it != children.states.end())
        it->second.handles += delta;
    if (delta < 0)
        PruneChildrenLocked(children);
}

class Process : public detail::KernelObject
{
public:
    // A child's handle is counted in the table before the object is made.
    Process(pid_t pid, bool child) : m_pid(pid), m_child(child), m_pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
    ~Process() override
    {
        if (m_pidfd >= 0)
            ::close(m_pidfd);
        if (m_child)
            CountChildHandle(m_pid, -1);
    }

    DWORD Wait(const Deadline& deadline) override
    {
        // The state is tested before the deadline, so a wait of zero still reports a process that
        // has ended. The result of poll is not needed, since the loop asks HasEnded again.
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

    int WaitDescriptor() const override { return m_pidfd; }

    bool HasEnded() const { return m_child ? Reap(m_pid) : !IsProcessAlive(static_cast<DWORD>(m_pid)); }
    pid_t Pid() const { return m_pid; }
    bool IsChild() const { return m_child; }

private:
    pid_t m_pid;
    bool m_child;
    int m_pidfd;
};

// Counts a new handle when the id is a child of ours still in the table.
bool TakeChildHandle(pid_t pid)
{
    auto& children = OurChildren();
    std::lock_guard lock(children.mutex);
    PruneChildrenLocked(children);
    const auto it = children.states.find(pid);
    if (it == children.states.end())
        return false;
    ++it->second.handles;
    return true;
}

// The fields of /proc/<pid>/stat from field 3 (the state) on; empty when there is no such process.
std::vector<std::string> StatFields(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return {};
    // The program name in field 2 may itself hold spaces and parentheses, so the last ')' ends it:
    // from "42 (a) b) S 1" the fields are "S" and "1".
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return {};
    std::vector<std::string> fields;
    std::size_t start = close + 2;
    while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos)
            end = line.size();
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// Field n stands at index n - 3, since the list starts at field 3: 22 - 3 = 19.
constexpr std::size_t kStateField = 0;      // field 3
constexpr std::size_t kStartTimeField = 19; // field 22

ULONGLONG StartTimeOf(const std::vector<std::string>& fields)
{
    if (fields.size() <= kStartTimeField)
        return 0;
    return std::strtoull(fields[kStartTimeField].c_str(), nullptr, 10);
}

bool IsRunningState(const std::vector<std::string>& fields)
{
    // An ended process that its parent has not reaped keeps its id and /proc entry in state Z, but
    // counts as ended here.
    if (fields.empty() || fields[kStateField].empty())
        return false;
    const char state = fields[kStateField][0];
    return state != 'Z' && state != 'X';
}

// Searches the PATH of this process, not the one in startup.environment, and runs before the fork
// because getenv and strings are not allowed in the child.
std::string FindProgram(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // start may equal the size, so a trailing ':' still yields its empty folder, which like any
    // empty entry means the current directory: "/bin:" gives "/bin" and ".".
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

// The pointers lead into texts, which must stay alive and unchanged while the list is used. It
// ends with the null pointer execve needs and is built before the fork, since the child may not
// allocate.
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
        // If the parent died before prctl took effect, no signal will come; a changed parent id
        // shows that.
        if (::getppid() != parent)
            ::_exit(127);
    }
    // Blocked and ignored signals would carry over through exec, so the new program gets an empty
    // mask and default actions.
    sigset_t all;
    ::sigemptyset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP)
            ::signal(signal, SIG_DFL);
    }
    // Relative to the inherited value: a parent at nice 5 and an increment of 10 give 15. The
    // kernel caps results above 19.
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
    // The change of folder comes first, so a relative program path is looked up from the new
    // working directory. execve returns only on failure, and errno then tells of whichever call
    // failed.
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
    const std::string program = startup.program.empty() ? FindProgram(startup.arguments[0]) : startup.program;
    const auto argv = PointerList(startup.arguments);
    const auto envp = PointerList(startup.environment);
    int errorPipe[2];
    // Both ends close on exec: a successful exec ends the pipe and the parent reads 0 bytes, a
    // failed one sends the errno. The parent must close its own write end before reading, or that
    // end would never come.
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
        PruneChildrenLocked(children);
        ChildState state;
        state.handles = 1;
        children.states[pid] = state;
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
    // The '=' belongs to the prefix, so setting PATH leaves PATHEXT alone; duplicates of the name
    // all go before the new entry is added.
    const std::string prefix = name + "=";
    std::erase_if(environment, [&](const std::string& entry) { return entry.starts_with(prefix); });
    environment.push_back(prefix + value);
    return environment;
}

HANDLE OpenProcess(DWORD processId)
{
    // An id of 0 or, as pid_t, a negative one would make kill address a process group instead of
    // one process.
    if (processId == 0 || processId > 0x7FFFFFFFu) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto pid = static_cast<pid_t>(processId);
    // An ended child of ours is still there while a handle of it is open.
    if (TakeChildHandle(pid))
        return detail::AddHandle(std::make_shared<Process>(pid, true));
    if (!IsProcessAlive(processId)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return detail::AddHandle(std::make_shared<Process>(pid, false));
}

BOOL TerminateProcess(HANDLE process, UINT exitCode)
{
    const auto object = detail::FindHandleAs<Process>(process);
    if (!object)
        return FALSE;
    if (object->IsChild()) {
        auto& children = OurChildren();
        std::lock_guard lock(children.mutex);
        const auto it = children.states.find(object->Pid());
        // Stored before the kill, because another thread may reap the child as soon as it dies and
        // needs the code then. A child already reaped keeps its own code.
        if (it != children.states.end() && !it->second.ended)
            it->second.terminateCode = exitCode;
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
    // For a child, HasEnded also fills in the exit code read below. A normal exit gives 0 to 255,
    // so it cannot be mistaken for STILL_ACTIVE (259).
    if (!object->HasEnded()) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    *exitCode = 0;
    if (object->IsChild()) {
        auto& children = OurChildren();
        std::lock_guard lock(children.mutex);
        const auto it = children.states.find(object->Pid());
        *exitCode = it != children.states.end() ? it->second.exitCode : 0;
    }
    return TRUE;
}

DWORD GetProcessId(HANDLE process)
{
    const auto object = detail::FindHandleAs<Process>(process);
    return object ? static_cast<DWORD>(object->Pid()) : 0;
}

namespace detail {

namespace {
std::atomic<unsigned> g_forkGeneration{0};
void OnForkChild()
{
    g_forkGeneration.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

unsigned ForkGeneration()
{
    // Registered before any id is kept, so every later fork is counted.
    [[maybe_unused]] static const int registered = ::pthread_atfork(nullptr, nullptr, &OnForkChild);
    return g_forkGeneration.load(std::memory_order_relaxed);
}

} // namespace detail

DWORD GetCurrentProcessId()
{
    // Asked on every lock and event of the hand-shakes: kept per thread.
    thread_local unsigned generation = ~0u;
    thread_local pid_t self = 0;
    const unsigned now = detail::ForkGeneration();
    // A new thread starts with ~0u, which differs from the count, and asks getpid. In a forked
    // child the copied value, say 0, meets a count of 1 and the id is asked again.
    if (generation != now) {
        self = ::getpid();
        generation = now;
    }
    return static_cast<DWORD>(self);
}

bool IsProcessAlive(DWORD processId)
{
    return IsProcessAlive(processId, 0);
}

ULONGLONG GetProcessStartTime(DWORD processId)
{
    if (processId == 0 || processId > 0x7FFFFFFFu)
        return 0;
    return StartTimeOf(StatFields(static_cast<pid_t>(processId)));
}

ULONGLONG GetCurrentProcessStartTime()
{
    // Kept per process id, as a child forked since has a start time of its own.
    static std::atomic<pid_t> cachedFor{0};
    static std::atomic<ULONGLONG> cached{0};
    const auto self = static_cast<pid_t>(GetCurrentProcessId());
    if (cachedFor.load() != self) {
        // The time goes in before the id: a thread that finds its id in cachedFor then also finds
        // the matching time. In the other order it could return the parent's time, or 0.
        cached = GetProcessStartTime(static_cast<DWORD>(self));
        cachedFor = self;
    }
    return cached.load();
}

bool IsProcessAlive(DWORD processId, ULONGLONG startTime)
{
    if (processId == 0 || processId > 0x7FFFFFFFu)
        return false;
    const auto pid = static_cast<pid_t>(processId);
    // EPERM still proves that the process exists; it only belongs to a user we may not signal.
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    const auto fields = StatFields(pid);
    if (!IsRunningState(fields))
        return false;
    // A start time tells a reused id from the process meant: with 5000 recorded and 9000 in /proc,
    // the first one has ended. A startTime of 0 skips this test.
    return startTime == 0 || StartTimeOf(fields) == startTime;
}

} // namespace vyk::kernel
