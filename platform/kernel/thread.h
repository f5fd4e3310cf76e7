#pragma once
// Thread ids, names and priorities, and starting threads.
#include "platform/kernel/kernel_types.h"

#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace vyk::kernel {

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// The kernel's id of the calling thread.
DWORD GetCurrentThreadId();

// Names a thread of this process. The OS keeps the first 15 characters; the
// whole name is kept here and returned by GetThreadName.
bool SetCurrentThreadName(const std::string& name);
bool SetThreadName(DWORD threadId, const std::string& name);
std::string GetThreadName(DWORD threadId);

// Sets the calling thread's priority (THREAD_PRIORITY_*) through its nice
// value. A raise goes no further than the process's nice limit
// (RLIMIT_NICE) allows, also for root, whose default limit allows none;
// beyond it the priority is silently kept. FALSE only for an unknown value.
BOOL SetCurrentThreadPriority(int priority);
// The lowest nice value a thread may be raised to: 20 - RLIMIT_NICE.
int HighestAllowedNice();

// An alternate signal stack (sigaltstack) for the calling thread while the
// object lives, so that a fatal-signal handler installed with SA_ONSTACK (the
// crash handler) can still run after the thread's own stack overflowed. The
// thread's previous alternate stack is put back and the memory freed at the
// end. When no memory can be had the thread keeps what it had (IsInstalled
// false); it never throws.
class AlternateSignalStack
{
public:
    // Room for the crash report, which formats and unwinds on this stack.
    static constexpr std::size_t kSize = 256 * 1024;

    AlternateSignalStack();
    ~AlternateSignalStack();
    AlternateSignalStack(const AlternateSignalStack&) = delete;
    AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;

    bool IsInstalled() const { return m_mapping != nullptr; }

private:
    void* m_mapping = nullptr; // a guard page, then the stack
    void* m_previousStack = nullptr;
    std::size_t m_previousSize = 0;
    bool m_previousEnabled = false;
};

// Starts a thread running function(args...) (arguments copied, as std::thread
// does), named `name` (SetCurrentThreadName) and with its own
// AlternateSignalStack, put in place before anything else runs on it. Every
// thread of the programs and libraries starts here, so that the crash handler
// can report a fault on any of them, a stack overflow included. An exception
// that leaves the function is not caught here: it ends the process through
// std::terminate, with its crash report. Throws std::system_error when no
// thread can be started.
template <class Function, class... Args>
std::thread StartThread(std::string name, Function&& function, Args&&... args)
{
    return std::thread(
        [](std::string threadName, std::decay_t<Function> body, std::decay_t<Args>... arguments) {
            const AlternateSignalStack signalStack;
            SetCurrentThreadName(threadName);
            std::invoke(std::move(body), std::move(arguments)...);
        },
        std::move(name), std::forward<Function>(function), std::forward<Args>(args)...);
}

} // namespace vyk::kernel
