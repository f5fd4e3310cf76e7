#pragma once
// Fresh object namespace per test and forked helper processes.
#include "platform/kernel/object_name.h"
#include "platform/kernel/shared_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vyk::kernel::testing {

// Names of /dev/shm entries that start with the prefix.
inline std::vector<std::string> SharedMemoryEntriesStartingWith(const std::string& prefix)
{
    std::vector<std::string> found;
    if (DIR* folder = ::opendir("/dev/shm")) {
        while (const dirent* entry = ::readdir(folder)) {
            if (std::string(entry->d_name).starts_with(prefix))
                found.emplace_back(entry->d_name);
        }
        ::closedir(folder);
    }
    return found;
}

// The /dev/shm name prefix of the namespace named, or of the current one.
inline std::string NamespaceEntryPrefix(const std::string& space = {})
{
    if (space.empty())
        return PosixNamespacePrefix().substr(1);
    const char* previous = std::getenv("VYK_IPC_NAMESPACE");
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("VYK_IPC_NAMESPACE", space.c_str(), 1);
    std::string prefix = PosixNamespacePrefix().substr(1);
    if (previous != nullptr)
        ::setenv("VYK_IPC_NAMESPACE", saved.c_str(), 1);
    else
        ::unsetenv("VYK_IPC_NAMESPACE");
    return prefix;
}

// Names of /dev/shm entries of the namespace named, or of the current one.
inline std::vector<std::string> ObjectsInNamespace(const std::string& space = {})
{
    return SharedMemoryEntriesStartingWith(NamespaceEntryPrefix(space));
}

// Removes every /dev/shm entry of the namespace named, or of the current one:
// what a crashed or killed program, or a process-wide object of the test
// program itself, leaves behind. Returns how many were removed.
inline int RemoveObjectsInNamespace(const std::string& space = {})
{
    const std::string prefix = NamespaceEntryPrefix(space);
    int removed = 0;
    for (const std::string& name : SharedMemoryEntriesStartingWith(prefix))
        removed += ::unlink(("/dev/shm/" + name).c_str()) == 0 ? 1 : 0;
    return removed;
}

// What killed runs of a test program left in /dev/shm: every object no
// process holds in a namespace made of one of the prefixes and the id of a
// process that no longer runs, with or without "-" and a counter after it
// ("t1234-5"). Each program sweeps its own kind at its start. Returns how
// many objects were removed.
inline int SweepDeadRunNamespaces(const std::vector<std::string>& prefixes)
{
    const std::string user = "vyk." + std::to_string(::getuid()) + ".";
    const auto allDigits = [](std::string_view text) {
        return !text.empty() && text.size() <= 9 &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    int removed = 0;
    for (const std::string& entry : SharedMemoryEntriesStartingWith(user)) {
        const std::string_view rest = std::string_view(entry).substr(user.size());
        const std::string_view space = rest.substr(0, rest.find('.'));
        for (const std::string& prefix : prefixes) {
            if (space.size() == rest.size() || !space.starts_with(prefix))
                continue;
            const std::string_view run = space.substr(prefix.size());
            const std::string_view pid = run.substr(0, run.find('-'));
            if (!allDigits(pid) || (pid.size() < run.size() && !allDigits(run.substr(pid.size() + 1))))
                continue;
            if (::kill(std::atoi(std::string(pid).c_str()), 0) == 0 || errno != ESRCH)
                continue;
            removed += RemoveUnheldSharedObject("/" + entry) ? 1 : 0;
            break;
        }
    }
    return removed;
}

// Runs each test in a namespace of its own and checks it is left empty.
class FreshNamespace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        [[maybe_unused]] static const int swept = SweepDeadRunNamespaces({"t"});
        static std::atomic<int> counter{0};
        const std::string name = "t" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        ::setenv("VYK_IPC_NAMESPACE", name.c_str(), 1);
    }

    void TearDown() override
    {
        EXPECT_EQ(ObjectsInNamespace(), std::vector<std::string>{});
        ::unsetenv("VYK_IPC_NAMESPACE");
    }
};

// Forks; the child runs the body and ends with its result without running
// destructors or at-exit handlers of the parent's objects.
inline pid_t Fork(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    return pid;
}

// Exit status of a forked child, or 128 + signal.
inline int Join(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A one-way byte channel from a forked child to the parent.
class Signal
{
public:
    Signal() { EXPECT_EQ(::pipe(m_fds), 0); }
    ~Signal()
    {
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    void Notify() const { [[maybe_unused]] auto n = ::write(m_fds[1], "x", 1); }
    void Await() const
    {
        char byte;
        [[maybe_unused]] auto n = ::read(m_fds[0], &byte, 1);
    }
    // As Await, but false when nothing came within the time.
    bool AwaitWithin(int milliseconds) const
    {
        pollfd entry{m_fds[0], POLLIN, 0};
        if (::poll(&entry, 1, milliseconds) != 1)
            return false;
        Await();
        return true;
    }

private:
    int m_fds[2]{-1, -1};
};

} // namespace vyk::kernel::testing
