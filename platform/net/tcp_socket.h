#pragma once
// Non-blocking IPv4 TCP sockets for the overlapped socket: thin calls on one
// descriptor that report the errno value instead of logging (this layer
// cannot log). Every descriptor is close-on-exec, so no spawned child keeps a
// connection open, and sends never raise SIGPIPE.
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <sys/types.h>
#include <sys/uio.h>

namespace vyk::net {

inline constexpr int kInvalidSocket = -1;

// A non-blocking, close-on-exec TCP socket; kInvalidSocket with errno set on failure.
int CreateTcpSocket(int type);

// Each returns false with errno set on failure.
bool SetReuseAddress(int fd);
bool SetNoDelay(int fd);
// address in network order (INADDR_ANY for any), port in host order.
bool BindAddress(int fd, std::uint32_t address, int port);
bool ListenOn(int fd, int backlog);
bool GetPeerAddress(int fd, in_addr& address, int& port);
bool GetLocalAddress(int fd, in_addr& address, int& port);
// Closes the descriptor; false with errno set when close reports an error
// (the descriptor is gone either way).
bool CloseSocket(int fd);

// Starts a connect: 0 when connected at once, otherwise the errno value
// (EINPROGRESS while the connection is being made).
int StartConnect(int fd, const in_addr& address, int port);
// The outcome of a finished connect (SO_ERROR): 0 when connected, otherwise
// the errno value.
int PendingError(int fd);

// Accepts one connection as a non-blocking, close-on-exec socket;
// kInvalidSocket with errno set on failure (EAGAIN when none is waiting).
int AcceptConnection(int fd, sockaddr_in* address, socklen_t* length);

// recv and send without blocking (send without SIGPIPE): bytes moved, 0 from
// receive when the peer closed, -1 with errno set on failure.
ssize_t ReceiveSome(int fd, void* buffer, std::size_t length, int flags);
ssize_t SendSome(int fd, const void* buffer, std::size_t length, int flags);
// The same for count segments sent in order as one piece of the stream.
ssize_t SendSomeSegments(int fd, const iovec* segments, int count, int flags);

// Waits up to waitMs milliseconds (negative: without end) until fd is ready
// for events (POLLIN, POLLOUT); the returned poll events (POLLERR and POLLHUP
// included), 0 on time-out, -1 with errno set on failure. EINTR restarts the
// wait with the time left.
int WaitReady(int fd, short events, int waitMs);

// The processes that listen on the TCP port (IPv4 or IPv6), each as
// "<name> (process <pid>)", from the sockets of /proc/net and the processes'
// descriptors this user may see; empty when none of them is visible. Never
// fails beyond std::bad_alloc.
std::vector<std::string> PortListeners(int port);

} // namespace vyk::net
