/*
 * Exercises waiting on many handles, starting and redirecting programs, the process job, privilege
 * checks, resource lookup and the uninstall entry check. Programs are real children such as
 * /bin/sh, whose output or exit code shows what reached them, and the privilege test changes the
 * capabilities of forked children. Started processes come back as handles that the test must wait
 * for and close. The registry tests at the end point an environment variable at a private file
 * first, so that keys are created and deleted there.
 */
#include "core/process_helpers.h"
#include "platform/resources/resource_table.h"

#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/capability.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace stdfs = std::filesystem;
namespace k = vyk::kernel;

namespace {

// Owns a row of events that start unsignalled. The destructor closes what the vector holds at that
// moment, so a test that replaces an element also changes what is closed.
class EventSet
{
public:
    explicit EventSet(int count)
    {
        for (int i = 0; i < count; ++i)
            handles.push_back(k::CreateEvent(true, false, ""));
    }
    ~EventSet()
    {
        for (HANDLE h : handles)
            k::CloseHandle(h);
    }
    std::vector<HANDLE> handles;
};

TEST(WaitForAnyObject, FindsTheSignalledHandleAcrossGroups)
{
    // More handles than the 64 that one Win32 wait call accepts, so the wait has to work in
    // groups: 64 + 64 + 2.
    EventSet events(130);
    const DWORD count = static_cast<DWORD>(events.handles.size());
    EXPECT_EQ(WaitForAnyObject(count, events.handles.data(), 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForAnyObject(count, events.handles.data(), 30), WAIT_TIMEOUT);

    // 63 and 64, and 127 and 128, lie on either side of a group border, and 129 is the very last
    // handle. The result must count from the start of the array: handle 99 is number 35 of the
    // second group, but 64 + 35 = 99 is expected.
    for (int signalled : {99, 0, 63, 64, 127, 128, 129}) {
        k::SetEvent(events.handles[signalled]);
        EXPECT_EQ(WaitForAnyObject(count, events.handles.data(), 0), DWORD(signalled)) << signalled;
        // An event left signalled could answer for the next one: with 0 still set, the wait for 63
        // could return 0.
        k::ResetEvent(events.handles[signalled]);
    }
}

TEST(WaitForAnyObject, LastGroupWaitsForTheTimeOut)
{
    EventSet events(70);
    // Event 66 is in the second group (64 + 2) and is set only after the wait has begun, so a
    // single pass over the groups would miss it.
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        k::SetEvent(events.handles[66]);
    });
    EXPECT_EQ(WaitForAnyObject(70, events.handles.data(), 5000), 66u);
    // The thread uses the events by reference and must be done before they are closed.
    setter.join();
}

TEST(WaitForAnyObject, FailureIsPassedOnWithoutOffset)
{
    EventSet events(66);
    // One made-up handle in the second group makes the wait fail. WAIT_FAILED is 0xFFFFFFFF, so
    // adding the group's offset of 64 would wrap to 63 and look like a valid index.
    events.handles[65] = reinterpret_cast<HANDLE>(0x7777);
    EXPECT_EQ(WaitForAnyObject(66, events.handles.data(), 0), WAIT_FAILED);
    events.handles[65] = nullptr;
}

// Runs the program with its argument vector and returns what /bin/sh saw.
class StartProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart. A leftover file is removed so that old output
        // cannot pass for new.
        out = stdfs::temp_directory_path() / ("vyk_args_" + std::to_string(getpid()) + ".txt");
        stdfs::remove(out);
    }
    void TearDown() override { stdfs::remove(out); }

    // /bin/sh -c 'printf "[%s]" "$@" > out' sh <arguments...>
    void ShellArguments(CStringArray& arguments, std::initializer_list<const char*> extra) const
    {
        arguments.Add("-c");
        // printf repeats its format for each argument, so the brackets in the file show where one
        // argument ends and the next begins.
        arguments.Add(CString("printf '[%s]' \"$@\" > '") + out.c_str() + "'");
        // The first word after the script becomes $0 and is not part of "$@"; without it the first
        // tested argument would be lost.
        arguments.Add("sh");
        for (const char* argument : extra)
            arguments.Add(argument);
    }

    // Waits up to 30 seconds, reads the exit code and closes the handle, so a caller must not use
    // the handle afterwards. The initial 99 stays in place if no exit code can be read.
    static DWORD Finish(HANDLE process)
    {
        EXPECT_EQ(k::WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
        DWORD code = 99;
        k::GetExitCodeProcess(process, &code);
        k::CloseHandle(process);
        return code;
    }

    std::string Output() const
    {
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    stdfs::path out;
};

TEST_F(StartProgramTest, EachListElementIsOneArgument)
{
    CStringArray arguments;
    ShellArguments(arguments, {"a b", "", "x; touch /tmp/vyk_never", "$HOME"});
    const HANDLE process = StartProgramWithArguments("/bin/sh", arguments, nullptr);
    ASSERT_NE(process, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Finish(process), 0u);
    // The empty argument survives as its own pair of brackets, and the semicolon and $HOME arrive
    // as plain characters because the script receives them as data and does not parse them.
    EXPECT_EQ(Output(), "[a b][][x; touch /tmp/vyk_never][$HOME]");
    EXPECT_FALSE(stdfs::exists("/tmp/vyk_never"));
}

TEST_F(StartProgramTest, RedirectedChildReadsAndWritesThroughTheGivenDescriptors)
{
    int input[2];
    int output[2];
    // Close-on-exec keeps the ends used by the test out of the child. If cat inherited the write
    // end of its own input, it would never see that input end.
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    CStringArray none;
    const HANDLE process = StartProgramRedirected("/bin/cat", none, nullptr, output[1], input[0], -1);
    ASSERT_NE(process, INVALID_HANDLE_VALUE);
    // The child has its own copies by now. As long as this process kept output[1] open, the read
    // loop below would not reach the end of the data.
    close(input[0]);
    close(output[1]);
    // The text is 16 bytes long and fits into the pipe's buffer, so one write takes it whole
    // without waiting for cat.
    ASSERT_EQ(write(input[1], "through the pipe", 16), 16);
    close(input[1]); // cat ends at the end of its input
    std::string received;
    char buffer[64];
    // read returns 0 once the last write end is closed, which happens when cat exits.
    for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<std::size_t>(n));
    close(output[0]);
    EXPECT_EQ(Finish(process), 0u);
    EXPECT_EQ(received, "through the pipe");
}

TEST_F(StartProgramTest, ArgumentsTextIsOneArgumentAndExitCodeArrives)
{
    // test(1) with one non-empty argument succeeds; split into "a" "b" it would fail with 2.
    const HANDLE withText = StartProgram("/usr/bin/test", "a b", nullptr);
    ASSERT_NE(withText, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Finish(withText), 0u);

    const HANDLE failing = StartProgram("/bin/false", nullptr, nullptr);
    ASSERT_NE(failing, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Finish(failing), 1u);

    const HANDLE noArguments = StartProgram("/bin/true", nullptr, nullptr);
    ASSERT_NE(noArguments, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Finish(noArguments), 0u);

    // A program that cannot be started is reported by the start call itself, not by a later exit
    // code.
    EXPECT_EQ(StartProgram("/no/such/program", nullptr, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(StartProgram("", nullptr, nullptr), INVALID_HANDLE_VALUE);
}

TEST_F(StartProgramTest, EnvironmentBlockIsTheWholeEnvironment)
{
    // The block is a run of zero-terminated entries closed by an empty one: the final \0 ends the
    // last entry, and the literal's own terminator is the empty one. HOME is not listed, so the
    // child must see it as empty rather than inherit it.
    const char block[] = "Prefix=0000ABCD_0001\0OTHER=x y\0";
    CStringArray arguments;
    arguments.Add("-c");
    arguments.Add(CString("printf '[%s][%s][%s]' \"$Prefix\" \"$OTHER\" \"$HOME\" > '") + out.c_str() + "'");
    const HANDLE process = StartProgramWithArguments("/bin/sh", arguments, block);
    ASSERT_NE(process, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Finish(process), 0u);
    EXPECT_EQ(Output(), "[0000ABCD_0001][x y][]");
}

TEST(StartProgram, CommandLineForLogsQuotesArgumentsWithBlanks)
{
    // The program is quoted in each case, an argument only when it contains a blank. An empty
    // argument leaves just its separator, hence the two spaces before x, so this text cannot be
    // split back into the same list.
    const struct {
        std::vector<const char*> arguments;
        const char* expected;
    } cases[] = {
        {{"a b"}, R"("prog" "a b")"},
        {{"ab"}, R"("prog" ab)"},
        {{}, R"("prog")"},
        {{"", "x"}, R"("prog"  x)"},
    };
    for (const auto& c : cases) {
        CStringArray arguments;
        for (const char* a : c.arguments)
            arguments.Add(a);
        EXPECT_EQ(BuildStartCommandLine("prog", arguments), c.expected);
    }
}

TEST(ProcessJob, ChildrenEndWithTheThreadThatStartedThem)
{
    ASSERT_NE(GetProcessJob(), nullptr);
    EXPECT_EQ(GetProcessJob(), GetProcessJob());

    HANDLE child = INVALID_HANDLE_VALUE;
    // The starting thread has ended by the time of the wait, so the child has outlived its
    // starter.
    std::thread starter([&] { child = StartProgram("/bin/sleep", "30", nullptr); });
    starter.join();
    ASSERT_NE(child, INVALID_HANDLE_VALUE);
    EXPECT_EQ(k::WaitForSingleObject(child, 30000), WAIT_OBJECT_0);
    EXPECT_FALSE(AssignToProcessJob(child)); // ended
    k::CloseHandle(child);

    child = StartProgram("/bin/sleep", "30", nullptr);
    EXPECT_TRUE(AssignToProcessJob(child));
    // The test's own process is a valid handle but not a child it started, and it is refused.
    const HANDLE self = k::OpenProcess(k::GetCurrentProcessId());
    EXPECT_FALSE(AssignToProcessJob(self));
    k::CloseHandle(self);
    // Ends the sleep now instead of leaving it to run out its 30 seconds; the wait then confirms
    // the end before the handle is closed.
    k::TerminateProcess(child, 0);
    k::WaitForSingleObject(child, 30000);
    k::CloseHandle(child);
}

// Sets the permitted and effective sets of this process.
bool SetCapabilities(unsigned long long permitted, unsigned long long effective)
{
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    // Version 3 of the interface splits each 64-bit set into two 32-bit halves, the low one in
    // data[0]. The inheritable sets stay zero. A process can give up permitted capabilities this
    // way but not take them back, so the callers do it in a child.
    __user_cap_data_struct data[2] = {};
    data[0].permitted = static_cast<__u32>(permitted);
    data[1].permitted = static_cast<__u32>(permitted >> 32);
    data[0].effective = static_cast<__u32>(effective);
    data[1].effective = static_cast<__u32>(effective >> 32);
    return syscall(SYS_capset, &header, data) == 0;
}

TEST(Privileges, NamesMapOntoCapabilities)
{
    EXPECT_FALSE(HasPrivilege("SeSystemTimePrivilegeX"));
    // One unknown name is enough to make the whole list fail, even if the other privilege is held.
    EXPECT_FALSE(HasPrivileges({CString("SeSystemtimePrivilege"), CString("NoSuchPrivilege")}));
    // An empty list asks for nothing and is therefore satisfied.
    EXPECT_TRUE(HasPrivileges({}));

    // The tests run as root (CI does): the capability is there to test.
    ASSERT_TRUE(HasPrivilege("SeSystemtimePrivilege")) << "this process does not hold CAP_SYS_TIME";
    const unsigned long long timeOnly = 1ull << CAP_SYS_TIME;
    // In a child: held but not effective still counts; not permitted does not.
    EXPECT_EXIT(
        {
            if (!SetCapabilities(timeOnly, 0))
                _exit(2);
            _exit(HasPrivilege("SeSystemtimePrivilege") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Exit code 1 means that the set was changed and the privilege was then denied; 2 would mean
    // that the change itself failed. The two must not be confused, or a failed setup would pass as
    // a denial.
    EXPECT_EXIT(
        {
            if (!SetCapabilities(1ull << CAP_SYS_NICE, 0))
                _exit(2);
            _exit(HasPrivilege("SeSystemtimePrivilege") ? 0 : 1);
        },
        ::testing::ExitedWithCode(1), "");
}

// Resources come from the project's resource table, by module, type and id.
TEST(Resources, ComeFromTheResourceTable)
{
    VykResources::RegisterResource("", "RCDATA_TEST", 7, {1, 2, 3});
    // Same type and id as the entry before, so the module name alone decides which bytes are
    // returned.
    VykResources::RegisterResource("Helper.dll", "RCDATA_TEST", 7, {9});
    VykResources::RegisterResource("", "TEXT_TEST", 8, {'a', 0, 'b'});
    VykResources::RegisterResource("", "EMPTY_TEST", 9, {});

    CByteArray data;
    // Type and module are asked for in another letter case than they were registered in; ids must
    // match exactly.
    ASSERT_TRUE(LoadResourceData(data, "rcdata_test", 7, ""));
    EXPECT_EQ(std::vector<BYTE>(data.GetData(), data.GetData() + data.GetSize()), (std::vector<BYTE>{1, 2, 3}));
    ASSERT_TRUE(LoadResourceData(data, "RCDATA_TEST", 7, "helper.DLL"));
    EXPECT_EQ(std::vector<BYTE>(data.GetData(), data.GetData() + data.GetSize()), std::vector<BYTE>{9});
    CString text = "kept";
    ASSERT_TRUE(LoadResourceText(text, "TEXT_TEST", 8));
    // The zero in the middle counts as text: the length is 3, not 1.
    EXPECT_EQ(text.GetLength(), 3);
    EXPECT_EQ(std::string(text.GetString(), 3), std::string("a\0b", 3));

    // Missing or empty: false, the output untouched.
    struct Case
    {
        const char* type;
        int id;
        const char* module;
    };
    // The rows miss by id, by type and by module in turn, then come a resource registered with no
    // bytes and a null type. The one byte put into the array beforehand shows whether a failed
    // load has touched it.
    const Case missing[] = {{"RCDATA_TEST", 8, ""},
                            {"OTHER_TEST", 7, ""},
                            {"RCDATA_TEST", 7, "Other.dll"},
                            {"EMPTY_TEST", 9, ""},
                            {nullptr, 7, ""}};
    for (const Case& c : missing) {
        CByteArray kept;
        kept.Add(7);
        EXPECT_FALSE(LoadResourceData(kept, c.type, c.id, c.module)) << (c.type ? c.type : "null") << c.id;
        EXPECT_EQ(kept.GetSize(), 1);
    }
    text = "kept";
    EXPECT_FALSE(LoadResourceText(text, "EMPTY_TEST", 9));
    EXPECT_FALSE(LoadResourceText(text, "RCDATA_TEST", 8));
    EXPECT_EQ(text, "kept");
}

} // namespace

namespace {

// A registry file of the test's own; the entry is written as an installer would.
class UninstallRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("vyk-uninstall-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        // Has to be set before the first registry call of a test, so that the keys go to the
        // private file and not to the user's registry.
        setenv("VYK_REGISTRY_FILE", (dir_ / "registry.sqlite3").c_str(), 1);
        // The tests create keys under HKEY_LOCAL_MACHINE, so a read-only setting inherited from
        // the environment must not apply.
        unsetenv("VYK_REGISTRY_MACHINE_READONLY");
    }
    void TearDown() override
    {
        unsetenv("VYK_REGISTRY_FILE");
        std::error_code ec;
        // The error code overload does not throw, so a failed clean-up does not fail the test.
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
};

class UninstallEntryTest : public UninstallRegistryTest, public ::testing::WithParamInterface<const char*>
{
};

// The parameter is the key's path. The entry is checked before creation, after it and after
// deletion, so the answer must come from the registry each time and not from a remembered result.
// No value is written: the key alone counts.
TEST_P(UninstallEntryTest, AnsweredFromTheRegistry)
{
    EXPECT_FALSE(IsUninstallEntryPresent());
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, GetParam(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(IsUninstallEntryPresent());
    ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, GetParam()), ERROR_SUCCESS);
    EXPECT_FALSE(IsUninstallEntryPresent());
}

// The same id is tried below the plain path and below WOW6432Node, where Windows keeps the entries
// of 32-bit programs; either one must be enough.
INSTANTIATE_TEST_SUITE_P(
    BothViews, UninstallEntryTest,
    ::testing::Values("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{196BB40D-1578-3D01-B289-BEFC77A11A1E}",
                      "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                      "{196BB40D-1578-3D01-B289-BEFC77A11A1E}"));

// Another product's entry is not the suite's.
TEST_F(UninstallRegistryTest, OtherProductIsNotTheSuite)
{
    // Differs from the expected id in its first group only, so neither a partial match nor the
    // mere existence of the Uninstall key may count.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(
                  HKEY_LOCAL_MACHINE,
                  "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{00000000-1578-3D01-B289-BEFC77A11A1E}", 0,
                  nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_FALSE(IsUninstallEntryPresent());
}

} // namespace
