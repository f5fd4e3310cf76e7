/*
 * Starts and stops CTallyvaneApp with small lambdas as its worker, and checks what each path
 * leaves behind: lock, event, thread, child processes and log lines. InitInstance either reports a
 * missing project and keeps nothing, or returns while the worker runs on a thread of its own.
 * StopWorker then signals that worker through a named event, waits a limited time and ends the
 * children the document still holds.
 */
#include "controller/tallyvane_app.h"

#include "controller/tests/tallyvane_test_support.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"

#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace tallyvane_app_test {

using tallyvane_testing::ProjectFixture;
namespace kernel = vyk::kernel;
using namespace std::chrono_literals;

class TallyvaneAppTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        RegisterTallyvaneStringResources();
        State().ResetToDefaults();
        State().m_maxMessageCount = 1000;
    }

    static CControllerState& State() { return *GetControllerState(); }
    static CString ExitEventName()
    {
        CString name;
        // The app has to build the same name from its process id, or the worker would wait on
        // another event. With process id 4321 it is CYCLE_EXIT_4321, so test programs running side
        // by side do not stop each other's workers.
        name.Format("CYCLE_EXIT_%d", static_cast<int>(::getpid()));
        return name;
    }
    static bool LogHas(const char* text)
    {
        const std::vector<CString> lines = State().GetMessages();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const CString& line) { return line.Str().find(text) != std::string::npos; });
    }
    static kernel::ProcessInformation StartSleeper()
    {
        kernel::ProcessStartup startup;
        startup.arguments = {"/bin/sh", "-c", "sleep 30"};
        startup.environment = kernel::CurrentEnvironment();
        kernel::ProcessInformation information;
        EXPECT_TRUE(kernel::CreateChildProcess(startup, information));
        return information;
    }
};

TEST_F(TallyvaneAppTest, WithoutProjectSettingsNothingIsLeftBehind)
{
    CVYKRegistry(0, 0, HKEY_CURRENT_USER).WriteCString(CProjectSettings::SettingsFileValueName, "");
    std::atomic<bool> workerRan{false};
    CTallyvaneApp app([&](CTallyvaneDoc*) { workerRan = true; });
    EXPECT_EQ(app.InitInstance(false), CTallyvaneApp::StartNoProject);
    ASSERT_EQ(m_notices->boxes.size(), 1u);
    EXPECT_EQ(m_notices->boxes[0].text, "Project settings not found or invalid.\nPlease re-open project with Console.\n"
                                        "The registry file \"" +
                                            Vyk::registry::StoreFilePath() + "\" names no project settings file");
    EXPECT_EQ(m_notices->boxes[0].type, kNoticeIconError);
    EXPECT_EQ(app.GetDocument(), nullptr);
    EXPECT_FALSE(app.IsWorkerRunning());
    EXPECT_FALSE(workerRan);
    EXPECT_EQ(kernel::OpenEvent(ExitEventName().Str()), nullptr);
    // The instance lock went with it: another copy may start.
    CTallyvaneApp other;
    // app is still in scope here, so the lock was given up by the failed start and not by a
    // destructor.
    EXPECT_TRUE(other.AcquireInstanceLock());
}

TEST_F(TallyvaneAppTest, InstanceLockHasOneHolderPerNamespace)
{
    CTallyvaneApp first;
    CTallyvaneApp second;
    ASSERT_TRUE(first.AcquireInstanceLock());
    EXPECT_FALSE(second.AcquireInstanceLock());
    first.ReleaseInstanceLock();
    EXPECT_TRUE(second.AcquireInstanceLock());
}

// The worker hears the exit event; afterwards the children still held are
// waited for and, when they do not end, terminated with code 1.
TEST_F(TallyvaneAppTest, StopWorkerSetsTheExitEventAndEndsTheChildrenLeft)
{
    // The wait ends after 20 s even without the event, but that is past the 8 s limit checked
    // below, so a StopWorker that does not signal fails the test.
    CTallyvaneApp app([](CTallyvaneDoc*) {
        CIpcEvent exitEvent(ExitEventName());
        kernel::WaitForSingleObject(exitEvent.GetHandle(), 20000);
    });
    ASSERT_EQ(app.InitInstance(false), CTallyvaneApp::StartRunning);
    const kernel::ProcessInformation child = StartSleeper();
    // A second handle, opened by process id before the document is given the first, lets the test
    // read the exit code after the document's list is emptied.
    HANDLE watcher = kernel::OpenProcess(child.processId);
    app.GetDocument()->AddChildHandle(child.process);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(app.StopWorker());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
    EXPECT_TRUE(app.GetDocument()->GetChildHandles().empty());
    EXPECT_EQ(kernel::WaitForSingleObject(watcher, 30000), WAIT_OBJECT_0);
    // Starts at 0, so a failed query cannot pass for the expected 1.
    DWORD code = 0;
    kernel::GetExitCodeProcess(watcher, &code);
    EXPECT_EQ(code, 1u);
    kernel::CloseHandle(watcher);
    EXPECT_FALSE(LogHas("[E] Worker did not end in time"));
    // Once only.
    EXPECT_TRUE(app.StopWorker());
}

// No thread is killed: a worker that does not end is reported and left to
// the process's end, which the program makes with code 1.
TEST_F(TallyvaneAppTest, WorkerThatDoesNotEndInTimeIsReported)
{
    // Both flags are declared outside the block because the worker thread holds references to them
    // and must not outlive them.
    std::atomic<bool> release{false};
    std::atomic<bool> ended{false};
    {
        CTallyvaneApp app(
            [&](CTallyvaneDoc*) {
                // This worker does not look at the exit event, so StopWorker runs into the 300 ms
                // limit given to the constructor.
                while (!release)
                    std::this_thread::sleep_for(5ms);
                ended = true;
            },
            300ms);
        ASSERT_EQ(app.InitInstance(false), CTallyvaneApp::StartRunning);
        EXPECT_FALSE(app.StopWorker());
        EXPECT_TRUE(LogHas("[E] Worker did not end in time"));
        EXPECT_FALSE(ended);
        // The worker is let go and seen to finish before app leaves the block; 30 s bounds the
        // wait.
        release = true;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!ended && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(ended);
    }
}

} // namespace tallyvane_app_test
