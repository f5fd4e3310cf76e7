#pragma once
// Loopback connections for the transmit tests: a listener of our socket, a
// plain blocking peer per connection, and message reading on the peer.
#include "controller/wire/message_header.h"
#include "controller/wire/vyk_socket.h"
#include "server/transmit_helper.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace server_test {

class Loopback
{
public:
    Loopback()
    {
        listener.Create(0, SOCK_STREAM, 0, "127.0.0.1");
        listener.Listen(SOMAXCONN);
        port = listener.GetLocalPort();
    }
    ~Loopback()
    {
        for (int fd : peers)
            ::close(fd);
    }

    // Connects a peer and hands the accepted connection to the helper's
    // AddClient; the peer's descriptor, -1 on failure.
    int Connect(TransmitHelper& helper)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        timeval timeout{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        peers.push_back(fd);
        helper.acceptSocket = std::make_shared<CVYKSocket>(1);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (listener.Accept(*helper.acceptSocket) != SocketResult::Done) {
            if (std::chrono::steady_clock::now() > end)
                return -1;
            listener.WaitForAccept(20);
        }
        helper.AddClient();
        return fd;
    }

    CVYKSocket listener{1};
    int port = 0;
    std::vector<int> peers;
};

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

} // namespace server_test
