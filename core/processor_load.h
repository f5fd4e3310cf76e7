#pragma once
// Total processor load, averaged over the last five samples of at least 200 ms.
#include "platform/win/win_types.h"

#include <functional>

class CProcessorLoad
{
public:
    // Milliseconds of a steadily rising clock; wraps like a tick count.
    using TickSource = std::function<DWORD()>;
    // Idle, kernel (idle included) and user totals in 100-ns units; false when unreadable.
    using TimesSource = std::function<bool(ULONGLONG& idle, ULONGLONG& kernel, ULONGLONG& user)>;

    // Reads the clock and /proc/stat.
    CProcessorLoad();
    CProcessorLoad(TickSource ticks, TimesSource times);
    CProcessorLoad(const CProcessorLoad&) = delete;
    CProcessorLoad& operator=(const CProcessorLoad&) = delete;

    // Percent; the history is shared by every object of the process.
    SHORT GetLoad();
    // All three are 0 when the totals cannot be read.
    void ReadSystemTimes(ULONGLONG& idle, ULONGLONG& kernel, ULONGLONG& user);

    // Forgets the process-wide history, as at process start.
    static void ResetHistory();

private:
    TickSource m_ticks;
    TimesSource m_times;
};

// The system's totals from the first line of /proc/stat, converted to 100-ns units.
bool ReadProcStatTimes(ULONGLONG& idle, ULONGLONG& kernel, ULONGLONG& user);
