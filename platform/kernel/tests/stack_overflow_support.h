#pragma once
// What the stack-overflow death tests share: a recursion that never ends by
// itself, and a guard that keeps the sanitizer from lending threads the
// alternate signal stack they are meant to get from us.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vyk::kernel::testing {

inline volatile int g_overflowRecursionLimit = 1 << 30;

// Overflows the calling thread's stack (1 KiB a frame).
__attribute__((noinline)) inline int OverflowStack(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth < g_overflowRecursionLimit)
        return OverflowStack(depth + 1) + frame[0];
    return frame[0];
}

// The sanitizer gives every thread an alternate signal stack of its own, which
// would hide a thread without one: the death test's child is started afresh
// with those turned off.
class SanitizerAltStacksOff
{
public:
    SanitizerAltStacksOff() : m_style(GTEST_FLAG_GET(death_test_style))
    {
        const char* options = std::getenv("ASAN_OPTIONS");
        m_hadOptions = options != nullptr;
        m_options = options != nullptr ? options : "";
        setenv("ASAN_OPTIONS", (m_options.empty() ? "" : m_options + ":").append("use_sigaltstack=0").c_str(), 1);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    ~SanitizerAltStacksOff()
    {
        if (m_hadOptions)
            setenv("ASAN_OPTIONS", m_options.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
        GTEST_FLAG_SET(death_test_style, m_style);
    }
    SanitizerAltStacksOff(const SanitizerAltStacksOff&) = delete;
    SanitizerAltStacksOff& operator=(const SanitizerAltStacksOff&) = delete;

private:
    std::string m_style;
    std::string m_options;
    bool m_hadOptions = false;
};

} // namespace vyk::kernel::testing
