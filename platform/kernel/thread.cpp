#include "platform/kernel/thread.h"

#include <fstream>
#include <map>
#include <mutex>
#include <pthread.h>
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

Names& ThreadNames()
{
    static Names names;
    return names;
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
    return static_cast<DWORD>(::gettid());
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

BOOL SetCurrentThreadPriority(int priority)
{
    static const std::map<int, int> niceOf = {
        {THREAD_PRIORITY_IDLE, 19},        {THREAD_PRIORITY_LOWEST, 10},
        {THREAD_PRIORITY_BELOW_NORMAL, 5}, {THREAD_PRIORITY_NORMAL, 0},
        {THREAD_PRIORITY_ABOVE_NORMAL, -5}, {THREAD_PRIORITY_HIGHEST, -10},
        {THREAD_PRIORITY_TIME_CRITICAL, -20}};
    const auto it = niceOf.find(priority);
    if (it == niceOf.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Fails without privileges when it would raise the priority: kept as it is.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), it->second);
    return TRUE;
}

} // namespace vyk::kernel
