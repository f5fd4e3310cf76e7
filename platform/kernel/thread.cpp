#include "platform/kernel/thread.h"

#include "platform/kernel/fork_generation.h"
#include "platform/win/never_destroyed.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <mutex>
#include <csignal>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vyk::kernel {
namespace {

constexpr std::size_t kOsNameLength = 15;

struct Names
{
    std::mutex mutex;
    std::map<DWORD, std::string> byThread;
};

// Never destroyed: a detached thread may start, and name itself here, while
// the exit handlers run.
Names& ThreadNames()
{
    static win::NeverDestroyed<Names> names;
    return *names;
}

void Remember(DWORD threadId, const std::string& name)
{
    auto& names = ThreadNames();
    std::lock_guard lock(names.mutex);
    names.byThread[threadId] = name;
}

std::string CommPath(DWORD threadId)
{
    return "/proc/self/task/" + std::to_string(threadId) + "/comm";
}

} // namespace

DWORD GetCurrentThreadId()
{
    // A thread's id never changes, but a forked child's thread has its own.
    thread_local unsigned generation = ~0u;
    thread_local pid_t self = 0;
    const unsigned now = detail::ForkGeneration();
    if (generation != now) {
        self = ::gettid();
        generation = now;
    }
    return static_cast<DWORD>(self);
}

bool SetCurrentThreadName(const std::string& name)
{
    if (::pthread_setname_np(::pthread_self(), name.substr(0, kOsNameLength).c_str()) != 0)
        return false;
    Remember(GetCurrentThreadId(), name);
    return true;
}

bool SetThreadName(DWORD threadId, const std::string& name)
{
    if (threadId == GetCurrentThreadId())
        return SetCurrentThreadName(name);
    std::ofstream comm(CommPath(threadId));
    if (!comm || !(comm << name.substr(0, kOsNameLength)).flush())
        return false;
    Remember(threadId, name);
    return true;
}

std::string GetThreadName(DWORD threadId)
{
    {
        auto& names = ThreadNames();
        std::lock_guard lock(names.mutex);
        const auto it = names.byThread.find(threadId);
        if (it != names.byThread.end())
            return it->second;
    }
    std::ifstream comm(CommPath(threadId));
    std::string name;
    std::getline(comm, name);
    return name;
}

namespace {

// The nice value of a THREAD_PRIORITY_* value; false for any other value.
// No table of static storage: a thread may still set its priority at exit.
bool NiceOf(int priority, int& nice)
{
    switch (priority) {
    case THREAD_PRIORITY_IDLE: nice = 19; return true;
    case THREAD_PRIORITY_LOWEST: nice = 10; return true;
    case THREAD_PRIORITY_BELOW_NORMAL: nice = 5; return true;
    case THREAD_PRIORITY_NORMAL: nice = 0; return true;
    case THREAD_PRIORITY_ABOVE_NORMAL: nice = -5; return true;
    case THREAD_PRIORITY_HIGHEST: nice = -10; return true;
    case THREAD_PRIORITY_TIME_CRITICAL: nice = -20; return true;
    default: return false;
    }
}

} // namespace

BOOL SetCurrentThreadPriority(int priority)
{
    int nice = 0;
    if (!NiceOf(priority, nice)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const id_t thread = static_cast<id_t>(::gettid());
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0 && nice < current) {
        // A raise goes only as far as the nice limit allows, for root too: a
        // busy time-critical thread raised by privilege alone would starve
        // every other program of the machine.
        nice = std::max(nice, HighestAllowedNice());
        if (nice >= current)
            return TRUE;
    }
    // Fails without privileges when it would raise the priority: kept as it is.
    ::setpriority(PRIO_PROCESS, thread, nice);
    return TRUE;
}

int HighestAllowedNice()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NICE, &limit) != 0)
        return 20;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 40)
        return -20;
    return 20 - static_cast<int>(limit.rlim_cur);
}

namespace {

std::size_t AltStackGuardSize()
{
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

} // namespace

AlternateSignalStack::AlternateSignalStack()
{
    // The guard page below makes a handler that overruns the stack fault
    // instead of writing over whatever lies beneath.
    const std::size_t guard = AltStackGuardSize();
    void* mapping =
        ::mmap(nullptr, guard + kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return;
    if (::mprotect(mapping, guard, PROT_NONE) != 0) {
        ::munmap(mapping, guard + kSize);
        return;
    }
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(mapping) + guard;
    stack.ss_size = kSize;
    stack_t previous{};
    if (::sigaltstack(&stack, &previous) != 0) { // EPERM: running on the current one
        ::munmap(mapping, guard + kSize);
        return;
    }
    m_mapping = mapping;
    m_previousStack = previous.ss_sp;
    m_previousSize = previous.ss_size;
    m_previousEnabled = (previous.ss_flags & SS_DISABLE) == 0;
}

AlternateSignalStack::~AlternateSignalStack()
{
    if (m_mapping == nullptr)
        return;
    stack_t previous{};
    previous.ss_sp = m_previousStack;
    previous.ss_size = m_previousSize;
    previous.ss_flags = m_previousEnabled ? 0 : SS_DISABLE;
    // Fails only while a handler runs on ours; the memory must then stay.
    if (::sigaltstack(&previous, nullptr) != 0)
        return;
    ::munmap(m_mapping, AltStackGuardSize() + kSize);
}

} // namespace vyk::kernel
