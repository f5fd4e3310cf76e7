/*
 * Wraps Linux socket calls on plain descriptors that the caller owns and closes. To connect, a
 * caller creates a socket, calls StartConnect, waits for POLLOUT with WaitReady and reads the
 * outcome from PendingError; to serve, it binds, listens, waits for POLLIN and accepts. Transfers
 * repeat only when a signal interrupts them and hand other failures, EAGAIN included, back through
 * errno. PortListeners stands apart: it matches socket inodes in /proc with the processes that
 * hold them.
 */
#include "platform/net/tcp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vyk::net {

// The flags go in with the type, so there is no moment at which another thread could fork and exec
// a child that inherits the descriptor.
int CreateTcpSocket(int type)
{
    return ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
}

// Lets a later bind succeed while old connections on the port are still in TIME_WAIT, so it has to
// be called before BindAddress.
bool SetReuseAddress(int fd)
{
    const int on = 1;
    return ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

// Turns off Nagle's algorithm: small writes go out without waiting for earlier data to be
// acknowledged.
bool SetNoDelay(int fd)
{
    const int on = 1;
    return ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

bool BindAddress(int fd, std::uint32_t address, int port)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    // Only the port is converted, as the address already comes in network order. Port 0 lets the
    // system pick one, which GetLocalAddress then tells.
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

bool ListenOn(int fd, int backlog)
{
    return ::listen(fd, backlog) == 0;
}

bool GetPeerAddress(int fd, in_addr& address, int& port)
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // On failure address and port keep the values the caller had in them.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    address = peer.sin_addr;
    port = ntohs(peer.sin_port);
    return true;
}

bool GetLocalAddress(int fd, in_addr& address, int& port)
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return false;
    address = local.sin_addr;
    port = ntohs(local.sin_port);
    return true;
}

bool CloseSocket(int fd)
{
    // Linux frees the descriptor even when close reports EINTR, so it is
    // never retried.
    return ::close(fd) == 0;
}

int StartConnect(int fd, const in_addr& address, int port)
{
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_addr = address;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0)
        return 0;
    // An interrupted connect goes on in the background, as EINPROGRESS does.
    return errno == EINTR ? EINPROGRESS : errno;
}

int PendingError(int fd)
{
    // Reading SO_ERROR also clears it, so a second call can answer 0 after a failed connect. The
    // result has to be kept from the first one.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

int AcceptConnection(int fd, sockaddr_in* address, socklen_t* length)
{
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the flags
    // are given again. With an address, length must hold its size on entry; without one, length is
    // not used.
    int accepted;
    do
        accepted = ::accept4(fd, reinterpret_cast<sockaddr*>(address), address ? length : nullptr,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    while (accepted < 0 && errno == EINTR);
    return accepted;
}

ssize_t ReceiveSome(int fd, void* buffer, std::size_t length, int flags)
{
    // MSG_DONTWAIT applies to this call whatever mode the descriptor is in. An interrupted call
    // has moved no bytes, so repeating it loses nothing.
    ssize_t received;
    do
        received = ::recv(fd, buffer, length, flags | MSG_DONTWAIT);
    while (received < 0 && errno == EINTR);
    return received;
}

ssize_t SendSome(int fd, const void* buffer, std::size_t length, int flags)
{
    // May take fewer bytes than length; the caller goes on from the count returned.
    ssize_t sent;
    do
        sent = ::send(fd, buffer, length, flags | MSG_DONTWAIT | MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent;
}

ssize_t SendSomeSegments(int fd, const iovec* segments, int count, int flags)
{
    msghdr message{};
    // The structure wants a non-const pointer, though sendmsg only reads the segments. The result
    // may end inside one: with segments of 10 and 20 bytes, 15 means five bytes of the second have
    // gone.
    message.msg_iov = const_cast<iovec*>(segments);
    message.msg_iovlen = static_cast<std::size_t>(count);
    ssize_t sent;
    do
        sent = ::sendmsg(fd, &message, flags | MSG_DONTWAIT | MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent;
}

int WaitReady(int fd, short events, int waitMs)
{
    using Clock = std::chrono::steady_clock;
    // Fixed once, so that repeated signals cannot stretch the wait. It plays no part when waitMs
    // is zero or negative, as poll then gets waitMs itself.
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
    pollfd entry{fd, events, 0};
    for (;;) {
        int timeout = waitMs;
        if (waitMs > 0) {
            // A wait of 500 ms interrupted after 200 goes on with at most 300. Once the deadline
            // has passed, a time-out of 0 still looks at the descriptor one last time.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        const int ready = ::poll(&entry, 1, timeout);
        if (ready > 0)
            return entry.revents;
        if (ready == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

std::vector<std::string> PortListeners(int port)
{
    std::vector<std::string> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream file(table);
        std::string line;
        std::getline(file, line); // the heading
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            // The port is the hexadecimal part after the last colon: "0100007F:01BD" gives 445.
            // The text built from the inode has the form that links in a process's fd folder point
            // to.
            const auto colon = local.rfind(':');
            if (state == "0A" && colon != std::string::npos &&
                std::strtol(local.c_str() + colon + 1, nullptr, 16) == port) // 0A: listening
                inodes.push_back("socket:[" + inode + "]");
        }
    }
    std::vector<std::string> found;
    if (inodes.empty())
        return found;
    std::error_code error;
    // Processes come and go while their folders are read: one that went
    // between two steps is simply not named.
    try {
        for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
            const std::string pid = process.path().filename().string();
            // Only names made of digits are processes; /proc holds other entries as well.
            if (pid.find_first_not_of("0123456789") != std::string::npos)
                continue;
            // With an error code, a folder this user may not open gives an empty range instead of
            // an exception. A failure while stepping on does throw, and the handler below then
            // keeps the names found so far.
            for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", error)) {
                const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
                if (std::find(inodes.begin(), inodes.end(), target) == inodes.end())
                    continue;
                std::string name;
                std::getline(std::ifstream(process.path() / "comm"), name);
                found.push_back(name + " (process " + pid + ")");
                // One match is enough, so a process listening on both IPv4 and IPv6 is named once.
                break;
            }
        }
    } catch (const std::filesystem::filesystem_error&) {
    }
    return found;
}

} // namespace vyk::net
