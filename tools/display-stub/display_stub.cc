// display-stub: a stand-in for the suite's display programs and the proxy,
// started by the controller as a child. It attaches to the objects of its
// "Prefix", acknowledges every command and logs one line per command:
//   <program name> <title> <command name>[ blocks <n>]
// The program name is the file name it was started as (a link per display
// program). Environment:
//   VYK_DISPLAY_STUB_LOG       file the lines are appended to (else standard error)
//   VYK_DISPLAY_STUB_MAINLINE  as NavigationDisplay, send remote command 1
//                              once after CMD_INIT
//   VYK_DISPLAY_STUB_HANG      ignore CMD_EXIT (no acknowledgement, no end)
// It sleeps between commands; when its parent ends, at any time from its
// start on, it logs "<program name> <title> parent gone" and ends with code 3.
#include "core/time_conversions.h"
#include "core/vyk_time.h"
#include "ipc/child_process.h"
#include "ipc/suite/remote_cmd.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/thread.h"
#include "tools/stand_in_checksum.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <string>
#include <system_error>
#include <thread>

namespace display_stub {

constexpr const char* kMainLineProgram = "NavigationDisplay";

class StubLog
{
public:
    StubLog()
    {
        const char* file = std::getenv("VYK_DISPLAY_STUB_LOG");
        if (file != nullptr && *file != '\0')
            m_fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        struct stat target
        {
        };
        struct stat null
        {
        };
        m_discards = m_fd >= 0 && ::fstat(m_fd, &target) == 0 && ::stat("/dev/null", &null) == 0 &&
                     S_ISCHR(target.st_mode) && target.st_rdev == null.st_rdev;
    }
    ~StubLog()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StubLog(const StubLog&) = delete;
    StubLog& operator=(const StubLog&) = delete;

    // One write per line, so the lines of several stand-ins sharing a file
    // never interleave. Never fails (a lost line is lost).
    void Line(const std::string& text) const
    {
        if (m_discards)
            return;
        const std::string line = text + "\n";
        const int fd = m_fd >= 0 ? m_fd : STDERR_FILENO;
        [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    }

    // Lines go to /dev/null (the benchmarks): not worth making.
    bool Discards() const { return m_discards; }

private:
    int m_fd = -1;
    bool m_discards = false;
};

// Watches the parent from a thread blocked in one poll on its pidfd: once it
// has gone, Gone() turns true and the wake-up is run (it sets the event the
// main thread sleeps on). The destructor stops the thread.
class ParentWatch
{
public:
    ParentWatch(pid_t parent, std::function<void()> wake) : m_parent(parent), m_wake(std::move(wake))
    {
        m_stop = ::eventfd(0, EFD_CLOEXEC);
        if (m_stop < 0)
            throw std::system_error(errno, std::generic_category(), "eventfd");
        m_thread = vyk::kernel::StartThread("Display watch", [this] { Watch(); });
    }
    ~ParentWatch()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stop, &one, sizeof one);
        m_thread.join();
        ::close(m_stop);
    }
    ParentWatch(const ParentWatch&) = delete;
    ParentWatch& operator=(const ParentWatch&) = delete;

    bool Gone() const { return m_gone.load(); }

private:
    void Watch()
    {
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_parent, 0));
        // Opened after the parent ended, the pidfd may name another process:
        // our parent id changes when the parent ends, so it tells.
        if (::getppid() == m_parent) {
            pollfd ready[2] = {{m_stop, POLLIN, 0}, {pidfd, POLLIN, 0}};
            // Without a pidfd (old kernels) the parent is looked at every 50 ms.
            const int timeout = pidfd >= 0 ? -1 : 50;
            for (;;) {
                const int count = ::poll(ready, 2, timeout);
                if (count < 0 && errno != EINTR)
                    break;
                if (ready[0].revents != 0) {
                    if (pidfd >= 0)
                        ::close(pidfd);
                    return;
                }
                if (ready[1].revents != 0 || ::getppid() != m_parent)
                    break;
            }
        }
        if (pidfd >= 0)
            ::close(pidfd);
        m_gone = true;
        m_wake();
    }

    pid_t m_parent;
    std::function<void()> m_wake;
    int m_stop = -1;
    std::atomic<bool> m_gone{false};
    std::thread m_thread;
};

std::string ProgramName(const char* argv0)
{
    const std::string path = argv0 != nullptr ? argv0 : "display-stub";
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int SettingsBlockCount(CChildProcess& child)
{
    CNamedIpcBuffer* settings = child.GetSettingsBuffer();
    if (settings == nullptr || !settings->Lock())
        return 0;
    const auto count = static_cast<int>(settings->Buffer().GetBlockCount());
    settings->Unlock();
    return count;
}

// Remote command 1 with the fixed pattern, through the remote-command
// channel of this namespace. The sender lives on: the channel's buffer ends
// with its last holder, and the controller opens it only now and then.
// Returns the payload's checksum, or an empty text when the channel could
// not be made or the command not handed over within two seconds.
std::string SendMainLine(CRemoteCmd& sender)
{
    if (!sender.Create())
        return {};
    std::uint8_t payload[CRemoteCmd::kPayloadSize];
    stand_in::FillMainLinePattern(payload);
    CVYKTime now;
    now.SetNowUtc();
    sender.PostCommand(1, TimeToSystemTime(now), payload);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (sender.GetQueueLength() > 0 && std::chrono::steady_clock::now() < end) {
        sender.Send();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (sender.GetQueueLength() > 0)
        return {};
    return stand_in::Checksum(payload, sizeof payload);
}

// The parent: the process whose id the prefix begins with ("%08X_%04d" of
// the parent's id and the start index), or without one the parent of now.
// Taken from the prefix, a parent that ended before this process looked at
// its own parent (it had become a reaper's child) is still seen as gone.
pid_t OriginalParent(const char* prefix)
{
    const std::string text = prefix;
    if (text.size() > 8 && text[8] == '_' &&
        text.find_first_not_of("0123456789ABCDEFabcdef") == 8) {
        const unsigned long id = std::stoul(text.substr(0, 8), nullptr, 16);
        if (id > 0 && id <= static_cast<unsigned long>(std::numeric_limits<pid_t>::max()))
            return static_cast<pid_t>(id);
    }
    return ::getppid();
}

int Run(int argc, char** argv)
{
    const char* prefix = std::getenv("Prefix");
    const pid_t parent = prefix != nullptr ? OriginalParent(prefix) : ::getppid();
    const StubLog log;
    const std::string program = ProgramName(argv[0]);
    const std::string title = argc > 1 ? argv[1] : "";
    const std::string set = argc > 2 ? argv[2] : "";
    const std::string who = program + " " + title;
    if (prefix == nullptr || *prefix == '\0') {
        log.Line(who + " no Prefix");
        return 2;
    }
    log.Line(who + " started pid " + std::to_string(::getpid()) + " set '" + set + "' arguments " +
             std::to_string(argc));
    const bool hang = std::getenv("VYK_DISPLAY_STUB_HANG") != nullptr;
    const bool mainLine = std::getenv("VYK_DISPLAY_STUB_MAINLINE") != nullptr && program == kMainLineProgram;
    bool mainLineSent = false;
    CRemoteCmd mainLineSender;

    CChildProcess child{CString(prefix)};
    // A stand-in outlives no parent: its controller was killed. The watch
    // wakes the wait below through the command event, which nobody else
    // sets any more.
    const HANDLE newSettings = child.GetEventHandle(EVT_NEW_SETTINGS);
    const ParentWatch watch(parent, [newSettings] { vyk::kernel::SetEvent(newSettings); });
    for (;;) {
        DWORD waited = WAIT_FAILED;
        child.WaitEvent(EVT_NEW_SETTINGS, INFINITE, &waited);
        if (watch.Gone()) {
            log.Line(who + " parent gone");
            return 3;
        }
        if (waited != WAIT_OBJECT_0) {
            log.Line(who + " command wait failed");
            return 1;
        }
        const int command = child.ReadCommand();
        if (command == CMD_EXIT && hang) {
            // Taken, never answered: the parent has to end this process.
            child.ResetEvent(EVT_NEW_SETTINGS);
            log.Line(who + " " + GetChildCommandName(command).GetString() + " ignored");
            continue;
        }
        if (!log.Discards()) {
            std::string line = who + " " + GetChildCommandName(command).GetString();
            if (command == CMD_INIT || command == CMD_SETTINGS)
                line += " blocks " + std::to_string(SettingsBlockCount(child));
            log.Line(line);
        }
        child.ResetEvent(EVT_NEW_SETTINGS);
        child.SignalEvent(EVT_SETTINGS_READ);
        if (command == CMD_EXIT) {
            child.SignalEvent(EVT_CLOSE);
            log.Line(who + " ended");
            return 0;
        }
        if (command == CMD_INIT && mainLine && !mainLineSent) {
            mainLineSent = true;
            const std::string checksum = SendMainLine(mainLineSender);
            log.Line(who + (checksum.empty() ? " remote command 1 not sent" : " remote command 1 sent " + checksum));
        }
    }
}

} // namespace display_stub

int main(int argc, char** argv)
{
    try {
        return display_stub::Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "display-stub: %s\n", e.what());
        return 1;
    }
}
