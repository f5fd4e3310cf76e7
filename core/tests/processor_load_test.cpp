/*
 * Checks the processor load figure with a clock and time totals that the fixture moves by hand, so
 * that results are exact and no test has to sleep. Advance moves both sources together; GetLoad
 * then either takes a new sample or returns the stored result, and the read counter tells which.
 * The history of samples is shared by all objects, so the fixture clears it before and after a
 * test. The last test uses the real totals of the system instead.
 */
#include "core/processor_load.h"

#include <gtest/gtest.h>

namespace {

// A clock and processor totals that the test moves by hand.
class ProcessorLoadTest : public ::testing::Test
{
protected:
    void SetUp() override { CProcessorLoad::ResetHistory(); }
    void TearDown() override { CProcessorLoad::ResetHistory(); }

    CProcessorLoad::TickSource Ticks()
    {
        return [this] { return tick; };
    }
    CProcessorLoad::TimesSource Times()
    {
        return [this](ULONGLONG& i, ULONGLONG& k, ULONGLONG& u) {
            // Counting the reads shows whether GetLoad measured or answered from its stored
            // result, which the returned number alone cannot tell.
            ++reads;
            i = idle;
            k = kernel;
            u = user;
            return true;
        };
    }

    // 300 ms pass with the given load; kernel time includes idle time.
    void Advance(int percent)
    {
        tick += 300;
        // One step adds 100 units in all. For 30 percent: idle grows by 70, kernel by 70 + 15 and
        // user by 15, so 30 of 100 units are busy. The split also works for odd values: 99 becomes
        // 49 + 50.
        const ULONGLONG idleDelta = 100 - percent;
        idle += idleDelta;
        kernel += idleDelta + percent / 2;
        user += percent - percent / 2;
    }

    DWORD tick = 5000;
    ULONGLONG idle = 1000, kernel = 5000, user = 7000;
    int reads = 0;
};

TEST_F(ProcessorLoadTest, FirstCallIsABaselineThenMeanOfSamples)
{
    CProcessorLoad load(Ticks(), Times());
    EXPECT_EQ(load.GetLoad(), 0); // within 200 ms of construction: the stored result
    EXPECT_EQ(reads, 0);

    Advance(50);
    EXPECT_EQ(load.GetLoad(), 0); // baseline
    EXPECT_EQ(reads, 1);

    const int samples[] = {30, 60, 90};
    // Running means: 30, then (30 + 60) / 2, then (30 + 60 + 90) / 3.
    const int means[] = {30, 45, 60};
    for (int i = 0; i < 3; ++i) {
        Advance(samples[i]);
        EXPECT_EQ(load.GetLoad(), means[i]);
    }
    tick += 200;
    EXPECT_EQ(load.GetLoad(), 60); // cached: 200 ms are not enough
    // One read for the baseline and three for the samples; the cached call added none.
    EXPECT_EQ(reads, 4);
}

TEST_F(ProcessorLoadTest, RingKeepsTheLastFiveSamples)
{
    CProcessorLoad load(Ticks(), Times());
    Advance(0);
    load.GetLoad();
    // The five zeros push the three samples of 100 out of the ring; if one were still there, the
    // mean would not be 0.
    for (int percent : {100, 100, 100, 0, 0, 0, 0, 0})
        Advance(percent), load.GetLoad();
    EXPECT_EQ(load.GetLoad(), 0);
    Advance(99);
    EXPECT_EQ(load.GetLoad(), 19); // (0 + 0 + 0 + 0 + 99) / 5, truncated
}

TEST_F(ProcessorLoadTest, ObjectsShareOneHistory)
{
    {
        CProcessorLoad first(Ticks(), Times());
        Advance(0);
        first.GetLoad();
    }
    CProcessorLoad second(Ticks(), Times());
    Advance(40);
    EXPECT_EQ(second.GetLoad(), 40); // not a second baseline
}

TEST_F(ProcessorLoadTest, NoProgressGivesZeroAndUnreadableTimesAreZero)
{
    CProcessorLoad load(Ticks(), [](ULONGLONG&, ULONGLONG&, ULONGLONG&) { return false; });
    ULONGLONG i = 1, k = 1, u = 1;
    load.ReadSystemTimes(i, k, u);
    EXPECT_EQ(i + k + u, 0u);
    // Both measurements see totals of zero, so no time has passed between them, and the division
    // by the total must be avoided.
    tick += 300;
    load.GetLoad();
    tick += 300;
    EXPECT_EQ(load.GetLoad(), 0);
}

TEST_F(ProcessorLoadTest, TickCountWrapIsHandled)
{
    tick = 0xFFFFFF00u;
    CProcessorLoad load(Ticks(), Times());
    tick += 0x50; // still within 200 ms
    EXPECT_EQ(load.GetLoad(), 0);
    EXPECT_EQ(reads, 0);
    // The count goes from 0xFFFFFF50 to 0x150. Unsigned subtraction from the start value
    // 0xFFFFFF00 still gives 0x250, or 592 ms, so a new read is due.
    tick += 0x200; // wrapped past zero, more than 200 ms later
    load.GetLoad();
    EXPECT_EQ(reads, 1);
}

TEST(ProcStatTimes, KernelIncludesIdleAndTotalsGrow)
{
    ULONGLONG idle = 0, kernel = 0, user = 0;
    ASSERT_TRUE(ReadProcStatTimes(idle, kernel, user));
    EXPECT_GE(kernel, idle);
    EXPECT_GT(kernel + user, 0u);
    // Totals of the hand-moved kind must not be mixed with real ones, in either direction, hence
    // the reset here and at the end.
    CProcessorLoad::ResetHistory();
    CProcessorLoad real;
    const SHORT percent = real.GetLoad();
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 100);
    CProcessorLoad::ResetHistory();
}

} // namespace
