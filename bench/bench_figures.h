#pragma once
// Figures the benchmarks print beside Google Benchmark's own: percentiles of
// samples, and the reported rates of each benchmark so that the ratios
// printed at the end are of the medians of what was reported.
#include <benchmark/benchmark.h>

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

// The figures Google Benchmark reported, by benchmark function: only the
// runs it prints (each repetition), never the runs that sized the iteration
// count, so a ratio printed from them can be recomputed from the report.
inline std::map<std::string, std::vector<double>>& Reported()
{
    static std::map<std::string, std::vector<double>> reported;
    return reported;
}

// The console report, keeping each printed run's bytes per second in Reported().
class KeepingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end())
                Reported()[run.run_name.function_name].push_back(rate->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// The median of the reported bytes per second of one benchmark function (the
// upper middle of an even count); 0 for one that reported nothing.
inline double MedianReported(const std::string& function_name)
{
    const auto found = Reported().find(function_name);
    if (found == Reported().end() || found->second.empty())
        return 0.0;
    std::vector<double> rates = found->second;
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

} // namespace bench_figures
