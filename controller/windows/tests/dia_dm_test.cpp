// The controller's display manager: opened by command 32825 over the main
// window, closed by its own window or by a lost connection, with the
// document's lock and set behind it.
#include "controller/windows/dia_dm.h"
#include "controller/windows/main_frame.h"

#include "controller/controller_settings.h"
#include "controller/tests/tallyvane_test_support.h"
#include "controller/tests/worker_test_support.h"
#include "controller/windows/dialogs.h"
#include "display_manager/dialogs/dia_manage_sets.h"
#include "display_manager/dialogs/dia_title_dialogs.h"
#include "display_manager/dialogs/dm_resources.h"
#include "display_manager/dm_strings.h"
#include "display_manager/set_storage.h"
#include "ipc/ipc_event.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/tests/front_window_probe.h"
#include "platform/gui/window_stack.h"
#include "platform/kernel/process.h"
#include "settings/vyk_registry.h"
#include "ui/notifications_dialog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace tallyvane_dia_dm_test {

using tallyvane::CDiaDM;
using tallyvane::CMainFrame;
using namespace std::chrono_literals;

template <typename F>
bool WaitUntil(F cond, std::chrono::seconds limit = 30s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Outside an event loop the test runs the deferred deletions itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// While it lives, for a test that runs the program's close: the test's
// folder is the current one (the close removes "Session.vyk" from it), the
// Display Manager's boxes answer yes and the display programs are those of
// programs.
class ProgramRunScope
{
public:
    ProgramRunScope(const std::filesystem::path& folder, const std::filesystem::path& programs)
    {
        ::setenv("VYK_DISPLAY_DIR", programs.c_str(), 1);
        SetDmMessageFunction([](const CString&, const CString&, UINT, QWidget*) { return IDYES; });
        std::filesystem::current_path(folder);
    }
    ~ProgramRunScope()
    {
        std::filesystem::current_path(m_previous);
        SetDmMessageFunction({});
        ::unsetenv("VYK_DISPLAY_DIR");
    }
    ProgramRunScope(const ProgramRunScope&) = delete;
    ProgramRunScope& operator=(const ProgramRunScope&) = delete;

private:
    std::filesystem::path m_previous = std::filesystem::current_path();
};

class DisplayManagerHostTest : public tallyvane_testing::DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        if (HasFatalFailure())
            return;
        RegisterDisplayManagerStringResources();
        m_registry = std::make_unique<CVYKRegistry>(kControllerApplicationName, kControllerRegistryProduct,
                                                    kControllerRegistryComponent);
        m_duties = std::make_unique<CMainFrameDuties>(*m_document, nullptr);
        m_frame = std::make_unique<CMainFrame>(*m_duties, *m_registry);
        m_frame->SetModalRun([this](CDialog& dialog) -> INT_PTR {
            return m_modal ? m_modal(dialog) : INT_PTR(IDCANCEL);
        });
        State().m_displaySettingsReceived = 1;
        tallyvane_testing::StoreKnownComputation();
        State().m_socketResetInProgress = 0;
        // The open set "Survey" with a running navigation display.
        dm::CSet& set = *m_document->GetActiveSet();
        set = dm::CSet("Survey", "", true);
        set.AddOrUpdateDisplay(dm::CDisplay(12, "Bridge", true, true));
        ASSERT_TRUE(set.Save(m_document->GetDisplaySetsFolder() + "\\", true));
    }
    void TearDown() override
    {
        m_frame.reset();
        m_duties.reset();
        m_registry.reset();
        State().m_displaySettingsReceived = 0;
        State().m_currentComputationKnown = 0;
        DocumentFixture::TearDown();
    }
    CDiaDM* Dialog() const { return m_frame->findChild<CDiaDM*>(); }
    // A start as the program makes it, from the registry and the sets folder:
    // document, frame and window; the server's first Display Settings unless
    // the link is to come up later.
    void StartAsTheProgram(bool linkUp = true)
    {
        m_document = std::make_unique<CTallyvaneDoc>(false);
        ASSERT_TRUE(m_document->LoadProject());
        m_duties = std::make_unique<CMainFrameDuties>(*m_document, nullptr);
        m_frame = std::make_unique<CMainFrame>(*m_duties, *m_registry);
        m_frame->SetModalRun([this](CDialog& dialog) -> INT_PTR {
            return m_modal ? m_modal(dialog) : INT_PTR(IDCANCEL);
        });
        State().m_displaySettingsReceived = linkUp ? 1 : 0;
        State().m_socketResetInProgress = 0;
        tallyvane_testing::StoreKnownComputation();
        if (linkUp)
            ASSERT_TRUE(m_document->OnFirstDisplaySettings());
    }
    // The window closes (the active-set file, the settings), then the
    // document goes (its set).
    void CloseAsTheProgram()
    {
        if (m_frame)
            m_frame->close();
        m_frame.reset();
        m_duties.reset();
        m_document.reset();
    }

    std::unique_ptr<CVYKRegistry> m_registry;
    std::unique_ptr<CMainFrameDuties> m_duties;
    std::unique_ptr<CMainFrame> m_frame;
    std::function<INT_PTR(CDialog&)> m_modal;
};

TEST_F(DisplayManagerHostTest, CommandOpensOnceAndClosingEnablesItAgain)
{
    ASSERT_TRUE(m_document->IsCommandEnabled(ID_DISPLAY_MANAGER));
    EXPECT_TRUE(m_frame->OnCommand(ID_DISPLAY_MANAGER));
    CDiaDM* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(m_document->IsDisplayManagerOpen());
    EXPECT_FALSE(m_document->IsCommandEnabled(ID_DISPLAY_MANAGER));
    EXPECT_FALSE(m_document->IsCommandEnabled(ID_DISPLAY_SET_COMBO));
    EXPECT_FALSE(m_frame->OnCommand(ID_DISPLAY_MANAGER));
    EXPECT_EQ(dialog->SetCombo()->currentText(), "Survey");
    ASSERT_EQ(dialog->List()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog->List()->topLevelItem(0)->checkState(0), Qt::Checked);

    // The check box goes through the document's lock into its set.
    const int before = m_document->GetActiveSet()->GetChangeCounter();
    dialog->List()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(m_document->GetActiveSet()->FindDisplay("Bridge", 12)->active);
    EXPECT_EQ(m_document->GetActiveSet()->GetChangeCounter(), before + 1);

    dialog->close();
    ASSERT_TRUE(WaitUntil([&] { return !m_document->IsDisplayManagerOpen(); }));
    EXPECT_TRUE(m_document->IsCommandEnabled(ID_DISPLAY_MANAGER));
    ASSERT_TRUE(WaitUntil([&] { return Dialog() == nullptr; }));
    // A second 1000 finds nothing to let go.
    m_frame->OnTimer(1000);
    EXPECT_FALSE(m_document->IsDisplayManagerOpen());
    EXPECT_TRUE(m_frame->OnCommand(ID_DISPLAY_MANAGER));
    EXPECT_NE(Dialog(), nullptr);
}

TEST_F(DisplayManagerHostTest, HostLockIsTheDocumentMutex)
{
    m_frame->OnCommand(ID_DISPLAY_MANAGER);
    CDiaDM* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    // Another thread holds the mutex: the host waits at most two seconds.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        ASSERT_TRUE(m_document->LockMutex());
        held = true;
        while (!release)
            std::this_thread::sleep_for(5ms);
        m_document->UnlockMutex();
    });
    while (!held)
        std::this_thread::sleep_for(5ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(dialog->Lock());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1900ms);
    release = true;
    holder.join();
    ASSERT_TRUE(dialog->Lock());
    dialog->Unlock();
}

TEST_F(DisplayManagerHostTest, LostConnectionClosesTheDialogBeforeTheSetCloses)
{
    m_frame->OnCommand(ID_DISPLAY_MANAGER);
    CDiaDM* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    // The link going forgets the Display Settings before the id is posted.
    State().m_displaySettingsReceived = 0;
    m_frame->OnTimer(111);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->IsWindowDestroyed());
    EXPECT_FALSE(m_document->IsDisplayManagerOpen());
    EXPECT_FALSE(m_document->GetActiveSet()->IsActive());
    EXPECT_EQ(m_document->GetStartupSet(), "Survey");
    ASSERT_TRUE(WaitUntil([&] { return Dialog() == nullptr; }));
}

TEST_F(DisplayManagerHostTest, LostConnectionDuringSetManagementEndsItFirst)
{
    m_frame->OnCommand(ID_DISPLAY_MANAGER);
    QPointer<CDiaDM> dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    int result = -1;
    m_modal = [&](CDialog& modal) -> INT_PTR {
        EXPECT_NE(qobject_cast<dm::CDiaManageSets*>(&modal), nullptr);
        modal.show();
        State().m_displaySettingsReceived = 0;
        m_document->OnConnectionLost();
        result = modal.result();
        // The dialog's object outlives the run that is still on its stack.
        EXPECT_FALSE(dialog.isNull());
        return result;
    };
    dialog->OnCommand(ID_DM_MANAGE_SETS);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(m_document->IsDisplayManagerOpen());
    ASSERT_TRUE(WaitUntil([&] { return dialog.isNull(); }));
}

// A link loss while a box or dialog of the Display Manager waits closes the
// manager and takes them with it: the command that asked finds its window
// gone and does nothing more, the set is saved as it was, and the program
// runs on. A box went with the manager as its child and was deleted a second
// time when its run returned (SIGSEGV); a dialog stayed open over nothing.
TEST_F(DisplayManagerHostTest, ALinkLossWhileABoxOrDialogWaitsTakesItWithTheManager)
{
    m_frame->setGeometry(20, 20, 600, 500);
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    m_modal = [](CDialog& dialog) { return dialog.DoModal(); };
    InstallDmMessageBoxes();
    auto windowed = std::make_shared<tallyvane::CWindowedNotices>();
    windowed->SetOwner(m_frame.get());
    SetControllerNotices(windowed);
    const CString folder = m_document->GetDisplaySetsFolder() + "\\";
    ASSERT_TRUE(dm::CSet("Harbour", "", false).Save(folder, true));
    // The worker's id for the lost link, handled while the question waits.
    QPointer<QDialog> asked;
    bool wasAsked = false;
    const auto loseTheLink = [&](QDialog* shown) {
        asked = shown;
        if (shown == nullptr)
            return;
        wasAsked = true;
        State().m_displaySettingsReceived = 0;
        m_frame->OnTimer(111);
        QTimer::singleShot(10000, shown, [shown] {
            ADD_FAILURE() << "it stayed";
            shown->done(IDCANCEL);
        });
    };
    struct Case
    {
        const char* name;
        std::function<void(CDiaDM&)> ask;
        // Over the first window shown; the link is lost by default.
        std::function<void(QDialog*)> whenShown;
    } const cases[] = {
        {"Save Layout's answer", [](CDiaDM& manager) { manager.OnCommand(ID_DM_SAVE_LAYOUT); }, {}},
        {"the remove question", [](CDiaDM& manager) { manager.OnCommand(ID_DM_REMOVE); }, {}},
        {"the rename refusal", [](CDiaDM& manager) { manager.OnCommand(ID_DM_RENAME); }, {}},
        {"the clone refusal", [](CDiaDM& manager) { manager.OnCommand(ID_DM_CLONE); }, {}},
        {"the host's question before another set",
         [](CDiaDM& manager) {
             manager.SetCombo()->setCurrentIndex(manager.SetCombo()->findText("Harbour"));
             manager.OnSetComboChanged();
         },
         {}},
        {"Add Display", [](CDiaDM& manager) { manager.OnCommand(ID_DM_ADD_DISPLAY); }, {}},
        {"Change Options", [](CDiaDM& manager) { manager.OnCommand(ID_DM_CHANGE_OPTIONS); }, {}},
        {"the remove question over Manage Sets", [](CDiaDM& manager) { manager.OnCommand(ID_DM_MANAGE_SETS); },
         [&](QDialog* shown) {
             auto* sets = qobject_cast<dm::CDiaManageSets*>(shown);
             ASSERT_NE(sets, nullptr);
             sets->SelectRow("Harbour", dm::kSetColumnName);
             gui_testing::WhenShown(sets, loseTheLink);
             QTimer::singleShot(0, sets, [sets] { sets->OnCommand(dm::CDiaManageSets::kRemoveSet); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The link is up and "Survey" open with its running display.
        State().m_displaySettingsReceived = 1;
        dm::CSet& set = *m_document->GetActiveSet();
        set = dm::CSet("Survey", "", true);
        set.AddOrUpdateDisplay(dm::CDisplay(12, "Bridge", true, true));
        ASSERT_TRUE(m_frame->OnCommand(ID_DISPLAY_MANAGER));
        QPointer<CDiaDM> manager = Dialog();
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(manager.data()));
        // The user's click in the manager.
        manager->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == manager.data(); }, 10000));
        ASSERT_FALSE(manager->SelectedDisplayId().IsEmpty());
        wasAsked = false;
        gui_testing::WhenShown(manager.data(), c.whenShown ? c.whenShown : loseTheLink);
        c.ask(*manager);
        EXPECT_TRUE(wasAsked);
        // Deleted once, by the command that ran it.
        EXPECT_TRUE(asked.isNull());
        EXPECT_FALSE(m_document->IsDisplayManagerOpen());
        EXPECT_FALSE(m_document->GetActiveSet()->IsActive());
        EXPECT_EQ(m_document->GetStartupSet(), "Survey");
        // Saved as it was when the link went: nothing added or removed.
        dm::CSet saved;
        ASSERT_TRUE(saved.Load(folder + "Survey"));
        EXPECT_EQ(saved.GetDisplays().size(), 1u);
        EXPECT_NE(saved.FindDisplay("Bridge", 12), nullptr);
        EXPECT_TRUE(dm::CSet().Load(folder + "Harbour"));
        ASSERT_TRUE(WaitUntil([&] { return manager.isNull(); }));
    }
    // The program runs on: the manager opens again with the link back.
    State().m_displaySettingsReceived = 1;
    ASSERT_TRUE(m_frame->OnCommand(ID_DISPLAY_MANAGER));
    EXPECT_NE(Dialog(), nullptr);
    SetDmMessageFunction(nullptr);
    SetControllerNotices(m_notices);
}

// With the Display Manager open (on top), every dialog opened from the main
// window or from the Display Manager shows in front of both: owned by the
// window it was opened from and on top itself. Display Options, IP Address
// and About opened wholly under the Display Manager, application-modal: the
// program looked hung. It is on top only while the Display Manager is: one
// open when a link loss closes the manager stayed over every program.
TEST_F(DisplayManagerHostTest, EveryDialogOpensInFrontOfTheDisplayManager)
{
    m_frame->setGeometry(20, 20, 600, 500);
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    // Shown, the frame has asked for its state again; the server answered.
    State().m_displaySettingsReceived = 1;
    State().m_currentComputationKnown = 1;
    State().m_socketResetInProgress = 0;
    ASSERT_TRUE(m_frame->OnCommand(ID_DISPLAY_MANAGER));
    QPointer<CDiaDM> manager = Dialog();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(manager.data()));
    m_modal = [](CDialog& dialog) { return dialog.DoModal(); };
    struct Case
    {
        const char* name;
        QWidget* from;
        std::function<void()> open;
        // The main window's "Always on Top" off, the link is lost while it is
        // open, which closes the manager (the last row).
        bool linkLost = false;
    } const cases[] = {
        {"Display Options", m_frame.get(), [&] { m_frame->OnCommand(ID_DISPLAY_OPTIONS); }},
        {"IP Address", m_frame.get(), [&] { m_frame->OnCommand(ID_SERVER_ADDRESS); }},
        {"About", m_frame.get(), [&] { m_frame->OnCommand(tallyvane::kCmdAbout); }},
        {"Change Options", manager.data(), [&] { manager->OnCommand(ID_DM_CHANGE_OPTIONS); }},
        {"Manage Sets", manager.data(), [&] { manager->OnCommand(ID_DM_MANAGE_SETS); }},
        {"Add Display", manager.data(), [&] { manager->OnCommand(ID_DM_ADD_DISPLAY); }},
        {"Import Display", manager.data(), [&] { manager->OnCommand(ID_DM_IMPORT_DISPLAY); }},
        {"Display Options, the link lost meanwhile", m_frame.get(), [&] { m_frame->OnCommand(ID_DISPLAY_OPTIONS); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(manager.isNull());
        ASSERT_TRUE(manager->isVisible());
        if (c.linkLost) {
            m_frame->OnCommand(tallyvane::kCmdAlwaysOnTop);
            ASSERT_EQ(m_frame->AlwaysOnTop(), 0);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        }
        // The user's click on the window's menu or task pane.
        c.from->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == c.from; }, 10000));
        gui_testing::FrontProbe seen;
        bool openAfter = false;
        bool onTopAfter = true;
        if (c.linkLost)
            seen.meanwhile = [&](QDialog& dialog) {
                State().m_displaySettingsReceived = 0;
                m_frame->OnTimer(111);
                (void)QTest::qWaitFor([&] { return !dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint); }, 10000);
                openAfter = dialog.isVisible();
                onTopAfter = dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint) ||
                             (dialog.windowHandle() != nullptr &&
                              dialog.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
            };
        gui_testing::NoteWhenShown(manager.data(), seen);
        c.open();
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.parent, c.from);
        EXPECT_NE(seen.transient, nullptr);
        EXPECT_EQ(seen.transient, c.from->windowHandle());
        EXPECT_TRUE(seen.onTop);
        if (c.linkLost) {
            EXPECT_FALSE(m_document->IsDisplayManagerOpen());
            EXPECT_TRUE(openAfter);
            EXPECT_FALSE(onTopAfter);
        }
    }
}

// The windows the main window owns stay owned by it while "Always on Top" is
// switched on and off: the Display Manager and the message list. Each switch
// hid the main window and showed it again, which on X gives it a new native
// window; they stayed with the old one, which no longer existed, and
// minimising Tallyvane left them on screen.
TEST_F(DisplayManagerHostTest, OwnedWindowsStayWithTheMainWindowAcrossAlwaysOnTop)
{
    m_frame->setGeometry(20, 20, 600, 500);
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    auto windowed = std::make_shared<tallyvane::CWindowedNotices>();
    windowed->SetOwner(m_frame.get());
    SetControllerNotices(windowed);
    ASSERT_TRUE(m_frame->OnCommand(ID_DISPLAY_MANAGER));
    QPointer<CDiaDM> manager = Dialog();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(manager.data()));
    // Opened from the main window, the message list is owned by it.
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == m_frame.get(); }, 10000));
    m_document->ShowMessages({sNoticeMessage{"The clock is set by the survey computer.", kNoticeIconExclamation}});
    QPointer<QWidget> messages = windowed->MessagesWindow();
    ASSERT_NE(messages, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(messages.data()));
    ASSERT_EQ(messages->parentWidget(), m_frame.get());
    ASSERT_EQ(manager->parentWidget(), m_frame.get());
    gui_testing::ExpectAlwaysOnTopKeepsOwnedWindows(
        *m_frame, [this] { ASSERT_TRUE(m_frame->OnCommand(tallyvane::kCmdAlwaysOnTop)); },
        {manager.data(), messages});

    // Always on Top off, a second copy brings the window to the front, over
    // a window shown after it, and what it owns stays in front of it.
    ASSERT_TRUE(m_frame->OnCommand(tallyvane::kCmdAlwaysOnTop));
    ASSERT_EQ(m_frame->AlwaysOnTop(), 0);
    QWidget another;
    another.setWindowTitle(QStringLiteral("Another window"));
    another.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&another));
    m_frame->WatchActivateEvent();
    CIpcEvent(tallyvane::kActivateEventName).Set();
    m_frame->OnTimer(CMainFrameDuties::kTickId);
    const std::vector<QWidget*> stack = gui::WindowStack();
    const std::vector<QWidget*> front(stack.end() - std::min<std::size_t>(3, stack.size()), stack.end());
    EXPECT_EQ(front, (std::vector<QWidget*>{m_frame.get(), manager.data(), messages.data()}))
        << gui_testing::StackText();
    SetControllerNotices(m_notices);
}

// What the Display Manager shows on screen (the window system's copy of its
// window) in the rectangle of its display list, beside what the dialog draws
// there now; equal once every repaint it asked for is done.
bool ListAreaShownAsDrawn(CDiaDM& manager)
{
    const QRect area(manager.List()->mapTo(&manager, QPoint(0, 0)), manager.List()->size());
    const QImage shown = manager.screen()->grabWindow(manager.winId()).toImage();
    const QImage drawn = manager.grab().toImage();
    return !shown.isNull() && shown.convertToFormat(QImage::Format_RGB32).copy(area) ==
                                  drawn.convertToFormat(QImage::Format_RGB32).copy(area);
}

// Every road that takes the open set's list away while the Display Manager
// shows it takes it off the screen at once: "<None>" in the combo and Manage
// Sets' Close (the set closed, nothing in its place), and the Remove of the
// set's last display ("<Empty Set>" in its place). The list was hidden while
// it did not redraw, and the closed set's display stayed on screen, ticked,
// until something repainted the dialog. (Manage Sets does not remove the open
// set, and a link loss closes the Display Manager.)
TEST_F(DisplayManagerHostTest, ALeavingListLeavesTheScreenAtOnce)
{
    m_frame->setGeometry(20, 20, 600, 500);
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    SetDmMessageFunction([](const CString&, const CString&, UINT, QWidget*) { return IDYES; });
    const auto manageSets = [this](int button) {
        return [this, button](CDiaDM& manager) {
            m_modal = [button](CDialog& dialog) -> INT_PTR {
                auto* sets = qobject_cast<dm::CDiaManageSets*>(&dialog);
                EXPECT_NE(sets, nullptr);
                if (sets == nullptr)
                    return IDCANCEL;
                sets->EnsureInitialized();
                sets->SelectRow("Survey", dm::kSetColumnName);
                sets->OnCommand(button);
                return IDCANCEL;
            };
            manager.OnCommand(ID_DM_MANAGE_SETS);
            m_modal = nullptr;
        };
    };
    struct Row
    {
        const char* name;
        std::function<void(CDiaDM&)> leave;
        bool setOpenAfter;
    } const rows[] = {
        {"\"<None>\" in the combo",
         [](CDiaDM& manager) {
             manager.SetCombo()->setCurrentIndex(0);
             manager.OnSetComboChanged();
         },
         false},
        {"Manage Sets' Close", manageSets(dm::CDiaManageSets::kOpenClose), false},
        {"Remove of the last display", [](CDiaDM& manager) { manager.OnCommand(ID_DM_REMOVE); }, true},
    };
    const CString folder = m_document->GetDisplaySetsFolder() + "\\";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(m_document->LockMutex());
        dm::CSet& set = *m_document->GetActiveSet();
        set = dm::CSet("Survey", "", true);
        set.AddOrUpdateDisplay(dm::CDisplay(12, "Bridge", true, true));
        set.IncrementChangeCounter();
        m_document->UnlockMutex();
        ASSERT_TRUE(set.Save(folder, true));
        ASSERT_TRUE(m_frame->OnCommand(ID_DISPLAY_MANAGER));
        QPointer<CDiaDM> manager = Dialog();
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(manager.data()));
        ASSERT_EQ(manager->List()->topLevelItemCount(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ListAreaShownAsDrawn(*manager); }, 10000));

        row.leave(*manager);
        ASSERT_FALSE(manager.isNull());
        EXPECT_EQ(m_document->GetActiveSet()->IsActive(), row.setOpenAfter);
        EXPECT_TRUE(m_document->GetActiveSet()->GetDisplays().empty());
        EXPECT_TRUE(manager->List()->isHidden());
        EXPECT_EQ(manager->EmptyLabel()->isVisible(), row.setOpenAfter);
        // Bounded far above the one repaint it takes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ListAreaShownAsDrawn(*manager); }, 10000));

        manager->close();
        ASSERT_TRUE(WaitUntil([&] { return manager.isNull(); }));
    }
    SetDmMessageFunction(nullptr);
}

// Every set the user made or changed is saved, at the close, at a link loss
// (then the close) and when the user chooses another set, and the close
// stores it (or the one chosen then) as the user's choice: one restored at
// the start, one chosen, one Add Display made with no set open, one whose
// load failed and that the user filled. Only a set whose load failed and
// that nobody changed keeps its file as it was, also when Manage Sets opens
// (which saves the open set). The sets Add Display made or filled were lost
// (their file held no display), the close stored the older choice, and
// Manage Sets wrote an empty set over the damaged file. Add Display with no
// set open beside a folder "Untitled Set" whose set file does not load (the
// combo does not list it) makes "Untitled Set1": it wrote its empty set over
// that file, without a word.
TEST_F(DisplayManagerHostTest, EverySetTheUserMadeOrChangedIsSavedAndStoredAsTheChoice)
{
    namespace fs = std::filesystem;
    enum class eHow { Restored, Chosen, MadeByAddDisplay, FailedLoadFilled, FailedLoadUntouched };
    enum class eEnd { Close, LinkLoss, OtherSetChosen };
    struct sRow
    {
        const char* what;
        eHow how;
        const char* set;                    // the active set, stored as the choice after (but "Night")
        std::vector<std::string> displays; // of its file after; none: the damaged file kept whole
        bool damagedUntitled = false;      // a folder "Untitled Set" whose file does not load, kept whole
    };
    const sRow rows[] = {
        {"restored", eHow::Restored, "Survey", {"Added", "Bridge"}},
        {"chosen", eHow::Chosen, "Survey", {"Added", "Bridge"}},
        {"made by Add Display with no set open", eHow::MadeByAddDisplay, "Untitled Set", {"Added"}},
        {"made by Add Display with no set open beside a damaged \"Untitled Set\"", eHow::MadeByAddDisplay,
         "Untitled Set1", {"Added"}, true},
        {"failed load, then filled", eHow::FailedLoadFilled, "Harbour", {"Added"}},
        {"failed load, untouched (Manage Sets opened)", eHow::FailedLoadUntouched, "Harbour", {}},
    };
    const CString setsFolder = m_document->GetDisplaySetsFolder() + "\\";
    CString folder = m_document->GetDisplaySetsFolder();
    folder.Replace('\\', '/');
    const fs::path sets = folder.GetString();
    const fs::path programs = m_dir / "programs";
    fs::create_directories(programs);
    std::ofstream(programs / GetDisplayKindProgram(10, true).GetString()) << "#!/bin/sh\n";
    fs::permissions(programs / GetDisplayKindProgram(10, true).GetString(), fs::perms::owner_all);
    const std::string damaged = "<settings><Displays><General><Number of Displays>2";
    const ProgramRunScope scope(m_dir, programs);
    m_modal = [](CDialog& dialog) -> INT_PTR {
        auto* add = qobject_cast<CDiaAddDisplay*>(&dialog);
        if (add == nullptr)
            return IDCANCEL;
        add->EnsureInitialized();
        add->KindCombo()->setCurrentIndex(add->KindCombo()->findText(gui::ToQString(GetDisplayKindCaption(10))));
        add->TitleEdit()->setText(QStringLiteral("Added"));
        add->OnOK();
        return add->result();
    };
    for (const sRow& row : rows) {
        for (const eEnd end : {eEnd::Close, eEnd::LinkLoss, eEnd::OtherSetChosen}) {
            SCOPED_TRACE(std::string(row.what) + (end == eEnd::Close      ? ", close"
                                                  : end == eEnd::LinkLoss ? ", link loss"
                                                                          : ", \"Night\" chosen"));
            CloseAsTheProgram();
            // "Survey" with one display, "Harbour" damaged, and the choice of
            // the last run: "Survey" restored at the start, else "Older" and no set.
            fs::remove_all(sets);
            dm::CSet survey("Survey", "", true);
            survey.AddOrUpdateDisplay(dm::CDisplay(10, "Bridge", true, true));
            ASSERT_TRUE(survey.Save(setsFolder, true));
            dm::CSet night("Night", "", true);
            night.AddOrUpdateDisplay(dm::CDisplay(10, "Watch", true, true));
            ASSERT_TRUE(night.Save(setsFolder, true));
            fs::create_directories(sets / "Harbour");
            std::ofstream(sets / "Harbour" / "Settings.Displays.Harbour.xml", std::ios::binary) << damaged;
            const fs::path untitled = sets / "Untitled Set" / "Settings.Displays.Untitled Set.xml";
            if (row.damagedUntitled) {
                fs::create_directories(untitled.parent_path());
                std::ofstream(untitled, std::ios::binary) << damaged;
            }
            const bool restored = row.how == eHow::Restored;
            const dm::CSet lastRun(restored ? "Survey" : "Older", "", true);
            ASSERT_TRUE(CActiveSetFile(setsFolder, true).Write(lastRun, false));
            m_registry->WriteInt("Display Set Retrieve Mode", restored ? 1 : 0);
            m_registry->WriteCString("Last Active Display Set", restored ? "Survey" : "Older");

            ASSERT_NO_FATAL_FAILURE(StartAsTheProgram());
            if (row.how == eHow::Chosen) {
                ASSERT_TRUE(m_document->SelectDisplaySet("Survey"));
            } else if (row.how == eHow::FailedLoadFilled || row.how == eHow::FailedLoadUntouched) {
                ASSERT_TRUE(m_document->SelectDisplaySet("Harbour"));
            }
            ASSERT_STREQ(m_document->GetActiveSetName(), row.how == eHow::MadeByAddDisplay ? "" : row.set);
            ASSERT_TRUE(m_frame->OnCommand(ID_DISPLAY_MANAGER));
            QPointer<CDiaDM> dialog = Dialog();
            ASSERT_NE(dialog, nullptr);
            if (row.how == eHow::FailedLoadUntouched) {
                // Opening Manage Sets saves the open set: a look changes nothing.
                dialog->OnCommand(ID_DM_MANAGE_SETS);
            } else {
                dialog->OnCommand(ID_DM_ADD_DISPLAY);
                EXPECT_STREQ(m_document->GetActiveSetName(), row.set);
                EXPECT_NE(m_document->GetActiveSet()->FindDisplay("Added", 10), nullptr);
            }
            dialog->close();
            ASSERT_TRUE(WaitUntil([&] { return dialog.isNull(); }));
            if (end == eEnd::LinkLoss) {
                State().m_displaySettingsReceived = 0;
                m_frame->OnTimer(111);
                ASSERT_STREQ(m_document->GetActiveSetName(), "");
            } else if (end == eEnd::OtherSetChosen) {
                ASSERT_TRUE(m_document->SelectDisplaySet("Night"));
            }
            CloseAsTheProgram();

            if (row.damagedUntitled) {
                std::ifstream in(untitled, std::ios::binary);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
            }
            const fs::path file = sets / row.set / ("Settings.Displays." + std::string(row.set) + ".xml");
            if (row.displays.empty()) {
                std::ifstream in(file, std::ios::binary);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
            } else {
                dm::CSet stored;
                EXPECT_TRUE(stored.Load(setsFolder + row.set));
                std::vector<std::string> titles;
                for (const auto& [id, display] : stored.GetDisplays())
                    titles.push_back(display.title.Str());
                EXPECT_EQ(titles, row.displays);
            }
            const char* const choice = end == eEnd::OtherSetChosen ? "Night" : row.set;
            CString named;
            EXPECT_TRUE(CActiveSetFile(setsFolder, true).ReadActiveSet(named));
            EXPECT_STREQ(named, choice);
            CString lastActive;
            EXPECT_TRUE(m_registry->ReadCString("Last Active Display Set", lastActive));
            EXPECT_STREQ(lastActive, choice);
        }
    }
}

// A short link loss keeps the set the user chose, however it was chosen:
// after the reconnection it is the active set again, with its displays
// running, the combo shows it and the close stores it as the choice. With
// no set open nothing comes back; a set whose load failed comes back as it
// was, its file kept. The run's first Display Settings (of a project)
// restore the stored choice as ever. The real document, main window, Display
// Manager and worker, with the test's child as the display program. The
// reconnection brought back the set of the last close ("Deck"), whose
// display started in place of the chosen one, and the close stored it.
TEST_F(DisplayManagerHostTest, ALinkLossKeepsTheSetTheUserChose)
{
    namespace fs = std::filesystem;
    enum class eStep {
        Back,         // the first Display Settings of a link (also a bundle set-up detected)
        Lose,         // the link's lost id, then the worker ends and reaps the displays
        Choose,       // the row's way of choosing
        OtherProject, // the project "Dock" becomes the current one
        Reset,        // Reset > Socket Connection: the link goes and comes back meanwhile
    };
    enum class eWay { None, DisplayManager, MainCombo, ManageSetsOpen, AddDisplay, NoSet, FailedLoad };
    struct sRow
    {
        const char* what;
        eWay way;
        std::vector<eStep> steps;
        const char* active;               // after the last step, and the choice the close stores; "" none
        std::vector<std::string> running; // display titles
    };
    using enum eStep;
    const char* const chosen = "Harbour Approach";
    const std::vector<std::string> itsNav{"Approach Nav"};
    const sRow rows[] = {
        {"the first connection of a run", eWay::None, {Back}, "Deck", {"Deck Nav"}},
        {"a loss before the run's first Display Settings", eWay::None, {Lose, Back}, "Deck", {"Deck Nav"}},
        {"chosen in the Display Manager", eWay::DisplayManager, {Back, Choose, Lose, Back}, chosen, itsNav},
        {"chosen in the main window's combo", eWay::MainCombo, {Back, Choose, Lose, Back}, chosen, itsNav},
        {"opened in Manage Sets", eWay::ManageSetsOpen, {Back, Choose, Lose, Back}, chosen, itsNav},
        {"made by Add Display", eWay::AddDisplay, {Back, Choose, Lose, Back}, "Untitled Set", {"Added Nav"}},
        {"none open", eWay::NoSet, {Back, Choose, Lose, Back}, "", {}},
        {"a set whose load failed", eWay::FailedLoad, {Back, Choose, Lose, Back}, "Damaged", {}},
        {"a second loss before the link is back", eWay::MainCombo, {Back, Choose, Lose, Lose, Back}, chosen, itsNav},
        {"a bundle set-up detected on the same link", eWay::MainCombo, {Back, Choose, Back}, chosen, itsNav},
        // The set stays open across the reset, its display running.
        {"a socket reset", eWay::MainCombo, {Back, Choose, Reset, Back}, chosen, itsNav},
        // The chosen set belongs to the other project's folder: that
        // project's own start-up set comes, and the close stores it there.
        {"another project after the loss",
         eWay::MainCombo,
         {Back, Choose, Lose, OtherProject, Back},
         "Quay",
         {"Quay Nav"}},
    };
    const fs::path bin = m_dir / "bin";
    fs::create_directories(bin);
    fs::create_symlink(VYK_WORKER_CHILD, bin / "NavigationDisplay");
    const std::string damaged = "<settings><Displays><General><Number of Displays>2";
    const ProgramRunScope scope(m_dir, bin);
    std::unique_ptr<tallyvane_testing::SteppedWorker> worker;
    const auto waitForTheRunningToEnd = [&] {
        for (const sDspEntry* entry : worker->GetRunningDisplays()) {
            const HANDLE process = vyk::kernel::OpenProcess(entry->child->GetProcessId());
            if (process != nullptr) {
                EXPECT_EQ(vyk::kernel::WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
                vyk::kernel::CloseHandle(process);
            }
        }
    };
    const auto endTheRun = [&] {
        if (worker != nullptr) {
            State().m_timeoutCmdExit = 1000;
            worker->ExitChildren();
            waitForTheRunningToEnd();
        }
        worker.reset();
        CloseAsTheProgram();
    };
    // The children end with the test, also when a check ends it early.
    struct EndAtExit
    {
        std::function<void()> end;
        ~EndAtExit() { end(); }
    } endAtExit{endTheRun};
    const auto runningTitles = [&] {
        std::vector<std::string> titles;
        for (const sDspEntry* entry : worker->GetRunningDisplays())
            titles.emplace_back(entry->title);
        return titles;
    };
    const auto storeSet = [](const CString& setsFolder, const char* name, const char* display) {
        dm::CSet set(name, "", true);
        set.AddOrUpdateDisplay(dm::CDisplay(12, display, true, true));
        ASSERT_TRUE(set.Save(setsFolder, true));
    };
    const auto fileBytes = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const fs::path dock = m_dir / "Dock";
    // The fixture's project "Harbour".
    const CString setsFolder = m_document->GetDisplaySetsFolder() + "\\";
    CString folder = m_document->GetDisplaySetsFolder();
    folder.Replace('\\', '/');
    const fs::path sets = folder.GetString();
    const auto chosenBy = [chosen](eWay way) {
        switch (way) {
        case eWay::AddDisplay: return "Untitled Set";
        case eWay::NoSet: return "";
        case eWay::FailedLoad: return "Damaged";
        default: return chosen;
        }
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.what);
        endTheRun();
        // The project "Harbour" with "Deck", the last close's choice, and
        // "Harbour Approach"; the project "Dock" with its own choice "Quay".
        fs::remove_all(sets);
        fs::remove_all(dock);
        ASSERT_NO_FATAL_FAILURE(storeSet(setsFolder, "Deck", "Deck Nav"));
        ASSERT_NO_FATAL_FAILURE(storeSet(setsFolder, "Harbour Approach", "Approach Nav"));
        ASSERT_NO_FATAL_FAILURE(storeSet(setsFolder, "Damaged", "Damaged Nav"));
        ASSERT_TRUE(CActiveSetFile(setsFolder, true).Write(dm::CSet("Deck", "", true), false));
        m_registry->WriteInt("Display Set Retrieve Mode", 1);
        m_registry->WriteCString("Last Active Display Set", "Deck");
        State().ClearMessages();
        // The program starts; the link is not up yet.
        WriteProject(m_project / "harbour.vkn");
        ASSERT_NO_FATAL_FAILURE(StartAsTheProgram(false));
        worker = std::make_unique<tallyvane_testing::SteppedWorker>(m_document.get(), &State());
        const std::vector<std::uint8_t> payload = tallyvane_testing::SettingsPayload(0, 2);
        worker->GetLink().GetDecoder().SetDisplaySettings(payload.data(), payload.size());
        tallyvane_testing::StoreKnownComputation();

        QPointer<CDiaDM> manager;
        const auto openManager = [&] {
            ASSERT_TRUE(m_frame->OnCommand(ID_DISPLAY_MANAGER));
            manager = Dialog();
            ASSERT_NE(manager, nullptr);
        };
        // The combo as the link's first Display Settings filled it.
        const auto chooseInTheMainCombo = [&](const char* name) {
            dm::CDisplaySetComboBox* combo = m_frame->Toolbars().SetCombo();
            ASSERT_NE(combo, nullptr);
            ASSERT_EQ(combo->SelectSet(name), *name != '\0');
            m_frame->OnSelectDisplaySet();
        };
        for (const eStep step : row.steps) {
            switch (step) {
            case Back:
                State().m_displaySettingsReceived = 1;
                ++State().m_firstSettingsCount;
                ASSERT_TRUE(m_document->OnFirstDisplaySettings());
                m_frame->OnTimer(109);
                break;
            case Lose:
                State().m_displaySettingsReceived = 0;
                State().m_firstSettingsAtLoss = State().m_firstSettingsCount.load();
                m_frame->OnTimer(111);
                EXPECT_TRUE(manager.isNull() || manager->IsWindowDestroyed());
                worker->Step();
                waitForTheRunningToEnd();
                worker->Step();
                ASSERT_TRUE(worker->GetRunningDisplays().empty());
                break;
            case Reset:
                ASSERT_TRUE(m_frame->OnCommand(ID_RESET_SOCKET));
                State().m_displaySettingsReceived = 0;
                State().m_firstSettingsAtLoss = State().m_firstSettingsCount.load();
                m_frame->OnTimer(111);
                State().m_displaySettingsReceived = 1;
                ++State().m_firstSettingsCount;
                // The worker asks again once the reset is over.
                ASSERT_FALSE(m_document->OnFirstDisplaySettings());
                State().m_socketResetInProgress = 0;
                break;
            case OtherProject:
                fs::create_directories(dock);
                WriteProject(dock / "dock.vkn");
                ASSERT_TRUE(m_document->GetProjectSettings().LoadSettingsFile(
                    SystemPathToAnsi((dock / "dock.vkn").string()).c_str()));
                ASSERT_NO_FATAL_FAILURE(storeSet(m_document->GetDisplaySetsFolder() + "\\", "Quay", "Quay Nav"));
                ASSERT_TRUE(CActiveSetFile(m_document->GetDisplaySetsFolder() + "\\", true)
                                .Write(dm::CSet("Quay", "", true), false));
                break;
            case Choose:
                switch (row.way) {
                case eWay::None: break;
                case eWay::DisplayManager:
                    ASSERT_NO_FATAL_FAILURE(openManager());
                    manager->SetCombo()->setCurrentIndex(manager->SetCombo()->findText("Harbour Approach"));
                    manager->OnSetComboChanged();
                    break;
                case eWay::MainCombo: ASSERT_NO_FATAL_FAILURE(chooseInTheMainCombo("Harbour Approach")); break;
                case eWay::ManageSetsOpen:
                    ASSERT_NO_FATAL_FAILURE(openManager());
                    m_modal = [](CDialog& dialog) -> INT_PTR {
                        auto* manage = qobject_cast<dm::CDiaManageSets*>(&dialog);
                        if (manage == nullptr)
                            return IDCANCEL;
                        manage->EnsureInitialized();
                        manage->SelectRow("Harbour Approach", dm::kSetColumnName);
                        manage->OnCommand(dm::CDiaManageSets::kOpenClose);
                        return IDOK;
                    };
                    manager->OnCommand(ID_DM_MANAGE_SETS);
                    break;
                case eWay::AddDisplay:
                    ASSERT_NO_FATAL_FAILURE(chooseInTheMainCombo(""));
                    ASSERT_NO_FATAL_FAILURE(openManager());
                    m_modal = [](CDialog& dialog) -> INT_PTR {
                        auto* add = qobject_cast<CDiaAddDisplay*>(&dialog);
                        if (add == nullptr)
                            return IDCANCEL;
                        add->EnsureInitialized();
                        add->KindCombo()->setCurrentIndex(
                            add->KindCombo()->findText(gui::ToQString(GetDisplayKindCaption(12))));
                        add->TitleEdit()->setText(QStringLiteral("Added Nav"));
                        add->OnOK();
                        return add->result();
                    };
                    manager->OnCommand(ID_DM_ADD_DISPLAY);
                    break;
                case eWay::NoSet: ASSERT_NO_FATAL_FAILURE(chooseInTheMainCombo("")); break;
                case eWay::FailedLoad:
                    // Listed while it loaded; damaged before it is chosen.
                    std::ofstream(sets / "Damaged" / "Settings.Displays.Damaged.xml", std::ios::binary) << damaged;
                    ASSERT_NO_FATAL_FAILURE(chooseInTheMainCombo("Damaged"));
                    break;
                }
                m_modal = {};
                // What the user chose runs before the link goes.
                worker->Step();
                worker->Step();
                ASSERT_STREQ(m_document->GetActiveSetName(), chosenBy(row.way));
                break;
            }
        }
        worker->Step();
        worker->Step();
        EXPECT_STREQ(m_document->GetActiveSetName(), row.active);
        EXPECT_EQ(runningTitles(), row.running);
        dm::CDisplaySetComboBox* combo = m_frame->Toolbars().SetCombo();
        ASSERT_NE(combo, nullptr);
        // It lists only sets that load.
        EXPECT_EQ(combo->currentText().toStdString(), combo->findText(row.active) > 0 ? row.active : "<None>");
        const CString storedIn = m_document->GetDisplaySetsFolder() + "\\";
        endTheRun();

        CString lastActive;
        EXPECT_TRUE(m_registry->ReadCString("Last Active Display Set", lastActive));
        EXPECT_STREQ(lastActive, row.active);
        CString named;
        EXPECT_TRUE(CActiveSetFile(storedIn, true).ReadActiveSet(named));
        // With none chosen the file is left; the empty registry value starts none.
        EXPECT_STREQ(named, *row.active != '\0' ? row.active : "Deck");
        if (row.way == eWay::FailedLoad) {
            EXPECT_EQ(fileBytes(sets / "Damaged" / "Settings.Displays.Damaged.xml"), damaged);
            EXPECT_EQ(tallyvane_testing::CountMessagesEndingWith("could not be loaded: the set \"Damaged\" has no "
                                                                 "displays, and its file is kept as it is until the "
                                                                 "set is changed."),
                      1);
        }
    }
    // The fixture's project again for the tear-down.
    WriteProject(m_project / "harbour.vkn");
}

} // namespace tallyvane_dia_dm_test
