// Processes killed with SIGKILL at chosen points of the lock and buffer
// protocol, each in a fresh namespace.
#include "ipc/child_process.h"
#include "ipc/multi_ipc_buffer.h"
#include "ipc/named_read_write_lock.h"
#include "ipc/tests/ipc_test_support.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/object_name.h"
#include "platform/kernel/process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace Vyk {
namespace {

namespace kernel = vyk::kernel;
using testing::Fork;
using testing::Join;
using testing::Signal;

constexpr std::uint32_t kRecordSize = 64;
constexpr std::uint32_t kRecords = 4;

// Every byte of a record is its write's number: a record of mixed bytes was
// torn by a writer killed in the middle.
bool IsWhole(const std::uint8_t* record)
{
    return std::all_of(record, record + kRecordSize, [&](std::uint8_t b) { return b == record[0]; });
}

void FillRecords(MultiIPCBuffer& buffer, std::uint8_t value)
{
    for (std::uint32_t r = 0; r < buffer.GetRecordsPerBlock(0); ++r)
        std::memset(buffer.GetRecord(0, r), value, kRecordSize);
}

class CrashSafetyTest : public testing::FreshNamespace
{
protected:
    // The buffer "B" with one block of four 64-byte records, all filled with 1.
    static std::unique_ptr<MultiIPCBuffer> MakeBuffer()
    {
        auto buffer = std::make_unique<MultiIPCBuffer>("B");
        EXPECT_TRUE(buffer->LockExclusive(INFINITE));
        buffer->AddBlock(1, kRecordSize * kRecords, kRecordSize);
        FillRecords(*buffer, 1);
        buffer->SetRecordCount(0, kRecords);
        buffer->Unlock();
        return buffer;
    }

    // Called by a body of KillAt at the point where it is to die: nothing of
    // it (no destructor) runs after that.
    [[noreturn]] static void DieHere(const Signal& there)
    {
        there.Notify();
        for (;;)
            ::pause();
    }

    // Runs the body in a child that calls DieHere at the point to die, then
    // kills it there.
    static void KillAt(const std::function<void(const Signal&)>& body)
    {
        Signal there;
        const pid_t child = Fork([&] {
            body(there);
            DieHere(there); // a body that gave up early
            return 0;
        });
        there.Await();
        ::kill(child, SIGKILL);
        EXPECT_EQ(Join(child), 128 + SIGKILL);
    }
};

TEST_F(CrashSafetyTest, WriteCutShortIsFlaggedAndNeverCountedAsNew)
{
    const auto buffer = MakeBuffer();
    ASSERT_TRUE(buffer->LockShared(INFINITE));
    const std::int32_t bufferCounter = buffer->GetChangeCounter();
    const std::int32_t blockCounter = buffer->GetBlockChangeCounter(0);
    EXPECT_FALSE(buffer->IsWriteInterrupted());
    buffer->Unlock();

    KillAt([](const Signal& there) {
        MultiIPCBuffer writer("B");
        if (!writer.LockExclusive(INFINITE))
            return;
        std::memset(writer.GetRecord(0, 2), 7, kRecordSize / 2); // half a record
        DieHere(there);
    });

    // A reader polling the counters sees no new data, and is told a write was cut short.
    ASSERT_TRUE(buffer->LockShared(2000));
    EXPECT_TRUE(buffer->IsWriteInterrupted());
    EXPECT_EQ(buffer->GetChangeCounter(), bufferCounter);
    EXPECT_EQ(buffer->GetBlockChangeCounter(0), blockCounter);
    EXPECT_FALSE(IsWhole(buffer->ReadRecord(0, 2)));
    buffer->Unlock();

    // The next writer is told as well; once its section ends the buffer is whole again.
    ASSERT_TRUE(buffer->LockExclusive(2000));
    EXPECT_TRUE(buffer->IsWriteInterrupted());
    FillRecords(*buffer, 2);
    buffer->Unlock();
    ASSERT_TRUE(buffer->LockShared(0));
    EXPECT_FALSE(buffer->IsWriteInterrupted());
    EXPECT_EQ(buffer->GetChangeCounter(), bufferCounter + 1);
    EXPECT_EQ(buffer->GetBlockChangeCounter(0), blockCounter + 1);
    EXPECT_TRUE(IsWhole(buffer->ReadRecord(0, 2)));
    buffer->Unlock();
}

// A writer that grew the buffer dies while it alone holds the new data
// segment; the others have not switched to it yet.
struct GrownBufferCase
{
    const char* name;
    bool unlockedBeforeDeath;
};

class GrownBufferTest : public CrashSafetyTest, public ::testing::WithParamInterface<GrownBufferCase>
{
};

TEST_P(GrownBufferTest, KeepsItsContentForTheOthers)
{
    const bool unlocked = GetParam().unlockedBeforeDeath;
    const auto buffer = MakeBuffer();
    const std::int32_t generation = buffer->GetStoredGeneration();

    KillAt([unlocked](const Signal& there) {
        MultiIPCBuffer writer("B");
        if (!writer.LockExclusive(INFINITE))
            return;
        const std::uint32_t added = writer.AddBlock(2, 1000);
        std::memset(writer.GetBlockData(added), 0x5A, 1000);
        writer.ResizeBlock(0, kRecordSize * (kRecords + 2), true);
        if (unlocked)
            writer.Unlock();
        DieHere(there);
    });

    ASSERT_TRUE(buffer->LockShared(2000));
    EXPECT_GT(buffer->GetStoredGeneration(), generation);
    EXPECT_EQ(buffer->IsWriteInterrupted(), !unlocked);
    ASSERT_EQ(buffer->GetBlockCount(), 2u);
    EXPECT_EQ(buffer->GetBlockSize(0), kRecordSize * (kRecords + 2));
    for (std::uint32_t r = 0; r < kRecords; ++r)
        EXPECT_EQ(buffer->ReadRecord(0, r)[kRecordSize - 1], 1) << "record " << r;
    EXPECT_EQ(buffer->ReadBlockData(1)[999], 0x5A);
    buffer->Unlock();
}

INSTANTIATE_TEST_SUITE_P(Writers, GrownBufferTest,
                         ::testing::Values(GrownBufferCase{"KilledInsideItsSection", false},
                                           GrownBufferCase{"KilledAfterUnlocking", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The lock's writer semaphore says a process of a live id holds it, but that
// process started later than the one that took it: the id was reused.
TEST_F(CrashSafetyTest, HolderWhoseIdWasReusedDoesNotBlockTheLock)
{
    NamedReadWriteLock lock("L");
    Signal started;
    const pid_t bystander = Fork([&] {
        started.Notify();
        for (;;)
            ::pause();
        return 0;
    });
    started.Await();

    // The semaphore's block: holder id, maximum, holder's start time.
    struct SemaphoreWords
    {
        std::atomic<std::uint32_t> word;
        std::uint32_t maximum;
        std::atomic<std::uint64_t> holderStart;
    };
    const std::string path = kernel::PosixObjectName(kernel::ObjectKind::Semaphore, "L_SEM1");
    const int fd = ::shm_open(path.c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    auto* words = static_cast<SemaphoreWords*>(
        ::mmap(nullptr, sizeof(SemaphoreWords), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ::close(fd);
    ASSERT_NE(words, MAP_FAILED);
    ASSERT_EQ(words->maximum, 1u);
    const std::uint64_t bystanderStart = kernel::GetProcessStartTime(static_cast<DWORD>(bystander));
    ASSERT_NE(bystanderStart, 0u);
    words->word = static_cast<std::uint32_t>(bystander);
    words->holderStart = bystanderStart - 1;

    EXPECT_TRUE(lock.LockExclusive(1000));
    lock.UnlockExclusive();

    // The same id with its own start time is a live holder.
    words->word = static_cast<std::uint32_t>(bystander);
    words->holderStart = bystanderStart;
    EXPECT_FALSE(lock.LockExclusive(300));
    words->word = 0;
    words->holderStart = 0;
    ::munmap(words, sizeof(SemaphoreWords));
    ::kill(bystander, SIGKILL);
    Join(bystander);
}

// 256 live reader processes fill the lock's reader table. A live process
// stands in for all of them (256 programs under the sanitizers would take
// minutes to start): its id fills every slot, as 256 readers' ids would.
TEST_F(CrashSafetyTest, ReaderBeyondTheTableIsRefused)
{
    constexpr int kReaders = 256;
    Signal holding, release;
    const pid_t reader = Fork([&] {
        NamedReadWriteLock lock("L");
        if (!lock.LockShared(10000))
            return 1;
        holding.Notify();
        release.Await();
        lock.UnlockShared();
        return 0;
    });
    holding.Await();

    struct Slot
    {
        std::uint32_t processId;
        std::int32_t holds;
        std::uint64_t startTime;
    };
    const std::string path = kernel::PosixObjectName(kernel::ObjectKind::Mapping, "L_MEM1_READERS");
    const int fd = ::shm_open(path.c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    auto* slots = static_cast<Slot*>(::mmap(nullptr, sizeof(Slot) * kReaders, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ::close(fd);
    ASSERT_NE(slots, MAP_FAILED);
    ASSERT_EQ(slots[0].processId, static_cast<std::uint32_t>(reader));
    for (int i = 1; i < kReaders; ++i)
        slots[i] = slots[0];

    NamedReadWriteLock lock("L");
    ::SetLastError(0);
    EXPECT_FALSE(lock.LockShared(100));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(kernel::ERROR_NOT_ENOUGH_QUOTA));
    EXPECT_FALSE(lock.IsLocked());

    // Once those readers are gone, their slots are taken back.
    ::kill(reader, SIGKILL);
    EXPECT_EQ(Join(reader), 128 + SIGKILL);
    ::munmap(slots, sizeof(Slot) * kReaders);
    EXPECT_TRUE(lock.LockShared(1000));
    lock.UnlockShared();
    EXPECT_TRUE(lock.LockExclusive(1000));
    lock.UnlockExclusive();
}

TEST_F(CrashSafetyTest, ObjectsOfKilledProcessesAreSweptWhenABufferOpensOrCloses)
{
    KillAt([](const Signal& there) {
        static MultiIPCBuffer buffer("Gone");
        static CChildProcess parentSide("unused", 0x7FFFFFF0, 1, 0, kernel::NORMAL_PRIORITY_CLASS, 0, nullptr);
        if (buffer.LockExclusive(INFINITE)) {
            buffer.AddBlock(1, 100);
            buffer.Unlock();
        }
        DieHere(there);
    });
    EXPECT_FALSE(testing::ObjectsInNamespace().empty());

    {
        MultiIPCBuffer other("Other");
        for (const std::string& left : testing::ObjectsInNamespace())
            EXPECT_NE(left.find(".Other_"), std::string::npos) << left;
    }
    EXPECT_EQ(testing::ObjectsInNamespace(), std::vector<std::string>{});
}

TEST_F(CrashSafetyTest, NotificationOfAChildThatIsGoneFailsAtOnce)
{
    const CString commandLine = CString("\"") + VYK_HANDSHAKE_CHILD + "\" silent";
    CChildProcess parent(commandLine, kernel::GetCurrentProcessId(), 1, 0, kernel::NORMAL_PRIORITY_CLASS, 0,
                         nullptr);
    ASSERT_TRUE(parent.IsStarted());
    ASSERT_TRUE(parent.IsEventSignalled(EVT_UPDATE_READY, 30000));
    parent.ResetEvent(EVT_UPDATE_READY);
    ::kill(static_cast<pid_t>(parent.GetProcessId()), SIGKILL);

    // Far shorter than the time-outs, which a lost child would have cost in full.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(parent.NotifyNewSettings(60000));
    DWORD result = WAIT_FAILED;
    EXPECT_EQ(parent.WaitEvent(EVT_UPDATE_READY, 60000, &result), 1);
    EXPECT_EQ(result, WAIT_TIMEOUT);
    EXPECT_FALSE(parent.IsEventSignalled(EVT_FIX_READY, 60000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// Eight processes read and write one buffer while one of them, chosen at
// random, is killed every few tens of milliseconds for some seconds. No
// reader ever takes a torn record for a whole one unless told of an
// interrupted write, and nothing of the namespace is left afterwards.
TEST_F(CrashSafetyTest, RandomKillsAmongEightProcessesLeaveNothingBehind)
{
    constexpr int kProcesses = 8;
    testing::SharedScratch<std::atomic<int>> stop;
    testing::SharedScratch<std::atomic<int>> tornSeen;
    const auto worker = [&](int role) {
        return Fork([&, role] {
            std::mt19937 random(static_cast<unsigned>(::getpid()));
            std::uint8_t next = static_cast<std::uint8_t>(role * 16);
            while (stop->load() == 0) {
                MultiIPCBuffer buffer("CHAOS", 2000);
                for (int round = 0; round < 20 && stop->load() == 0; ++round) {
                    if (role % 2 == 0) {
                        if (!buffer.LockExclusive(2000))
                            continue;
                        if (buffer.GetBlockCount() == 0)
                            buffer.AddBlock(1, kRecordSize * kRecords, kRecordSize);
                        // A writer told of a cut-short write makes every record whole again.
                        if (buffer.IsWriteInterrupted())
                            FillRecords(buffer, next);
                        std::memset(buffer.GetRecord(0, random() % buffer.GetRecordsPerBlock(0)), ++next,
                                    kRecordSize);
                        if (random() % 8 == 0 && buffer.GetBlockSize(0) < kRecordSize * 64)
                            buffer.ResizeBlock(0, buffer.GetBlockSize(0) + kRecordSize, true);
                        buffer.Unlock();
                    } else {
                        if (!buffer.LockShared(2000))
                            continue;
                        if (buffer.GetBlockCount() != 0 && !buffer.IsWriteInterrupted()) {
                            for (std::uint32_t r = 0; r < buffer.GetRecordsPerBlock(0); ++r) {
                                if (!IsWhole(buffer.ReadRecord(0, r)))
                                    ++*tornSeen;
                            }
                        }
                        buffer.Unlock();
                    }
                }
            }
            return 0;
        });
    };

    std::vector<pid_t> processes;
    for (int i = 0; i < kProcesses; ++i)
        processes.push_back(worker(i));
    std::mt19937 random(12345);
    int kills = 0;
    // At least four seconds and some tens of kills: a loaded machine forks
    // slowly, so the kills count, bounded by a minute.
    const auto start = std::chrono::steady_clock::now();
    const auto enough = [&] {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        return (elapsed >= std::chrono::seconds(4) && kills > 20) || elapsed >= std::chrono::seconds(60);
    };
    while (!enough()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 60));
        const int victim = static_cast<int>(random() % kProcesses);
        ::kill(processes[victim], SIGKILL);
        EXPECT_EQ(Join(processes[victim]), 128 + SIGKILL);
        processes[victim] = worker(victim);
        ++kills;
    }
    *stop = 1;
    for (const pid_t process : processes)
        EXPECT_EQ(Join(process), 0);
    EXPECT_GT(kills, 20);
    EXPECT_EQ(tornSeen->load(), 0);
    // Processes that closed at the same moment may each have seen the other
    // still holding; the next buffer opened and closed finds nobody.
    { MultiIPCBuffer after("After"); }
    EXPECT_EQ(testing::ObjectsInNamespace(), std::vector<std::string>{});
}

} // namespace
} // namespace Vyk
