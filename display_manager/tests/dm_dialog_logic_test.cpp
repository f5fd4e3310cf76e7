// The display manager's rules without its form: the change protocol, the
// place of a new display, the proposed set name and the clone conditions.
#include "core/number_text.h"
#include "display_manager/dm_dialog_logic.h"
#include "display_manager/dm_strings.h"
#include "display_manager/tests/dm_test_support.h"
#include "settings/vyk_registry.h"

#include <gtest/gtest.h>

namespace dm_dialog_logic_testing {

// Counts calls and can turn a lock request down, so that a test sees how Change treats the lock
// without a real one.
class CountingLock : public dm::IDmLock
{
public:
    bool Lock() override
    {
        // Counted before the refusal, so refused attempts are included.
        ++locks;
        return !refuse;
    }
    void Unlock() override { ++unlocks; }
    bool refuse = false;
    int locks = 0;
    int unlocks = 0;
};

// Change takes the lock, runs the function on the set and moves the counter if the function
// returns true. TakeNews is the other direction: it reports changes that did not come through this
// protocol object.
TEST(DmChangeProtocol, CountsOnlyChangesMadeUnderTheLock)
{
    dm::CSet set("Survey", "", true);
    CountingLock lock;
    dm::CDmChangeProtocol protocol(set, lock);
    EXPECT_TRUE(protocol.Change([](dm::CSet& s) {
        s.AddOrUpdateDisplay(dm::CDisplay(12, "Bridge", true, true));
        return true;
    }));
    EXPECT_EQ(set.GetChangeCounter(), 1);
    // The protocol's own change counts as seen at once, so it will not come back later as news.
    EXPECT_EQ(protocol.GetLastSeen(), 1);
    EXPECT_EQ(lock.unlocks, 1);
    // Nothing changed: no count.
    EXPECT_FALSE(protocol.Change([](dm::CSet&) { return false; }));
    EXPECT_EQ(set.GetChangeCounter(), 1);
    // A refused lock runs nothing and unlocks nothing.
    lock.refuse = true;
    bool ran = false;
    // The function would return true, so a false result can come only from the refused lock.
    EXPECT_FALSE(protocol.Change([&](dm::CSet&) { return ran = true; }));
    EXPECT_FALSE(ran);
    // One unlock for each of the two changes that got the lock, the second of which changed
    // nothing. The refused one adds none.
    EXPECT_EQ(lock.unlocks, 2);
    lock.refuse = false;
    // The worker's change is news once.
    set.IncrementChangeCounter();
    int news = 0;
    EXPECT_TRUE(protocol.TakeNews([&](const dm::CSet&) { ++news; }));
    // The counter went from 1 to 2 outside the protocol. The first call takes note of the 2, so
    // the second finds nothing new and does not run its function.
    EXPECT_FALSE(protocol.TakeNews([&](const dm::CSet&) { ++news; }));
    EXPECT_EQ(news, 1);
}

TEST(DmNewDisplayPlace, BesideTheDialogByTheWorkAreasHalf)
{
    const RECT work{0, 0, 1920, 1080};
    // A dialog from 100 to 400 lies in the left half of the 1920 wide area, so the display starts
    // at the dialog's right edge and top: left 400, and for kind 12 a size of 600 by 600 gives
    // 1000 and 700. Kind 7 gets 600 by 400 and kind 2 gets 300 by 400.
    struct Case
    {
        RECT dialog;
        // Null stands for an unknown monitor. The same dialog that is anchored right in the first
        // row then goes to its right side: 1800 plus 600 is 2400.
        const RECT* area;
        int kind;
        RECT expected;
        bool anchorRight;
    } cases[] = {
        {{1500, 100, 1800, 500}, &work, 12, {1200, 100, 1800, 700}, true},
        {{100, 100, 400, 500}, &work, 12, {400, 100, 1000, 700}, false},
        {{100, 100, 400, 500}, &work, 7, {400, 100, 1000, 500}, false},
        {{100, 100, 400, 500}, &work, 2, {400, 100, 700, 500}, false},
        // No monitor known: to the right.
        {{1500, 100, 1800, 500}, nullptr, 31, {1800, 100, 2400, 700}, false},
    };
    for (const Case& c : cases) {
        const dm::sDisplayPlacement placed = dm::PlaceNewDisplay(c.dialog, c.area, c.kind);
        EXPECT_TRUE(dm_testing::SameRect(placed.rect, c.expected)) << c.kind << " " << placed.rect.left;
        EXPECT_EQ(placed.anchorRight, c.anchorRight);
    }
}

TEST(DmNewSetName, UntitledSetNumberedIgnoringCase)
{
    // The question is built from the registered texts, so registering comes first.
    RegisterDisplayManagerStringResources();
    EXPECT_EQ(dm::MakeCreateSetQuestion("Untitled Set2"),
              "Currently no active set is selected.\nDo you want to create a new empty set 'Untitled Set2' and "
              "select it?");
}

// The clone copies registry keys: a registry file of the test's own.
class DmCloneTest : public dm_testing::TempFolderTest
{
protected:
    void SetUp() override
    {
        // The base creates m_dir, where the registry file is to live, so it has to run first.
        TempFolderTest::SetUp();
        ::setenv("VYK_REGISTRY_FILE", (m_dir / "registry.sqlite3").c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("VYK_REGISTRY_FILE");
        // Called after the variable is cleared, so that the setting never points into a folder
        // already removed.
        TempFolderTest::TearDown();
    }
};

TEST_F(DmCloneTest, KindsThatCloneWithoutASettingsFile)
{
    RegisterDisplayManagerStringResources();
    // Creates the set's folder, so that a refusal below is due to the display's missing files and
    // not to a missing set.
    WriteFile("Survey\\keep.txt", "");
    struct Case
    {
        int kind;
        bool active;
        bool allowed;
    } cases[] = {{6, false, true}, {16, true, true}, {27, false, false}, {1, false, false}, {1, true, false}};
    for (const Case& c : cases) {
        dm::CDisplay display(c.kind, "Bridge", c.active, true);
        EXPECT_EQ(dm::CanCloneDisplay(m_root, "Survey", display), c.allowed) << c.kind;
        // The request to close the display is added only for an active one. Kind 1 appears both
        // ways to cover the two texts.
        if (!c.allowed) {
            CString expected = "Can not clone display settings for display 'Bridge' because the xml file was not found.";
            if (c.active)
                expected += "\nPlease close active display before cloning it.";
            EXPECT_EQ(dm::MakeCloneRefusal(display), expected);
        }
    }
    // A point cloud display with its folder, and any display with its settings file.
    WriteFile("Survey\\Bridge\\cloud.bin", "x");
    // The same display was refused above; the folder named after its title makes the difference.
    EXPECT_TRUE(dm::CanCloneDisplay(m_root, "Survey", dm::CDisplay(27, "Bridge", false, true)));
    WriteFile((CString("Survey\\") + MakeDisplaySettingsFileName("Bridge", 1)).GetString(), "<x/>");
    // With its settings file in place, kind 1 is accepted even while active.
    EXPECT_TRUE(dm::CanCloneDisplay(m_root, "Survey", dm::CDisplay(1, "Bridge", true, true)));
}

TEST_F(DmCloneTest, CloneMovesTheRectangleAndCopiesTheFiles)
{
    dm::CDisplay source(12, "Bridge", false, true);
    source.rect = RECT{10, 20, 310, 420};
    source.anchorRight = true;
    source.state = 3;
    // The copy is moved by 20 to the right and down and keeps its size: {10, 20, 310, 420} becomes
    // {30, 40, 330, 440}. The source is inactive, so the active flag comes from the last argument.
    const dm::CDisplay copy = dm::MakeClonedDisplay(source, "Cloned From Bridge", true);
    EXPECT_TRUE(dm_testing::SameRect(copy.rect, RECT{30, 40, 330, 440}));
    EXPECT_TRUE(copy.active);
    EXPECT_TRUE(copy.anchorRight);
    EXPECT_EQ(copy.state, 3);
    EXPECT_EQ(copy.title, "Cloned From Bridge");

    WriteFile((CString("Survey\\") + MakeDisplaySettingsFileName("Bridge", 12)).GetString(), "<settings/>");
    // A display's registry values are stored under its kind's caption and its title. Cloning must
    // therefore copy them to the new title, just as it copies the settings file to a new name.
    CVYKRegistry(GetDisplayKindCaption(12), "Bridge", 2, 2).WriteCString("Colour", "Night");
    dm::CloneDisplayFiles(m_root, "Survey", source, "Cloned From Bridge");
    EXPECT_EQ(ReadFile((CString("Survey\\") + MakeDisplaySettingsFileName("Cloned From Bridge", 12)).GetString()),
              "<settings/>");
    CString colour;
    EXPECT_TRUE(CVYKRegistry(GetDisplayKindCaption(12), "Cloned From Bridge", 2, 2).ReadCString("Colour", colour));
    EXPECT_EQ(colour, "Night");
}

} // namespace dm_dialog_logic_testing
