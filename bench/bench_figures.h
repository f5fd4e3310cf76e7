#pragma once
// Figures the benchmarks print beside Google Benchmark's own: percentiles of
// samples, and the reported rates of each benchmark so that the ratios
// printed at the end are of the medians of what was reported. And the main
// every checking benchmark shares: a case whose check failed makes the
// program exit non-zero, and --inject-fault spoils one checked thing so a
// test can see that happen.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace bench_figures {

// The repetitions of a case that prints a ratio: Google Benchmark reports
// their median beside each of them, and one bad stretch of a shared
// machine's load no longer makes the figure.
inline constexpr int kRepetitions = 3;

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

// True when the program was started with --inject-fault: each checking
// benchmark then spoils one thing its checks look at (a byte of a message, a
// coordinate of ours), so that a test sees the failure reach the exit status.
inline bool& FaultInjected()
{
    static bool injected = false;
    return injected;
}

// True when the program was started with --quick: cases that watch a
// window of seconds watch only until a few updates came (the tests of the
// checks).
inline bool& Quick()
{
    static bool quick = false;
    return quick;
}

// The report of the chosen format (Base), keeping each printed run's bytes
// per second in Reported() and the name and message of every run that ended
// in an error (a failed check among them).
template <class Base>
class checking_reporter : public Base
{
public:
    using Run = benchmark::BenchmarkReporter::Run;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                failed.push_back(run.benchmark_name() + ": " + run.error_message);
                continue;
            }
            if (run.run_type != Run::RT_Iteration)
                continue;
            const auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end())
                Reported()[run.run_name.function_name].push_back(rate->second.value);
        }
        Base::ReportRuns(runs);
    }

    std::vector<std::string> failed;
};

// A temporary folder of the run's own, set as TMPDIR for the cases and the
// programs they start; removed with whatever they left in it. A program that
// makes something before its cases run (a Qt application's runtime folder)
// makes one first.
class run_folder
{
public:
    run_folder()
    {
        const std::string pattern = (std::filesystem::temp_directory_path() / "vyk-bench-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr)
            return;
        m_path = name.data();
        ::setenv("TMPDIR", m_path.c_str(), 1);
    }
    ~run_folder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    run_folder(const run_folder&) = delete;
    run_folder& operator=(const run_folder&) = delete;

private:
    std::string m_path;
};

namespace detail {

template <class Base>
int RunChecked(const char* program, const std::function<void()>& after)
{
    checking_reporter<Base> reporter;
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (after)
        after();
    for (const std::string& message : reporter.failed)
        std::fprintf(stderr, "%s: failed: %s\n", program, message.c_str());
    // A filter that matches nothing checked nothing.
    if (ran == 0)
        std::fprintf(stderr, "%s: failed: no case ran\n", program);
    return reporter.failed.empty() && ran > 0 ? 0 : 1;
}

} // namespace detail

// Whether a benchmark checks its answers, so that --inject-fault has
// something to spoil.
enum class checks { answers, nothing };

// The main of a benchmark: takes --inject-fault and --quick out of the
// arguments, runs the cases Google Benchmark's arguments choose in a
// temporary folder of the run's own (removed at the end), reports them in
// the chosen format, calls `after` (ratio lines), then names every case that
// failed on standard error. Returns 1 when a case failed, no case ran or an
// argument was not understood, else 0; 2 for --inject-fault given to a
// benchmark that checks nothing, said by name.
inline int RunBenchmarks(int argc, char** argv, const char* program, const std::function<void()>& after = {},
                         checks checked = checks::answers)
{
    std::string format = "console";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--inject-fault") {
            if (checked == checks::nothing) {
                std::fprintf(stderr, "%s: --inject-fault: this benchmark checks no answer, so nothing can be spoiled\n",
                             program);
                return 2;
            }
            FaultInjected() = true;
            continue;
        }
        if (argument == "--quick") {
            Quick() = true;
            continue;
        }
        if (argument.rfind("--benchmark_format=", 0) == 0)
            format = argument.substr(std::strlen("--benchmark_format="));
        argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const run_folder folder;
    if (format == "json")
        return detail::RunChecked<benchmark::JSONReporter>(program, after);
    return detail::RunChecked<benchmark::ConsoleReporter>(program, after);
}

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
