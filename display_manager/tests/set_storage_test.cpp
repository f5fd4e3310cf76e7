/*
 * Checks how display sets are kept on disk, one folder per set, and which set becomes active at
 * startup. A test writes sets and loose files into a temporary folder, calls a storage function,
 * then looks at the files left behind or loads the set again. Paths handed to the storage
 * functions start at m_sets and use backslashes, while the file helpers take paths with slashes
 * relative to the temporary folder; both reach the same files. The startup tests reuse these
 * helpers and run the whole restore against a folder in a prepared state.
 */
#include "display_manager/display_kinds.h"
#include "display_manager/set_storage.h"
#include "display_manager/tests/dm_test_support.h"
#include "core/file_functions.h"
#include "core/program_messages.h"
#include "projdb/definition_records.h"
#include "settings/vyk_settings.h"

#include <cstring>
#include <vector>
#include <sys/stat.h>

namespace
{

// SetUp only builds the path in m_sets. The folder itself appears with the first MakeSet, so a
// test that needs it without saving a set calls CreateFolderPathEx first.
class SetStorageTest : public dm_testing::TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_sets = Path("Settings\\Display");
    }

    // A saved set with one navigation display and its program's settings file.
    void MakeSet(const char* name, const char* title = "Bridge")
    {
        dm::CSet set(name, "", true);
        // Kind 12 goes with the name part "NavigationDisplay" in the settings file below;
        // RenameDisplaySettingsFile finds that same file from the kind and the title.
        set.AddOrUpdateDisplay(dm::CDisplay(12, title, true, true));
        // A failure here leaves only this helper: the calling test goes on, without the settings
        // file.
        ASSERT_TRUE(set.Save(m_sets, true));
        const std::string settings = std::string("Settings/Display/") + name + "/Settings.NavigationDisplay." + title + ".xml";
        // The text names the set the file was written for, so after a clone, copy or restore the
        // content tells where a file came from.
        WriteFile(settings.c_str(), std::string("settings of ") + name);
    }
    // For the test helpers only; the storage functions get m_sets and a backslash path instead.
    std::string SetFile(const char* name, const char* file) const
    {
        return std::string("Settings/Display/") + name + "/" + file;
    }
    // True only for an existing file without a write bit for owner, group or others: mode 0444
    // gives true, 0644 leaves 0200 and gives false. A missing file gives false too. The mode bits
    // are read rather than a write tried, so the answer also holds for root.
    bool IsReadOnly(const std::string& relative) const
    {
        struct stat info {};
        return ::stat(Sys(relative.c_str()).c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
    }

    CString m_sets;
};

TEST_F(SetStorageTest, ContainerListsLoadableSetFolders)
{
    MakeSet("Survey");
    MakeSet("Harbour");
    WriteFile("Settings/Display/Junk/readme.txt", "not a set");
    dm::CContainer container;
    ASSERT_TRUE(container.Load(m_sets));
    CStringArray names;
    container.GetSetNames(names);
    // The names come sorted, although Survey was saved first, and Junk is left out because it
    // holds no set file.
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_EQ(names[0], "Harbour");
    EXPECT_EQ(names[1], "Survey");
    // Renaming onto a listed name leaves a single entry under that name. Survey is then no longer
    // listed, so the second rename below fails.
    EXPECT_TRUE(container.RenameSet("Survey", "Harbour"));
    EXPECT_EQ(container.GetSets().size(), 1u);
    EXPECT_EQ(container.FindSet("Harbour")->GetName(), "Harbour");
    EXPECT_FALSE(container.RenameSet("Survey", "X"));
    EXPECT_TRUE(container.RemoveSet("Harbour"));
    EXPECT_FALSE(container.Load(Path("nothing")));
}

TEST_F(SetStorageTest, ImportPicksTheFirstFreeName)
{
    MakeSet("Survey");
    MakeSet("Survey1");
    // The set to import lies elsewhere, in a folder of its own name.
    dm::CSet outside("Survey", "", true);
    outside.AddOrUpdateDisplay(dm::CDisplay(12, "Imported", true, true));
    // Save adds a folder named after the set, so this one lands in Elsewhere\Old\Survey. The
    // import below starts at Elsewhere and has to search its subfolders to find it.
    ASSERT_TRUE(outside.Save(Path("Elsewhere\\Old"), true));

    CStringArray names;
    EXPECT_EQ(ImportSets(names, m_sets, Path("Elsewhere")), 1);
    ASSERT_EQ(names.GetSize(), 1);
    // Survey and Survey1 are taken, so the number goes on to 2.
    EXPECT_EQ(names[0], "Survey2");
    dm::CSet imported;
    ASSERT_TRUE(imported.Load(m_sets + "\\Survey2"));
    EXPECT_TRUE(imported.ContainsDisplay("Imported", 12));
    // The set file carries the name of its set, so an import under a new name has to rename it as
    // well as the folder.
    EXPECT_TRUE(Exists(SetFile("Survey2", "Settings.Displays.Survey2.xml").c_str()));
    EXPECT_FALSE(Exists(SetFile("Survey2", "Settings.Displays.Survey.xml").c_str()));
    // Nothing is imported from the sets folder itself.
    EXPECT_EQ(ImportSets(names, m_sets, Path("Settings")), 0);
}

TEST_F(SetStorageTest, CloneReplacesTheTargetAndRenamesTheSetFile)
{
    MakeSet("Survey");
    MakeSet("Target", "Old");
    // Puts read-only backup files into the target, which the clone has to clear away along with
    // the writable ones.
    ASSERT_TRUE(BackupSet(m_sets, "Target"));
    WriteFile("Settings/Display/Target/Layout.x", "old");

    ASSERT_TRUE(CloneSetInFolder(m_sets, "Survey", "Target"));
    // Nothing of the old target may survive: a leftover backup would later restore the old set
    // into the clone, and leftover display files would belong to no display.
    EXPECT_FALSE(Exists(SetFile("Target", "Settings.Displays.Target.bak").c_str()));
    EXPECT_FALSE(Exists(SetFile("Target", "Layout.x").c_str()));
    EXPECT_FALSE(Exists(SetFile("Target", "Settings.NavigationDisplay.Old.xml").c_str()));
    // Only the set file has the set's name in it, so it is the one file whose name changes;
    // display files keep theirs.
    EXPECT_FALSE(Exists(SetFile("Target", "Settings.Displays.Survey.xml").c_str()));
    EXPECT_EQ(ReadFile(SetFile("Target", "Settings.NavigationDisplay.Bridge.xml").c_str()), "settings of Survey");
    dm::CSet clone;
    ASSERT_TRUE(clone.Load(m_sets + "\\Target"));
    EXPECT_TRUE(clone.ContainsDisplay("Bridge", 12));
    // A source that does not exist makes the clone fail.
    EXPECT_FALSE(CloneSetInFolder(m_sets, "Missing", "Other"));
}

TEST_F(SetStorageTest, BackupIsReadOnlyAndNeverOverwritten)
{
    MakeSet("Survey");
    ASSERT_TRUE(BackupSet(m_sets, "Survey"));
    // A backup lies beside its original, under the same name with .bak in place of .xml.
    const std::string backup = SetFile("Survey", "Settings.NavigationDisplay.Bridge.bak");
    EXPECT_TRUE(Exists(SetFile("Survey", "Settings.Displays.Survey.bak").c_str()));
    EXPECT_TRUE(IsReadOnly(backup));
    EXPECT_TRUE(HasSetBackup(m_sets + "\\", "Survey"));

    // Also where permissions do not stop the process (root): the backup stays.
    WriteFile(SetFile("Survey", "Settings.NavigationDisplay.Bridge.xml").c_str(), "changed");
    // The second backup fails because the first exists. Had it been overwritten, the backup would
    // now read "changed" and the original state would be lost.
    EXPECT_FALSE(BackupSet(m_sets, "Survey"));
    EXPECT_EQ(ReadFile(backup.c_str()), "settings of Survey");

    ASSERT_TRUE(RestoreSetFromBackup(m_sets, "Survey"));
    const std::string restored = SetFile("Survey", "Settings.NavigationDisplay.Bridge.xml");
    EXPECT_EQ(ReadFile(restored.c_str()), "settings of Survey");
    // The restored files must not inherit the read-only state of the backups they are copied from,
    // or the next save of the set could not write them.
    EXPECT_FALSE(IsReadOnly(restored));
    EXPECT_FALSE(IsReadOnly(SetFile("Survey", "Settings.Displays.Survey.xml")));
    // The backup stays in place and protected after a restore, so it can serve again.
    EXPECT_TRUE(IsReadOnly(backup));

    MakeSet("Plain");
    EXPECT_FALSE(HasSetBackup(m_sets + "\\", "Plain"));
    EXPECT_FALSE(RestoreSetFromBackup(m_sets, "Plain"));
}

TEST_F(SetStorageTest, CloneWithAFileThatCannotBeCopiedCopiesTheRestAndFails)
{
    MakeSet("Survey");
    WriteFile(SetFile("Survey", "Settings.GenericDisplay.Aux.xml").c_str(), "aux");
    // A read-only file in the target is never overwritten: make the clone's
    // target hold one by copying within the folder without recreating it.
    MakeSet("Target");
    WriteFile(SetFile("Target", "Settings.GenericDisplay.Aux.xml").c_str(), "kept");
    ASSERT_TRUE(SetReadOnly(m_sets + "\\Target\\Settings.GenericDisplay.Aux.xml", TRUE));

    // The last argument false keeps the existing target folder; a recreated one would have lost
    // the read-only file this test depends on.
    EXPECT_FALSE(CopySetFiles(m_sets, m_sets, "Survey", "Target", ".xml", ".xml", false));
    EXPECT_EQ(ReadFile(SetFile("Target", "Settings.GenericDisplay.Aux.xml").c_str()), "kept");
    // Target's own copy read "settings of Target" before, so writable files are replaced, and one
    // failure does not stop the others.
    EXPECT_EQ(ReadFile(SetFile("Target", "Settings.NavigationDisplay.Bridge.xml").c_str()), "settings of Survey");
    EXPECT_TRUE(Exists(SetFile("Target", "Settings.Displays.Target.xml").c_str()));
}

TEST_F(SetStorageTest, ACloneWithAFileThatCannotBeReadCopiesTheRestAndFails)
{
    MakeSet("Survey");
    // A link to nothing cannot be copied, whatever the account.
    std::filesystem::create_symlink(Sys("nowhere"), Sys(SetFile("Survey", "Settings.GenericDisplay.Aux.xml").c_str()));
    // The result is false although the clone is usable: it reports that something was left out,
    // not that nothing was copied.
    EXPECT_FALSE(CloneSetInFolder(m_sets, "Survey", "Copy"));
    EXPECT_EQ(ReadFile(SetFile("Copy", "Settings.NavigationDisplay.Bridge.xml").c_str()), "settings of Survey");
    // The failed file leaves no empty or partial copy behind.
    EXPECT_FALSE(Exists(SetFile("Copy", "Settings.GenericDisplay.Aux.xml").c_str()));
    dm::CSet copy;
    ASSERT_TRUE(copy.Load(m_sets + "\\Copy"));
    EXPECT_TRUE(copy.ContainsDisplay("Bridge", 12));
}

TEST_F(SetStorageTest, RenameMovesFolderAndSetFile)
{
    MakeSet("Survey");
    ASSERT_TRUE(RenameSetFolder(m_sets, "Survey", "Harbour"));
    dm::CSet set;
    ASSERT_TRUE(set.Load(m_sets + "\\Harbour"));
    EXPECT_TRUE(set.ContainsDisplay("Bridge", 12));
    // The old name is gone after the rename, so a second rename from it fails.
    EXPECT_FALSE(RenameSetFolder(m_sets, "Survey", "Other"));
}

TEST_F(SetStorageTest, AFailedRenameLeavesTheOldSetLoadable)
{
    MakeSet("Survey");
    // The folder holds no set, yet its mere existence blocks the new name.
    WriteFile("Settings/Display/Taken/readme.txt", "in the way");
    EXPECT_FALSE(RenameSetFolder(m_sets, "Survey", "Taken"));
    dm::CSet set;
    ASSERT_TRUE(set.Load(m_sets + "\\Survey"));
    EXPECT_TRUE(set.ContainsDisplay("Bridge", 12));
    // A set file already renamed inside the old folder would be the trace of a rename stopped
    // halfway; the old folder must show none.
    EXPECT_FALSE(Exists(SetFile("Survey", "Settings.Displays.Taken.xml").c_str()));
}

TEST_F(SetStorageTest, DeleteRemovesTheFolderWithItsBackups)
{
    MakeSet("Survey");
    // Adds read-only files, and the next line a subfolder, so the deletion has to cope with both.
    ASSERT_TRUE(BackupSet(m_sets, "Survey"));
    WriteFile(SetFile("Survey", "sub/file").c_str(), "x");
    EXPECT_TRUE(DeleteSetFolder(m_sets, "Survey"));
    EXPECT_FALSE(Exists("Settings/Display/Survey"));
    // Deleting a set that is no longer there is a failure, not a silent success.
    EXPECT_FALSE(DeleteSetFolder(m_sets, "Survey"));
}

TEST_F(SetStorageTest, DisplayFilesFollowTheirDisplay)
{
    MakeSet("Survey");
    MakeSet("Other");
    EXPECT_TRUE(RenameDisplaySettingsFile(m_sets, "Survey", "Bridge", "Deck", 12));
    EXPECT_FALSE(Exists(SetFile("Survey", "Settings.NavigationDisplay.Bridge.xml").c_str()));
    EXPECT_EQ(ReadFile(SetFile("Survey", "Settings.NavigationDisplay.Deck.xml").c_str()), "settings of Survey");
    EXPECT_FALSE(RenameDisplaySettingsFile(m_sets, "Survey", "Bridge", "Deck", 12));

    // The source is a full path and the target a set and a new title. The kind part of the name is
    // kept and the title replaced: Settings.NavigationDisplay.Deck.xml becomes
    // Settings.NavigationDisplay.Aft.xml.
    EXPECT_TRUE(CopyDisplaySettingsFile(m_sets + "\\Survey\\Settings.NavigationDisplay.Deck.xml", m_sets, "Other", "Aft"));
    EXPECT_EQ(ReadFile(SetFile("Other", "Settings.NavigationDisplay.Aft.xml").c_str()), "settings of Survey");
    // A target set without a folder makes the copy fail.
    EXPECT_FALSE(CopyDisplaySettingsFile(m_sets + "\\Survey\\Settings.NavigationDisplay.Deck.xml", m_sets, "None", "Aft"));

    WriteFile(SetFile("Survey", "Layout.3DPointCloudDisplay.Deck.Night.xml").c_str(), "night");
    // A layout file has one more part after the title. Only the title changes, so Deck.Night
    // becomes Aft.Night.
    EXPECT_TRUE(CopyLayoutFile(m_sets + "\\Survey\\Layout.3DPointCloudDisplay.Deck.Night.xml", m_sets, "Other", "Aft"));
    EXPECT_EQ(ReadFile(SetFile("Other", "Layout.3DPointCloudDisplay.Aft.Night.xml").c_str()), "night");

    EXPECT_TRUE(DeleteDisplaySettingsFile(m_sets, "Survey", "Deck", 12));
    EXPECT_FALSE(DeleteDisplaySettingsFile(m_sets, "Survey", "Deck", 12));
}

TEST_F(SetStorageTest, DeleteLayoutFilesOnlyForLayoutKindsAndOnlyInItsSet)
{
    MakeSet("Survey");
    MakeSet("Other");
    // The first two files match the set, title and kind deleted below, one of them in a subfolder.
    // Each of the others differs in one point: the title, the set or the kind.
    const char* files[] = {
        "Settings/Display/Survey/Layout.3DPointCloudDisplay.Bridge.Night.xml",
        "Settings/Display/Survey/sub/Layout.3DPointCloudDisplay.Bridge.Day.xml",
        "Settings/Display/Survey/Layout.3DPointCloudDisplay.Deck.Night.xml",
        "Settings/Display/Other/Layout.3DPointCloudDisplay.Bridge.Night.xml",
        "Settings/Display/Survey/Layout.EchosounderDisplay.Bridge.Night.xml",
    };
    for (const char* file : files)
        WriteFile(file, "layout");

    // Kind 7 has no layouts to delete, so the call succeeds and touches nothing, not even the
    // echosounder file of the same title.
    EXPECT_TRUE(DeleteLayoutFiles(m_sets, "Survey", "Bridge", 7));
    for (const char* file : files)
        EXPECT_TRUE(Exists(file)) << file;

    EXPECT_TRUE(DeleteLayoutFiles(m_sets, "Survey", "Bridge", 27));
    EXPECT_FALSE(Exists(files[0]));
    EXPECT_FALSE(Exists(files[1]));
    EXPECT_TRUE(Exists(files[2]));
    EXPECT_TRUE(Exists(files[3]));
    EXPECT_TRUE(Exists(files[4]));

    // Kind 31 keeps its layouts in "Layout.x64", as its program name says.
    WriteFile("Settings/Display/Survey/Layout.x64/BetaSurfaceNavigationDisplay.Bridge.Night.xml", "layout");
    // The returned name contains a folder part, so it is a path below the set folder rather than a
    // plain file name.
    EXPECT_EQ(MakeLayoutFileName("Bridge", 31, "Night"), "Layout.x64\\BetaSurfaceNavigationDisplay.Bridge.Night.xml");
    EXPECT_TRUE(DeleteLayoutFiles(m_sets, "Survey", "Bridge", 31));
    EXPECT_FALSE(Exists("Settings/Display/Survey/Layout.x64/BetaSurfaceNavigationDisplay.Bridge.Night.xml"));
}

TEST_F(SetStorageTest, ActiveSetFile)
{
    // No set is saved in this test, so the folder for the active-set file has to be made by hand.
    ASSERT_TRUE(CreateFolderPathEx(m_sets));
    dm::CSet set("Survey", "db", false);
    const CActiveSetFile file(m_sets, true);
    // With true as second argument, an inactive set is not written, yet the call reports success.
    // Reading afterwards fails because there is no file.
    EXPECT_TRUE(file.Write(set, true));
    EXPECT_FALSE(Exists("Settings/Display/Active Project Display Remote.xml"));
    CString name;
    EXPECT_FALSE(file.ReadActiveSet(name));

    set.SetActive(true, false);
    EXPECT_TRUE(file.Write(set, true));
    EXPECT_TRUE(Exists("Settings/Display/Active Project Display Remote.xml"));
    ASSERT_TRUE(file.ReadActiveSet(name));
    EXPECT_EQ(name, "Survey");

    // The flag picks between two file names; true, as in the object above, gives the one ending in
    // "Remote".
    EXPECT_EQ(GetActiveSetFileName(false), "Active Project Display.xml");
    // Without a folder both writing and reading are refused.
    EXPECT_FALSE(CActiveSetFile("", true).Write(set, false));
    EXPECT_FALSE(CActiveSetFile("", true).ReadActiveSet(name));
}

// Runs RestoreStartupDisplaySet for the project "Harbour" and user "ops". m_active is kept between
// calls of Restore, so a second start in the same test also shows that the previous active set is
// replaced or cleared.
class StartupSetTest : public SetStorageTest
{
protected:
    CString SetsFolder() const { return m_sets + "\\"; }
    void Restore(sDisplayManagerOptions& options, const std::uint8_t* definition = nullptr)
    {
        // Every kind is offered again before each start, so a zero found afterwards was set by
        // that very call.
        std::fill(std::begin(m_offered), std::end(m_offered), BYTE{1});
        RestoreStartupDisplaySet(true, m_active, options, m_offered, "Template", definition, SetsFolder(), "Harbour",
                                 "ops");
    }

    dm::CSet m_active;
    BYTE m_offered[DISPLAY_KIND_FLAG_COUNT];
};

TEST_F(StartupSetTest, FirstStartCreatesTheProjectSet)
{
    ASSERT_TRUE(CreateFolderPathEx(m_sets));
    sDisplayManagerOptions options;
    Restore(options);
    EXPECT_EQ(options.startupMode, 1);
    EXPECT_TRUE(m_active.IsActive());
    EXPECT_EQ(m_active.GetName(), "Harbour");
    EXPECT_EQ(m_active.GetTemplateDb(), "Template");
    EXPECT_EQ(m_active.GetUserName(), "ops");
    EXPECT_EQ(m_active.GetDescription().Left(8), "Created ");
    // The default set holds one display of kind 12. Without an object definition it takes the
    // project's name.
    ASSERT_EQ(m_active.GetDisplays().size(), 1u);
    const dm::CDisplay* display = m_active.FindDisplay("Harbour", 12);
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->active);
    // The start withdraws kinds 29 and 30 from the offer; the neighbour 28 shows that the range
    // ends there.
    EXPECT_EQ(m_offered[29], 0);
    EXPECT_EQ(m_offered[30], 0);
    EXPECT_EQ(m_offered[28], 1);

    // Later starts load the set as it is.
    dm::CSet changed = m_active;
    changed.SetDescription("kept");
    ASSERT_TRUE(changed.Save(SetsFolder(), true));
    // Fresh options, so the saved set is found through the project name and not through anything
    // remembered from the first start. A newly created set would have a description beginning with
    // "Created ".
    sDisplayManagerOptions again;
    Restore(again);
    EXPECT_EQ(m_active.GetDescription(), "kept");
}

// A project set whose file does not load (damaged, cut short, empty) is
// kept aside, and named in one line, before a default set takes its place.
TEST_F(StartupSetTest, ADamagedProjectSetIsKeptAsideBeforeTheDefaultTakesItsPlace)
{
    MakeSet("Harbour", "Harbour");
    const std::string file = SetFile("Harbour", "Settings.Displays.Harbour.xml");
    const std::string whole = ReadFile(file.c_str());
    // Three kinds of damage: an empty file, the first half of a valid one, and elements that are
    // opened but never closed.
    const std::string texts[] = {"", whole.substr(0, whole.size() / 2), "<settings><Displays>"};
    std::vector<std::string> lines;
    // The receiver refers to the local vector, so it has to be taken out again before the test
    // returns.
    Vyk::SetProgramMessageReceiver([&](const std::string& line) { lines.push_back(line); });
    for (const std::string& text : texts) {
        lines.clear();
        WriteFile(file.c_str(), text);
        sDisplayManagerOptions options;
        Restore(options);
        EXPECT_EQ(m_active.GetName(), "Harbour");
        EXPECT_EQ(m_active.GetDescription().Left(8), "Created ");
        std::vector<std::filesystem::path> asides;
        for (const auto& entry : std::filesystem::directory_iterator(Sys("Settings/Display/Harbour")))
            if (entry.path().filename().string().starts_with("Settings.Displays.Harbour.xml.damaged-"))
                asides.push_back(entry.path());
        ASSERT_EQ(asides.size(), 1u) << text;
        std::ifstream in(asides[0], std::ios::binary);
        // The kept file holds the damaged content byte for byte, even when that is empty.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_EQ(lines[0], "[E] The display set file " + Sys(file.c_str()).string() + " could not be loaded; it was kept as " +
                                asides[0].string() + " and a default set takes its place.");
        // Both files are removed so that the next round again finds exactly one kept file and is
        // not steered by an active-set file from this one.
        std::filesystem::remove(asides[0]);
        std::filesystem::remove(Sys("Settings/Display/Active Project Display Remote.xml"));
    }
    Vyk::SetProgramMessageReceiver({});
}

TEST_F(StartupSetTest, TheDisplayIsNamedAfterTheObjectDefinition)
{
    std::uint8_t definition[kObjDefSize] = {};
    // Only the six letters are copied; the zeroed buffer supplies the end of the name.
    std::memcpy(definition + kObjDefNameAt, "Vessel", 6);
    sDisplayManagerOptions options;
    Restore(options, definition);
    EXPECT_TRUE(m_active.ContainsDisplay("Vessel", 12));
}

TEST_F(StartupSetTest, ModeOneWithADeletedSetStartsWithoutActiveSet)
{
    MakeSet("Gone");
    dm::CSet gone("Gone", "", true);
    ASSERT_TRUE(CActiveSetFile(SetsFolder(), true).Write(gone, true));
    // The active-set file still names Gone, but its folder no longer exists.
    ASSERT_TRUE(DeleteSetFolder(m_sets, "Gone"));
    sDisplayManagerOptions options;
    options.startupMode = 1;
    options.lastActiveSet = "Gone";
    Restore(options);
    // In mode 1 a missing set leads to no active set at all; no default set is created in its
    // place, and the mode stays as it was.
    EXPECT_FALSE(m_active.IsActive());
    EXPECT_TRUE(m_active.GetDisplays().empty());
    EXPECT_EQ(options.startupMode, 1);

    MakeSet("Kept");
    dm::CSet kept("Kept", "", true);
    ASSERT_TRUE(CActiveSetFile(SetsFolder(), true).Write(kept, true));
    // The same options are used again, but the active-set file now names Kept, which exists and is
    // loaded.
    Restore(options);
    EXPECT_TRUE(m_active.IsActive());
    EXPECT_EQ(m_active.GetName(), "Kept");
}

TEST_F(StartupSetTest, ModesTwoAndZero)
{
    MakeSet("Chosen");
    dm::CSet other("Chosen", "", true);
    ASSERT_TRUE(CActiveSetFile(SetsFolder(), true).Write(other, true));
    sDisplayManagerOptions options;
    options.startupMode = 2;
    options.userDefinedSet = "Chosen";
    // Mode 2 starts with the set named in userDefinedSet.
    Restore(options);
    EXPECT_TRUE(m_active.IsActive());
    EXPECT_EQ(m_active.GetName(), "Chosen");

    options.startupMode = 0;
    Restore(options);
    // Mode 0 starts without a set and must also clear Chosen, still held in m_active from the
    // start before.
    EXPECT_FALSE(m_active.IsActive());
    EXPECT_EQ(m_active.GetName(), "");
}

} // namespace
