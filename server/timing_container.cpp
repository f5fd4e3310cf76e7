/*
 * Keeps a bounded history of durations per message type and reports their mean with a unit fit for
 * display. AddSample fills the lists that Average and SampleCount read, all under one mutex.
 */
#include "server/timing_container.h"

#include <numeric>

void TimingContainer::AddSample(int messageType, double milliseconds)
{
    std::lock_guard guard(m_timingMutex);
    auto& samples = m_samples[messageType];
    while (samples.size() >= kMaxSamples)
        samples.pop_front();
    samples.push_back(milliseconds);
}

double TimingContainer::Average(int messageType, CString& unit)
{
    std::lock_guard guard(m_timingMutex);
    // Indexing adds an empty list for a type without samples; the empty check then keeps the
    // division from running on zero.
    const auto& samples = m_samples[messageType];
    const double sum = std::accumulate(samples.begin(), samples.end(), 0.0);
    unit = "ms";
    if (samples.empty() || sum == 0.0)
        return 0.0;
    const double average = sum / static_cast<double>(samples.size());
    if (average < 1000.0)
        return average;
    unit = "sec";
    return average / 1000.0;
}

std::size_t TimingContainer::SampleCount(int messageType)
{
    std::lock_guard guard(m_timingMutex);
    const auto found = m_samples.find(messageType);
    return found == m_samples.end() ? 0 : found->second.size();
}
