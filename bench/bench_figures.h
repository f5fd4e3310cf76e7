#pragma once
// Figures the benchmarks print beside Google Benchmark's own: percentiles of
// samples, and per-way rates kept across repetitions so that the ratios
// printed at the end are of medians.
#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace bench_figures {

// The value at fraction (0 to 1) of the sorted values; 0 for none.
inline double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// The rates of each way, one per run.
inline std::map<std::string, std::vector<double>>& Rates()
{
    static std::map<std::string, std::vector<double>> rates;
    return rates;
}

// The median of one way's runs (with --benchmark_repetitions, each
// repetition is a run); 0 for a way that never ran.
inline double MedianRate(const std::string& name)
{
    const auto found = Rates().find(name);
    if (found == Rates().end() || found->second.empty())
        return 0.0;
    std::vector<double> rates = found->second;
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

} // namespace bench_figures
