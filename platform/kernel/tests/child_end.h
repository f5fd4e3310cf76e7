#pragma once
// Waits for a child process of a test to end, at most `bound`: a child still
// running then is killed, so a hang fails the test instead of stopping it.
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

namespace kernel_test {

// The child's exit code, 128 + the signal that ended it, or -1 when it had
// to be killed.
inline int WaitForChildEnd(pid_t pid, std::chrono::milliseconds bound)
{
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    pollfd ended{handle, POLLIN, 0};
    const bool inTime = handle >= 0 && ::poll(&ended, 1, static_cast<int>(bound.count())) == 1;
    if (!inTime)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (handle >= 0)
        ::close(handle);
    if (!inTime)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace kernel_test
