#pragma once
// Thread ids, names and priorities.
#include "platform/kernel/kernel_types.h"

#include <string>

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
// value. Raising it needs privileges; without them the priority is silently
// kept. FALSE only for an unknown priority value.
BOOL SetCurrentThreadPriority(int priority);

} // namespace vyk::kernel
