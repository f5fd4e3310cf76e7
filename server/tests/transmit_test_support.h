#pragma once
// Loopback connections for the transmit tests: a listener of our socket and a
// plain blocking peer per connection (message reading is wire_test's).
#include "link/vyk_socket.h"
#include "link/tests/loopback_peer.h"
#include "server/transmit_helper.h"

#include <chrono>
#include <memory>
#include <vector>

namespace server_test {

using wire_test::ReadMessage;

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
        const int fd = wire_test::ConnectLoopback(port, nullptr, 10);
        if (fd < 0)
            return -1;
        peers.push_back(fd);
        helper.acceptSocket = std::make_shared<CVYKSocket>(1);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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

} // namespace server_test
