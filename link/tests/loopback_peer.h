#pragma once
// The far side of a link in tests and benchmarks: free port pairs, plain
// blocking loopback listeners and peers, whole-message reads, and a program
// driven through pipes on its standard input and output. No test framework
// here, so a benchmark can use it too.
#include "link/message_header.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <map>
#include <string>
#include <vector>

namespace wire_test {

// Whether 127.0.0.1:port can be bound right now.
inline bool LoopbackPortFree(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool free = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return free;
}

// A port P with P + 1 also free at the time of asking (the command port and
// the request port beside it); 0 when none was found. Never fails otherwise.
// The ports lie below the range the system hands out to outgoing connections,
// so no connection made meanwhile on this machine takes them before the
// program under test listens; the start is random so that tests running side
// by side rarely pick the same pair. With most (above 0) the pair lies in
// lowest..most, else from lowest up to that range.
inline int FreePortPair(int lowest = 10000, int most = 0)
{
    int ephemeralLow = 32768;
    if (FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        int low = 0, high = 0;
        if (std::fscanf(range, "%d %d", &low, &high) == 2 && low > 0)
            ephemeralLow = low;
        std::fclose(range);
    }
    const int highest = most > 0 ? std::min(most, ephemeralLow - 1) - 1 : ephemeralLow - 2;
    const int span = highest - lowest;
    if (span > 100) {
        std::random_device seed;
        const int start = static_cast<int>(seed() % static_cast<unsigned>(span));
        for (int attempt = 0; attempt < 500; ++attempt) {
            const int port = lowest + (start + attempt * 7919) % span;
            if (LoopbackPortFree(port) && LoopbackPortFree(port + 1))
                return port;
        }
    }
    if (most > 0)
        return 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        const int port = ntohs(address.sin_port);
        if (port > 0 && port < 65533 && LoopbackPortFree(port + 1))
            return port;
    }
    return 0;
}

// A listening socket on 127.0.0.1 at a port the system picks, given in
// port; -1 when the socket cannot listen.
inline int ListenLoopback(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A test controller's connection to 127.0.0.1:port: a plain blocking socket,
// bound to localAddress first when one is given, with a receive time-out when
// receiveTimeoutSeconds > 0. Returns -1 when the bind or the connect fails.
inline int ConnectLoopback(int port, const char* localAddress = nullptr, int receiveTimeoutSeconds = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (localAddress != nullptr) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, localAddress, &local.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    if (receiveTimeoutSeconds > 0) {
        timeval timeout{receiveTimeoutSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    return fd;
}

// True when something accepts on 127.0.0.1:port; the connection is closed at
// once. Never fails.
inline bool CanConnect(int port)
{
    const int fd = ConnectLoopback(port);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The local port of a connected socket; 0 when the socket has none.
inline int LocalPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Exactly size bytes; false on closure, error or time-out.
inline bool ReceiveAll(int fd, std::uint8_t* bytes, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::recv(fd, bytes + got, size - got, 0);
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// One whole message; false when the stream ends or the header is impossible.
inline bool ReadMessage(int fd, MessageHeader& header, std::vector<std::uint8_t>& payload,
                        std::int32_t maxLength = 64 * 1024 * 1024)
{
    std::uint8_t head[kMessageHeaderSize];
    if (!ReceiveAll(fd, head, sizeof head))
        return false;
    header = ReadMessageHeader(head);
    if (header.length < 0 || header.length > maxLength)
        return false;
    payload.resize(static_cast<std::size_t>(header.length));
    return header.length == 0 || ReceiveAll(fd, payload.data(), payload.size());
}

// Starts arguments[0] with its standard input and output on pipes (standard
// error too when errorsToOutput), leading a process group of its own so that
// whatever it starts can be ended with it. environment holds additions to this
// process's environment (an empty value removes the variable). Returns the
// child's id and sets in and out to our ends of the pipes; -1, nothing open,
// when the pipes or the fork fail.
inline pid_t SpawnInOwnGroup(const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& environment, bool errorsToOutput, int& in,
                             int& out)
{
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return -1;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        if (errorsToOutput)
            ::dup2(output[1], STDERR_FILENO);
        for (const auto& [name, value] : environment) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid > 0)
        ::setpgid(pid, pid); // also here: a kill of the group may come first
    ::close(input[0]);
    ::close(output[1]);
    if (pid < 0) {
        ::close(input[1]);
        ::close(output[0]);
        return -1;
    }
    in = input[1];
    out = output[0];
    return pid;
}

// A program with its standard input and output on pipes, leading a process
// group of its own. A child that was not reaped by Wait is killed with its
// group when this ends, so nothing it started outlives a failed test (and
// holds the test's output open). pid stays -1 when the pipes or the fork fail.
class PipedProgram
{
public:
    explicit PipedProgram(const std::vector<std::string>& arguments)
    {
        pid = SpawnInOwnGroup(arguments, {}, false, m_in, m_out);
    }
    ~PipedProgram()
    {
        if (m_in >= 0)
            ::close(m_in);
        if (pid > 0) {
            // The leader may have ended already; what it started may not.
            ::kill(-pid, SIGKILL);
            if (!m_reaped)
                ::waitpid(pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    PipedProgram(const PipedProgram&) = delete;
    PipedProgram& operator=(const PipedProgram&) = delete;

    // The line and its newline on the program's input; false when not all of
    // it was written.
    bool Send(const std::string& line)
    {
        const std::string text = line + "\n";
        return ::write(m_in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // Ends the program's input (a program that stops at the end of its input
    // then exits). Never fails.
    void CloseInput()
    {
        if (m_in >= 0)
            ::close(m_in);
        m_in = -1;
    }

    // The next line that starts with start (earlier lines are kept in
    // lines); empty after the time-out or the end of the output.
    std::string WaitFor(const std::string& start, std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            std::size_t newline;
            while ((newline = m_pending.find('\n')) != std::string::npos) {
                std::string line = m_pending.substr(0, newline);
                m_pending.erase(0, newline + 1);
                lines.push_back(line);
                if (line.compare(0, start.size(), start) == 0)
                    return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return {};
            pollfd output{m_out, POLLIN, 0};
            if (::poll(&output, 1, static_cast<int>(left.count())) <= 0)
                return {};
            char chunk[4096];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            m_pending.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // The exit status (as waitpid gives it), -1 after the time-out.
    int Wait(std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                m_reaped = true;
                return status;
            }
            ::usleep(10000);
        }
        return -1;
    }

    pid_t pid = -1;
    std::vector<std::string> lines;

private:
    int m_in = -1;
    int m_out = -1;
    bool m_reaped = false;
    std::string m_pending;
};

} // namespace wire_test
