/*
 * Runs one table of environment settings through four path functions and expects them to agree on
 * a single base folder. LOCALAPPDATA wins over XDG_DATA_HOME, which wins over HOME with
 * /.local/share appended. Every row sets the three variables through a guard before the functions
 * read them.
 */
#include "core/special_folders.h"

#include "core/crash_handler.h"
#include "core/fs_paths.h"
#include "core/tests/environment_guard.h"
#include "core/vlog.h"

#include <gtest/gtest.h>

namespace special_folders_test {

// Local application data has one answer, and the special folders, the crash
// logs and the logger's default file all take it.
TEST(SpecialFolders, LocalAppDataIsOneRuleForEveryUser)
{
    const struct {
        const char* localAppData;
        const char* xdgDataHome;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/l/app", "/x/data", "/h", "/l/app"},
        {"/l/app//", nullptr, nullptr, "/l/app"}, // trailing separators go
        {"", "/x/data", "/h", "/x/data"},         // empty counts as unset
        {nullptr, "/x/data", "/h", "/x/data"},
        {nullptr, nullptr, "/h", "/h/.local/share"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        EnvironmentGuard env;
        env.Set("LOCALAPPDATA", c.localAppData);
        env.Set("XDG_DATA_HOME", c.xdgDataHome);
        env.Set("HOME", c.home);
        const std::string label = std::string(c.localAppData ? c.localAppData : "-") + " " +
                                  (c.xdgDataHome ? c.xdgDataHome : "-") + " " + (c.home ? c.home : "-");

        EXPECT_EQ(GetLocalAppDataPath(), c.expected) << label;
        EXPECT_EQ(GetShellFolderPath(CSIDL_LOCAL_APPDATA), c.expected) << label;
        // Without a base folder the derived paths must be empty as well, not paths such as
        // "/Vyk/CrashDumps/" that start at the root.
        if (c.expected.empty()) {
            EXPECT_EQ(GetCrashDumpFolder(false), "") << label;
            EXPECT_EQ(VLog::DefaultFilePath(), "") << label;
            continue;
        }
        EXPECT_EQ(GetCrashDumpFolder(false), c.expected + "/Vyk/CrashDumps/" + GetApplicationName(false)) << label;
        // The log path uses backslashes, unlike the crash folder. rfind with position 0 tests the
        // prefix alone, so the file name stays open.
        EXPECT_EQ(VLog::DefaultFilePath().rfind(SystemPathToAnsi(c.expected) + "\\Vyk\\Logs\\", 0), 0u) << label;
    }
}

} // namespace special_folders_test
