// Packing a Raw group of 64 blocks of 64 KiB once and encoding it for 8
// clients (each message built from the one payload snapshot), against a
// memcpy of the same bytes per client.
#include "server/encoder.h"
#include "server/server_state.h"
#include "server/transmit_helper.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace encoder_bench {

constexpr int kBlocks = 64;
constexpr int kBlockBytes = 64 * 1024;
constexpr int kClients = 8;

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
    for (auto _ : bench) {
        ++second;
        // Every block changed since the last payload.
        for (auto& block : state.rawGroup.wrappers[0]->blocks)
            block->timeStamp = CVYKTime(1.8e9 + second);
        encoder.EncodeCommand(cmdRawData);
        for (auto& client : clients) {
            client.sendBuffer.clear();
            helper.EncodeFromEncoder(client, cmdRawData);
            benchmark::DoNotOptimize(client.sendBuffer.data());
        }
    }
    bench.SetBytesProcessed(bench.iterations() * std::int64_t{kBlocks} * kBlockBytes * kClients);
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
    bench.SetBytesProcessed(bench.iterations() * std::int64_t{kBlocks} * kBlockBytes * kClients);
}

BENCHMARK(PackOnceEncodeForEightClients)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyForEightClients)->Unit(benchmark::kMillisecond);

} // namespace encoder_bench

BENCHMARK_MAIN();
