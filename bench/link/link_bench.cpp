// Loopback throughput of 1 MiB messages through CVYKSocket and through plain
// sockets, each pair driven the same way:
//   one thread, non-blocking: the sender's and the receiver's steps taken in
//   turn with 0 ms waits, as the worker loops drive the link;
//   two threads, waiting: a writer thread and a reader that each wait for
//   their socket (CVYKSocket's Wait* calls, plain blocking calls).
// Every message carries a counter and a checksum that the receiver checks,
// so a lost, repeated or torn message fails the run. The ratios to the plain
// sockets are printed at the end.
#include "link/tests/loopback_peer.h"
#include "link/vyk_socket.h"

#include "bench/bench_figures.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

using bench_figures::MedianReported;

namespace link_bench {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMessageBytes = 1 << 20;
// On starved cores a loopback connection now and then sits out a zero-window
// probe or a retransmission (hundreds of ms to seconds at almost no CPU),
// plain sockets as much as ours; a single run can be one such stall, so each
// way runs several times and the ratios are of medians.
constexpr int kRuns = 5;
constexpr std::size_t kHeaderBytes = 16; // counter, then checksum of the rest

std::uint64_t Checksum(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t sum = 0x9E3779B97F4A7C15ull;
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + at, sizeof word);
        sum = (sum ^ word) * 0x100000001B3ull;
    }
    return sum;
}

// Two message bodies the sender alternates, so a torn message fails its check.
class Messages
{
public:
    Messages()
    {
        for (int m = 0; m < 2; ++m) {
            m_bodies[m].resize(kMessageBytes);
            std::uint64_t state = 0xABCDEF + static_cast<std::uint64_t>(m);
            for (std::size_t at = kHeaderBytes; at < kMessageBytes; ++at) {
                state = state * 6364136223846793005ull + 1442695040888963407ull;
                m_bodies[m][at] = static_cast<std::uint8_t>(state >> 56);
            }
            const std::uint64_t sum = Checksum(m_bodies[m].data() + kHeaderBytes, kMessageBytes - kHeaderBytes);
            std::memcpy(m_bodies[m].data() + 8, &sum, sizeof sum);
        }
    }

    // Message number counter, ready to send; with --inject-fault message 0
    // (and every later one of its body) has a byte changed after its checksum.
    const std::uint8_t* Stamped(std::uint64_t counter)
    {
        std::vector<std::uint8_t>& body = m_bodies[counter & 1];
        std::memcpy(body.data(), &counter, sizeof counter);
        if (bench_figures::FaultInjected() && counter == 0)
            body[kMessageBytes / 2] ^= 1;
        return body.data();
    }

    // True when received is message number expected, whole.
    static bool Check(const std::uint8_t* received, std::uint64_t expected)
    {
        std::uint64_t counter = 0;
        std::uint64_t sum = 0;
        std::memcpy(&counter, received, sizeof counter);
        std::memcpy(&sum, received + 8, sizeof sum);
        return counter == expected && sum == Checksum(received + kHeaderBytes, kMessageBytes - kHeaderBytes);
    }

private:
    std::vector<std::uint8_t> m_bodies[2];
};

void Record(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMessageBytes));
}

// A connected CVYKSocket pair (sender, receiver); false when it failed.
bool VykPair(CVYKSocket& listener, CVYKSocket& sender, CVYKSocket& receiver)
{
    if (!listener.Create(0, SOCK_STREAM, 0, "127.0.0.1") || !listener.Listen(SOMAXCONN) || !receiver.Create(0))
        return false;
    SocketResult connect = receiver.Connect("127.0.0.1", listener.GetLocalPort());
    while (listener.WaitForAccept(100) == SocketResult::Pending) {
    }
    if (listener.Accept(sender) != SocketResult::Done)
        return false;
    while (connect == SocketResult::Pending)
        connect = receiver.WaitForConnect(100);
    return connect == SocketResult::Done;
}

// A connected plain pair {sender, receiver}, both without delay as
// CVYKSocket's are; {-1, -1} when it failed.
std::pair<int, int> PlainPair()
{
    int port = 0;
    const int listener = wire_test::ListenLoopback(port);
    const int receiver = listener < 0 ? -1 : wire_test::ConnectLoopback(port);
    const int sender = receiver < 0 ? -1 : ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (listener >= 0)
        ::close(listener);
    if (sender < 0) {
        if (receiver >= 0)
            ::close(receiver);
        return {-1, -1};
    }
    const int on = 1;
    ::setsockopt(sender, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(receiver, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return {sender, receiver};
}

// ---- One thread, non-blocking ---------------------------------------------------

void VykSocketOneThread(benchmark::State& state)
{
    CVYKSocket listener, sender, receiver;
    if (!VykPair(listener, sender, receiver)) {
        state.SkipWithError("no loopback pair");
        return;
    }
    Messages messages;
    std::vector<std::uint8_t> buffer(kMessageBytes);
    std::uint64_t counter = 0;
    for (auto _ : state) {
        SocketResult send = sender.Send(messages.Stamped(counter), static_cast<int>(kMessageBytes));
        std::size_t received = 0;
        bool receiving = false;
        while (received < kMessageBytes && send != SocketResult::Error) {
            if (send == SocketResult::Pending)
                send = sender.WaitForSend(0);
            const SocketResult receive =
                receiving ? receiver.WaitForReceive(0)
                          : receiver.Receive(buffer.data() + received, static_cast<int>(kMessageBytes - received));
            receiving = receive == SocketResult::Pending;
            if (receive == SocketResult::Done)
                received += receiver.GetBytesReceived();
            else if (receive == SocketResult::Error)
                break;
        }
        if (received != kMessageBytes || !Messages::Check(buffer.data(), counter)) {
            state.SkipWithError("a message did not arrive whole");
            return;
        }
        ++counter;
    }
    Record(state);
}
BENCHMARK(VykSocketOneThread)->UseRealTime()->Repetitions(kRuns);

void PlainSocketOneThread(benchmark::State& state)
{
    const auto [sender, receiver] = PlainPair();
    if (sender < 0) {
        state.SkipWithError("no loopback pair");
        return;
    }
    for (int fd : {sender, receiver})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    Messages messages;
    std::vector<std::uint8_t> buffer(kMessageBytes);
    std::uint64_t counter = 0;
    bool failed = false;
    for (auto _ : state) {
        const std::uint8_t* message = messages.Stamped(counter);
        std::size_t sent = 0;
        std::size_t received = 0;
        bool receiving = false;
        // The same turns as above: a send step while bytes are left, then a
        // receive step, each polled with a wait of 0 when it would block.
        while (received < kMessageBytes && !failed) {
            if (sent < kMessageBytes) {
                pollfd ready{sender, POLLOUT, 0};
                if (sent == 0 || ::poll(&ready, 1, 0) > 0) {
                    const ssize_t n = ::send(sender, message + sent, kMessageBytes - sent, MSG_NOSIGNAL);
                    if (n > 0)
                        sent += static_cast<std::size_t>(n);
                    else if (errno != EAGAIN)
                        failed = true;
                }
            }
            // As CVYKSocket's Receive and WaitForReceive: a receive at once,
            // polled first only after one that would have blocked.
            pollfd ready{receiver, POLLIN, 0};
            if (!receiving || ::poll(&ready, 1, 0) > 0) {
                const ssize_t n = ::recv(receiver, buffer.data() + received, kMessageBytes - received, 0);
                receiving = n < 0 && errno == EAGAIN;
                if (n > 0)
                    received += static_cast<std::size_t>(n);
                else if (n == 0 || !receiving)
                    failed = true;
            }
        }
        if (failed || !Messages::Check(buffer.data(), counter)) {
            state.SkipWithError("a message did not arrive whole");
            break;
        }
        ++counter;
    }
    if (!failed)
        Record(state);
    ::close(sender);
    ::close(receiver);
}
BENCHMARK(PlainSocketOneThread)->UseRealTime()->Repetitions(kRuns);

// ---- Two threads, waiting -----------------------------------------------------------

void VykSocketTwoThreads(benchmark::State& state)
{
    CVYKSocket listener, sender, receiver;
    if (!VykPair(listener, sender, receiver)) {
        state.SkipWithError("no loopback pair");
        return;
    }
    constexpr int kWaitMs = 1000;
    // A writer that failed leaves the reader an error, not a hang.
    receiver.SetReceiveTimeout(10);
    const auto count = static_cast<std::uint64_t>(state.max_iterations);
    std::thread writer([&sender, count] {
        Messages messages;
        for (std::uint64_t counter = 0; counter < count; ++counter) {
            SocketResult result = sender.Send(messages.Stamped(counter), static_cast<int>(kMessageBytes));
            while (result == SocketResult::Pending)
                result = sender.WaitForSend(kWaitMs);
            if (result != SocketResult::Done)
                return;
        }
    });
    std::vector<std::uint8_t> buffer(kMessageBytes);
    std::uint64_t counter = 0;
    bool failed = false;
    for (auto _ : state) {
        std::size_t received = 0;
        while (received < kMessageBytes) {
            SocketResult result =
                receiver.Receive(buffer.data() + received, static_cast<int>(kMessageBytes - received));
            while (result == SocketResult::Pending)
                result = receiver.WaitForReceive(kWaitMs);
            if (result != SocketResult::Done)
                break;
            received += receiver.GetBytesReceived();
        }
        if (received != kMessageBytes || !Messages::Check(buffer.data(), counter)) {
            failed = true;
            state.SkipWithError("a message did not arrive whole");
            break;
        }
        ++counter;
    }
    receiver.Close();
    writer.join();
    if (!failed)
        Record(state);
}
BENCHMARK(VykSocketTwoThreads)->UseRealTime()->Repetitions(kRuns);

void PlainSocketTwoThreads(benchmark::State& state)
{
    const auto [sender, receiver] = PlainPair();
    if (sender < 0) {
        state.SkipWithError("no loopback pair");
        return;
    }
    const auto count = static_cast<std::uint64_t>(state.max_iterations);
    std::thread writer([fd = sender, count] {
        Messages messages;
        for (std::uint64_t counter = 0; counter < count; ++counter) {
            const std::uint8_t* message = messages.Stamped(counter);
            std::size_t sent = 0;
            while (sent < kMessageBytes) {
                const ssize_t n = ::send(fd, message + sent, kMessageBytes - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                sent += static_cast<std::size_t>(n);
            }
        }
        ::shutdown(fd, SHUT_WR);
    });
    std::vector<std::uint8_t> buffer(kMessageBytes);
    std::uint64_t counter = 0;
    bool failed = false;
    for (auto _ : state) {
        std::size_t received = 0;
        while (received < kMessageBytes) {
            const ssize_t n = ::recv(receiver, buffer.data() + received, kMessageBytes - received, 0);
            if (n <= 0)
                break;
            received += static_cast<std::size_t>(n);
        }
        if (received != kMessageBytes || !Messages::Check(buffer.data(), counter)) {
            failed = true;
            state.SkipWithError("a message did not arrive whole");
            break;
        }
        ++counter;
    }
    ::shutdown(receiver, SHUT_RDWR);
    writer.join();
    if (!failed)
        Record(state);
    ::close(sender);
    ::close(receiver);
}
BENCHMARK(PlainSocketTwoThreads)->UseRealTime()->Repetitions(kRuns);

// Medians of the reported runs of each way, so one noisy run does not make the ratio.
void PrintRatios()
{
    const struct
    {
        const char* way;
        const char* vyk;
        const char* plain;
    } ways[] = {{"one_thread", "VykSocketOneThread", "PlainSocketOneThread"},
                {"two_threads", "VykSocketTwoThreads", "PlainSocketTwoThreads"}};
    for (const auto& w : ways) {
        const double vyk = MedianReported(w.vyk) / kMessageBytes;
        const double plain = MedianReported(w.plain) / kMessageBytes;
        if (vyk > 0 && plain > 0)
            std::printf("CVYKSocket / plain, %s: %.3f (median of %d repetitions: %.0f against %.0f MiB/s)\n", w.way,
                        vyk / plain, kRuns, vyk, plain);
    }
}

} // namespace link_bench

int main(int argc, char** argv)
{
    return bench_figures::RunBenchmarks(argc, argv, "link_bench", link_bench::PrintRatios);
}
