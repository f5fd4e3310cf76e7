/*
 * Turns the growth of the system's idle, kernel and user totals between two readings into a
 * percentage and averages the latest samples in a ring. GetLoad first asks the tick source whether
 * enough time has passed, then fetches the totals through ReadSystemTimes and updates one history
 * shared by the whole process. The first reading only sets a baseline, so a real percentage needs
 * a further call more than 200 ms later.
 */
#include "core/processor_load.h"

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr DWORD kMinSampleSpacingMs = 200;
constexpr int kRingSize = 5;

struct LoadHistory
{
    DWORD lastTick = 0;
    SHORT lastResult = 0;
    bool haveBaseline = false;
    ULONGLONG idle = 0;
    ULONGLONG kernel = 0;
    ULONGLONG user = 0;
    LONGLONG ring[kRingSize] = {};
    int nextSlot = 0;
    int held = 0;
};

LoadHistory& History()
{
    static LoadHistory history;
    return history;
}

// The cast keeps the low 32 bits, so the count wraps after about 49.7 days; GetLoad's subtraction
// allows for that.
DWORD MonotonicTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<DWORD>(static_cast<ULONGLONG>(now.tv_sec) * 1000u + static_cast<ULONGLONG>(now.tv_nsec) / 1000000u);
}

} // namespace

bool ReadProcStatTimes(ULONGLONG& idle, ULONGLONG& kernel, ULONGLONG& user)
{
    std::ifstream stat("/proc/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind("cpu ", 0) != 0)
        return false;
    std::istringstream fields(line.substr(4));
    ULONGLONG userTicks = 0, nice = 0, system = 0, idleTicks = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    if (!(fields >> userTicks >> nice >> system >> idleTicks))
        return false;
    fields >> iowait >> irq >> softirq >> steal; // absent on very old kernels

    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    // At 100 ticks per second one tick is 10000000 / 100 = 100000 units, the same value that
    // stands in when sysconf gives no answer.
    const ULONGLONG toHundredNs = ticksPerSecond > 0 ? 10000000ull / static_cast<ULONGLONG>(ticksPerSecond) : 100000ull;
    idle = (idleTicks + iowait) * toHundredNs;
    kernel = (system + irq + softirq + idleTicks + iowait) * toHundredNs;
    user = (userTicks + nice + steal) * toHundredNs;
    return true;
}

CProcessorLoad::CProcessorLoad() : CProcessorLoad(MonotonicTickCount, ReadProcStatTimes) {}

CProcessorLoad::CProcessorLoad(TickSource ticks, TimesSource times)
    : m_ticks(std::move(ticks)), m_times(std::move(times))
{
    // The tick is shared, so constructing an object restarts the waiting time for all others too.
    History().lastTick = m_ticks();
}

void CProcessorLoad::ReadSystemTimes(ULONGLONG& idle, ULONGLONG& kernel, ULONGLONG& user)
{
    if (!m_times(idle, kernel, user))
        idle = kernel = user = 0;
}

SHORT CProcessorLoad::GetLoad()
{
    LoadHistory& h = History();
    // Unsigned subtraction holds across a wrap: from 0xFFFFFF00 to 0x00000100 it gives 512. A gap
    // of exactly 200 still returns the stored result.
    if (((m_ticks() - h.lastTick) & 0x7FFFFFFFu) <= kMinSampleSpacingMs)
        return h.lastResult;

    ULONGLONG idle = 0, kernel = 0, user = 0;
    ReadSystemTimes(idle, kernel, user);
    if (!h.haveBaseline) {
        h.haveBaseline = true;
        h.idle = idle;
        h.kernel = kernel;
        h.user = user;
        h.lastResult = 0;
        h.lastTick = m_ticks();
        return 0;
    }

    const auto deltaKernel = static_cast<LONGLONG>(kernel - h.kernel);
    const auto deltaUser = static_cast<LONGLONG>(user - h.user);
    const auto deltaIdle = static_cast<LONGLONG>(idle - h.idle);
    const LONGLONG busy = deltaKernel + deltaUser;
    // Despite its name, busy is the whole elapsed time, since kernel includes idle. Deltas of
    // kernel 80, user 20 and idle 70 give (100 - 70) * 100 / 100 = 30. The zero test avoids a
    // division by zero when the totals did not move.
    const LONGLONG sample = busy == 0 ? 0 : ((busy - deltaIdle) * 100) / busy;
    h.idle = idle;
    h.kernel = kernel;
    h.user = user;

    h.ring[h.nextSlot] = sample;
    h.nextSlot = (h.nextSlot + 1) % kRingSize;
    // Until the ring is full only the filled slots, 0 to held - 1, enter the average: samples 30
    // and 50 give 40.
    if (h.held < kRingSize)
        ++h.held;
    LONGLONG sum = 0;
    for (int i = 0; i < h.held; ++i)
        sum += h.ring[i];

    h.lastResult = static_cast<SHORT>(sum / h.held);
    h.lastTick = m_ticks();
    return h.lastResult;
}

void CProcessorLoad::ResetHistory()
{
    History() = LoadHistory{};
}
