#pragma once
// What the programs' crash tests share: the environment that preloads the
// thread-overflow probe, and the files a crash report left.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace crash_testing {

// The variables that make the program's first thread (not the main one)
// named with `threadName` overflow its stack, its crash files going under
// `appData`. The sanitizer must be told that a preloaded library comes
// before its own in the list of libraries, and must not lend every thread an
// alternate signal stack of its own, which would hide a thread without ours.
inline std::vector<std::pair<std::string, std::string>> OverflowProbeEnvironment(const std::string& threadName,
                                                                                 const std::filesystem::path& appData)
{
    const char* options = std::getenv("ASAN_OPTIONS");
    return {{"LD_PRELOAD", VYK_THREAD_OVERFLOW_PROBE},
            // As the system keeps it: 15 characters.
            {"VYK_OVERFLOW_THREAD", threadName.substr(0, 15)},
            {"ASAN_OPTIONS", (options != nullptr && *options != '\0' ? std::string(options) + ":" : std::string()) +
                                 "verify_asan_link_order=0:use_sigaltstack=0"},
            {"LOCALAPPDATA", appData.string()}};
}

// The program's crash-dump folder under `appData`, its files counted by the
// part of their names before the program's ("MiniDump", "CrashLog", "FullDump").
inline std::map<std::string, int> CrashFileKinds(const std::filesystem::path& appData, const std::string& program)
{
    std::map<std::string, int> kinds;
    const std::filesystem::path folder = appData / "Vyk" / "CrashDumps" / program;
    if (!std::filesystem::exists(folder))
        return kinds;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        ++kinds[name.substr(0, name.find('_'))];
    }
    return kinds;
}

// A report whose three files are all there.
inline const std::map<std::string, int> kWholeReport{{"CrashLog", 1}, {"FullDump", 1}, {"MiniDump", 1}};

} // namespace crash_testing
