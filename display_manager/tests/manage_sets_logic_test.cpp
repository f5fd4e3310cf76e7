/*
 * Drives the logic behind the dialog that manages display sets against real set folders on disk,
 * with message boxes replaced by a recorder. A test stores its sets first, then builds the logic,
 * which loads its rows from the folder at that moment, then selects rows by name and runs a
 * command. Results are checked in three places: the rows and flags the logic reports, the recorded
 * boxes, and the files below the temporary folder. Answers to questions are queued before the
 * command that asks them.
 */
#include "display_manager/dm_strings.h"
#include "display_manager/manage_sets_logic.h"
#include "display_manager/tests/dm_test_support.h"

#include <deque>
#include <sys/stat.h>

namespace manage_sets_logic_test {

// One box the logic put up. The style is kept whole, so a test compares buttons and icon together.
struct sBox
{
    CString text;
    UINT style;
};

// Holds the sets folder and the recorded dialog traffic for one test. The logic objects that Make
// returns call back into this fixture and must not outlive it.
class ManageSetsLogicTest : public dm_testing::TempFolderTest
{
protected:
    // The base runs first because Path is used here. The string resources are registered before
    // any logic exists, since the tests compare header and message texts word for word.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        RegisterDisplayManagerStringResources();
        m_sets = Path("Settings\\Display");
    }

    // A stored set with `displays` navigation displays.
    void MakeSet(const char* name, int displays = 1, const char* templateDb = "C:\\Data\\Template.db")
    {
        dm::CSet set(name, templateDb, false);
        set.SetDescription(CString("About ") + name);
        // Differs from the "alice" that Make passes as the user, so the Created By column tells a
        // set stored here from one the logic wrote.
        set.SetUserName("bob");
        // Each round makes a new title (Screen0, Screen1, Screen2 for three), so each display
        // counts separately in the remarks. With 0 the set is stored without displays.
        for (int i = 0; i < displays; ++i) {
            CString title;
            title.Format("Screen%d", i);
            set.AddOrUpdateDisplay(dm::CDisplay(12, title, true, true));
        }
        // A fatal assertion returns from this helper only, and the calling test goes on. It also
        // requires the helper to return void.
        ASSERT_TRUE(set.Save(m_sets, true));
    }
    // Loads the sets stored so far as the given active set's dialog would see them; an empty
    // `active` means that no set is open. `templateDb` is what NewSet takes its name and template
    // from.
    std::unique_ptr<dm::CManageSetsLogic> Make(const char* active = "", const char* templateDb = "")
    {
        auto logic = std::make_unique<dm::CManageSetsLogic>(m_sets, templateDb, "alice", active);
        // Messages and questions share this one recorder, so m_boxes keeps their true order. Both
        // also draw from the answer queue: a success message between two questions would use up
        // the answer meant for the second.
        auto answer = [this](const CString& text, UINT style) {
            m_boxes.push_back({text, style});
            // With nothing queued each box is answered Yes, so tests queue answers only where the
            // reply matters.
            if (m_answers.empty())
                return IDYES;
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        };
        logic->SetMessageFunction(answer);
        logic->SetQuestionFunction(answer);
        // Comes after both functions are set, so that a box raised during loading would be
        // recorded too.
        logic->Load();
        return logic;
    }
    // Replaces the selection. Names are turned into row numbers at the time of the call, so select
    // again after a command that adds, removes or renames sets.
    void Select(dm::CManageSetsLogic& logic, std::initializer_list<const char*> names)
    {
        std::vector<int> rows;
        for (const char* name : names)
            rows.push_back(logic.FindRow(name));
        logic.SetSelection(rows);
    }
    bool SetFolderExists(const char* name) const { return Exists((std::string("Settings/Display/") + name).c_str()); }
    // A set folder whose set file does not load: no set lists it.
    void MakeDamagedSet(const char* name)
    {
        WriteFile(DamagedFile(name).c_str(), kDamaged);
    }
    // The set's name appears twice, as the folder and inside the file name. The path is relative
    // to the temporary folder.
    static std::string DamagedFile(const char* name)
    {
        return std::string("Settings/Display/") + name + "/Settings.Displays." + name + ".xml";
    }
    // The text breaks off with its elements still open, so it cannot be parsed. It also serves as
    // the expected content when a test checks that nobody wrote over the file.
    static constexpr const char* kDamaged = "<settings><Displays><General><Number of Displays>2";

    CString m_sets;
    std::vector<sBox> m_boxes;
    // The front is the next answer; each box shown removes one.
    std::deque<int> m_answers;
};

TEST_F(ManageSetsLogicTest, RowsShowTheSetsWithTheirKinds)
{
    MakeSet("Survey", 3);
    MakeSet("Harbour", 0, "");
    auto logic = Make("Survey");
    ASSERT_EQ(logic->Rows().size(), 2u);
    const char* headers[] = {"Name", "Description", "Template Db", "Created By", "Remarks"};
    for (int column = 0; column < dm::kSetColumnCount; ++column)
        EXPECT_STREQ(dm::CManageSetsLogic::HeaderText(column), headers[column]);

    // Harbour was stored second but comes first: rows are in name order, not in the order of
    // creation.
    const auto& harbour = logic->Rows()[0];
    EXPECT_EQ(harbour.name, "Harbour");
    EXPECT_EQ(harbour.texts[dm::kSetColumnRemarks], "<No Displays>");
    EXPECT_EQ(harbour.texts[dm::kSetColumnTemplateDb], "");
    // One value per column, in header order. 1026 is kSetCellReadOnly, so name, description and
    // Created By of an inactive set can be edited, while template and remarks cannot.
    const std::array<std::uint32_t, 5> inactiveKinds = {2, 2, 1026, 2, 1026};
    EXPECT_EQ(harbour.kinds, inactiveKinds);

    const auto& survey = logic->Rows()[1];
    EXPECT_EQ(survey.texts[dm::kSetColumnName], "Survey");
    EXPECT_EQ(survey.texts[dm::kSetColumnDescription], "About Survey");
    // The row shows only the file name of the stored path C:\Data\Template.db.
    EXPECT_EQ(survey.texts[dm::kSetColumnTemplateDb], "Template.db");
    EXPECT_EQ(survey.texts[dm::kSetColumnCreatedBy], "bob");
    EXPECT_EQ(survey.texts[dm::kSetColumnRemarks], "3 Displays");
    // The active set is read-only in every cell. CommitEdit does not go by this: it still accepts
    // a new description or user for the active set.
    const std::array<std::uint32_t, 5> activeKinds = {1026, 1026, 1026, 1026, 1026};
    EXPECT_EQ(survey.kinds, activeKinds);
}

// The remarks count the displays in words that agree with the number.
TEST_F(ManageSetsLogicTest, RemarksCountOneDisplayInTheSingular)
{
    MakeSet("Alpha", 1);
    MakeSet("Beta", 2);
    auto logic = Make();
    ASSERT_EQ(logic->Rows().size(), 2u);
    EXPECT_EQ(logic->Rows()[logic->FindRow("Alpha")].texts[dm::kSetColumnRemarks], "1 Display");
    EXPECT_EQ(logic->Rows()[logic->FindRow("Beta")].texts[dm::kSetColumnRemarks], "2 Displays");
}

TEST_F(ManageSetsLogicTest, ButtonsFollowTheSelection)
{
    {
        // With no sets stored nothing can be selected, and importing is the only command left on.
        auto empty = Make();
        const dm::sManageSetsButtons none = empty->Buttons();
        EXPECT_TRUE(none.showLabel);
        EXPECT_FALSE(none.remove || none.clone || none.explore || none.backup || none.restore || none.openClose);
        EXPECT_TRUE(none.importSets);
        EXPECT_EQ(none.openCloseText, "None");
    }
    MakeSet("Survey");
    MakeSet("Harbour");
    MakeSet("Wreck");
    // Of the three sets only Harbour gets a backup, so Restore is on for Harbour alone and off
    // once Wreck joins the selection.
    ASSERT_TRUE(BackupSet(m_sets, "Harbour"));
    auto logic = Make("Survey");

    Select(*logic, {"Survey"});
    auto state = logic->Buttons();
    EXPECT_FALSE(state.showLabel);
    EXPECT_TRUE(logic->IsActiveSelected());
    // The open set can't be removed, backed up or restored, but it can be cloned, explored and
    // closed.
    EXPECT_FALSE(state.remove);
    EXPECT_FALSE(state.backup);
    EXPECT_FALSE(state.restore);
    EXPECT_TRUE(state.clone && state.explore && state.openClose);
    EXPECT_EQ(state.openCloseText, "Close Set");

    Select(*logic, {"Harbour"});
    state = logic->Buttons();
    EXPECT_TRUE(state.remove && state.backup && state.restore);
    EXPECT_EQ(state.openCloseText, "Open Set");

    // Wreck has no backup: Restore goes off for the pair.
    Select(*logic, {"Harbour", "Wreck"});
    state = logic->Buttons();
    EXPECT_TRUE(state.remove && state.backup);
    EXPECT_FALSE(state.restore);
    // These three work on exactly one set, so a pair turns them off and the button text falls back
    // to the one for no selection.
    EXPECT_FALSE(state.clone || state.explore || state.openClose);
    EXPECT_EQ(state.openCloseText, "None");
    EXPECT_EQ(logic->SelectedNames(), (std::vector<CString>{"Harbour", "Wreck"}));
}

// A folder whose set file does not load is taken too: a new set under its
// name went over that file (New) or replaced the folder (Clone).
TEST_F(ManageSetsLogicTest, NewSetNamesAreProposedFromTheirSource)
{
    // The two stored names differ in case, and both count as taken. An empty source therefore
    // starts at "Untitled Set", passes over "Untitled Set1" and ends at "Untitled Set2".
    MakeSet("Untitled Set");
    MakeSet("untitled set1");
    MakeSet("Survey");
    MakeDamagedSet("Wreck");
    auto logic = Make();
    // A name is what follows the last backslash, without its last extension, and with remaining
    // dots turned into underscores: C:\Data\my.survey.db gives my.survey, then my_survey. The dot
    // in C:\Data.old is in the folder part and cuts nothing. A path that ends in a backslash
    // leaves no name and gets the default. A taken name gets the first free number, compared
    // without regard to case, but keeps the case of its source: SURVEY becomes SURVEY1.
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", "Untitled Set2"},
        {"Sea.trial", "Sea"},
        {"C:\\Data\\Template.db", "Template"},
        {"C:\\Data.old\\Template", "Template"},
        {"SURVEY", "SURVEY1"},
        {"C:\\Data\\", "Untitled Set2"},
        {"C:\\Data\\my.survey.db", "my_survey"},
        {"C:\\Data\\Wreck.db", "Wreck1"},
        {"wreck", "wreck1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic->MakeNewSetName(c.text), c.expected) << c.text;
}

// New and Clone beside a folder of the proposed name whose set file does not
// load: the set takes the next name and the file keeps its bytes.
TEST_F(ManageSetsLogicTest, NewAndCloneLeaveAFolderWhoseSetDoesNotLoadAlone)
{
    MakeDamagedSet("Harbour");
    // Without its extension this name proposes Harbour as well. Harbour is held by the damaged
    // folder and Harbour1 by the new set, so the clone becomes Harbour2.
    MakeSet("Harbour.old");
    auto logic = Make("", "C:\\Data\\Harbour.db");
    EXPECT_EQ(logic->NewSet(), "Harbour1");
    Select(*logic, {"Harbour.old"});
    EXPECT_EQ(logic->CloneSelected(), "Harbour2");
    EXPECT_EQ(ReadFile(DamagedFile("Harbour").c_str()), kDamaged);
    EXPECT_TRUE(Exists("Settings/Display/Harbour1/Settings.Displays.Harbour1.xml"));
    EXPECT_TRUE(Exists("Settings/Display/Harbour2/Settings.Displays.Harbour2.xml"));
}

TEST_F(ManageSetsLogicTest, NewSetIsStoredAndDescribed)
{
    auto logic = Make();
    const CString name = logic->NewSet();
    EXPECT_EQ(name, "Untitled Set");
    EXPECT_TRUE(logic->SetsChanged());
    ASSERT_EQ(logic->Rows().size(), 1u);
    EXPECT_EQ(logic->Rows()[0].texts[dm::kSetColumnCreatedBy], "alice");
    // Only the first eight characters are compared; the rest of the description is left open.
    EXPECT_EQ(logic->Rows()[0].texts[dm::kSetColumnDescription].Left(8), "Created ");
    EXPECT_TRUE(Exists("Settings/Display/Untitled Set/Settings.Displays.Untitled Set.xml"));

    // With a template database the set is named after that file, and the full path is stored in
    // the set.
    auto withTemplate = Make("", "C:\\Data\\Harbour.db");
    EXPECT_EQ(withTemplate->NewSet(), "Harbour");
    dm::CSet stored;
    ASSERT_TRUE(stored.Load(m_sets + "\\Harbour"));
    EXPECT_EQ(stored.GetTemplateDb(), "C:\\Data\\Harbour.db");
    // NewSet neither asks nor reports, unlike CloneSelected, which shows a box on success.
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ManageSetsLogicTest, RemoveAsksAndDeletesTheFolders)
{
    MakeSet("Survey");
    MakeSet("Harbour");
    MakeSet("Wreck");
    auto logic = Make("Survey");
    Select(*logic, {"Harbour"});
    // Declining must leave both the folder and the changed flag untouched.
    m_answers = {IDNO};
    EXPECT_FALSE(logic->RemoveSelected());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Do you really want to remove set 'Harbour'?");
    EXPECT_EQ(m_boxes[0].style, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_TRUE(SetFolderExists("Harbour"));
    EXPECT_FALSE(logic->SetsChanged());

    // For several sets there is one question for all of them, and it names none.
    Select(*logic, {"Harbour", "Wreck"});
    m_answers = {IDYES};
    EXPECT_TRUE(logic->RemoveSelected());
    EXPECT_EQ(m_boxes.back().text, "Do you really want to remove sets?");
    EXPECT_FALSE(SetFolderExists("Harbour"));
    EXPECT_FALSE(SetFolderExists("Wreck"));
    EXPECT_TRUE(logic->SetsChanged());
    EXPECT_EQ(logic->Rows().size(), 1u);
    EXPECT_TRUE(logic->SelectedNames().empty());

    // The active set is never removed.
    Select(*logic, {"Survey"});
    // The box count is taken before the call to show that the active set is refused without even a
    // question.
    const std::size_t boxes = m_boxes.size();
    EXPECT_FALSE(logic->RemoveSelected());
    EXPECT_EQ(m_boxes.size(), boxes);
    EXPECT_TRUE(SetFolderExists("Survey"));
}

TEST_F(ManageSetsLogicTest, CloneCopiesTheFilesUnderTheProposedName)
{
    // The proposed name drops ".trial" as if it were an extension, which gives the free name Sea.
    MakeSet("Sea.trial", 2);
    auto logic = Make();
    Select(*logic, {"Sea.trial"});
    EXPECT_EQ(logic->CloneSelected(), "Sea");
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Successfully cloned set 'Sea.trial' to set 'Sea'");
    EXPECT_EQ(m_boxes[0].style, UINT(MB_OK | MB_ICONINFORMATION));
    EXPECT_TRUE(Exists("Settings/Display/Sea/Settings.Displays.Sea.xml"));
    EXPECT_TRUE(logic->SetsChanged());
    // Sea sorts before Sea.trial, so the clone takes row 0.
    ASSERT_EQ(logic->FindRow("Sea"), 0);
    // The clone belongs to the current user and not to bob, who made the source, while the
    // displays come along.
    EXPECT_EQ(logic->Rows()[0].texts[dm::kSetColumnCreatedBy], "alice");
    EXPECT_EQ(logic->Rows()[0].texts[dm::kSetColumnRemarks], "2 Displays");

    // A source whose folder went away is reported.
    std::filesystem::remove_all(Sys("Settings/Display/Sea.trial"));
    // The row is still listed because the logic has not reloaded since the folder was deleted. Sea
    // is taken by the first clone, so the name in the error is Sea1.
    Select(*logic, {"Sea.trial"});
    EXPECT_EQ(logic->CloneSelected(), "");
    EXPECT_EQ(m_boxes.back().text, "Unable to clone set 'Sea.trial' to set 'Sea1'");
    EXPECT_EQ(m_boxes.back().style, UINT(MB_OK | MB_ICONERROR));
}

TEST_F(ManageSetsLogicTest, ImportRefusesTheSetsFolderAndReportsWhatCame)
{
    MakeSet("Survey");
    auto logic = Make();
    int busy = 0;
    // Adds one when the busy state goes on and takes one off when it ends. The zero expected below
    // shows that the calls balance, also for imports that were refused or found nothing.
    auto track = [&busy](bool on) { busy += on ? 1 : -1; };
    // The same folder in three spellings: as the logic holds it, with a trailing backslash, and as
    // a system path with forward slashes. Comparing plain text would miss the last two.
    for (const CString& folder : {m_sets, m_sets + "\\", CString(m_dir.string().c_str()) + "/Settings/Display"}) {
        EXPECT_EQ(logic->ImportFrom(folder, track), "");
        EXPECT_EQ(m_boxes.back().text,
                  "The selected folder is the current display settings folder, can not import from this folder.");
        EXPECT_EQ(m_boxes.back().style, UINT(MB_OK | MB_ICONWARNING));
    }
    WriteFile("Elsewhere/readme.txt", "no sets here");
    EXPECT_EQ(logic->ImportFrom(Path("Elsewhere"), track), "");
    EXPECT_EQ(m_boxes.back().text, "No display sets found to import.");

    // Two sets of another project, one of them named like ours.
    dm::CSet other("Survey", "", false);
    other.AddOrUpdateDisplay(dm::CDisplay(7, "Depth", true, true));
    ASSERT_TRUE(other.Save(Path("Other"), true));
    ASSERT_TRUE(dm::CSet("Harbour", "", false).Save(Path("Other"), true));
    // The folder listing's order decides which comes first.
    const CString first = logic->ImportFrom(Path("Other"), track);
    EXPECT_TRUE(first == "Harbour" || first == "Survey1") << first;
    // Harbour is free here and keeps its name, while the imported Survey meets ours and becomes
    // Survey1.
    const CString second = first == "Harbour" ? "Survey1" : "Harbour";
    EXPECT_EQ(m_boxes.back().text, "Imported 2 display sets:\n'" + first + "'\n'" + second + "'");
    EXPECT_EQ(m_boxes.back().style, UINT(MB_OK | MB_ICONINFORMATION));
    EXPECT_TRUE(logic->SetsChanged());
    EXPECT_EQ(logic->Rows().size(), 3u);
    EXPECT_EQ(busy, 0);

    // The parent of the sets folder holds our own sets: none is imported again.
    EXPECT_EQ(logic->ImportFrom(Path("Settings"), track), "");
    EXPECT_EQ(m_boxes.back().text, "No display sets found to import.");
}

TEST_F(ManageSetsLogicTest, BackupAsksPerSetUnlessYesToAll)
{
    MakeSet("A");
    MakeSet("B");
    MakeSet("C");
    // A already has a backup, which adds the line about overridden files to its question.
    ASSERT_TRUE(BackupSet(m_sets, "A"));
    auto logic = Make();
    Select(*logic, {"A", "B", "C"});
    m_answers = {dm::kAnswerYesToAll};
    logic->BackupSelected();
    // One question and three success messages: Yes to All covers A and silences the questions for
    // B and C.
    ASSERT_EQ(m_boxes.size(), 4u);
    EXPECT_EQ(m_boxes[0].text,
              "You are about to backup the 'A' set.\nThe existing backup files will be overridden.\nDo you wish to "
              "continue?");
    // The two "to all" buttons are offered because more than one set is selected.
    EXPECT_EQ(m_boxes[0].style, UINT(MB_YESNO | MB_ICONQUESTION | dm::kStyleYesToAll | dm::kStyleNoToAll));
    for (int i = 1; i < 4; ++i) {
        CString expected;
        // Box 0 is the question, so box 1 reports 'A', box 2 'B' and box 3 'C'.
        expected.Format("Successfully backed up the display set '%c'", 'A' + i - 1);
        EXPECT_EQ(m_boxes[static_cast<std::size_t>(i)].text, expected);
    }
    for (const char* name : {"A", "B", "C"})
        EXPECT_TRUE(HasSetBackup(m_sets, name)) << name;

    // No skips one set, No to All ends at once; one set asks Yes/No only.
    m_boxes.clear();
    // The backup goes away with the folder, so the set stored again under the same name has none.
    // The logic is not rebuilt and still lists B.
    std::filesystem::remove_all(Sys("Settings/Display/B"));
    MakeSet("B");
    Select(*logic, {"B", "C"});
    // No applies to B and No to All to C. Neither leads to a success message, so just the two
    // questions are recorded.
    m_answers = {IDNO, dm::kAnswerNoToAll};
    logic->BackupSelected();
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0].text, "You are about to backup the 'B' set.\nDo you wish to continue?");
    EXPECT_FALSE(HasSetBackup(m_sets, "B"));
    Select(*logic, {"B"});
    m_answers = {IDYES};
    logic->BackupSelected();
    // Two boxes are left from the step before, so index 2 is the question for the single set.
    EXPECT_EQ(m_boxes[2].style, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_TRUE(HasSetBackup(m_sets, "B"));

    // A question that went with its window ends the command as No to All
    // does; it was taken as No, and the next set asked again.
    MakeSet("D");
    MakeSet("E");
    m_boxes.clear();
    auto again = Make();
    Select(*again, {"D", "E"});
    // Makes sure the command is available, so that the missing backups below come from the answer
    // and not from a disabled command.
    ASSERT_TRUE(again->Buttons().backup);
    m_answers = {IDCANCEL};
    again->BackupSelected();
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_FALSE(HasSetBackup(m_sets, "D"));
    EXPECT_FALSE(HasSetBackup(m_sets, "E"));
}

TEST_F(ManageSetsLogicTest, RestoreBringsTheBackupBack)
{
    MakeSet("A", 1);
    ASSERT_TRUE(BackupSet(m_sets, "A"));
    // Keeps the bytes of the one-display version that was backed up, to compare with after the
    // restore.
    const std::string before = ReadFile("Settings/Display/A/Settings.Displays.A.xml");
    MakeSet("A", 3);
    // The three-display file must differ from the backup, or the comparison at the end would pass
    // without any restore.
    ASSERT_NE(ReadFile("Settings/Display/A/Settings.Displays.A.xml"), before);
    auto logic = Make();
    Select(*logic, {"A"});
    m_answers = {IDYES};
    logic->RestoreSelected();
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0].text, "You are about to restore the 'A' set.\nDo you wish to continue?");
    EXPECT_EQ(m_boxes[1].text, "Successfully restored the display set 'A'");
    EXPECT_EQ(ReadFile("Settings/Display/A/Settings.Displays.A.xml"), before);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(Sys("Settings/Display/A/Settings.Displays.A.xml").c_str(), &info), 0);
    // The owner's write bit must be set on the restored file, so that the set can be saved again.
    EXPECT_NE(info.st_mode & 0200, 0u);
}

TEST_F(ManageSetsLogicTest, OpenAndCloseGoThroughTheHost)
{
    MakeSet("Survey");
    MakeSet("Harbour");
    auto logic = Make("Survey");
    std::vector<CString> asked;
    bool answer = false;
    // Stands in for the program that opens sets. It gets the name of the set to open, or an empty
    // name to close the current one, and returns whether that was done.
    auto host = [&](const CString& name) {
        asked.push_back(name);
        return answer;
    };
    // Declined: the dialog still treats the chosen set as active.
    Select(*logic, {"Harbour"});
    EXPECT_EQ(logic->OpenOrCloseSelected(host), "Harbour");
    EXPECT_EQ(asked, std::vector<CString>{"Harbour"});
    EXPECT_EQ(logic->ActiveSetName(), "Harbour");
    // The active name moves to the chosen set even when the host declines, but this flag is set
    // only once the host has agreed.
    EXPECT_FALSE(logic->ActiveSetChanged());
    Select(*logic, {"Harbour"});
    EXPECT_EQ(logic->Buttons().openCloseText, "Close Set");
    EXPECT_EQ(logic->Rows()[0].kinds[dm::kSetColumnName], dm::kSetCellReadOnly);

    // Harbour now counts as active, so the same command closes it: the host gets an empty name,
    // while the return value is still the name of the selected set.
    answer = true;
    EXPECT_EQ(logic->OpenOrCloseSelected(host), "Harbour");
    EXPECT_EQ(asked.back(), "");
    EXPECT_EQ(logic->ActiveSetName(), "");
    EXPECT_TRUE(logic->ActiveSetChanged());
}

TEST_F(ManageSetsLogicTest, ExploreGivesTheSetFolder)
{
    MakeSet("Survey");
    auto logic = Make();
    // Nothing is selected yet, which gives an empty path.
    EXPECT_EQ(logic->ExploreFolder(), "");
    Select(*logic, {"Survey"});
    EXPECT_EQ(logic->ExploreFolder(), m_sets + "\\Survey");
    std::filesystem::remove_all(Sys("Settings/Display/Survey"));
    // The folder is looked up on disk at each call, so a set that is still listed gives an empty
    // path once its folder is gone.
    EXPECT_EQ(logic->ExploreFolder(), "");
}

TEST_F(ManageSetsLogicTest, InPlaceRenameCleansAndRefuses)
{
    // Characters unfit for a folder name become underscores, and an empty name becomes NoName.
    // Dots are replaced too: ".." as a folder would lead out of the sets folder, so it becomes
    // "__". SURVEY clashes with Survey despite the case. Typing the old name again is refused
    // without a box.
    const struct
    {
        const char* typed;
        bool accepted;
        const char* name;    // the set's name afterwards
        const char* message; // the box, when one
    } cases[] = {
        {"Wreck site", true, "Wreck site", nullptr},
        {"", true, "NoName", nullptr},
        {"a:b", true, "a_b", nullptr},
        {"..", true, "__", nullptr},
        {"Sea.trial", true, "Sea_trial", nullptr},
        {"SURVEY", false, "Harbour", "Set Name 'SURVEY' already exists, name must be unique"},
        {"Harbour", false, "Harbour", nullptr},
        // A folder whose set file does not load: the set was saved over that file.
        {"Wreck", false, "Harbour", "Set Name 'Wreck' already exists, name must be unique"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // An accepted rename moves Harbour's folder, so each case starts again from freshly stored
        // sets.
        std::filesystem::remove_all(Sys("Settings"));
        MakeSet("Survey");
        MakeSet("Harbour");
        MakeDamagedSet("Wreck");
        m_boxes.clear();
        auto logic = Make("Survey");
        Select(*logic, {"Harbour"});
        const int row = logic->FindRow("Harbour");
        const bool modified = CString(c.typed) != "Harbour";
        // The third argument is the set's name and the fourth the text typed into the cell. In the
        // name column they are the same.
        const dm::sManageSetsEdit edit = logic->CommitEdit(row, dm::kSetColumnName, c.typed, c.typed, modified);
        EXPECT_EQ(edit.accepted, c.accepted);
        EXPECT_EQ(edit.selectName, c.name);
        EXPECT_EQ(logic->SetsChanged(), c.accepted);
        // After a refusal the expected name is the old one, so this also checks that the row was
        // kept.
        EXPECT_NE(logic->FindRow(c.name), -1);
        EXPECT_TRUE(SetFolderExists(c.name));
        const std::string file = std::string("Settings/Display/") + c.name + "/Settings.Displays." + c.name + ".xml";
        EXPECT_TRUE(Exists(file.c_str()));
        if (c.accepted) {
            EXPECT_FALSE(SetFolderExists("Harbour"));
        }
        // Nothing left the sets folder.
        EXPECT_TRUE(SetFolderExists("Survey"));
        EXPECT_EQ(ReadFile(DamagedFile("Wreck").c_str()), kDamaged);
        if (c.message) {
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0].text, c.message);
            EXPECT_EQ(m_boxes[0].style, UINT(MB_OK | MB_ICONWARNING));
        } else {
            EXPECT_TRUE(m_boxes.empty());
        }
    }
}

TEST_F(ManageSetsLogicTest, TheActiveSetKeepsItsNameButNotItsDescription)
{
    MakeSet("Survey");
    auto logic = Make("Survey");
    Select(*logic, {"Survey"});
    dm::sManageSetsEdit edit = logic->CommitEdit(0, dm::kSetColumnName, "Renamed", "Renamed", true);
    EXPECT_FALSE(edit.accepted);
    EXPECT_EQ(edit.selectName, "Survey");
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Active Set may not be renamed. Please close set first before renaming.");
    EXPECT_EQ(m_boxes[0].style, UINT(MB_OK | MB_ICONWARNING));
    EXPECT_TRUE(SetFolderExists("Survey"));
    EXPECT_FALSE(SetFolderExists("Renamed"));
    EXPECT_EQ(logic->Rows()[0].name, "Survey");

    // The name stays as it was and only the cell text is new. The active set accepts this column,
    // unlike its name.
    edit = logic->CommitEdit(0, dm::kSetColumnDescription, "Survey", "Morning run", true);
    EXPECT_TRUE(edit.accepted);
    edit = logic->CommitEdit(0, dm::kSetColumnCreatedBy, "Survey", "carol", true);
    EXPECT_TRUE(edit.accepted);
    // Read back from disk: CommitEdit stores the change itself, with no separate save.
    dm::CSet stored;
    ASSERT_TRUE(stored.Load(m_sets + "\\Survey"));
    EXPECT_EQ(stored.GetDescription(), "Morning run");
    EXPECT_EQ(stored.GetUserName(), "carol");
}

TEST_F(ManageSetsLogicTest, OtherColumnsAndUnchangedTextsAreRefused)
{
    MakeSet("Harbour");
    auto logic = Make();
    Select(*logic, {"Harbour"});
    EXPECT_FALSE(logic->CommitEdit(0, dm::kSetColumnTemplateDb, "Harbour", "Other.db", true).accepted);
    EXPECT_FALSE(logic->CommitEdit(0, dm::kSetColumnRemarks, "Harbour", "9 Displays", true).accepted);
    // This is the description MakeSet stored, so it is refused although the edit is flagged as
    // modified.
    EXPECT_FALSE(logic->CommitEdit(0, dm::kSetColumnDescription, "Harbour", "About Harbour", true).accepted);
    // The reverse case: the text is new but the edit is not flagged as modified, and the flag
    // decides.
    EXPECT_FALSE(logic->CommitEdit(0, dm::kSetColumnDescription, "Harbour", "x", false).accepted);
    // Created By counts as accepted even when it stays.
    EXPECT_TRUE(logic->CommitEdit(0, dm::kSetColumnCreatedBy, "Harbour", "bob", true).accepted);
    // Only row 0 exists, and the columns end at 4. An index beyond either is refused without a
    // box.
    EXPECT_FALSE(logic->CommitEdit(5, dm::kSetColumnName, "X", "X", true).accepted);
    EXPECT_FALSE(logic->CommitEdit(0, 7, "X", "X", true).accepted);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(SetFolderExists("Harbour"));
}

} // namespace manage_sets_logic_test
