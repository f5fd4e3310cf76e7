// Loopback throughput of 1 MiB messages: through CVYKSocket, driven from one
// thread the way the worker loops drive it (non-blocking, polled with 0 ms
// waits), against a plain blocking socket pair with a writer thread.
#include "link/tests/loopback_peer.h"
#include "link/vyk_socket.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace link_bench {

constexpr int kMessageBytes = 1 << 20;

void VykSocketLoopback(benchmark::State& state)
{
    CVYKSocket listener, client, server;
    if (!listener.Create(0, SOCK_STREAM, 0, "127.0.0.1") || !listener.Listen(SOMAXCONN) || !client.Create(0)) {
        state.SkipWithError("no loopback listener");
        return;
    }
    SocketResult connect = client.Connect("127.0.0.1", listener.GetLocalPort());
    while (listener.WaitForAccept(100) == SocketResult::Pending) {
    }
    if (listener.Accept(server) != SocketResult::Done) {
        state.SkipWithError("accept failed");
        return;
    }
    while (connect == SocketResult::Pending)
        connect = client.WaitForConnect(100);

    std::vector<std::uint8_t> message(kMessageBytes, 0x5A);
    std::vector<std::uint8_t> buffer(kMessageBytes);
    for (auto _ : state) {
        SocketResult send = server.Send(message.data(), kMessageBytes);
        std::size_t received = 0;
        bool receiving = false;
        while (received < message.size() && send != SocketResult::Error) {
            if (send == SocketResult::Pending)
                send = server.WaitForSend(0);
            SocketResult receive = receiving ? client.WaitForReceive(0)
                                             : client.Receive(buffer.data() + received,
                                                              kMessageBytes - static_cast<int>(received));
            receiving = receive == SocketResult::Pending;
            if (receive == SocketResult::Done)
                received += client.GetBytesReceived();
            else if (receive == SocketResult::Error)
                break;
        }
        if (received != message.size()) {
            state.SkipWithError("transfer failed");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMessageBytes);
}
BENCHMARK(VykSocketLoopback)->UseRealTime();

void BlockingSocketPair(benchmark::State& state)
{
    int port = 0;
    const int listener = wire_test::ListenLoopback(port);
    const int client = wire_test::ConnectLoopback(port);
    if (client < 0) {
        state.SkipWithError("connect failed");
        ::close(listener);
        return;
    }
    const int server = ::accept(listener, nullptr, nullptr);
    const int on = 1;
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    const auto messages = state.max_iterations;
    std::thread writer([server, messages] {
        std::vector<std::uint8_t> message(kMessageBytes, 0x5A);
        for (benchmark::IterationCount i = 0; i < messages; ++i) {
            std::size_t sent = 0;
            while (sent < message.size()) {
                const ssize_t n = ::send(server, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                sent += static_cast<std::size_t>(n);
            }
        }
    });
    std::vector<std::uint8_t> buffer(kMessageBytes);
    for (auto _ : state) {
        std::size_t received = 0;
        while (received < buffer.size()) {
            const ssize_t n = ::recv(client, buffer.data() + received, buffer.size() - received, 0);
            if (n <= 0)
                break;
            received += static_cast<std::size_t>(n);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    ::shutdown(server, SHUT_RDWR);
    writer.join();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMessageBytes);
    ::close(server);
    ::close(client);
    ::close(listener);
}
BENCHMARK(BlockingSocketPair)->UseRealTime();

} // namespace link_bench

BENCHMARK_MAIN();
