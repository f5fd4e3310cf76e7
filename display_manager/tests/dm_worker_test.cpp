/*
 * Drives dmWorker, which starts, places and stops one program per active display of a set, against
 * real child processes but with simulated windows and clocks. TestWorker supplies what the worker
 * asks of its owner: lock, active set, start and command functions, and the time. FakeWindows
 * answers for the window system and records placements. A test edits the set, moves its change
 * counter and calls Step, which runs one worker cycle on the test's own thread; what was started,
 * sent or placed is then compared. Processes end in real time, so tests wait for them or step
 * until a condition holds.
 */
#include "display_manager/display_kinds.h"
#include "display_manager/dm_worker.h"
#include "display_manager/set_storage.h"
#include "display_manager/tests/dm_test_support.h"
#include "core/desktop_helpers.h"
#include "core/time_conversions.h"
#include "ipc/tests/ipc_test_support.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"
#include "platform/win/window_placement.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace
{

namespace kernel = vyk::kernel;

using dm_testing::SameRect;

// Windows held in memory, one per process, as a windows layer would report them.
class FakeWindows : public win::IWindowPlacementService
{
public:
    // The handle is simply the process id in another type, and Id turns it back. A process has no
    // window until the test calls Show for it.
    HANDLE FindMainWindow(DWORD processId) override
    {
        std::lock_guard lock(m_mutex);
        return m_windows.count(processId) ? reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(processId)) : nullptr;
    }
    bool IsWindowVisible(HANDLE window) override
    {
        std::lock_guard lock(m_mutex);
        return m_windows.count(Id(window)) > 0;
    }
    bool GetWindowPlacement(HANDLE window, WINDOWPLACEMENT& placement) override
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_windows.find(Id(window));
        if (it == m_windows.end())
            return false;
        placement = it->second;
        return true;
    }
    bool SetWindowPlacement(HANDLE window, const WINDOWPLACEMENT& placement) override
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_windows.find(Id(window));
        if (it == m_windows.end())
            return false;
        it->second = placement;
        // Records only what comes through this call, which the worker uses. Show and
        // SetShowCommand play the program's or user's part and leave no trace here, so the size of
        // the list tells how often the worker moved a window.
        m_sets.push_back(placement);
        return true;
    }

    void Show(DWORD processId, const RECT& rect, UINT showCmd = 1)
    {
        std::lock_guard lock(m_mutex);
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        placement.showCmd = showCmd;
        placement.rcNormalPosition = rect;
        m_windows[processId] = placement;
    }
    void SetShowCommand(DWORD processId, UINT showCmd)
    {
        std::lock_guard lock(m_mutex);
        // Changes just the show command and keeps the rectangle, so Show should have been called
        // first: for an unknown process this would create an empty window.
        m_windows[processId].showCmd = showCmd;
    }
    std::vector<WINDOWPLACEMENT> Sets()
    {
        std::lock_guard lock(m_mutex);
        return m_sets;
    }

private:
    static DWORD Id(HANDLE window) { return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(window)); }

    std::mutex m_mutex;
    std::map<DWORD, WINDOWPLACEMENT> m_windows;
    std::vector<WINDOWPLACEMENT> m_sets;
};

// The controller's part, played by the test: a named document mutex, a set of
// its own, the handshake tests' child as every display program, and clocks
// the test sets.
class TestWorker : public dmWorker
{
public:
    // The process id in the name keeps test programs running side by side from blocking each
    // other. The name is kept so that another thread can open the same mutex.
    TestWorker()
    {
        CString name;
        name.Format("DOC_MUX_%u", kernel::GetCurrentProcessId());
        m_mutexName = name.GetString();
        m_mutex = kernel::CreateMutex(false, m_mutexName);
    }
    // The order matters: end the programs, wait for them through handles of the test's own, and
    // close the mutex last.
    ~TestWorker() override
    {
        // End the programs still running, so that none outlives the test.
        for (sDspEntry* entry : GetRunningDisplays())
            entry->child->Terminate();
        // A display is reaped at its close event, while its program may still
        // be closing its hand-shake objects: wait until every program ended.
        for (HANDLE process : m_processes) {
            EXPECT_EQ(kernel::WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
            kernel::CloseHandle(process);
        }
        kernel::CloseHandle(m_mutex);
    }

    // Gives up after 50 ms, so a lock held elsewhere costs a cycle little time. An abandoned mutex
    // counts as taken, because the wait has made the caller its owner. Failed attempts are counted
    // as well.
    bool Lock(const char*, int, int) override
    {
        ++lockCalls;
        const DWORD result = kernel::WaitForSingleObject(m_mutex, 50);
        return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    }
    void Unlock(const char*, int, int) override { kernel::ReleaseMutex(m_mutex); }
    void SendChildCommand(CChildProcess* child, eChildCommands command, DWORD timeoutMs) override
    {
        // Noted even if the command is then held back, so Count tells what the worker decided and
        // not what a program heard.
        sent.push_back(command);
        // A program that takes its time to close: it hears CMD_EXIT when the test says.
        if (command == CMD_EXIT && holdExits) {
            held.push_back(child);
            return;
        }
        child->WriteCommand(command);
        // A zero timeout becomes 5000 ms. A program that does not react to CMD_EXIT in time is
        // terminated; for other commands a missing reaction is ignored.
        if (!child->NotifyNewSettings(timeoutMs ? timeoutMs : 5000) && command == CMD_EXIT)
            child->Terminate();
    }
    dm::CSet* GetActiveSet() override { return &set; }
    // Takes over the entry: it is deleted on each failing path and handed to the list of running
    // displays on success. The caller must not touch it after a false result.
    bool StartDisplay(sDspEntry* entry) override
    {
        startRequests.push_back(entry->key);
        // Refuses a forced failure, and also a display whose key is already running. The second
        // case arises while an old program with an equal key is still closing, and it does not use
        // up a forced failure.
        if (failStarts > 0 || FindEntry(entry)) {
            if (failStarts > 0)
                --failStarts;
            delete entry;
            return false;
        }
        const CString commandLine = CString("\"") + VYK_HANDSHAKE_CHILD + "\" answer";
        auto* child = new CChildProcess(commandLine, kernel::GetCurrentProcessId(), ++m_startIndex, 1,
                                        kernel::NORMAL_PRIORITY_CLASS, 0, nullptr);
        if (!child->IsStarted()) {
            delete child;
            delete entry;
            return false;
        }
        CNamedIpcBuffer* settings = child->GetSettingsBuffer();
        if (settings->Lock()) {
            settings->Buffer().AddBlock(127, 160, 40);
            settings->Unlock();
        }
        entry->child = child;
        // Opens a handle of its own, because the child object goes when the worker reaps the
        // display while the tests still need to wait for the process.
        m_processes.push_back(kernel::OpenProcess(child->GetProcessId()));
        started.push_back(entry->key);
        AddRunningDisplay(entry);
        return true;
    }

    // One loop pass one second later on the monotonic clock.
    void Step()
    {
        // One second is more than the half second the worker wants between cycles, so a Step is
        // never skipped as too early.
        clock += 1.0;
        DMUpdate();
    }
    // Steps until the condition holds; false after 30 seconds.
    // Waits, without passes, until every program started so far has ended.
    bool EveryProgramEnded() const
    {
        // Also covers programs whose displays were reaped long ago, as the handles are kept until
        // the worker is destroyed.
        for (HANDLE process : m_processes) {
            if (kernel::WaitForSingleObject(process, 30000) != WAIT_OBJECT_0)
                return false;
        }
        return true;
    }
    // Waits, without passes, until every program told to exit has ended.
    bool EveryToldProgramEnded() const
    {
        // Looks just at displays still listed whose exit was sent. A program held back by
        // holdExits must be released first, or this waits the full 30 seconds for it.
        bool ended = true;
        for (const sDspEntry* entry : GetRunningDisplays()) {
            if (!entry->exitSent)
                continue;
            const HANDLE process = kernel::OpenProcess(entry->child->GetProcessId());
            if (process == nullptr)
                return false;
            // The wait stands before the && so that it takes place even if an earlier program
            // failed to end.
            ended = kernel::WaitForSingleObject(process, 30000) == WAIT_OBJECT_0 && ended;
            kernel::CloseHandle(process);
        }
        return ended;
    }
    template <class Condition>
    bool StepUntil(Condition condition)
    {
        // The deadline is in real time, since the child processes end in real time. Meanwhile each
        // pass moves the test clock on by a second, so retries due on that clock may fire during
        // the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            Step();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    int Count(eChildCommands command) const { return static_cast<int>(std::count(sent.begin(), sent.end(), command)); }
    // The held programs hear their CMD_EXIT now.
    void ReleaseHeldExits()
    {
        // Empties the list before sending, so a second call sends nothing. The pointers are not
        // owned: they stay good only while the worker still lists the displays.
        for (CChildProcess* child : std::exchange(held, {})) {
            child->WriteCommand(CMD_EXIT);
            EXPECT_TRUE(child->NotifyNewSettings(30000));
        }
    }
    // Compares keys with their case, unlike FindEntry, so a test can tell "SURVEY" from "Survey".
    sDspEntry* Running(const char* key) const
    {
        for (sDspEntry* entry : GetRunningDisplays())
            if (std::strcmp(entry->key, key) == 0)
                return entry;
        return nullptr;
    }
    const std::string& MutexName() const { return m_mutexName; }

    dm::CSet set{"Survey", "", true};
    std::vector<eChildCommands> sent;
    // Holds refused starts too, whereas the next list holds only those that led to a running
    // program. The difference shows how often the worker retried.
    std::vector<std::string> startRequests;
    std::vector<std::string> started;
    int lockCalls = 0;
    int failStarts = 0; // so many starts fail as a process that cannot be made does
    bool holdExits = false;
    std::vector<CChildProcess*> held;
    double clock = 100.0;
    CVYKTime wall = CVYKTime(TimeFromTime64(1'800'000'000));

protected:
    double MonotonicSeconds() const override { return clock; }
    CVYKTime WallClockNow() const override { return wall; }

private:
    std::string m_mutexName;
    HANDLE m_mutex = nullptr;
    int m_startIndex = 0;
    std::vector<HANDLE> m_processes; // of every program started, kept past its reaping
};

// Without a rectangle the display has no wanted place, so its placement counts as done from the
// start.
dm::CDisplay Display(int kind, const char* title, RECT rect = RECT{0, 0, 0, 0}, bool active = true)
{
    dm::CDisplay display(kind, title, active, true);
    display.rect = rect;
    return display;
}

class WorkerTest : public Vyk::testing::FreshNamespace
{
protected:
    void SetUp() override
    {
        // The base goes first, so that the worker's named mutex and the children's objects are
        // made within the test's own namespace.
        FreshNamespace::SetUp();
        m_windows = std::make_shared<FakeWindows>();
        win::SetWindowPlacementService(m_windows);
        m_worker = std::make_unique<TestWorker>();
    }
    void TearDown() override
    {
        // The worker goes first: its destructor ends the child programs and waits for them while
        // the windows service and the namespace are still there.
        m_worker.reset();
        win::SetWindowPlacementService(nullptr);
        SetDisplayLayoutProvider(nullptr);
        FreshNamespace::TearDown();
    }

    // Adds the display under the lock, as the dialog does, and bumps the counter.
    void Add(const dm::CDisplay& display)
    {
        m_worker->set.AddOrUpdateDisplay(display);
        // Tests that edit the set directly move the counter in the same way, since that is how the
        // worker learns of an edit.
        m_worker->set.IncrementChangeCounter();
    }
    // The display must be running, as the result of Running is not checked for null here.
    DWORD Pid(const char* key) const { return m_worker->Running(key)->child->GetProcessId(); }

    std::shared_ptr<FakeWindows> m_windows;
    std::unique_ptr<TestWorker> m_worker;
};

constexpr const char* kBridge = "Survey.NavigationDisplay.Bridge";

TEST(MergeLayoutChangeTest, OnlyFlaggedItemsAreCopied)
{
    dm::DspLayoutMap changes;
    MergeLayoutChange(changes, "k", dm::CDspLayOut(dm::DSP_LAYOUT_ACTIVE, true, 3, RECT{1, 1, 1, 1}));
    EXPECT_EQ(changes["k"].state, 3); // a new entry is taken whole
    // Only the rectangle is flagged, so the false active flag and the state 2 passed along with it
    // must be ignored. The flags of both changes are joined, so the earlier active change is not
    // lost.
    MergeLayoutChange(changes, "k", dm::CDspLayOut(dm::DSP_LAYOUT_RECT, false, 2, RECT{5, 6, 7, 8}));
    const dm::CDspLayOut& merged = changes["k"];
    EXPECT_EQ(merged.flags, dm::DSP_LAYOUT_ACTIVE | dm::DSP_LAYOUT_RECT);
    EXPECT_TRUE(merged.active);
    EXPECT_EQ(merged.state, 3);
    EXPECT_TRUE(SameRect(merged.rect, RECT{5, 6, 7, 8}));
}

TEST_F(WorkerTest, AnAddedDisplayStartsOnceAndStopsOnce)
{
    m_worker->Step(); // nothing to run yet
    Add(Display(12, "Bridge"));
    m_worker->Step();
    ASSERT_EQ(m_worker->started, std::vector<std::string>{kBridge});
    // Further cycles with an unchanged set must not start the program again.
    for (int i = 0; i < 3; ++i)
        m_worker->Step();
    EXPECT_EQ(m_worker->started.size(), 1u);

    m_worker->set.FindDisplay("Bridge", 12)->active = false;
    m_worker->set.IncrementChangeCounter();
    m_worker->Step();
    EXPECT_EQ(m_worker->Count(CMD_EXIT), 1);
    // The program ends in its own time, so the display stays listed until a later cycle finds it
    // ended. The single CMD_EXIT is checked again after that.
    EXPECT_TRUE(m_worker->StepUntil([&] { return m_worker->GetRunningDisplays().empty(); }));
    m_worker->Step();
    EXPECT_EQ(m_worker->Count(CMD_EXIT), 1);
    EXPECT_EQ(m_worker->started.size(), 1u);
}

TEST_F(WorkerTest, ADisplayWhoseStartFailedIsStartedLaterWithoutAnotherCounterMove)
{
    Add(Display(12, "Bridge"));
    m_worker->failStarts = 1;
    m_worker->Step();
    ASSERT_EQ(m_worker->startRequests.size(), 1u);
    EXPECT_TRUE(m_worker->started.empty());
    // Not every cycle: a program that keeps failing is not started every second.
    m_worker->Step();
    EXPECT_EQ(m_worker->startRequests.size(), 1u);
    // The failed start is due again five seconds after the attempt, and one Step is one second, so
    // five more passes are enough.
    for (int i = 0; i < 5 && m_worker->started.empty(); ++i)
        m_worker->Step();
    EXPECT_EQ(m_worker->started, std::vector<std::string>{kBridge});
    const std::size_t requests = m_worker->startRequests.size();
    for (int i = 0; i < 10; ++i)
        m_worker->Step();
    EXPECT_EQ(m_worker->startRequests.size(), requests); // once running, nothing is retried
    EXPECT_EQ(m_worker->Count(CMD_EXIT), 0);

    // A program that never starts is tried about every five seconds.
    Add(Display(12, "Chart"));
    m_worker->failStarts = 1000;
    for (int i = 0; i < 20; ++i)
        m_worker->Step();
    // In 20 passes a start at once and retries five seconds apart make about four attempts. The
    // bounds of 3 and 5 leave room for one either way but rule out an attempt each second as well
    // as giving up.
    const auto chartRequests = std::count_if(m_worker->startRequests.begin(), m_worker->startRequests.end(),
                                             [](const std::string& key) { return key.find(".Chart") != std::string::npos; });
    EXPECT_GE(chartRequests, 3);
    EXPECT_LE(chartRequests, 5);
    EXPECT_EQ(m_worker->started.size(), 1u);
}

TEST_F(WorkerTest, AProgramThatEndsByItselfMarksItsDisplayInactive)
{
    struct Case
    {
        const char* how;
        bool closeEvent; // else the process just ends
    };
    for (const Case c : {Case{"close event", true}, Case{"process end", false}}) {
        SCOPED_TRACE(c.how);
        // Each case gets a new worker and thereby an unused set, counter and history.
        m_worker = std::make_unique<TestWorker>();
        Add(Display(12, "Bridge"));
        m_worker->Step();
        sDspEntry* entry = m_worker->Running(kBridge);
        ASSERT_NE(entry, nullptr);
        const int counter = m_worker->set.GetChangeCounter();
        // The two ways a program can end without the worker asking: it closes by itself and
        // signals its close event, or its process is gone without any signal. Both must have the
        // same result.
        if (c.closeEvent)
            m_worker->SendChildCommand(entry->child, CMD_STOP, 0);
        else
            entry->child->Terminate();
        EXPECT_TRUE(m_worker->StepUntil([&] { return m_worker->GetRunningDisplays().empty(); }));
        EXPECT_FALSE(m_worker->set.FindDisplay("Bridge", 12)->active);
        // The worker's own edit moves the counter too, which is how others who watch the set learn
        // that the display closed.
        EXPECT_NE(m_worker->set.GetChangeCounter(), counter);
        for (int i = 0; i < 3; ++i)
            m_worker->Step();
        EXPECT_EQ(m_worker->started.size(), 1u);
        // A program that has already ended is not told to exit.
        EXPECT_EQ(m_worker->Count(CMD_EXIT), 0);
    }
}

TEST_F(WorkerTest, AMinimisedWindowWritesItsStateAndNothingIsSentBack)
{
    Add(Display(12, "Bridge", RECT{10, 20, 410, 320}));
    m_worker->Step();
    // The window opens at a place of the program's choosing, and the next cycle has to move it to
    // the rectangle in the set.
    m_windows->Show(Pid(kBridge), RECT{0, 0, 100, 100});
    m_worker->Step(); // placed once, and its placement folded into the set
    ASSERT_EQ(m_windows->Sets().size(), 1u);
    EXPECT_TRUE(SameRect(m_windows->Sets()[0].rcNormalPosition, RECT{10, 20, 410, 320}));
    m_worker->Step();
    m_worker->Step();
    // The reference count is taken after two quiet cycles, so a late first placement cannot be
    // mistaken for an echo of the minimising.
    const std::size_t placements = m_windows->Sets().size();

    m_windows->SetShowCommand(Pid(kBridge), 2);
    const int counter = m_worker->set.GetChangeCounter();
    m_worker->Step();
    EXPECT_EQ(m_worker->set.FindDisplay("Bridge", 12)->state, 2);
    EXPECT_EQ(m_worker->set.GetChangeCounter(), counter + 1);
    m_worker->Step();
    m_worker->Step();
    // The worker's own write moved the counter. If it took that for a request from the user, it
    // would send the state straight back to the window it came from.
    EXPECT_EQ(m_windows->Sets().size(), placements);

    // A state the set asks for reaches the window.
    m_worker->set.FindDisplay("Bridge", 12)->state = 3;
    m_worker->set.IncrementChangeCounter();
    m_worker->Step();
    ASSERT_EQ(m_windows->Sets().size(), placements + 1);
    EXPECT_EQ(m_windows->Sets().back().showCmd, 3u);
}

// A rectangle that is off screen keeps its size, and its top left corner goes to the middle of the
// nearest work area. In the last row that area is {1920, 40, 3840, 1080}: (1920 + 3840) / 2 is
// 2880 and (40 + 1080) / 2 is 560, and the size of 100 by 100 gives 2980 and 660. Where no work
// areas are listed, the monitor's rectangle serves instead. A strip of 5 pixels on the screen is
// not enough to count as visible.
TEST_F(WorkerTest, ARectangleOnNoMonitorMovesToTheNearestWorkArea)
{
    struct Case
    {
        const char* what;
        DisplayLayout layout;
        RECT wanted;
        RECT placed;
    };
    const Case cases[] = {
        {"off to the right", {{RECT{0, 0, 1920, 1080}}, SIZE{1920, 1080}, {RECT{0, 0, 1920, 1080}}},
         RECT{3000, 100, 3500, 600}, RECT{960, 540, 1460, 1040}},
        {"on screen stays", {{RECT{0, 0, 1920, 1080}}, SIZE{1920, 1080}, {}}, RECT{100, 100, 600, 600},
         RECT{100, 100, 600, 600}},
        {"only within the margin", {{RECT{0, 0, 1920, 1080}}, SIZE{1920, 1080}, {}}, RECT{-500, -500, 5, 5},
         RECT{960, 540, 1465, 1045}},
        {"nearest of two, work area without its task bar",
         {{RECT{0, 0, 1920, 1080}, RECT{1920, 0, 3840, 1080}}, SIZE{1920, 1080},
          {RECT{0, 0, 1920, 1040}, RECT{1920, 40, 3840, 1080}}},
         RECT{5000, 2000, 5100, 2100}, RECT{2880, 560, 2980, 660}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_worker = std::make_unique<TestWorker>();
        const DisplayLayout layout = c.layout;
        // Installed before the display is started, since the worker corrects the rectangle at the
        // start. The function keeps a copy of the layout.
        SetDisplayLayoutProvider([layout] { return layout; });
        Add(Display(12, "Bridge", c.wanted));
        m_worker->Step();
        ASSERT_NE(m_worker->Running(kBridge), nullptr);
        // The corrected rectangle is fixed before any window exists; the window opened next is
        // then moved to it.
        EXPECT_TRUE(SameRect(m_worker->Running(kBridge)->wantedRect, c.placed));
        m_windows->Show(Pid(kBridge), RECT{0, 0, 50, 50});
        m_worker->Step();
        ASSERT_FALSE(m_windows->Sets().empty());
        EXPECT_TRUE(SameRect(m_windows->Sets().back().rcNormalPosition, c.placed));
    }
}

// For this kind the set decides the position and the window its own size, here 300 by 200.
// Anchored right, the right edge 600 is kept and the left becomes 600 - 300 = 300. Anchored left,
// 100 is kept and the right becomes 400. The top stays at 50 either way, so the bottom is 250.
TEST_F(WorkerTest, FixedSizeKindsKeepTheirSize)
{
    struct Case
    {
        bool anchorRight;
        RECT placed;
    };
    for (const Case c : {Case{true, RECT{300, 50, 600, 250}}, Case{false, RECT{100, 50, 400, 250}}}) {
        SCOPED_TRACE(c.anchorRight ? "anchor right" : "anchor left");
        m_worker = std::make_unique<TestWorker>();
        dm::CDisplay bundle = Display(5, "Aft", RECT{100, 50, 600, 450});
        bundle.anchorRight = c.anchorRight;
        Add(bundle);
        m_worker->Step();
        m_windows->Show(Pid("Survey.BundleDisplay.Aft"), RECT{0, 0, 300, 200});
        m_worker->Step();
        ASSERT_FALSE(m_windows->Sets().empty());
        EXPECT_TRUE(SameRect(m_windows->Sets().back().rcNormalPosition, c.placed));
        EXPECT_EQ(m_worker->Running("Survey.BundleDisplay.Aft")->placementDone, 1);
    }
}

// A display the worker told to exit whose set holds it again before its
// program was reaped (ticked again, its set chosen again) runs again and stays
// active: only a program that closed by itself marks its display inactive.
// The reap took every ended program for one its user had closed.
TEST_F(WorkerTest, ADisplayTheWorkerEndedRunsAgainWhenItsSetHoldsItAgainBeforeTheReap)
{
    // The steps of the script. Untick, Tick, Away and Again edit the set and leave it to a later
    // Cycle to act on that.
    enum class eStep {
        Untick,  // the user clears the display's active flag
        Tick,    // and sets it again
        Away,    // the user chooses another set ("Night")
        Again,   // and "Survey" again
        Cycle,   // one cycle of the worker
        Release, // the held programs hear their CMD_EXIT
        Ended,   // every program told to exit has ended (waited for)
    };
    struct sRow
    {
        const char* what;
        bool holdExits;
        std::vector<eStep> steps;
        int bridgeStarts;
    };
    using enum eStep;
    // The rows differ in how the display comes back, by its flag or by its set, and in whether its
    // old program is still running or has already ended but is not yet reaped. Each expects two
    // starts of Bridge: the first one and the restart.
    const sRow rows[] = {
        {"ticked again while it closes", true, {Untick, Cycle, Tick, Cycle, Release, Ended, Cycle}, 2},
        {"ticked again once it ended", false, {Untick, Cycle, Ended, Tick, Cycle}, 2},
        {"chosen again while it closes", true, {Away, Cycle, Again, Cycle, Release, Ended, Cycle}, 2},
        {"chosen again once it ended", false, {Away, Cycle, Ended, Again, Cycle, Ended, Cycle}, 2},
    };
    dm::CSet survey("Survey", "", true);
    survey.AddOrUpdateDisplay(Display(12, "Bridge"));
    dm::CSet night("Night", "", true);
    night.AddOrUpdateDisplay(Display(12, "Watch"));
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.what);
        m_worker = std::make_unique<TestWorker>();
        m_worker->set = survey;
        m_worker->set.IncrementChangeCounter();
        m_worker->Step();
        ASSERT_EQ(m_worker->started, std::vector<std::string>{kBridge});
        // Switched on after the first start. The program then keeps running after CMD_EXIT was
        // sent until a Release step.
        m_worker->holdExits = row.holdExits;
        // A set the user chooses replaces the set's contents; the counter goes on.
        const auto choose = [this](const dm::CSet& chosen) {
            // Assigning a set also copies its counter, which is 0 in both prepared sets. The loop
            // counts up to one past the old value, so the worker sees a change and the counter
            // never seems to go back.
            const int counter = m_worker->set.GetChangeCounter();
            m_worker->set = chosen;
            while (m_worker->set.GetChangeCounter() != counter + 1)
                m_worker->set.IncrementChangeCounter();
        };
        for (const eStep step : row.steps) {
            switch (step) {
            case Untick:
            case Tick:
                m_worker->set.FindDisplay("Bridge", 12)->active = step == Tick;
                m_worker->set.IncrementChangeCounter();
                break;
            case Away: choose(night); break;
            case Again: choose(survey); break;
            case Cycle: m_worker->Step(); break;
            case Release: m_worker->ReleaseHeldExits(); break;
            case Ended: ASSERT_TRUE(m_worker->EveryToldProgramEnded()); break;
            }
        }
        // Two more cycles let a restart happen that had to wait for the reap, and would expose a
        // third start or a late mark as inactive.
        m_worker->Step();
        m_worker->Step();
        EXPECT_EQ(std::count(m_worker->started.begin(), m_worker->started.end(), kBridge), row.bridgeStarts);
        EXPECT_NE(m_worker->Running(kBridge), nullptr);
        EXPECT_TRUE(m_worker->set.FindDisplay("Bridge", 12)->active);
        // One display in all, so the other set's "Watch" must have been ended and reaped where it
        // was started.
        EXPECT_EQ(m_worker->GetRunningDisplays().size(), 1u);
    }
}

// The keys of the two sets differ only in case. The worker sees a different display and ends the
// old one, but the start treats the keys as equal and refuses while the old program is listed.
TEST_F(WorkerTest, ASetSwitchDifferingOnlyInCaseStartsOnceTheOldProgramIsReaped)
{
    Add(Display(12, "Bridge"));
    m_worker->Step();
    ASSERT_EQ(m_worker->started.size(), 1u);

    dm::CSet upper("SURVEY", "", true);
    upper.AddOrUpdateDisplay(Display(12, "Bridge"));
    const int counter = m_worker->set.GetChangeCounter();
    m_worker->set = upper;
    // The new set begins at 0, so counter + 1 steps bring it one past the old value.
    for (int i = 0; i <= counter; ++i)
        m_worker->set.IncrementChangeCounter();
    m_worker->Step();
    EXPECT_EQ(m_worker->Count(CMD_EXIT), 1);
    EXPECT_EQ(m_worker->started.size(), 1u);
    // Stepping while the old program closes would let the refused start's
    // retry come due (five passes): wait for its end; the pass that reaps it
    // starts the new set's display, without another counter move.
    ASSERT_TRUE(m_worker->EveryProgramEnded());
    m_worker->Step();
    ASSERT_EQ(m_worker->started.size(), 2u);
    // The new program runs under the new spelling of the set name.
    EXPECT_EQ(m_worker->started.back(), "SURVEY.NavigationDisplay.Bridge");
    ASSERT_EQ(m_worker->GetRunningDisplays().size(), 1u);
    EXPECT_TRUE(m_worker->set.FindDisplay("Bridge", 12)->active);
    m_worker->Step();
    EXPECT_EQ(m_worker->started.size(), 2u);
}

TEST_F(WorkerTest, WithTheLockHeldElsewhereCyclesLeaveTheSetAlone)
{
    Add(Display(12, "Bridge", RECT{10, 20, 410, 320}));
    m_worker->Step();
    // The window already stands where the set wants it, so that the show command changed below is
    // the only difference the worker can find.
    m_windows->Show(Pid(kBridge), RECT{10, 20, 410, 320});
    m_worker->Step();
    m_worker->Step();

    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // Another thread has to hold the mutex, as the thread that owns it could simply take it again.
    // It opens the mutex by name, as a separate program would.
    std::thread holder([&] {
        const HANDLE mutex = kernel::OpenMutex(m_worker->MutexName());
        kernel::WaitForSingleObject(mutex, INFINITE);
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        kernel::ReleaseMutex(mutex);
        kernel::CloseHandle(mutex);
    });
    // Without this wait the first Step could get the lock before the other thread does.
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    m_windows->SetShowCommand(Pid(kBridge), 2);
    const int counter = m_worker->set.GetChangeCounter();
    const int locks = m_worker->lockCalls;
    m_worker->Step();
    m_worker->Step();
    // Both cycles asked for the lock and were refused, and neither the state nor the counter
    // moved.
    EXPECT_EQ(m_worker->lockCalls, locks + 2);
    EXPECT_EQ(m_worker->set.FindDisplay("Bridge", 12)->state, 1);
    EXPECT_EQ(m_worker->set.GetChangeCounter(), counter);
    release = true;
    holder.join();

    // The change seen while locked out reaches the set only with the next one.
    m_worker->Step();
    EXPECT_EQ(m_worker->set.FindDisplay("Bridge", 12)->state, 1);
    m_windows->SetShowCommand(Pid(kBridge), 3);
    m_worker->Step();
    EXPECT_EQ(m_worker->set.FindDisplay("Bridge", 12)->state, 3);
}

TEST_F(WorkerTest, CyclesAreHalfASecondApartOnTheMonotonicClock)
{
    struct Tick
    {
        double monotonic;
        double wallShift; // seconds added to the wall clock before the call
        bool works;
    };
    const Tick ticks[] = {
        {0.0, 0, true},     // the first call works at once
        {0.3, 0, false},    {0.49, 0, false},
        {0.5, -3600, true}, // the wall clock stepped back an hour does not stall it
        {0.7, 0, false},    {1.0, 0, true},
        {1.1, +3600, false}, // nor does a step forward make it early
        {1.6, 0, true},
    };
    const double start = m_worker->clock;
    for (const Tick& t : ticks) {
        m_worker->clock = start + t.monotonic;
        // The shifts add up from row to row, so after the backward step the wall clock stays an
        // hour behind until the forward step.
        m_worker->wall = m_worker->wall + t.wallShift;
        const int locks = m_worker->lockCalls;
        m_worker->DMUpdate();
        // A working cycle asks for the lock exactly once, so the count shows whether the call did
        // anything.
        EXPECT_EQ(m_worker->lockCalls == locks + 1, t.works) << t.monotonic;
        if (t.works) {
            // The time reported for the cycle is wall clock time, although the spacing does not
            // depend on it.
            EXPECT_EQ(m_worker->GetLastCycleTime() - m_worker->wall, 0.0);
        }
    }
}

TEST_F(WorkerTest, KeysAreKeptWholeOrTheDisplayIsNotStarted)
{
    // A title of 60 characters is cut to 50 in the entry's title field, but the key still holds
    // all of it. The key is what ties a running program to its display, so it must not be cut.
    const CString longTitle(std::string(60, 'T').c_str());
    Add(Display(12, longTitle.GetString()));
    // This title makes a key that does not fit. A shortened key would match no display of the set,
    // so the display is not started at all.
    const CString tooLong(std::string(300, 'L').c_str());
    Add(Display(12, tooLong.GetString()));
    m_worker->Step();
    ASSERT_EQ(m_worker->started.size(), 1u);
    const sDspEntry* entry = m_worker->GetRunningDisplays().front();
    EXPECT_EQ(std::strlen(entry->title), 50u);
    EXPECT_EQ(CString(entry->key), MakeRunningDisplayKey("Survey", 12, longTitle));
    EXPECT_STREQ(entry->programName, "NavigationDisplay");
    EXPECT_EQ(entry->kind, 12);
    EXPECT_EQ(entry->placementDone, 1); // no wanted rectangle

    sDspEntry probe{};
    // Filled by hand with the set name in capitals, to show that FindEntry ignores case.
    std::strcpy(probe.key, MakeRunningDisplayKey("SURVEY", 12, longTitle).GetString());
    EXPECT_EQ(m_worker->FindEntry(&probe), entry);
}

// The default service finds no window: nothing is placed or written back.
class LinuxWorkerTest : public Vyk::testing::FreshNamespace
{
};

TEST_F(LinuxWorkerTest, DisplaysStartAndStopWithoutPlacement)
{
    // Null brings back the default service instead of the simulated one.
    win::SetWindowPlacementService(nullptr);
    TestWorker worker;
    dm::CDisplay bridge = Display(12, "Bridge", RECT{3000, 100, 3500, 600});
    bridge.state = 3;
    worker.set.AddOrUpdateDisplay(bridge);
    worker.set.AddOrUpdateDisplay(Display(5, "Aft", RECT{1, 2, 3, 4}));
    worker.set.IncrementChangeCounter();
    worker.Step();
    ASSERT_EQ(worker.started.size(), 2u);
    EXPECT_EQ(worker.GetRunningDisplays().front()->child->FindMainWindow(), nullptr);
    // No monitor is known either: the program is given the set's rectangle.
    EXPECT_TRUE(SameRect(worker.Running(kBridge)->wantedRect, RECT{3000, 100, 3500, 600}));
    for (int i = 0; i < 3; ++i)
        worker.Step();
    EXPECT_EQ(worker.started.size(), 2u);
    const dm::CDisplay* stored = worker.set.FindDisplay("Bridge", 12);
    // Finding no window must not be taken for a window at zero. The set keeps the rectangle and
    // state it was given, and the last placement stays unfilled.
    EXPECT_TRUE(SameRect(stored->rect, RECT{3000, 100, 3500, 600}));
    EXPECT_EQ(stored->state, 3);
    EXPECT_EQ(worker.GetRunningDisplays().front()->lastPlacement.showCmd, 0u);

    worker.set.FindDisplay("Bridge", 12)->active = false;
    worker.set.IncrementChangeCounter();
    worker.Step();
    EXPECT_EQ(worker.Count(CMD_EXIT), 1);
    // Aft goes on running, so the list shrinks to one and does not become empty.
    EXPECT_TRUE(worker.StepUntil([&] { return worker.GetRunningDisplays().size() == 1; }));
    EXPECT_TRUE(SameRect(worker.set.FindDisplay("Aft", 5)->rect, RECT{1, 2, 3, 4}));
    EXPECT_EQ(worker.set.FindDisplay("Aft", 5)->state, 1);
}

class RestoreSetTest : public WorkerTest
{
protected:
    void SetUp() override
    {
        WorkerTest::SetUp();
        m_folder.SetUp();
        // The trailing separator is needed because folder and set name are simply joined.
        m_setsFolder = m_folder.m_root + "\\";
        // Puts an executable file in place for each of the two kinds, so that Build finds their
        // programs and lists them as available.
        for (int kind : {5, 12}) {
            const CString name = GetDisplayKindProgram(kind, true);
            m_folder.WriteFile(name.GetString(), "#!/bin/sh\n");
            std::filesystem::permissions(m_folder.Sys(name.GetString()), std::filesystem::perms::owner_all);
        }
        BYTE offered[DISPLAY_KIND_FLAG_COUNT] = {};
        // The flags are indexed by kind.
        offered[5] = offered[12] = 1;
        dm::CCountingImageList images;
        m_available.Build(images, offered, m_folder.m_root);
    }
    void TearDown() override
    {
        // Ends the programs before the folder with their set files is removed.
        WorkerTest::TearDown();
        m_folder.TearDown();
    }

    // A member and not a second base, because both fixtures derive from the same test class. It
    // makes the protected helpers reachable, and the empty TestBody is needed to create an object.
    struct Folder : dm_testing::TempFolderTest
    {
        void TestBody() override {}
        using TempFolderTest::SetUp;
        using TempFolderTest::TearDown;
        using TempFolderTest::m_root;
        using TempFolderTest::Sys;
        using TempFolderTest::WriteFile;
    } m_folder;
    CString m_setsFolder;
    dm::CAvailableDisplays m_available;
};

TEST_F(RestoreSetTest, RestoringClosesTheDisplaysAndStartsTheBackup)
{
    dm::CSet saved("Survey", "", true);
    saved.AddOrUpdateDisplay(Display(12, "Bridge"));
    ASSERT_TRUE(saved.Save(m_setsFolder, true));
    ASSERT_TRUE(BackupSet(m_setsFolder, "Survey"));
    // Added after the backup was made, so Aft tells the saved set from the backup.
    saved.AddOrUpdateDisplay(Display(5, "Aft"));
    ASSERT_TRUE(saved.Save(m_setsFolder, true));

    m_worker->set = saved;
    m_worker->set.IncrementChangeCounter();
    m_worker->Step();
    ASSERT_EQ(m_worker->started.size(), 2u);

    // Does the whole exchange in one call, with no Step after it: both programs are told to exit,
    // the backup is loaded and its display started. Hence three starts in all, two before and one
    // now.
    m_worker->DMRestoreSet(m_available, m_setsFolder);
    EXPECT_EQ(m_worker->Count(CMD_EXIT), 2);
    EXPECT_EQ(m_worker->set.GetDisplays().size(), 1u);
    EXPECT_TRUE(m_worker->set.IsActive());
    ASSERT_EQ(m_worker->started.size(), 3u);
    EXPECT_EQ(m_worker->started.back(), kBridge);
    ASSERT_EQ(m_worker->GetRunningDisplays().size(), 1u);
    EXPECT_STREQ(m_worker->GetRunningDisplays().front()->key, kBridge);
    dm::CSet onDisk;
    ASSERT_TRUE(onDisk.Load(m_setsFolder + "Survey"));
    // The set's file is restored as well, not just the set in memory.
    EXPECT_FALSE(onDisk.ContainsDisplay("Aft", 5));
}

TEST_F(RestoreSetTest, WithoutABackupNothingChanges)
{
    dm::CSet saved("Survey", "", true);
    saved.AddOrUpdateDisplay(Display(12, "Bridge"));
    ASSERT_TRUE(saved.Save(m_setsFolder, true));
    m_worker->set = saved;
    m_worker->set.IncrementChangeCounter();
    m_worker->Step();
    const int counter = m_worker->set.GetChangeCounter();

    // No backup was made. The missing backup has to be noticed before any program is told to exit,
    // so the running display, the counter and the list of sent commands all stay as they were.
    m_worker->DMRestoreSet(m_available, m_setsFolder);
    EXPECT_TRUE(m_worker->sent.empty());
    EXPECT_EQ(m_worker->set.GetChangeCounter(), counter);
    EXPECT_EQ(m_worker->GetRunningDisplays().size(), 1u);
}

} // namespace
