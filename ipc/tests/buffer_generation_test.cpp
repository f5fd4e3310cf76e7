// Data generations of a buffer when the processes holding it close normally
// at any moment, each test in a fresh namespace.
#include "ipc/multi_ipc_buffer.h"
#include "ipc/tests/ipc_test_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <thread>

namespace Vyk {
namespace {

using testing::Fork;
using testing::Join;
using testing::Signal;

using BufferGenerationTest = testing::FreshNamespace;

// Eight processes take the lock in a tight loop, and its turnstile is not
// fair: one that runs takes it again before a woken waiter gets the CPU. On a
// loaded machine (load 30 on 8 cores) single waits of 4.4 s were seen, every
// one of them ending with the lock taken; a wait of 60 s is a lock never
// handed on.
constexpr DWORD kLockPatience = 60000;
constexpr int kSignalPatience = 60000;

// Block 0 is `size` bytes, every one of them `value`.
bool BlockIsAll(const MultiIPCBuffer& buffer, std::uint32_t size, std::uint8_t value)
{
    if (buffer.GetBlockCount() == 0 || buffer.GetBlockSize(0) != size)
        return false;
    const std::uint8_t* data = buffer.ReadBlockData(0);
    return std::all_of(data, data + size, [&](std::uint8_t b) { return b == value; });
}

// Block 0 of a buffer that holds one, with every byte the same.
bool BlockIsWhole(const MultiIPCBuffer& buffer)
{
    const std::uint8_t* data = buffer.ReadBlockData(0);
    return BlockIsAll(buffer, buffer.GetBlockSize(0), data[0]);
}

// The process that grew the buffer closed it before anyone else switched to
// the new generation: the only holder of the current data segment went, and
// with it the data, leaving the others a buffer of no blocks.
TEST_F(BufferGenerationTest, GrownBlockOutlivesTheNormalCloseOfTheProcessThatGrewIt)
{
    constexpr std::uint32_t kFirst = 64, kGrown = 4096;
    MultiIPCBuffer owner("GROW");
    ASSERT_TRUE(owner.LockExclusive(kLockPatience));
    owner.AddBlock(1, kFirst);
    std::memset(owner.GetBlockData(0), 1, kFirst);
    owner.Unlock();

    Signal readerMapped, grown;
    const pid_t reader = Fork([&] {
        MultiIPCBuffer buffer("GROW");
        if (!buffer.LockShared(kLockPatience))
            return 1;
        const bool first = BlockIsAll(buffer, kFirst, 1);
        buffer.Unlock();
        readerMapped.Notify();
        if (!first || !grown.AwaitWithin(kSignalPatience) || !buffer.LockShared(kLockPatience))
            return 2;
        const bool read = BlockIsAll(buffer, kGrown, 7);
        buffer.Unlock();
        return read ? 0 : 3;
    });
    ASSERT_TRUE(readerMapped.AwaitWithin(kSignalPatience));

    const pid_t grower = Fork([] {
        MultiIPCBuffer buffer("GROW");
        if (!buffer.LockExclusive(kLockPatience))
            return 1;
        buffer.ResizeBlock(0, kGrown, false);
        std::memset(buffer.GetBlockData(0), 7, kGrown);
        buffer.Unlock();
        return 0; // and closes normally
    });
    EXPECT_EQ(Join(grower), 0);
    grown.Notify();

    ASSERT_TRUE(owner.LockShared(kLockPatience));
    EXPECT_TRUE(BlockIsAll(owner, kGrown, 7));
    owner.Unlock();
    EXPECT_EQ(Join(reader), 0);
}

// What the workers of the test below saw, in memory they share.
struct GenerationTally
{
    std::atomic<int> stop;
    std::atomic<int> sessions[8];
    std::atomic<int> exceptions;
    std::atomic<int> lockTimeouts;
    std::atomic<int> noBlocks;
    std::atomic<int> torn;
};

// Seconds of the run: a few in CI; VYK_IPC_GENERATION_SECONDS sets another.
int GenerationRunSeconds()
{
    const char* set = std::getenv("VYK_IPC_GENERATION_SECONDS");
    return set && std::atoi(set) > 0 ? std::atoi(set) : 3;
}

// A writer or a reader: opens the buffer, locks it a random number of times
// (a writer resizes block 0 to a random size and fills it with one value),
// closes it normally, and again, until told to stop.
int GenerationWorker(GenerationTally& tally, int role, bool writer)
{
    std::mt19937 random(static_cast<unsigned>(::getpid()));
    while (tally.stop.load() == 0) {
        try {
            MultiIPCBuffer buffer("MANY", kLockPatience);
            const int locks = 1 + static_cast<int>(random() % 12);
            for (int i = 0; i < locks && tally.stop.load() == 0; ++i) {
                if (!(writer ? buffer.LockExclusive(kLockPatience) : buffer.LockShared(kLockPatience))) {
                    ++tally.lockTimeouts;
                    continue;
                }
                if (buffer.GetBlockCount() == 0) {
                    // Not yet told to stop: the owner still held the buffer then.
                    if (tally.stop.load() == 0)
                        ++tally.noBlocks;
                } else if (writer) {
                    // Block 0 is the owner's: its index stays valid under the lock.
                    const auto size = static_cast<std::uint32_t>(16 + random() % 16384);
                    if (random() % 4 != 0)
                        buffer.ResizeBlock(0, size, false);
                    std::memset(buffer.GetBlockData(0), static_cast<int>(1 + random() % 255), buffer.GetBlockSize(0));
                } else if (!buffer.IsWriteInterrupted() && !BlockIsWhole(buffer)) {
                    ++tally.torn;
                }
                buffer.Unlock();
            }
        } catch (const std::exception& error) {
            ++tally.exceptions;
            std::fprintf(stderr, "worker %d: %s\n", role, error.what());
        }
        ++tally.sessions[role];
    }
    return 0;
}

// Four writers and four readers open, use and close one buffer at random
// while its owner holds it; then the owner closes and the workers, closing
// at once, leave nothing behind. Before, writers met block 0 gone under
// their exclusive lock and readers found no blocks.
TEST_F(BufferGenerationTest, WritersAndReadersClosingAtRandomNeverLoseTheCurrentGeneration)
{
    constexpr int kWriters = 4, kWorkers = 8;
    std::optional<MultiIPCBuffer> owner(std::in_place, "MANY");
    ASSERT_TRUE(owner->LockExclusive(kLockPatience));
    owner->AddBlock(1, 256);
    std::memset(owner->GetBlockData(0), 1, 256);
    owner->Unlock();

    testing::SharedScratch<GenerationTally> tally;
    std::vector<pid_t> workers;
    for (int role = 0; role < kWorkers; ++role)
        workers.push_back(Fork([&, role] { return GenerationWorker(*tally, role, role < kWriters); }));

    // The run lasts its seconds and until every worker has closed and opened
    // again a few times (a loaded machine starts them late), within bounds.
    const auto start = std::chrono::steady_clock::now();
    const auto seconds = std::chrono::seconds(GenerationRunSeconds());
    const auto enough = [&] {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const bool everyoneReopened = std::all_of(std::begin(tally->sessions), std::end(tally->sessions),
                                                  [](const std::atomic<int>& n) { return n.load() >= 3; });
        return (elapsed >= seconds && everyoneReopened) || elapsed >= seconds + std::chrono::seconds(120);
    };
    while (!enough())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(owner->LockShared(kLockPatience));
    EXPECT_TRUE(owner->GetBlockCount() == 1 && BlockIsWhole(*owner));
    owner->Unlock();
    // The owner goes first: the workers, closing at once, are the last.
    tally->stop = 1;
    owner.reset();
    for (const pid_t worker : workers)
        EXPECT_EQ(Join(worker), 0);

    for (const std::atomic<int>& sessions : tally->sessions)
        EXPECT_GE(sessions.load(), 3);
    EXPECT_EQ(tally->exceptions.load(), 0);
    EXPECT_EQ(tally->lockTimeouts.load(), 0);
    EXPECT_EQ(tally->noBlocks.load(), 0);
    EXPECT_EQ(tally->torn.load(), 0);
    EXPECT_EQ(testing::ObjectsInNamespace(), std::vector<std::string>{});
}

} // namespace
} // namespace Vyk
