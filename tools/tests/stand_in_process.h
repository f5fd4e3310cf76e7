#pragma once
// A program of the road run as a real process: its standard input on a pipe,
// standard output and error gathered line by line by a reader thread, its
// own environment additions (namespace, registry file, ...). It leads a
// process group of its own, so the children it starts (the server of
// acq-sim, the displays of tallyvane) end with it when a test gives up.
#include "link/tests/loopback_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

using Clock = std::chrono::steady_clock;
using Environment = std::map<std::string, std::string>;

class StandInProcess
{
public:
    // Starts arguments[0] with the additions to this process's environment
    // (an empty value removes the variable). pid stays -1 when fork fails.
    StandInProcess(std::string label, const std::vector<std::string>& arguments, const Environment& environment)
        : m_label(std::move(label))
    {
        pid = wire_test::SpawnInOwnGroup(arguments, environment, true, m_in, m_out);
        if (pid < 0)
            return;
        m_reader = std::thread([this] { ReadLines(); });
    }

    ~StandInProcess()
    {
        CloseInput();
        if (pid > 0) {
            // The group's leader may be gone already; what it left is not.
            ::kill(-pid, SIGKILL);
            if (!m_reaped)
                ::waitpid(pid, nullptr, 0);
        }
        if (m_reader.joinable())
            m_reader.join();
        if (m_out >= 0)
            ::close(m_out);
    }

    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;

    // False when the line could not be written (the program has ended).
    bool Send(const std::string& line)
    {
        if (m_in < 0)
            return false;
        const std::string text = line + "\n";
        return ::write(m_in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    void CloseInput()
    {
        if (m_in >= 0)
            ::close(m_in);
        m_in = -1;
    }

    // Index of the first line from `from` on that contains text; -1 after
    // the time-out.
    int WaitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(60), int from = 0)
    {
        std::unique_lock lock(m_mutex);
        int found = -1;
        m_changed.wait_for(lock, timeout, [&] {
            for (int i = from; i < static_cast<int>(m_lines.size()); ++i) {
                if (m_lines[i].find(text) != std::string::npos) {
                    found = i;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

    int LineCount() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_lines.size());
    }

    // All output so far, for failure messages.
    std::string Output() const
    {
        std::string all;
        for (const std::string& line : Lines())
            all += m_label + "| " + line + "\n";
        return all;
    }

    // True once the program's output has ended (it and every process that
    // inherited the pipe closed it), within the time-out.
    bool WaitOutputEnd(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_outputEnded; });
    }

    // The exit status as waitpid gives it; -1 after the time-out.
    int Wait(std::chrono::milliseconds timeout)
    {
        if (m_reaped)
            return m_status;
        const auto end = Clock::now() + timeout;
        do {
            if (::waitpid(pid, &m_status, WNOHANG) == pid) {
                m_reaped = true;
                return m_status;
            }
            ::usleep(10000);
        } while (Clock::now() < end);
        return -1;
    }

    pid_t pid = -1;

private:
    void ReadLines()
    {
        std::string pending;
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0)
                break;
            pending.append(chunk, static_cast<std::size_t>(n));
            std::size_t newline;
            std::lock_guard lock(m_mutex);
            while ((newline = pending.find('\n')) != std::string::npos) {
                m_lines.push_back(pending.substr(0, newline));
                pending.erase(0, newline + 1);
            }
            m_changed.notify_all();
        }
        std::lock_guard lock(m_mutex);
        if (!pending.empty())
            m_lines.push_back(pending);
        m_outputEnded = true;
        m_changed.notify_all();
    }

    std::string m_label;
    int m_in = -1;
    int m_out = -1;
    bool m_reaped = false;
    int m_status = 0;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    bool m_outputEnded = false;
};

// Runs a program to its end (at most 60 s: a start on a busy machine can take
// seconds) and returns its output lines.
inline std::vector<std::string> RunToEnd(const std::vector<std::string>& arguments, const Environment& environment)
{
    StandInProcess program("run", arguments, environment);
    program.CloseInput();
    program.Wait(std::chrono::seconds(60));
    program.WaitOutputEnd(std::chrono::seconds(30));
    return program.Lines();
}

} // namespace e2e
