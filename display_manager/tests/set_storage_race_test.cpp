// Display sets saved while other processes load, list or save them, and
// saves killed at random instants: a set always loads whole, old or new.
#include "display_manager/set_storage.h"
#include "display_manager/tests/dm_test_support.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <vector>

namespace {

constexpr int kDisplays = 20;

// Version v of a set: its description names the version, display i's left edge is 1000 * v + i.
dm::CSet Version(const char* name, int version)
{
    dm::CSet set(name, "Template", false);
    set.SetDescription(CString("Version ") + std::to_string(version).c_str());
    for (int i = 0; i < kDisplays; ++i) {
        dm::CDisplay display(12, CString("Display ") + std::to_string(i).c_str(), i % 2 == 0, true);
        display.rect = RECT{1000 * version + i, 10, 1000 * version + i + 400, 300};
        set.AddOrUpdateDisplay(display);
    }
    return set;
}

// The version the loaded set is, all of it; -1 for a torn or mixed one.
int VersionOf(const dm::CSet& set)
{
    const CString description = set.GetDescription();
    if (description.Left(8) != "Version " || set.GetDisplays().size() != kDisplays)
        return -1;
    const int version = std::atoi(description.Mid(8).GetString());
    for (int i = 0; i < kDisplays; ++i) {
        const dm::CDisplay* display = set.FindDisplay(CString("Display ") + std::to_string(i).c_str(), 12);
        if (display == nullptr || display->rect.left != 1000 * version + i)
            return -1;
    }
    return version;
}

// A child that saves the versions of a set in turn (and, with activeFile,
// writes the active-set file after each) until it is killed. It writes a
// byte to `ready` after its first save.
class SavingChild
{
public:
    SavingChild(const CString& setsFolder, const char* name, std::vector<int> versions, bool activeFile)
    {
        int fds[2] = {-1, -1};
        EXPECT_EQ(::pipe(fds), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            std::vector<dm::CSet> sets;
            for (const int version : versions)
                sets.push_back(Version(name, version));
            const CActiveSetFile active(setsFolder, false);
            for (std::size_t n = 0;; ++n) {
                dm::CSet& set = sets[n % sets.size()];
                if (!set.Save(setsFolder, true) || (activeFile && !active.Write(set, false)))
                    ::_exit(3);
                if (n == 0 && ::write(fds[1], "s", 1) != 1)
                    ::_exit(4);
            }
        }
        ::close(fds[1]);
        m_ready = fds[0];
    }
    ~SavingChild()
    {
        Kill();
        ::close(m_ready);
    }
    SavingChild(const SavingChild&) = delete;
    SavingChild& operator=(const SavingChild&) = delete;

    // True once the first save is done (within a minute).
    bool AwaitFirstSave() const
    {
        pollfd entry{m_ready, POLLIN, 0};
        char byte = 0;
        return ::poll(&entry, 1, 60000) == 1 && ::read(m_ready, &byte, 1) == 1;
    }
    // Killed by SIGKILL, as it must be: it never stops on its own.
    bool Kill()
    {
        if (m_pid <= 0)
            return true;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        const bool killed = ::waitpid(m_pid, &status, 0) == m_pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        m_pid = -1;
        return killed;
    }

private:
    pid_t m_pid = -1;
    int m_ready = -1;
};

class SetStorageRaceTest : public dm_testing::TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_sets = Path("Sets");
        ASSERT_TRUE(Version("Shared", 1).Save(m_sets, true));
        ASSERT_TRUE(Version("Own", 3).Save(m_sets, true));
        ASSERT_TRUE(CActiveSetFile(m_sets, false).Write(Version("Shared", 1), false));
    }

    int LoadedVersion(const char* name) const
    {
        dm::CSet set;
        return set.Load(m_sets + "\\" + name) ? VersionOf(set) : -1;
    }

    CString m_sets;
};

TEST_F(SetStorageRaceTest, ASaveKilledAtAnyInstantLeavesTheOldOrTheNewSet)
{
    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> microseconds(0, 20000);
    int torn = 0;
    for (int trial = 0; trial < 120; ++trial) {
        SavingChild child(m_sets, "Shared", {1, 2}, false);
        ASSERT_TRUE(child.AwaitFirstSave());
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds(random)));
        ASSERT_TRUE(child.Kill());
        const int version = LoadedVersion("Shared");
        torn += version != 1 && version != 2;
    }
    EXPECT_EQ(torn, 0) << "seed " << seed;
}

// Two processes save the same set, a third its own set, each writing the
// active-set file too, while this one lists, loads and reads the active set.
TEST_F(SetStorageRaceTest, ConcurrentSavesNeverShowATornSetAndListingsMissNone)
{
    SavingChild first(m_sets, "Shared", {1}, true);
    SavingChild second(m_sets, "Shared", {2}, true);
    SavingChild own(m_sets, "Own", {3, 4}, true);
    ASSERT_TRUE(first.AwaitFirstSave());
    ASSERT_TRUE(second.AwaitFirstSave());
    ASSERT_TRUE(own.AwaitFirstSave());
    int reads = 0, torn = 0, missed = 0, activeFailed = 0;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
         std::chrono::steady_clock::now() < end; ++reads) {
        const int shared = LoadedVersion("Shared");
        torn += shared != 1 && shared != 2;
        dm::CContainer container;
        container.Load(m_sets);
        const dm::CSet* listedShared = container.FindSet("Shared");
        const dm::CSet* listedOwn = container.FindSet("Own");
        missed += listedShared == nullptr || listedOwn == nullptr;
        if (listedOwn != nullptr) {
            const int version = VersionOf(*listedOwn);
            torn += version != 3 && version != 4;
        }
        CString active;
        activeFailed += !CActiveSetFile(m_sets, false).ReadActiveSet(active) || (active != "Shared" && active != "Own");
    }
    EXPECT_TRUE(first.Kill());
    EXPECT_TRUE(second.Kill());
    EXPECT_TRUE(own.Kill());
    EXPECT_EQ(torn, 0) << reads << " reads";
    EXPECT_EQ(missed, 0) << reads << " reads";
    EXPECT_EQ(activeFailed, 0) << reads << " reads";
    const int last = LoadedVersion("Shared");
    EXPECT_TRUE(last == 1 || last == 2) << last;
}

} // namespace
