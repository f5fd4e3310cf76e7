// The parent side started from an argument vector: each argument reaches the
// child as it is, and the program is the file named, never one found on PATH.
#include "ipc/child_process.h"
#include "ipc/tests/ipc_test_support.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace child_process_arguments_test {

namespace kernel = vyk::kernel;

class ChildArgumentsTest : public Vyk::testing::FreshNamespace
{
protected:
    // The parent id is this test process and the start index is 3, so the prefix the first test
    // expects is FormatPrefix(own id, 3).
    static std::unique_ptr<CChildProcess> Start(const std::vector<CString>& arguments)
    {
        return std::make_unique<CChildProcess>(arguments, kernel::GetCurrentProcessId(), 3, 0,
                                               kernel::NORMAL_PRIORITY_CLASS, 0, nullptr);
    }
};

TEST_F(ChildArgumentsTest, ChildStartedFromArgumentsTakesItsCommands)
{
    // The title holds spaces and quotes; as an element of the vector it needs no quoting or
    // escaping by the caller.
    auto parent = Start({CString(VYK_HANDSHAKE_CHILD), CString("answer"), CString("a \"quoted\" title")});
    ASSERT_TRUE(parent->IsStarted());
    EXPECT_EQ(parent->GetPrefix(), CChildProcess::FormatPrefix(kernel::GetCurrentProcessId(), 3));
    CNamedIpcBuffer* settings = parent->GetSettingsBuffer();
    ASSERT_TRUE(settings->Lock());
    // The block goes in before WriteCommand, so that the command has a record to land in: 160 / 40
    // gives four records.
    settings->Buffer().AddBlock(1, 160, 40);
    settings->Unlock();
    parent->WriteCommand(CMD_EXIT);
    EXPECT_TRUE(parent->NotifyNewSettings(30000));
    // An exit code is final only once the process has ended, so the wait comes first; the code
    // expected is the command's own number.
    ASSERT_EQ(kernel::WaitForSingleObject(parent->GetProcessHandle(), 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    kernel::GetExitCodeProcess(parent->GetProcessHandle(), &code);
    EXPECT_EQ(code, static_cast<DWORD>(CMD_EXIT));
}

TEST_F(ChildArgumentsTest, NothingStartsWithoutAProgramFileNamed)
{
    const std::filesystem::path program(VYK_HANDSHAKE_CHILD);
    // Copied into a string because the setenv below may invalidate the pointer that getenv
    // returned.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The bare name would be found on this PATH by a search; the current
    // folder holds no such file.
    ::setenv("PATH", (program.parent_path().string() + ":" + oldPath).c_str(), 1);
    const std::filesystem::path oldCurrent = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    struct Case
    {
        const char* name;
        std::vector<CString> arguments;
    };
    const Case cases[] = {
        {"empty vector", {}},
        {"bare name", {CString(program.filename().c_str()), CString("answer")}},
        {"missing file", {CString((program.parent_path() / "no_such_child").c_str())}},
    };
    // The checks in this loop are EXPECT, not ASSERT: a failing case does not leave the test, so
    // the current folder and PATH are still put back below.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = Start(c.arguments);
        EXPECT_FALSE(parent->IsStarted());
        EXPECT_EQ(parent->GetProcessHandle(), nullptr);
    }
    std::filesystem::current_path(oldCurrent);
    ::setenv("PATH", oldPath.c_str(), 1);
}

} // namespace child_process_arguments_test
