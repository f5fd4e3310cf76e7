// Packing a Raw group of 64 blocks of 64 KiB once and encoding it for 8
// clients (each message built from the one payload snapshot, its blocks
// referenced, not copied), against a memcpy of the same bytes per client.
// Both count the client messages made (items) and the bytes each writes:
// ours the packed payload once and each client's header and patched
// descriptors; the peer every client's copy. referenced_bytes is what each
// iteration's messages hold, written or referenced. Each iteration starts
// from an emptied batch, as a pass does after its send.
#include "server/encoder.h"
#include "server/server_state.h"
#include "server/transmit_helper.h"

#include "bench/bench_figures.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>
#include <vector>

namespace encoder_bench {

constexpr int kBlocks = 64;
constexpr int kBlockBytes = 64 * 1024;
constexpr int kClients = 8;

// The peak resident size of the process so far, in MiB.
double PeakRssMiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void FillRawGroup(CServerState& state)
{
    auto wrapper = std::make_unique<sBufferWrapper>();
    wrapper->name = "RAW_BENCH";
    for (int i = 0; i < kBlocks; ++i) {
        auto block = std::make_unique<sBlockWrapper>();
        block->blockNumber = i + 1;
        block->blockId = 100 + i;
        block->recordSize = kBlockBytes;
        block->blockSize = kBlockBytes;
        block->recordsFilled = 1;
        block->dataLength = kBlockBytes;
        block->bufferBlockCount = kBlocks;
        block->data.assign(kBlockBytes, static_cast<std::uint8_t>(i));
        wrapper->blocks.push_back(std::move(block));
    }
    state.rawGroup.wrappers.push_back(std::move(wrapper));
}

void PackOnceEncodeForEightClients(benchmark::State& bench)
{
    CServerState state;
    FillRawGroup(state);
    TransmitHelper helper(&state);
    Encoder encoder(&state);
    helper.encoder = &encoder;
    std::vector<CTxClientSocket> clients(kClients);
    int second = 0;
    std::size_t written = 0;
    std::size_t referenced = 0;
    for (auto _ : bench) {
        ++second;
        // Every block changed since the last payload.
        for (auto& block : state.rawGroup.wrappers[0]->blocks)
            block->timeStamp = CVYKTime(1.8e9 + second);
        encoder.EncodeCommand(cmdRawData);
        written = 0;
        referenced = 0;
        for (auto& client : clients) {
            client.ClearBatch();
            helper.EncodeFromEncoder(client, cmdRawData);
            // --inject-fault: the first client's message lost.
            if (bench_figures::FaultInjected() && &client == &clients.front())
                client.ClearBatch();
            benchmark::DoNotOptimize(client.sendBuffer.data());
            written += client.sendBuffer.size();
            for (const auto& patched : client.patched)
                written += patched.size();
            referenced += client.MessageSize();
        }
        if (const auto payload = encoder.GetPayloadSnapshot(cmdRawData))
            written += payload->full.size();
    }
    // Every block changed, so each client's message holds every block's bytes.
    if (referenced < std::size_t{kClients} * kBlocks * kBlockBytes) {
        bench.SkipWithError("a client's message does not hold every block");
        return;
    }
    bench.SetItemsProcessed(bench.iterations() * kClients);
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(written));
    bench.counters["written_bytes"] = static_cast<double>(written);
    bench.counters["referenced_bytes"] = static_cast<double>(referenced);
    bench.counters["peak_rss_MiB"] = PeakRssMiB();
}

void MemcpyForEightClients(benchmark::State& bench)
{
    const std::vector<std::uint8_t> source(std::size_t{kBlocks} * kBlockBytes, 0x5A);
    std::vector<std::vector<std::uint8_t>> targets(kClients, std::vector<std::uint8_t>(source.size()));
    for (auto _ : bench) {
        for (auto& target : targets) {
            std::memcpy(target.data(), source.data(), source.size());
            benchmark::DoNotOptimize(target.data());
        }
        benchmark::ClobberMemory();
    }
    const std::int64_t written = std::int64_t{kBlocks} * kBlockBytes * kClients;
    bench.SetItemsProcessed(bench.iterations() * kClients);
    bench.SetBytesProcessed(bench.iterations() * written);
    bench.counters["written_bytes"] = static_cast<double>(written);
    bench.counters["referenced_bytes"] = static_cast<double>(written);
    bench.counters["peak_rss_MiB"] = PeakRssMiB();
}

BENCHMARK(PackOnceEncodeForEightClients)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyForEightClients)->Unit(benchmark::kMillisecond);

} // namespace encoder_bench

int main(int argc, char** argv)
{
    return bench_figures::RunBenchmarks(argc, argv, "link_encoder_bench");
}
