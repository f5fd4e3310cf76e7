#pragma once
// Times from queueing a command to encoding it, per message type, for the
// timing column of the client list.
#include "platform/mfc/cstring.h"

#include <deque>
#include <map>
#include <mutex>

class TimingContainer
{
public:
    // A list keeps at most this many samples, the newest.
    static constexpr std::size_t kMaxSamples = 51;

    virtual ~TimingContainer() = default;

    // Appends a duration in milliseconds, dropping the oldest beyond the limit.
    // Never fails beyond std::bad_alloc.
    void AddSample(int messageType, double milliseconds);
    // The mean of the type's samples: 0 "ms" for none (or a zero sum), in
    // milliseconds with "ms" below 1000 ms, else in seconds with "sec".
    // Never fails beyond std::bad_alloc.
    double Average(int messageType, CString& unit);
    // The number of samples kept for the type. Never fails.
    std::size_t SampleCount(int messageType);

private:
    std::mutex m_timingMutex;
    std::map<int, std::deque<double>> m_samples;
};
