// The display-manager dialog on a live form: a host of the test's own with a
// lock it can refuse, a project of its own (registry file, sets folder) and
// display programs that exist as executable files.
#include "platform/gui/window_frame.h"
#include "platform/gui/tests/desktop_font.h"
#include "platform/gui/tests/thick_frame.h"
#include "core/fs_paths.h"
#include "display_manager/dialogs/dia_display_manager.h"
#include "display_manager/dialogs/dia_manage_sets.h"
#include "display_manager/dialogs/dia_title_dialogs.h"
#include "core/desktop_helpers.h"
#include "settings/registry_tree.h"
#include "settings/vyk_registry.h"
#include "display_manager/dialogs/dm_resources.h"
#include "platform/mfc/carchive.h"
#include "platform/mfc/cfile.h"
#include "platform/gui/qt_text.h"
#include "settings/project_file.h"
#include "settings/project_settings.h"
#include "settings/vyk_registry.h"
#include "ui/taskpane/direct_ui.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QWheelEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace dm_dialog_testing {

namespace fs = std::filesystem;

// One message box asked for during a test. The fixture's message function stores it in m_boxes
// instead of showing it; the caption is not kept.
struct sBox
{
    std::string text;
    UINT style;
};

// Waits for the condition while events run; false after the bound.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(30))
{
    // The condition is tested before the clock, so one that already holds returns at once without
    // running any events.
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Replaces the dialog's host hooks with recorders and preset answers: a test decides what the host
// replies and reads afterwards what it was asked. The lock is a real mutex, which a test can take
// itself to act as the worker does.
class TestDisplayManager : public dm::CDiaDisplayManager
{
public:
    using dm::CDiaDisplayManager::CDiaDisplayManager;

    bool Lock() override
    {
        // Counted before the refusal is looked at, so refused calls are in the number too.
        ++lockCalls;
        if (refuseLock)
            return false;
        // The mutex is recursive, so a nested Lock on the same thread does not block. A refused
        // Lock has not taken it and must not be followed by Unlock.
        mutex.lock();
        return true;
    }
    void Unlock() override { mutex.unlock(); }
    void SetDialogIcon() override { ++iconCalls; }
    void EditOptions() override { ++optionCalls; }
    bool ToggleTimeSyncDisplay() override { return timeSyncAnswer; }
    bool ToggleSurveyLogDisplay() override { return surveyLogAnswer; }
    bool SelectSet(const CString& name) override
    {
        // The name is recorded whatever the answer; without a selectSet function the host
        // declines.
        selected.push_back(name.Str());
        return selectSet ? selectSet(name) : false;
    }

    std::recursive_mutex mutex;
    bool refuseLock = false;
    int lockCalls = 0;
    int iconCalls = 0;
    int optionCalls = 0;
    bool timeSyncAnswer = false;
    bool surveyLogAnswer = false;
    std::vector<std::string> selected;
    std::function<bool(const CString&)> selectSet;
    std::vector<std::pair<QWidget*, UINT>> posted;

protected:
    // Records the target and the timer id and starts nothing, so no timer message ever reaches the
    // target.
    void PostTimer(QWidget* target, UINT id) override { posted.emplace_back(target, id); }
};

// Gives every test its own folder with a registry file, a project, a sets folder and display
// programs, and catches message boxes and modal dialogs. A test prepares m_set first and then
// calls Open; from there it acts on the dialog and checks m_set, the files, m_boxes and
// m_modalRuns.
class DisplayManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        // The process id keeps test processes running side by side apart, the counter the tests
        // within one process.
        m_dir = fs::temp_directory_path() /
                ("vyk-dmdialog-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::create_directories(m_dir / "programs");
        ::setenv("VYK_REGISTRY_FILE", (m_dir / "registry.sqlite3").c_str(), 1);
        // The order counts: the registry file is named in the environment before WriteProject
        // enters the project's path in the registry, and the project settings are built only when
        // both are there.
        WriteProject(m_dir / "Harbour" / "harbour.vkn");
        m_project = std::make_unique<CProjectSettings>(FALSE, 0);
        m_setsFolder = m_project->GetFolderPath(0x200000, FALSE);
        fs::create_directories(SystemPath(m_setsFolder));
        // Programs of kinds 1, 6, 7, 12, 16 and 27; the other kinds are not installed.
        for (int kind : {1, 6, 7, 12, 16, 27}) {
            // A script holding just the shell line, marked executable, passes for an installed
            // program. Kinds 2 and 3 get none, which the list test relies on.
            const fs::path program = m_dir / "programs" / GetDisplayKindProgram(kind, true).Str();
            std::ofstream(program) << "#!/bin/sh\n";
            ::chmod(program.c_str(), 0755);
        }
        // Every kind is offered, so what makes a display unavailable in these tests is its missing
        // program.
        BYTE offered[DISPLAY_KIND_FLAG_COUNT];
        std::fill(std::begin(offered), std::end(offered), BYTE(1));
        dm::CCountingImageList images;
        m_available.Build(images, offered, SystemPathToAnsi((m_dir / "programs").string()).c_str());
        RegisterDisplayManagerResources();
        // Each box takes the next answer from the front of m_answers, and OK once they are used
        // up. With {IDNO, IDYES} the first box is declined and the second accepted.
        SetDmMessageFunction([this](const CString& text, const CString&, UINT style, QWidget*) {
            m_boxes.push_back({text.Str(), style});
            if (m_answers.empty())
                return IDOK;
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
    }
    void TearDown() override
    {
        // The dialog goes first, while the project, the registry file and the message function it
        // works with still exist. The message function is then cleared because it captures this
        // fixture and would outlive it.
        m_dialog.reset();
        SetDmMessageFunction({});
        m_project.reset();
        ::unsetenv("VYK_REGISTRY_FILE");
        // With an error code remove_all reports a failure there instead of throwing, so a leftover
        // file cannot fail the test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // Writes a project file and enters its path in the current user's registry as the settings
    // file. The user name alice turns up again as the user of the set that the add test creates.
    static void WriteProject(const fs::path& vkn)
    {
        fs::create_directories(vkn.parent_path());
        ConsoleGlobalSettings settings;
        ResetConsoleGlobalSettings(settings, 0);
        settings.m_strUserName = "alice";
        settings.m_strDatabaseFileName = "survey.db";
        const CString path = SystemPathToAnsi(vkn.string()).c_str();
        {
            // Declared before the archive and so destroyed after it. The block closes the file
            // before its path is entered in the registry.
            CFile file(path, CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            int state = eFileStateCurrent;
            StoreConsoleGlobalSettings(ar, settings, state);
            ar.Close();
        }
        CVYKRegistry(0, 0, HKEY_CURRENT_USER).WriteCString(CProjectSettings::SettingsFileValueName, path);
    }
    // The sets folder and the paths built from it use backslashes, while the file system calls of
    // the tests need slashes: "\\Survey\\" within a path becomes "/Survey/".
    static fs::path SystemPath(const CString& path)
    {
        std::string text = path.Str();
        for (char& c : text)
            if (c == '\\')
                c = '/';
        return fs::path(text);
    }

    // The open set "Survey" with Bridge (Navigation, active) and Sonar (Echosounder, inactive).
    void OpenSurvey()
    {
        m_set = dm::CSet("Survey", "survey.db", true);
        m_set.AddOrUpdateDisplay(dm::CDisplay(12, "Bridge", true, true));
        m_set.AddOrUpdateDisplay(dm::CDisplay(7, "Sonar", false, true));
        // Saved as well as kept in memory, since the combo box lists the sets of the folder. A
        // failing ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(m_set.Save(m_setsFolder + "\\", true));
    }
    // Builds the dialog on the fixture's members. It works on m_set itself, so a change made by
    // the test reaches the dialog and a command of the dialog shows in m_set. A test that opens
    // twice resets m_dialog first, because the assignment would build the new dialog while the old
    // one still stands.
    TestDisplayManager& Open()
    {
        m_dialog = std::make_unique<TestDisplayManager>(
            dm::CDiaDisplayManager::IData(m_set, m_available, m_options, *m_project, m_templateDb), nullptr);
        // Set before Create, so that no modal dialog waits for a user: its template id is recorded
        // and m_modalAnswer plays the user's part. Without an answer function the dialog counts as
        // cancelled.
        m_dialog->SetModalRun([this](CDialog& dialog) {
            m_modalRuns.push_back(dialog.GetTemplateId());
            return m_modalAnswer ? m_modalAnswer(dialog) : INT_PTR(IDCANCEL);
        });
        m_dialog->Create();
        return *m_dialog;
    }
    int RowOf(const char* title) const
    {
        // Searched afresh at each call, since the list may be refilled between two looks. The
        // comparison is exact, and an unlisted title gives -1.
        QTreeWidget* list = m_dialog->List();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == QString::fromLatin1(title))
                return i;
        return -1;
    }
    void SelectRow(const char* title)
    {
        // The title must be in the list: for -1 topLevelItem returns null, and the calls below
        // need a real row.
        QTreeWidgetItem* row = m_dialog->List()->topLevelItem(RowOf(title));
        m_dialog->List()->setCurrentItem(row);
        row->setSelected(true);
    }
    std::vector<std::string> PaneTexts(int group) const
    {
        std::vector<std::string> texts;
        Vyk::UI::CDirectUIGroup* g = m_dialog->TaskPane()->GetGroup(group);
        // A group that does not exist gives an empty list of texts, so a comparison fails with a
        // readable message instead of a crash.
        for (int i = 0; g != nullptr && i < g->GetItemCount(); ++i)
            texts.push_back(g->GetItem(i)->GetText().Str());
        return texts;
    }

    fs::path m_dir;
    std::unique_ptr<CProjectSettings> m_project;
    CString m_setsFolder;
    CString m_templateDb = "survey.db";
    dm::CAvailableDisplays m_available;
    sDisplayManagerOptions m_options;
    dm::CSet m_set;
    std::unique_ptr<TestDisplayManager> m_dialog;
    std::vector<sBox> m_boxes;
    std::deque<int> m_answers;
    std::vector<UINT> m_modalRuns; // the templates run
    // Acts on the modal dialog as a user would and returns its result. Tests set it before the
    // command that opens the dialog.
    std::function<INT_PTR(CDialog&)> m_modalAnswer;
};

TEST_F(DisplayManagerTest, ComboListsTheSetsAndNoneClosesThroughTheHost)
{
    OpenSurvey();
    dm::CSet other("Harbour", "", false);
    ASSERT_TRUE(other.Save(m_setsFolder + "\\", true));
    TestDisplayManager& dialog = Open();
    QComboBox* combo = dialog.SetCombo();
    // The two saved sets and "<None>" make three entries.
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "<None>");
    EXPECT_EQ(combo->currentText(), "Survey");

    // The host declines (as when No is answered to string 6041).
    dialog.selectSet = [](const CString&) { return false; };
    combo->setCurrentIndex(0);
    dialog.OnSetComboChanged();
    // One choice puts one question to the host; the empty name is what "<None>" stands for.
    ASSERT_EQ(dialog.selected.size(), 1u);
    EXPECT_EQ(dialog.selected[0], "");
    // A declined change puts the combo box back on the set that is still open.
    EXPECT_EQ(combo->currentText(), "Survey");

    // It accepts: the set is closed and the list goes.
    dialog.selectSet = [this](const CString&) {
        // The accepting host closes the set itself and counts the change. The dialog has to take
        // over that count, or its timer would treat its own request as news; the last check of the
        // test compares the two.
        m_set.Clear();
        m_set.IncrementChangeCounter();
        return true;
    };
    combo->setCurrentIndex(0);
    dialog.OnSetComboChanged();
    EXPECT_TRUE(dialog.List()->isHidden());
    // The label goes as well: it speaks of an open set without displays, not of no set.
    EXPECT_TRUE(dialog.EmptyLabel()->isHidden());
    EXPECT_EQ(dialog.Protocol().GetLastSeen(), m_set.GetChangeCounter());
}

// Wheel notches over the set combo never switch or close the set.
TEST_F(DisplayManagerTest, WheelOverTheSetComboLeavesTheSet)
{
    OpenSurvey();
    dm::CSet other("Harbour", "", false);
    ASSERT_TRUE(other.Save(m_setsFolder + "\\", true));
    TestDisplayManager& dialog = Open();
    QComboBox* combo = dialog.SetCombo();
    ASSERT_EQ(combo->currentText(), "Survey");
    const QPointF at(combo->width() / 2.0, combo->height() / 2.0);
    // Tried first without and then with the keyboard focus, since either state could let the wheel
    // through.
    for (const bool focused : {false, true}) {
        if (focused)
            combo->setFocus();
        // One notch is 120. A combo box that followed these would stand at most on its last index
        // 2 after the two notches down, and three up would bring it to entry 0, "<None>". So it
        // could not be back on "Survey" by chance.
        for (const int delta : {-120, -120, 120, 120, 120}) {
            QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(combo, &wheel);
        }
        EXPECT_EQ(combo->currentText(), "Survey") << focused;
        EXPECT_TRUE(dialog.selected.empty()) << focused;
    }
}

TEST_F(DisplayManagerTest, ListShowsLabelRowsOrNothing)
{
    // The cases tell three kinds of emptiness apart: no set shows neither list nor label, a set
    // without displays shows the label, and a set whose displays all lack programs shows a list
    // with no rows.
    struct Case
    {
        const char* name;
        bool open;
        std::vector<int> kinds; // displays of the set
        bool listShown;
        bool labelShown;
        int rows;
    } cases[] = {
        {"no set", false, {}, false, false, 0},
        {"empty set", true, {}, false, true, 0},
        {"all unavailable", true, {2, 3}, true, false, 0},
        {"two available", true, {12, 7}, true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty name with open false gives the state of no selected set.
        m_set = dm::CSet(c.open ? "Survey" : "", "", c.open);
        int n = 0;
        for (int kind : c.kinds) {
            dm::CDisplay display(kind, CString("D") + CString(std::to_string(++n).c_str()), true, true);
            m_set.AddOrUpdateDisplay(display);
        }
        // The displays are built as available; this corrects them by the programs found. Kinds 2
        // and 3 drop out, 12 and 7 stay and give the two rows.
        m_set.UpdateAvailability(m_available);
        TestDisplayManager& dialog = Open();
        EXPECT_EQ(!dialog.List()->isHidden(), c.listShown);
        EXPECT_EQ(!dialog.EmptyLabel()->isHidden(), c.labelShown);
        if (c.labelShown) {
            EXPECT_EQ(dialog.EmptyLabel()->text(), "<Empty Set>");
        }
        EXPECT_EQ(dialog.List()->topLevelItemCount(), c.rows);
        // Destroyed within the round, so that the next Open does not build its dialog beside this
        // one.
        m_dialog.reset();
    }
}

TEST_F(DisplayManagerTest, ResizeStopsAtTheLeastSize)
{
    OpenSurvey();
    TestDisplayManager& dialog = Open();
    // Shrunk as far as it goes, every control still shows: the combo and
    // the list right of the task pane, the buttons below it.
    dialog.resize(150, 250);
    // The size asked for, 150 by 250, lies below the least size in both directions, so the dialog
    // must have stopped the shrinking itself.
    EXPECT_GE(dialog.width(), 200);
    EXPECT_GE(dialog.height(), 300);
    const QRect pane = dialog.TaskPane()->geometry();
    for (QWidget* control : {static_cast<QWidget*>(dialog.SetCombo()), static_cast<QWidget*>(dialog.List())}) {
        EXPECT_GT(control->geometry().left(), pane.right());
        EXPECT_GE(control->width(), 8 * dialog.fontMetrics().averageCharWidth());
        EXPECT_LE(control->geometry().right(), dialog.width());
    }
    EXPECT_GE(dialog.List()->height(), 3 * dialog.fontMetrics().height());
    // The list follows the right and bottom edges.
    dialog.resize(700, 600);
    const QRect list = dialog.List()->geometry();
    const QRect combo = dialog.SetCombo()->geometry();
    EXPECT_NEAR(list.right(), combo.right(), 1);
    EXPECT_GT(list.bottom(), 450);
    EXPECT_GT(combo.right(), 600);
    // The pane keeps its template width of 137 dialog units, converted with the dialog's font,
    // while the list takes up the extra room.
    EXPECT_EQ(dialog.TaskPane()->width(), gui::MapDialogRect(QRect(4, 9, 137, 255), dialog.font()).width());
}

TEST_F(DisplayManagerTest, WorkerChangeClearsTheBoxAtTheNextTick)
{
    OpenSurvey();
    TestDisplayManager& dialog = Open();
    ASSERT_EQ(dialog.List()->topLevelItem(RowOf("Bridge"))->checkState(0), Qt::Checked);
    {
        // The display's own user closed it: the worker marks it and counts.
        std::lock_guard lock(dialog.mutex);
        // Done as a worker does it: under the dialog's lock, and with the counter raised. The
        // raised counter is how the dialog's timer learns that the set is no longer what it last
        // showed.
        m_set.FindDisplay("Bridge", 12)->active = false;
        m_set.IncrementChangeCounter();
    }
    const auto start = std::chrono::steady_clock::now();
    // No refresh is called here; the running events must bring the timer's tick. The row is looked
    // up again in each round because a refresh may replace it.
    ASSERT_TRUE(WaitFor([&] { return dialog.List()->topLevelItem(RowOf("Bridge"))->checkState(0) == Qt::Unchecked; }));
    (void)start;
    // With the count taken over, the next tick finds nothing new.
    EXPECT_EQ(dialog.Protocol().GetLastSeen(), m_set.GetChangeCounter());
    // The correction is no click: the display stays as the worker left it.
    EXPECT_FALSE(m_set.FindDisplay("Bridge", 12)->active);
}

TEST_F(DisplayManagerTest, CheckBoxAndDoubleClickChangeTheSetOnce)
{
    OpenSurvey();
    TestDisplayManager& dialog = Open();
    // Taken after opening, so the sums below count only what the test itself sets off.
    const int before = m_set.GetChangeCounter();
    // Setting the check state makes the list report a changed item just as a click on the box
    // does, so this runs the dialog's own handling.
    dialog.List()->topLevelItem(RowOf("Sonar"))->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(m_set.FindDisplay("Sonar", 7)->active);
    EXPECT_EQ(m_set.GetChangeCounter(), before + 1);
    // Its own change is no news to its timer.
    EXPECT_EQ(dialog.Protocol().GetLastSeen(), m_set.GetChangeCounter());

    SelectRow("Bridge");
    // A double click toggles: Bridge is active at the start and is closed by it.
    dialog.OnRowDoubleClicked();
    EXPECT_FALSE(m_set.FindDisplay("Bridge", 12)->active);
    EXPECT_EQ(m_set.GetChangeCounter(), before + 2);
    EXPECT_EQ(dialog.List()->topLevelItem(RowOf("Bridge"))->checkState(0), Qt::Unchecked);

    // A refused lock changes nothing.
    dialog.refuseLock = true;
    SelectRow("Bridge");
    dialog.OnRowDoubleClicked();
    // Without the refusal this second double click would have made Bridge active again, so the
    // unchanged flag shows that the lock is asked before the set is touched.
    EXPECT_FALSE(m_set.FindDisplay("Bridge", 12)->active);
    EXPECT_EQ(m_set.GetChangeCounter(), before + 2);
    // The refusal is silent; no message box tells of it.
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(DisplayManagerTest, TaskPaneFollowsTheSelectedDisplay)
{
    OpenSurvey();
    // State 2 is the one the Minimize command sets. Given before Open, it makes the pane offer
    // Restore and Maximize but not Minimize.
    m_set.FindDisplay("Bridge", 12)->state = 2;
    TestDisplayManager& dialog = Open();
    SelectRow("Bridge");
    ASSERT_EQ(dialog.TaskPane()->GetGroupCount(), 3);
    EXPECT_EQ(dialog.TaskPane()->GetGroupTitle(0), "Tasks");
    EXPECT_EQ(PaneTexts(0), (std::vector<std::string>{"Manage Sets", "Add Display", "Import Display",
                                                      "Change Options", "Save Layout"}));
    // The controller's host: only the survey log editor, switched off.
    EXPECT_EQ(PaneTexts(1), (std::vector<std::string>{"Survey Log Editor Display"}));
    EXPECT_EQ(dialog.TaskPane()->GetGroup(1)->GetItem(0)->GetImage(), 4);
    EXPECT_EQ(dialog.TaskPane()->GetGroupTitle(2), "Display 'Bridge'");
    EXPECT_EQ(PaneTexts(2), (std::vector<std::string>{GetDisplayKindCaption(12).Str(), "Restore", "Maximize", "Remove",
                                                      "Rename", "Clone"}));
    SelectRow("Sonar");
    EXPECT_EQ(dialog.TaskPane()->GetGroupTitle(2), "Display 'Sonar'");
    // Sonar is inactive, so the pane offers no show states for it, only the commands that work on
    // a closed display.
    EXPECT_EQ(PaneTexts(2), (std::vector<std::string>{GetDisplayKindCaption(7).Str(), "Remove", "Rename", "Clone"}));
}

TEST_F(DisplayManagerTest, CoreDisplaysOfTheSecondConstructor)
{
    // This constructor takes two more numbers, both 0 here, and its task pane lists the time
    // synchronization display beside the survey log editor.
    m_dialog = std::make_unique<TestDisplayManager>(
        dm::CDiaDisplayManager::IData(m_set, m_available, m_options, *m_project, m_templateDb), 0, 0, nullptr);
    m_dialog->Create();
    EXPECT_EQ(PaneTexts(1), (std::vector<std::string>{"Time Synchronization Display", "Survey Log Editor Display"}));
    // The host's answer becomes the new state: the command sets timeSync to 1 and the picture
    // changes to 12. The survey log editor was not asked for and keeps picture 4, that of a
    // display switched off.
    m_dialog->timeSyncAnswer = true;
    m_dialog->OnCommand(ID_DM_TIME_SYNC_DISPLAY);
    EXPECT_EQ(m_dialog->CoreStates().timeSync, 1);
    EXPECT_EQ(m_dialog->TaskPane()->GetGroup(1)->GetItem(0)->GetImage(), 12);
    EXPECT_EQ(m_dialog->TaskPane()->GetGroup(1)->GetItem(1)->GetImage(), 4);
}

TEST_F(DisplayManagerTest, KeysInsertDeleteAndEnter)
{
    OpenSurvey();
    TestDisplayManager& dialog = Open();
    SelectRow("Sonar");
    // The Delete key asks before it removes. No is the answer, so both displays are still there
    // further down.
    m_answers = {IDNO};
    QTest::keyClick(&dialog, Qt::Key_Delete);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Do you really want to remove the display 'Sonar' ?");
    // Return must not act as a default button that closes the dialog.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(m_set.GetDisplays().size(), 2u);
    // Insert opens Add Display, template 6002. No answer function is set, so the dialog counts as
    // cancelled and nothing is added.
    QTest::keyClick(&dialog, Qt::Key_Insert);
    ASSERT_EQ(m_modalRuns.size(), 1u);
    EXPECT_EQ(m_modalRuns[0], 6002u);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.IsWindowDestroyed());
}

TEST_F(DisplayManagerTest, AddDisplayWithoutASetAsksForANewOne)
{
    // Both names are taken, the second in lower case. "Untitled Set" fails, "Untitled Set1" fails
    // because case is ignored, and "Untitled Set2" is the first free name, which the question must
    // offer.
    dm::CSet taken1("Untitled Set", "", false);
    dm::CSet taken2("untitled set1", "", false);
    ASSERT_TRUE(taken1.Save(m_setsFolder + "\\", true));
    ASSERT_TRUE(taken2.Save(m_setsFolder + "\\", true));
    TestDisplayManager& dialog = Open();
    const int before = m_set.GetChangeCounter();
    m_answers = {IDNO};
    dialog.OnCommand(ID_DM_ADD_DISPLAY);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Currently no active set is selected.\nDo you want to create a new empty set "
                               "'Untitled Set2' and select it?");
    // No ends the whole command: no set is made, the counter stands still and Add Display is not
    // opened.
    EXPECT_TRUE(m_modalRuns.empty());
    EXPECT_FALSE(m_set.IsActive());
    EXPECT_EQ(m_set.GetChangeCounter(), before);

    m_answers = {IDYES};
    dialog.OnCommand(ID_DM_ADD_DISPLAY);
    EXPECT_TRUE(m_set.IsActive());
    EXPECT_EQ(m_set.GetName(), "Untitled Set2");
    EXPECT_EQ(m_set.GetUserName(), "alice");
    EXPECT_EQ(m_set.GetTemplateDb(), "survey.db");
    // One step for the new set. The Add Display dialog that follows is cancelled and adds none.
    EXPECT_EQ(m_set.GetChangeCounter(), before + 1);
    EXPECT_EQ(dialog.SetCombo()->currentText(), "Untitled Set2");
    EXPECT_TRUE(fs::exists(SystemPath(m_setsFolder + "\\Untitled Set2\\" + MakeSetSettingsFileName("Untitled Set2"))));
    // The first command ran no dialog, so this single run belongs to the accepted one: once the
    // set exists, Add Display follows without a further click.
    ASSERT_EQ(m_modalRuns.size(), 1u);
}

TEST_F(DisplayManagerTest, AddDisplayPlacesTheNewDisplayBesideTheDialog)
{
    OpenSurvey();
    // A fixed monitor of 1920 by 1080 makes the expected place independent of the screen the test
    // runs on.
    SetDisplayLayoutProvider([] {
        DisplayLayout layout;
        layout.monitors = {RECT{0, 0, 1920, 1080}};
        layout.primary = SIZE{1920, 1080};
        return layout;
    });
    TestDisplayManager& dialog = Open();
    // At 1500 of 1920 the dialog stands near the right edge; the display is expected to extend to
    // its left and to be anchored right.
    dialog.move(1500, 100);
    m_modalAnswer = [](CDialog& modal) -> INT_PTR {
        auto& add = static_cast<CDiaAddDisplay&>(modal);
        // The dialog is never run here, so its initialisation is asked for before the combo box
        // and the title field are used.
        add.EnsureInitialized();
        const int index = add.KindCombo()->findText(gui::ToQString(GetDisplayKindCaption(12)));
        add.KindCombo()->setCurrentIndex(index);
        add.TitleEdit()->setText(QStringLiteral("Stern"));
        add.OnOK();
        return add.result();
    };
    const int before = m_set.GetChangeCounter();
    dialog.OnCommand(ID_DM_ADD_DISPLAY);
    // The provider is global. It is dropped before the checks, so that a failing ASSERT cannot
    // leave it behind for later tests.
    SetDisplayLayoutProvider(nullptr);
    const dm::CDisplay* added = m_set.FindDisplay("Stern", 12);
    ASSERT_NE(added, nullptr);
    const QRect frame = dialog.frameGeometry();
    // The display reaches from one dialog width left of the dialog to the dialog's right edge and
    // is one and a half times as high. A frame 400 wide and 300 high at x 1500 would give 1100 to
    // 1900 and a height of 450.
    EXPECT_EQ(added->rect.left, frame.left() - frame.width());
    EXPECT_EQ(added->rect.right, frame.left() + frame.width());
    EXPECT_EQ(added->rect.bottom - added->rect.top, frame.height() + frame.height() / 2);
    EXPECT_TRUE(added->anchorRight);
    EXPECT_TRUE(added->available);
    EXPECT_EQ(added->state, 1);
    EXPECT_EQ(m_set.GetChangeCounter(), before + 1);
    EXPECT_EQ(dialog.GetLastKind(), 12);
    EXPECT_GE(RowOf("Stern"), 0);
}

TEST_F(DisplayManagerTest, RenameRefusesAnActiveDisplayAndRenamesTheFile)
{
    OpenSurvey();
    const CString folder = m_setsFolder + "\\Survey\\";
    // Rename has a file to move. The file name is made from title and kind, so a new title means a
    // new file name.
    std::ofstream(SystemPath(folder + MakeDisplaySettingsFileName("Sonar", 7))) << "<x/>";
    TestDisplayManager& dialog = Open();
    SelectRow("Bridge");
    dialog.OnCommand(ID_DM_RENAME);
    // The active display is refused before the rename dialog opens, so the user does not type a
    // title in vain.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Active Display may not be renamed. Please close display first before renaming.");
    EXPECT_TRUE(m_modalRuns.empty());

    SelectRow("Sonar");
    m_modalAnswer = [](CDialog& modal) -> INT_PTR {
        auto& edit = static_cast<CDiaEditTitle&>(modal);
        edit.EnsureInitialized();
        edit.TitleEdit()->setText(QStringLiteral("Keel"));
        edit.OnOK();
        return edit.result();
    };
    dialog.OnCommand(ID_DM_RENAME);
    EXPECT_NE(m_set.FindDisplay("Keel", 7), nullptr);
    // The file is moved, not copied: the new name exists and the old one is gone.
    EXPECT_TRUE(fs::exists(SystemPath(folder + MakeDisplaySettingsFileName("Keel", 7))));
    EXPECT_FALSE(fs::exists(SystemPath(folder + MakeDisplaySettingsFileName("Sonar", 7))));
    EXPECT_GE(RowOf("Keel"), 0);
}

TEST_F(DisplayManagerTest, CloneRefusesWithoutSettingsAndCopiesWithThem)
{
    OpenSurvey();
    // Neither of these two has a settings file. The active Alarms is refused with a message, while
    // the inactive Gps still gets the clone dialog.
    m_set.AddOrUpdateDisplay(dm::CDisplay(16, "Gps", false, true));
    m_set.AddOrUpdateDisplay(dm::CDisplay(1, "Alarms", true, true));
    TestDisplayManager& dialog = Open();
    SelectRow("Alarms");
    dialog.OnCommand(ID_DM_CLONE);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Can not clone display settings for display 'Alarms' because the xml file was not "
                               "found.\nPlease close active display before cloning it.");
    EXPECT_TRUE(m_modalRuns.empty());
    SelectRow("Gps");
    dialog.OnCommand(ID_DM_CLONE);
    ASSERT_EQ(m_modalRuns.size(), 1u);
    EXPECT_EQ(m_modalRuns[0], 6005u);

    // Bridge with its settings file and registry key: proposed name taken as is.
    const CString folder = m_setsFolder + "\\Survey\\";
    std::ofstream(SystemPath(folder + MakeDisplaySettingsFileName("Bridge", 12))) << "<bridge/>";
    // The registry key is built from the kind's caption and the display's title, so the copy needs
    // a key of its own under the new title; the end of the test reads the value there.
    CVYKRegistry(GetDisplayKindCaption(12), "Bridge", 2, 2).WriteCString("Zoom", "4");
    // A known rectangle makes the shift of the copy visible: left goes from 100 to 120 and bottom
    // from 500 to 520.
    m_set.FindDisplay("Bridge", 12)->rect = RECT{100, 100, 400, 500};
    SelectRow("Bridge");
    QString proposed;
    m_modalAnswer = [&proposed](CDialog& modal) -> INT_PTR {
        auto& clone = static_cast<CDiaCloneDisplay&>(modal);
        clone.EnsureInitialized();
        // Read before OK and left as it is, so this is the title the copy must get.
        proposed = clone.TitleEdit()->text();
        clone.OnOK();
        return clone.result();
    };
    const int before = m_set.GetChangeCounter();
    dialog.OnCommand(ID_DM_CLONE);
    EXPECT_EQ(proposed, "Cloned From Bridge");
    const dm::CDisplay* copy = m_set.FindDisplay("Cloned From Bridge", 12);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->rect.left, 120);
    EXPECT_EQ(copy->rect.bottom, 520);
    EXPECT_TRUE(copy->active); // the source's launch state
    EXPECT_EQ(m_set.GetChangeCounter(), before + 1);
    std::ifstream in(SystemPath(folder + MakeDisplaySettingsFileName("Cloned From Bridge", 12)));
    // The settings are copied unchanged into a file named after the new title.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<bridge/>");
    CString zoom;
    EXPECT_TRUE(CVYKRegistry(GetDisplayKindCaption(12), "Cloned From Bridge", 2, 2).ReadCString("Zoom", zoom));
    EXPECT_EQ(zoom, "4");
}

TEST_F(DisplayManagerTest, ImportCopiesADisplayOfAnotherSetUnlessItIsGone)
{
    OpenSurvey();
    dm::CSet harbour("Harbour", "", false);
    harbour.AddOrUpdateDisplay(dm::CDisplay(7, "Depth", false, true));
    ASSERT_TRUE(harbour.Save(m_setsFolder + "\\", true));
    const CString harbourFolder = m_setsFolder + "\\Harbour\\";
    std::ofstream(SystemPath(harbourFolder + MakeDisplaySettingsFileName("Depth", 7))) << "<depth/>";
    TestDisplayManager& dialog = Open();
    bool removeFirst = true;
    // The captures are references, so the same answer reads the current value of removeFirst at
    // each run and serves both passes.
    m_modalAnswer = [&](CDialog& modal) -> INT_PTR {
        auto& import = static_cast<CDiaCloneFromSet&>(modal);
        import.EnsureInitialized();
        import.SetCombo()->setCurrentIndex(import.SetCombo()->findText(QStringLiteral("Harbour")));
        import.TitleEdit()->setText(QStringLiteral("Harbour Depth"));
        if (removeFirst) {
            // Gone from its set while the dialog was open.
            fs::remove(SystemPath(harbourFolder + MakeSetSettingsFileName("Harbour")));
            // The set itself stays, saved again without its display. The open dialog still lists
            // Depth from before, so OK goes through with a choice that no longer exists.
            dm::CSet empty("Harbour", "", false);
            EXPECT_TRUE(empty.Save(m_setsFolder + "\\", true));
        }
        import.OnOK();
        return import.result();
    };
    const int before = m_set.GetChangeCounter();
    dialog.OnCommand(ID_DM_IMPORT_DISPLAY);
    // The command looks again at the source set after OK. With the display gone it ends quietly:
    // still two displays, no counted change and no message.
    EXPECT_EQ(m_set.GetDisplays().size(), 2u);
    EXPECT_EQ(m_set.GetChangeCounter(), before);
    EXPECT_TRUE(m_boxes.empty());

    // Back in its set: imported under the new title with its settings file.
    ASSERT_TRUE(harbour.Save(m_setsFolder + "\\", true));
    // From now on the answer leaves the source set alone.
    removeFirst = false;
    dialog.OnCommand(ID_DM_IMPORT_DISPLAY);
    const dm::CDisplay* imported = m_set.FindDisplay("Harbour Depth", 7);
    ASSERT_NE(imported, nullptr);
    EXPECT_TRUE(imported->available);
    // Compared with the count from before the first attempt, which shows that only the successful
    // import was counted.
    EXPECT_EQ(m_set.GetChangeCounter(), before + 1);
    EXPECT_TRUE(fs::exists(SystemPath(m_setsFolder + "\\Survey\\" + MakeDisplaySettingsFileName("Harbour Depth", 7))));
    EXPECT_GE(RowOf("Harbour Depth"), 0);
}

// Under a thick window frame (8-pixel borders, a 34-pixel title bar) at a
// 13 pt desktop font the first opening stands whole inside an 800x600
// screen, Close and Help in sight. It was fitted under a guessed title bar
// only: 800x576, Close and Help half cut.
TEST_F(DisplayManagerTest, UnderAThickFrameTheFirstOpeningIsWholeOnASmallScreen)
{
    // The place the dialog has to fit into, without panels and docks. A wide screen would hold the
    // dialog without any fitting, so the test insists on a width of at most 800.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The platform's 800x800 screen here; 800x600 in the small-screen run.
    ASSERT_LE(area.width(), 800);
    // Both scopes start before Open, so that the dialog is laid out in the larger font and meets
    // the thick frame at its very first showing.
    const gui_testing::DesktopFontScope desktop(13);
    const gui_testing::ThickFrameScope thick;
    OpenSurvey();
    TestDisplayManager& dialog = Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Measured only once the frame is there; before that the margins are not known and the title
    // bar would be left out of the check.
    const QRect frame = gui_testing::FrameOnceFramed(dialog);
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height();
    // Each button out of sight becomes a failure of its own, so one run names them all.
    for (const std::string& fault : gui_testing::ButtonsOutOfSight(dialog))
        ADD_FAILURE() << fault;
}

TEST_F(DisplayManagerTest, PlacementIsKeptEvenWhenSmaller)
{
    OpenSurvey();
    TestDisplayManager& dialog = Open();
    // Smaller than the template, though not below the least size.
    const QSize small = dialog.minimumSize() + QSize(10, 10);
    // If the size were not below the opening size, a restored dialog could not be told from one
    // opened afresh.
    ASSERT_LT(small.width(), dialog.width());
    dialog.resize(small);
    dialog.move(40, 50);
    dialog.OnCancel();
    EXPECT_FALSE(dialog.isVisible());
    // The timer must end with the closing, or it would go on looking at the set for a hidden
    // dialog.
    EXPECT_FALSE(dialog.IsTimerActive());
    m_dialog.reset();
    // A new object: it can know the smaller size only from what the first one stored when it was
    // closed.
    TestDisplayManager& again = Open();
    // Restored all the same (the frame's margins aside).
    EXPECT_NEAR(again.width(), small.width(), 8);
    EXPECT_NEAR(again.height(), small.height(), 8);
}

// Opened and closed ten times, the display manager stands where its frame
// was left, whole inside the available area. Its placement is restored
// before it is shown, when the frame's margins are not known: the frame was
// taken for the client area and the dialog grew by its margins at every
// opening.
TEST_F(DisplayManagerTest, TenOpeningsLeaveTheFrameWhereItWas)
{
    OpenSurvey();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QRect left;
    // Round 0 sets the frame to compare with and ten more rounds follow. A growth of a few pixels
    // at each opening fails from round 1 on.
    for (int opening = 0; opening <= 10; ++opening) {
        SCOPED_TRACE(opening);
        TestDisplayManager& dialog = Open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // With empty margins the frame and the client area would be the same, and confusing the
        // two would go unnoticed.
        ASSERT_FALSE(gui::FrameMargins(dialog).isNull());
        const QRect frame = dialog.geometry().marginsAdded(gui::FrameMargins(dialog));
        if (opening == 0)
            left = frame;
        EXPECT_EQ(frame, left) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_TRUE(area.contains(frame));
        dialog.OnCancel();
        // The next round must start from the stored placement alone, with no dialog left from this
        // one.
        m_dialog.reset();
    }
}

TEST_F(DisplayManagerTest, ClosingPostsTheCloseTimerOnce)
{
    OpenSurvey();
    // The close timer is posted to the parent, so this test needs one; Open passes none.
    QWidget parent;
    m_dialog = std::make_unique<TestDisplayManager>(
        dm::CDiaDisplayManager::IData(m_set, m_available, m_options, *m_project, m_templateDb), &parent);
    m_dialog->Create();
    m_dialog->close();
    ASSERT_EQ(m_dialog->posted.size(), 1u); // no main window in this test
    EXPECT_EQ(m_dialog->posted[0].first, &parent);
    EXPECT_EQ(m_dialog->posted[0].second, 1000u);
    // The close has already posted the timer, and destroying the window afterwards must not post
    // it again.
    m_dialog->DestroyWindow();
    EXPECT_EQ(m_dialog->posted.size(), 1u);
    // The parent is a local of this test. The dialog has to go before it, or Qt would delete the
    // child along with its parent and m_dialog would delete it a second time.
    m_dialog.reset();
}

TEST_F(DisplayManagerTest, DestroyingEndsTheSetManagementFirst)
{
    OpenSurvey();
    TestDisplayManager& dialog = Open();
    // A value that is no button id, so a result that was never set cannot pass for Cancel.
    int result = -1;
    m_modalAnswer = [&](CDialog& modal) -> INT_PTR {
        EXPECT_EQ(dialog.ManageSetsDialog(), &modal);
        modal.show();
        // The owner is destroyed from within the inner dialog's modal run. The inner dialog must
        // be ended first, and its result, read straight afterwards, has to be Cancel already.
        dialog.DestroyWindow();
        result = modal.result();
        return modal.result();
    };
    dialog.OnManageSets();
    EXPECT_EQ(result, IDCANCEL);
    // DestroyWindow leaves the object itself to m_dialog, so OnManageSets can return into it and
    // it can still be asked here.
    EXPECT_EQ(dialog.ManageSetsDialog(), nullptr);
    EXPECT_TRUE(dialog.IsWindowDestroyed());
}

TEST_F(DisplayManagerTest, SaveLayoutReportsTheFolderOrTheFailurePath)
{
    OpenSurvey();
    TestDisplayManager& dialog = Open();
    dialog.OnCommand(ID_DM_SAVE_LAYOUT);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Set 'Survey' settings are stored in folder:\n" + m_setsFolder.Str());
    // The mask 0xF0 keeps the icon bits of the style, so the buttons do not matter to the
    // comparison.
    EXPECT_EQ(m_boxes[0].style & 0xF0u, UINT(MB_ICONINFORMATION));

    // A folder where the set file belongs: the save fails at that path.
    const CString file = m_setsFolder + "\\Survey\\" + MakeSetSettingsFileName("Survey");
    // A folder in the file's place makes the write fail for any user; taking away the write
    // permission would not stop the superuser.
    fs::remove(SystemPath(file));
    fs::create_directories(SystemPath(file));
    dialog.OnCommand(ID_DM_SAVE_LAYOUT);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1].text, "Storage of 'Survey' failed, error occurred at:\n" + file.Str());
    EXPECT_EQ(m_boxes[1].style & 0xF0u, UINT(MB_ICONERROR));
}

TEST_F(DisplayManagerTest, SaveLayoutFailureNamesAReadOnlyFile)
{
    const CString file = CString(SystemPathToAnsi((m_dir / "Settings.Displays.Survey.xml").string()).c_str());
    std::ofstream(SystemPath(file)) << "<x/>";
    EXPECT_FALSE(dm::IsPathReadOnly(file));
    // Mode 0444 leaves the right to read and takes the right to write from everyone.
    ASSERT_EQ(::chmod(SystemPath(file).c_str(), 0444), 0);
    EXPECT_TRUE(dm::IsPathReadOnly(file));
    // The hint comes as a further line after the path, which stays the same as in the message
    // without it.
    EXPECT_EQ(dm::MakeSaveLayoutFailure("Survey", file, dm::IsPathReadOnly(file)).Str(),
              "Storage of 'Survey' failed, error occurred at:\n" + file.Str() + "\nFile is read-only");
    // Without a path there is nothing to be read-only, so no hint is given for it.
    EXPECT_FALSE(dm::IsPathReadOnly(""));
}

TEST_F(DisplayManagerTest, ShowStatesChangeOnlyWhatDiffers)
{
    OpenSurvey();
    TestDisplayManager& dialog = Open();
    SelectRow("Bridge");
    const int before = m_set.GetChangeCounter();
    dialog.OnCommand(ID_DM_MINIMIZE);
    EXPECT_EQ(m_set.FindDisplay("Bridge", 12)->state, 2);
    EXPECT_EQ(m_set.GetChangeCounter(), before + 1);
    // The display is in state 2 already, so the repeated command changes nothing and does not
    // count.
    dialog.OnCommand(ID_DM_MINIMIZE);
    EXPECT_EQ(m_set.GetChangeCounter(), before + 1);
    // Entry 0 is the kind's caption; the first command after it is now Restore.
    EXPECT_EQ(PaneTexts(2)[1], "Restore");
    // An inactive display has no show state to change.
    SelectRow("Sonar");
    dialog.OnCommand(ID_DM_MAXIMIZE);
    // State 1 is the one it had from the start.
    EXPECT_EQ(m_set.FindDisplay("Sonar", 7)->state, 1);
    EXPECT_EQ(m_set.GetChangeCounter(), before + 1);
}

TEST_F(DisplayManagerTest, RemoveAsksThenDeletesTheDisplaysFiles)
{
    OpenSurvey();
    const CString folder = m_setsFolder + "\\Survey\\";
    const fs::path settings = SystemPath(folder + MakeDisplaySettingsFileName("Bridge", 12));
    std::ofstream(settings) << "<x/>";
    TestDisplayManager& dialog = Open();
    SelectRow("Bridge");
    // Both answers are laid out at once: the first Remove takes No, the second takes Yes.
    m_answers = {IDNO, IDYES};
    dialog.OnCommand(ID_DM_REMOVE);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Do you really want to remove active display 'Bridge' ?");
    EXPECT_TRUE(fs::exists(settings));
    // Taken after the declined attempt, so the single step below belongs to the removal.
    const int before = m_set.GetChangeCounter();
    dialog.OnCommand(ID_DM_REMOVE);
    EXPECT_EQ(m_set.FindDisplay("Bridge", 12), nullptr);
    EXPECT_FALSE(fs::exists(settings));
    EXPECT_EQ(m_set.GetChangeCounter(), before + 1);
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 1);
}

TEST_F(DisplayManagerTest, RemoveDeletesLayoutFilesAndTheOlderRegistryKey)
{
    OpenSurvey();
    m_set.AddOrUpdateDisplay(dm::CDisplay(27, "Cloud", false, true));
    const CString folder = m_setsFolder + "\\Survey\\";
    const fs::path layout = SystemPath(folder + MakeLayoutFileName("Cloud", 27, "Main"));
    // "Cloudy" begins with "Cloud", so a match on the mere beginning of the title would delete
    // this file too. It must survive.
    const fs::path other = SystemPath(folder + MakeLayoutFileName("Cloudy", 27, "Main"));
    std::ofstream(layout) << "<layout/>";
    std::ofstream(other) << "<layout/>";
    const CString key = GetDisplayKindCaption(27) + "\\Cloud";
    CVYKRegistry(key, 2, 2).WriteCString("Points", "many");
    // Proves that the key is there before the removal; without this the last check would hold even
    // if nothing had been deleted.
    ASSERT_TRUE(RegistryKeyExists(key.GetString(), 2, 2));
    TestDisplayManager& dialog = Open();
    SelectRow("Cloud");
    m_answers = {IDYES};
    dialog.OnCommand(ID_DM_REMOVE);
    EXPECT_EQ(m_set.FindDisplay("Cloud", 27), nullptr);
    EXPECT_FALSE(fs::exists(layout));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_FALSE(RegistryKeyExists(key.GetString(), 2, 2));
}

} // namespace dm_dialog_testing
