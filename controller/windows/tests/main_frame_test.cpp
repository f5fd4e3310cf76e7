/*
 * Drives the controller's main window against a test document and registry and checks what it
 * stores, shows and does. A test typically prepares registry values, display set files or State(),
 * builds the window with MakeFrame(), acts through OnCommand() and OnTimer() in place of menus and
 * the worker, then reads the toolbars, status bar, splitter and views. Restart() closes the window
 * and loads document and window again, which is how saved values are compared. State() lives
 * outside the window, so after changing it a test calls OnTimer() or OnUpdate() before it expects
 * a view to follow. Layout, paint and cross-thread results arrive through the event loop, hence
 * the waits between an action and its check.
 */
#include "controller/windows/dialogs.h"
#include "controller/windows/main_frame.h"
#include "platform/gui/resource_bitmaps.h"
#include "controller/windows/toolbars.h"
#include "controller/windows/views.h"

#include "controller/controller_settings.h"
#include "controller/tests/tallyvane_test_support.h"
#include "core/fs_paths.h"
#include "core/number_text.h"
#include "core/os_info.h"
#include "display_manager/dialogs/dia_dm_settings.h"
#include "display_manager/dialogs/display_set_combo.h"
#include "frame/display_record.h"
#include "frame/tests/paint_spy.h"
#include "link/message_log_file.h"
#include "platform/gui/color_schemes.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/window_frame.h"
#include "platform/gui/tests/thick_frame.h"
#include "platform/kernel/kernel_objects.h"
#include "settings/project_services.h"
#include "ui/colors/color_tables.h"
#include "ui/ip_address_control.h"
#include "ui/menus/bitmap_menu.h"
#include "ui/menus/menu_drawing.h"
#include "ui/tests/menu_help_walk.h"
#include "ui/tests/recording_help_launcher.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace tallyvane_frame_test {

using tallyvane::CMainFrame;
namespace kernel = vyk::kernel;
using namespace std::chrono_literals;
using frame_testing::WaitUntil;

// Fixture that owns the registry, the duties object and the frame, on top of the document the base
// class provides. The frame is built from the duties and the registry, and the duties from the
// document, so whatever is replaced must be released from the frame downwards. No frame exists
// after SetUp(): a test calls MakeFrame() itself, which leaves it room to write registry values
// first.
class FrameTest : public tallyvane_testing::DocumentFixture
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base returns from the base's function alone, so the fatal state
        // has to be asked for here before anything is built on a half-made document.
        DocumentFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_registry = std::make_unique<CVYKRegistry>(kControllerApplicationName, kControllerRegistryProduct,
                                                    kControllerRegistryComponent);
    }
    void TearDown() override
    {
        // The sink goes first, so that nothing posted during the teardown is directed at a frame
        // that is being destroyed. It also covers tests that returned early from an ASSERT while
        // their sink was still set.
        SetControllerWindowSink(nullptr);
        // Users go before what they were built on: the frame, then the duties, then the registry,
        // and the base's document last.
        m_frame.reset();
        m_duties.reset();
        m_registry.reset();
        DocumentFixture::TearDown();
    }
    CMainFrame& MakeFrame()
    {
        // The old frame has to go before the next line: assigning new duties destroys the previous
        // ones, which the old frame was built on. References to an earlier frame are dangling
        // after this call.
        m_frame.reset();
        m_duties = std::make_unique<CMainFrameDuties>(*m_document, nullptr);
        m_frame = std::make_unique<CMainFrame>(*m_duties, *m_registry);
        return *m_frame;
    }
    // Closes the frame (saving), then a new document and frame load it all.
    CMainFrame& Restart()
    {
        // The close does the saving, so it must come before the reset; destroying the frame
        // without it is what MakeFrame() does, and no test relies on that to save. The duties are
        // released before the document they were built on is replaced.
        m_frame->close();
        m_frame.reset();
        m_duties.reset();
        m_document = std::make_unique<CTallyvaneDoc>(false);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a reference.
        EXPECT_TRUE(m_document->LoadProject());
        return MakeFrame();
    }
    std::vector<UINT> ButtonsOf(UINT bar)
    {
        // Gives the bar's button ids from left to right, with 0 standing for a separator. The bar
        // must exist, as the result of Find() is used unchecked.
        std::vector<UINT> ids;
        auto* toolbar = m_frame->Toolbars().Find(bar);
        for (int i = 0; i < toolbar->GetButtonCount(); ++i)
            ids.push_back(toolbar->GetButtonId(i));
        return ids;
    }
    void StoreSet(const char* name)
    {
        // Writes a display set holding one display to the document's sets folder. Nothing tells a
        // running frame about the new file, so a test stores its sets before MakeFrame() or asks
        // for a refill afterwards. Save() is given the folder with a trailing backslash, which the
        // folder getter's other users here do without.
        dm::CSet set(name, "", true);
        set.AddOrUpdateDisplay(dm::CDisplay(12, "Bridge", true, true));
        // A failure here leaves this helper only; the calling test runs on and fails at its own
        // checks.
        ASSERT_TRUE(set.Save(m_document->GetDisplaySetsFolder() + "\\", true));
    }

    // Declared in the order they depend on each other, so that the implicit destruction, which
    // runs in reverse, also takes the frame first and the registry last.
    std::unique_ptr<CVYKRegistry> m_registry;
    std::unique_ptr<CMainFrameDuties> m_duties;
    std::unique_ptr<CMainFrame> m_frame;
};

// Nothing is written to the registry before the frame is made, so these are the values the window
// falls back on. Other tests lean on them: a stored value proves something only where it differs
// from the one listed here.
TEST_F(FrameTest, EmptyRegistryGivesTheDefaults)
{
    CMainFrame& frame = MakeFrame();
    EXPECT_EQ(frame.objectName(), "Class Tallyvane");
    EXPECT_EQ(frame.Toolbars().m_buttonSize, 1);
    EXPECT_EQ(frame.Toolbars().m_comboWidth, 100);
    EXPECT_EQ(frame.PopUpWhenMinimized(), 1);
    EXPECT_EQ(frame.ReturnMinimized(), 0);
    EXPECT_EQ(frame.CurrentSmallIcon(), tallyvane::kIconDisconnected);
    const sDisplayManagerOptions& options = m_document->GetOptions();
    EXPECT_EQ(options.startupMode, 1);
    EXPECT_EQ(options.saveLayoutOnClose, 1);
    EXPECT_EQ(options.snap, 1);
    EXPECT_EQ(options.lockOnClose, 0);
    EXPECT_EQ(State().m_timeoutCmdExit.load(), 20000u);
    // Both lamps start dark.
    EXPECT_EQ(frame.StatusBar()->GetPaneBitmap(0), 156u);
    EXPECT_EQ(frame.StatusBar()->GetPaneBitmap(1), 156u);
    EXPECT_EQ(frame.StatusBar()->PaneCount(), 3);
}

// Each change moves a setting away from its default, so a value that was never saved would show up
// as the default after the restart: pop up goes from 1 to 0, return minimised from 0 to 1.
TEST_F(FrameTest, SettingsSurviveARestart)
{
    CMainFrame& frame = MakeFrame();
    frame.show();
    frame.OnCommand(tallyvane::kCmdPopUp);
    frame.OnCommand(tallyvane::kCmdReturnMinimized);
    // The four font commands are consecutive, so the offset 3 picks the fourth size, 24.
    frame.OnCommand(tallyvane::kCmdFontSmall + 3);
    // Startup mode 2 is the one in which the user-defined set is the startup set, so both options
    // must survive for GetStartupSet() to give "Night". No set of that name is stored by this
    // test: what is compared is the name.
    m_document->GetOptions().startupMode = 2;
    m_document->GetOptions().userDefinedSet = "Night";
    CMainFrame& next = Restart();
    EXPECT_EQ(next.PopUpWhenMinimized(), 0);
    EXPECT_EQ(next.ReturnMinimized(), 1);
    EXPECT_EQ(State().m_fontSize.load(), 24);
    EXPECT_EQ(m_document->GetStartupSet(), "Night");
}

// Covers a usable record: the placement, the status bar and the always-on-top value are taken from
// it, but the minimised state is not, since a window that starts minimised would be out of sight.
TEST_F(FrameTest, StoredRecordIsAppliedAndAMinimisedOneOpensNormally)
{
    DisplayRegistrySettings record{};
    // The length field has to hold 44, the size of a Win32 WINDOWPLACEMENT; a record with 0 there
    // is refused, as the test of unusable records shows.
    record.placement.length = 44;
    record.placement.showCmd = 2; // minimised
    record.placement.rcNormalPosition = RECT{40, 50, 640, 650};
    // Hidden is the opposite of the status bar's default, so this value shows that the record was
    // read. Always on top is on by default as well and shows only that the two agree.
    record.values[frame::kStatusBarValue] = 0;
    record.values[frame::kAlwaysOnTopValue] = 1;
    ASSERT_NE(m_registry->WriteDisplaySettings(record), 0);
    // This value counts only because the record above is stored too;
    // ButtonSizeWithoutARecordIsNotApplied covers the same value on its own.
    m_registry->WriteInt("Toolbar Button Size", 2);
    CMainFrame& frame = MakeFrame();
    EXPECT_FALSE(frame.isMinimized());
    EXPECT_TRUE(frame.StatusBar()->isHidden());
    EXPECT_EQ(frame.AlwaysOnTop(), 1);
    EXPECT_TRUE(frame.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(frame.Toolbars().m_buttonSize, 2);
    // The toolbars are built once with the default size and again when the stored size is applied.
    // Without a record the count stays at 1.
    EXPECT_GE(frame.Toolbars().Rebuilds(), 2);
}

// A stored window taller (or wider) than the screen, and the default size,
// are fitted inside the screen's available area, frame and all.
TEST_F(FrameTest, StoredOrDefaultGeometryIsFittedToTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() and bottom() name the last pixel inside the rectangle, on both sides of the
    // comparison, so equal edges count as inside.
    const auto inside = [&area](const QRect& rect) {
        return rect.left() >= area.left() && rect.top() >= area.top() && rect.right() <= area.right() &&
               rect.bottom() <= area.bottom();
    };
    {
        // The block ends the reference's life before the loop below makes new frames and destroys
        // this one.
        CMainFrame& frame = MakeFrame();
        EXPECT_TRUE(inside(frame.geometry())) << frame.width() << "x" << frame.height();
    }
    struct Case
    {
        RECT stored;
    };
    // The first rectangle is 600 by 2000, too tall; the second is 3000 by 300 and starts left of
    // the screen; the third is 600 by 400, which fits by size, but on an 800 by 800 screen it
    // reaches 1300 and 900 and so has to be moved, not shrunk.
    for (const Case& c : {Case{RECT{40, 50, 640, 2050}}, Case{RECT{-300, 100, 2700, 400}}, Case{RECT{700, 500, 1300, 900}}}) {
        DisplayRegistrySettings record{};
        record.placement.length = 44;
        record.placement.showCmd = 1;
        record.placement.rcNormalPosition = c.stored;
        record.values[frame::kStatusBarValue] = 1;
        ASSERT_NE(m_registry->WriteDisplaySettings(record), 0);
        CMainFrame& frame = MakeFrame();
        // The record is the frame's rectangle.
        const QRect got = gui::NormalFrameRect(frame);
        SCOPED_TRACE(testing::Message() << c.stored.left << "," << c.stored.top << " -> " << got.x() << "," << got.y()
                                        << " " << got.width() << "x" << got.height());
        EXPECT_TRUE(inside(got));
        EXPECT_LE(got.height(), area.height());
        // A rectangle that fits keeps its size.
        if (c.stored.right - c.stored.left <= area.width()) {
            EXPECT_EQ(got.width(), std::max(static_cast<int>(c.stored.right - c.stored.left), frame.minimumWidth()));
        }
    }
}

// Under a thick window frame (8-pixel borders, a 34-pixel title bar) the
// first start on a fresh registry stands whole inside an 800x600 screen. The
// fit guessed a title bar only: the frame ended at 636, the status bar and
// the link lamps out of sight.
TEST_F(FrameTest, UnderAThickFrameTheFirstStartIsWholeOnASmallScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The platform's 800x800 screen here; 800x600 in the small-screen run.
    ASSERT_LE(area.width(), 800);
    // In force before the frame is made, so that the first placement is already worked out under
    // the thick borders.
    const gui_testing::ThickFrameScope thick;
    CMainFrame& frame = MakeFrame();
    frame.show();
    // The platform applies the borders when the window is shown, so the outer rectangle means
    // nothing before the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const QRect got = gui_testing::FrameOnceFramed(frame);
    // With no margins the outer rectangle would equal the client area and the next check would
    // pass without testing the borders.
    EXPECT_FALSE(gui::FrameMargins(frame).isNull());
    EXPECT_TRUE(area.contains(got)) << got.x() << "," << got.y() << " " << got.width() << "x" << got.height();
    EXPECT_TRUE(frame.StatusBar()->isVisible());
}

// Started, shown and closed ten times, the window stands where its frame was
// left, whole inside the available area, with its frame's margins (2 pixels
// each side on the offscreen platform). The record used to hold the client
// area and be fitted under a guessed title bar: the window came back lower
// and reached past the screen's foot, its status bar out of sight.
TEST_F(FrameTest, TenRestartsLeaveTheFrameWhereItWas)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // On an 800 by 800 screen this is 700 by 780 at (30, 20), so the foot lies exactly on the
    // screen's edge and a shift down by one pixel already puts the window outside.
    const QRect left(30, area.top() + 20, std::min(700, area.width() - 30), area.height() - 20);
    DisplayRegistrySettings record{};
    record.placement.length = 44;
    record.placement.showCmd = 1;
    // A RECT's right and bottom lie one past the last pixel while QRect::right() is the last pixel
    // itself, so the edges are computed from the size: 30 + 700 = 730, where left.right() would
    // give 729.
    record.placement.rcNormalPosition = RECT{left.left(), left.top(), left.left() + left.width(), left.top() + left.height()};
    record.values[frame::kStatusBarValue] = 1;
    ASSERT_NE(m_registry->WriteDisplaySettings(record), 0);
    CMainFrame* frame = &MakeFrame();
    // Every pass saves and loads the rectangle once more, so an error of a single pixel per
    // restart adds up and cannot hide in a tolerance.
    for (int start = 1; start <= 10; ++start) {
        SCOPED_TRACE(start);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        ASSERT_FALSE(gui::FrameMargins(*frame).isNull());
        // geometry() is the client area; adding the margins gives the outer rectangle that the
        // record holds. With 2 pixels each side a client area of 696 by 776 at (32, 22) becomes
        // 700 by 780 at (30, 20).
        const QRect shown = frame->geometry().marginsAdded(gui::FrameMargins(*frame));
        EXPECT_EQ(shown, left) << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
        EXPECT_TRUE(area.contains(shown));
        EXPECT_TRUE(frame->StatusBar()->isVisible());
        // Restart() destroys the frame the pointer named, so the pointer has to be taken anew.
        frame = &Restart();
    }
    // The last Restart() has saved once more; reading the record directly shows that the stored
    // numbers did not drift either, and not merely that the window was fitted back into place.
    DisplayRegistrySettings stored{};
    ASSERT_NE(m_registry->ReadDisplaySettings(stored), 0);
    const RECT& saved = stored.placement.rcNormalPosition;
    EXPECT_EQ(QRect(saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top), left);
}

// Maximised, then restored, the panes have the split they had before, and
// a restart keeps it. The status pane took the rows the window gained and
// gave none back: the log came back two rows high, and was saved so.
TEST_F(FrameTest, MaximiseThenRestoreGivesThePanesTheirSplitAgain)
{
    CMainFrame& frame = MakeFrame();
    // Small enough that the status pane cannot show all its rows. The assertion on ContentHeight()
    // below makes sure of it, because a pane that already shows everything would have no reason to
    // take the gained height.
    frame.setGeometry(40, 60, 640, 400);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    State().m_displaySettingsReceived = 1;
    // The view has to take in the changed state before its content height is measured.
    frame.StatusView()->OnUpdate(102);
    const QList<int> before = frame.Splitter()->sizes();
    ASSERT_EQ(before.size(), 2);
    ASSERT_LT(before[0], frame.StatusView()->ContentHeight());
    // Posted layout requests are delivered first, since sizes() reports the old split until the
    // layout has run. The splitter's handle is not part of the sum.
    const auto total = [&frame] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QList<int> rows = frame.Splitter()->sizes();
        return rows[0] + rows[1];
    };
    // Several rounds, because a row or two kept back each time would add up.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        frame.showMaximized();
        // Maximising and restoring are carried out by the window system at its own time, so the
        // sum of both panes tells when the new height has arrived.
        ASSERT_TRUE(WaitUntil([&] { return total() > before[0] + before[1]; }));
        // The status pane must really have grown; otherwise there is nothing it could fail to give
        // back.
        EXPECT_GT(frame.Splitter()->sizes()[0], before[0]);
        frame.showNormal();
        ASSERT_TRUE(WaitUntil([&] { return total() == before[0] + before[1]; }));
        EXPECT_EQ(frame.Splitter()->sizes(), before);
    }
    CMainFrame& next = Restart();
    EXPECT_EQ(next.MainPane().cy, before[0]);
    EXPECT_EQ(next.CommandPane().cy, before[1]);
}

// A display record the window cannot take (another kind, another size, a
// rectangle beyond any screen) is named once and the window keeps its own
// placement; the values read only with a record are not read. Such a record
// used to be taken as far as its bytes went, the rest left as it was.
TEST_F(FrameTest, ADisplayRecordItCannotUseIsNamedOnceAndTheWindowKeepsItsPlacement)
{
    // The first bytes of a record the frame writes, with this rectangle and length field.
    const auto storeRecord = [](LONG left, LONG right, UINT length, int bytes) {
        // Captured by copy: the returned function runs later in the loop, when this call's
        // parameters no longer exist.
        return [=](CVYKRegistry& r) {
            DisplayRegistrySettings made{};
            made.placement.length = length;
            made.placement.showCmd = 1;
            made.placement.rcNormalPosition = RECT{left, 50, right, 650};
            made.values[frame::kStatusBarValue] = 0;
            made.values[frame::kAlwaysOnTopValue] = 0;
            r.WriteBinary("Display Registry Settings", &made, bytes);
        };
    };
    struct Case
    {
        const char* shown;
        std::function<void(CVYKRegistry&)> store;
    };
    // Two kinds of wrong value (text and numbers), then binary records with one thing wrong at a
    // time: four bytes too few, a left or right edge at the limit of the integer range, and a
    // length field of 0. With the left edge at INT_MIN the width would be 640 + 2147483648 =
    // 2147484288, more than a 32-bit int can hold, so the rectangle has to be refused without
    // relying on such a subtraction.
    const Case cases[] = {
        {"\"twelve\"", [](CVYKRegistry& r) { r.WriteCString("Display Registry Settings", "twelve"); }},
        {"-1", [](CVYKRegistry& r) { r.WriteInt("Display Registry Settings", -1); }},
        {"-2147483648", [](CVYKRegistry& r) { r.WriteInt("Display Registry Settings", INT_MIN); }},
        {"2147483647", [](CVYKRegistry& r) { r.WriteInt("Display Registry Settings", INT_MAX); }},
        {"0", [](CVYKRegistry& r) { r.WriteInt("Display Registry Settings", 0); }},
        {"(60 bytes)", storeRecord(40, 640, 44, 60)},
        {"(64 bytes)", storeRecord(INT_MIN, 640, 44, 64)},
        {"(64 bytes)", storeRecord(40, INT_MAX, 44, 64)},
        {"(64 bytes)", storeRecord(40, 640, 0, 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        c.store(*m_registry);
        // Not a number either, and it would be complained about if it were read. The count of one
        // "Ignored" line below shows that it is not read when the record is refused.
        m_registry->WriteCString("Toolbar Button Size", "twelve");
        // The log outlives the frame, so lines from the case before would be counted again.
        State().ClearMessages();
        CMainFrame& frame = MakeFrame();
        const std::string line = std::string("[E] Ignored Display Registry Settings ") + c.shown +
                                 ": not a window placement record, the window's own placement is used";
        EXPECT_EQ(tallyvane_testing::CountMessagesEndingWith(line), 1);
        // Counts complaints of this form whatever they name, where the check above counts the
        // expected line alone.
        int ignored = 0;
        for (const CString& message : State().GetMessages())
            ignored += message.Str().find("[E] Ignored ") != std::string::npos;
        EXPECT_EQ(ignored, 1);
        // Both are the defaults and not the zeros of the refused record.
        EXPECT_EQ(frame.AlwaysOnTop(), 1);
        EXPECT_FALSE(frame.StatusBar()->isHidden());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(area.contains(frame.geometry())) << frame.width() << "x" << frame.height();
    }
}

// A button size alone is left unread: the size stays at 1 and the toolbars are built once, without
// a second build for the stored size.
TEST_F(FrameTest, ButtonSizeWithoutARecordIsNotApplied)
{
    m_registry->WriteInt("Toolbar Button Size", 2);
    CMainFrame& frame = MakeFrame();
    EXPECT_EQ(frame.Toolbars().m_buttonSize, 1);
    EXPECT_EQ(frame.Toolbars().Rebuilds(), 1);
}

// With no stored height for the upper pane, ApplyPaneHeights() shares out the present height three
// to two.
TEST_F(FrameTest, ZeroMainPaneSplitsThreeToTwo)
{
    CMainFrame& frame = MakeFrame();
    frame.Splitter()->setSizes({200, 300});
    // Read back instead of assuming 200 and 300, as the splitter may fit the requested sizes to
    // the room it has.
    const QList<int> before = frame.Splitter()->sizes();
    frame.ApplyPaneHeights();
    const int total = before[0] + before[1];
    // With 200 and 300 rows this gives (600 + 900) / 5 = 300 above and 1000 / 5 = 200 below. The
    // divisions round down, so with 501 rows the two still give 300 and 200 and one row is left
    // over.
    EXPECT_EQ(frame.MainPane().cy, (3 * before[0] + 3 * before[1]) / 5);
    EXPECT_EQ(frame.CommandPane().cy, (2 * total) / 5);
}

// Timer id 1 is the frame's periodic tick. Four of them leave the user command event unset and the
// fifth raises the request, so the count is kept in the frame between calls.
TEST_F(FrameTest, TickAsksForAliveEveryFifthSecond)
{
    CMainFrame& frame = MakeFrame();
    // Clears a request left from earlier; otherwise the first wait could succeed at once.
    ResetUserCommand();
    for (int tick = 1; tick <= 4; ++tick) {
        frame.OnTimer(1);
        // A timeout of 0 polls the event without blocking, and WAIT_TIMEOUT then means that it is
        // not set.
        EXPECT_EQ(kernel::WaitForSingleObject(State().m_userCommandEvent->GetHandle(), 0), WAIT_TIMEOUT);
    }
    frame.OnTimer(1);
    EXPECT_EQ(State().m_pendingUserCommand.load(), 101);
}

// Follows the timer ids by which the worker reports the link: 107 makes the frame compare the
// server's permission with its menus, and 111 to 116 set the two lamps. Here they are handed to
// OnTimer() directly, without a sink or a thread.
TEST_F(FrameTest, ServerSettingsInsertTheSessionMenuOnceAndALostLinkRemovesNothingButTheLamp)
{
    CMainFrame& frame = MakeFrame();
    auto titles = [&] {
        QStringList list;
        for (QAction* action : frame.Bar()->actions())
            list.push_back(action->text());
        return list;
    };
    State().m_serverAllowsRemoteControl = 1;
    // Sent twice on purpose, as the worker may repeat it; the second call must find the menu
    // already there.
    frame.OnTimer(107);
    frame.OnTimer(107);
    const QStringList shown = titles();
    EXPECT_EQ(shown.count("Session"), 1);
    // The menu's place is part of the rule: directly before "&Options", not at the end of the bar.
    EXPECT_EQ(shown.indexOf("Session") + 1, shown.indexOf("&Options"));
    EXPECT_FALSE(frame.Toolbars().Find(tallyvane::kToolbarSession)->isHidden());
    EXPECT_EQ(frame.CurrentSmallIcon(), tallyvane::kIconConnected);
    // The small icon shows the link; the large one stays the class icon 130.
    const auto iconImage = [&frame](int size) {
        // Both this and the reference picture are brought to one format so that comparing them
        // compares pixels.
        return frame.windowIcon().pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const auto picture = [](int id, int size) {
        return gui::CVykResourceBitmaps::RenderIcon(id, QSize(size, size)).toImage().convertToFormat(
            QImage::Format_ARGB32);
    };
    EXPECT_EQ(iconImage(16), picture(tallyvane::kIconConnected, 16));
    EXPECT_EQ(iconImage(48), picture(tallyvane::kIconDisconnected, 48));
    // Makes sure that the two icons differ at 16 pixels; if they did not, the first comparison
    // would prove nothing.
    EXPECT_NE(iconImage(16), picture(tallyvane::kIconDisconnected, 16));

    // Withdrawing the permission takes the menu out again and hides the toolbar, through the same
    // timer id that brought them in.
    State().m_serverAllowsRemoteControl = 0;
    frame.OnTimer(107);
    EXPECT_EQ(titles().count("Session"), 0);
    EXPECT_TRUE(frame.Toolbars().Find(tallyvane::kToolbarSession)->isHidden());

    frame.OnTimer(113);
    frame.OnTimer(116);
    EXPECT_EQ(frame.StatusBar()->GetPaneBitmap(0), 158u);
    EXPECT_EQ(frame.StatusBar()->GetPaneBitmap(1), 158u);
    // From here the link is lost: the first lamp goes back to dark and the small icon to the
    // unconnected one.
    frame.OnTimer(111);
    EXPECT_EQ(frame.StatusBar()->GetPaneBitmap(0), 156u);
    EXPECT_EQ(frame.CurrentSmallIcon(), tallyvane::kIconDisconnected);
    // Ids 112 and 113 belong to the first pane, 114 to 116 to the second. The bitmap numbers run
    // in step with the ids: 114, 115 and 116 give 156, 157 and 158.
    const struct
    {
        int id;
        int pane;
        UINT bitmap;
    } lamps[] = {{112, 0, 157}, {113, 0, 158}, {114, 1, 156}, {115, 1, 157}, {116, 1, 158}};
    for (const auto& lamp : lamps) {
        frame.OnTimer(lamp.id);
        EXPECT_EQ(frame.StatusBar()->GetPaneBitmap(lamp.pane), lamp.bitmap) << lamp.id;
    }
    // The same bitmap again: no repaint.
    const int changes = frame.StatusBar()->BitmapChanges(1);
    frame.OnTimer(116);
    EXPECT_EQ(frame.StatusBar()->BitmapChanges(1), changes);
}

// The worker may post far faster than the window runs; repeated ids must collapse instead of
// queueing up one by one.
TEST_F(FrameTest, ManyPostsFromAnotherThreadCostOnePaneUpdatePerChange)
{
    CMainFrame& frame = MakeFrame();
    SetControllerWindowSink(frame.MakeWindowSink());
    const int before = frame.StatusBar()->BitmapChanges(0);
    // The main thread sits in join() until the last post, so it handles none of them in between
    // and all 10000 are waiting, or already merged, when it returns to its events.
    std::thread poster([] {
        for (int i = 0; i < 10000; ++i)
            PostControllerTimer(113);
    });
    poster.join();
    ASSERT_TRUE(WaitUntil([&] { return frame.StatusBar()->GetPaneBitmap(0) == 158u; }));
    // Delivers whatever is still queued, so that a late second update would be counted by the next
    // line.
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.StatusBar()->BitmapChanges(0) - before, 1);
    // The sink was made from this frame and must not outlast it.
    SetControllerWindowSink(nullptr);
}

// The worker posts the caption, the first-event and the refresh ids with
// every record: a burst of them costs one repaint of the status view and one
// caption, not one each, so a busy window never falls behind the link.
TEST_F(FrameTest, ManyRecordIdsFromAnotherThreadCostOneRepaint)
{
    CMainFrame& frame = MakeFrame();
    State().m_displaySettingsReceived = 1;
    // The caption shows this text in brackets; setting it to a known resource lets the end of the
    // test look for it.
    State().SetText(CControllerState::TextClassification, LoadStringResource(42805));
    SetControllerWindowSink(frame.MakeWindowSink());
    tallyvane::CTallyvaneView& view = *frame.StatusView();
    const int before = view.Refreshes();
    std::thread poster([] {
        for (int i = 0; i < 10000; ++i) {
            // The ids are interleaved, so 50000 posts arrive and no two neighbours are equal.
            // Dropping a post that merely repeats the one before it would not be enough here.
            for (const int id : {static_cast<int>(TIMER_CLASSIFICATION), tallyvane::kHintFirstEvent, 104, 105,
                                 static_cast<int>(TIMER_VIEWS_REFRESH)})
                PostControllerTimer(id);
        }
    });
    poster.join();
    // Finds the row by its own number, since its index in the list depends on which rows are
    // present. Without such a row an empty one is returned, so the wait below also asks for a
    // refresh.
    const auto eventRow = [&view] {
        for (const tallyvane::StatusRow& row : view.Rows())
            if (row.row == 3)
                return row;
        return tallyvane::StatusRow{};
    };
    ASSERT_TRUE(WaitUntil([&] {
        return view.Refreshes() > before && eventRow().ValueText() != "Waiting on first event";
    })) << eventRow().ValueText().Str();
    QCoreApplication::processEvents();
    // One repaint for the whole burst, counted after the remaining events have been delivered.
    EXPECT_EQ(view.Refreshes() - before, 1);
    const QString word = QString::fromStdString(LoadStringResource(42805).Str());
    // An empty word would turn the check on the title into a search for "[]".
    ASSERT_FALSE(word.isEmpty());
    EXPECT_TRUE(frame.windowTitle().contains("[" + word + "]")) << frame.windowTitle().toStdString();
    SetControllerWindowSink(nullptr);
}

// Every data message asks the status pane for a refresh; at rest nothing it
// shows has changed, so it draws nothing, and a value that did change is on
// the screen after the next one.
TEST_F(FrameTest, StatusViewDrawsOnlyWhenWhatItShowsChanged)
{
    CMainFrame& frame = MakeFrame();
    frame.show();
    State().m_displaySettingsReceived = 1;
    tallyvane::CTallyvaneView& view = *frame.StatusView();
    // Two things are counted: Refreshes() tells how often the view drew its picture anew, the spy
    // how often the widget was painted on the screen. At rest neither may move.
    frame_testing::PaintSpy spy;
    spy.Watch(&view);
    // The first refresh may draw, because the state was changed above; the counts start only after
    // its paints are through.
    frame.OnTimer(TIMER_VIEWS_REFRESH);
    ASSERT_TRUE(frame_testing::WaitUntil([&] { return spy.Paints(&view) > 0; }));
    frame_testing::FinishRepaints();
    const int renders = view.Refreshes();
    spy.Reset();
    for (int i = 0; i < 3; ++i)
        frame.OnTimer(TIMER_VIEWS_REFRESH);
    frame_testing::FinishRepaints();
    EXPECT_EQ(view.Refreshes(), renders);
    EXPECT_EQ(spy.Paints(&view), 0);

    // A single changed value, so exactly one new drawing is expected from the next refresh.
    State().SetText(CControllerState::TextServerVersion, "9.8.7.6");
    frame.OnTimer(TIMER_VIEWS_REFRESH);
    EXPECT_EQ(view.Refreshes(), renders + 1);
    const auto shows = [&view](const char* text) {
        for (const tallyvane::StatusRow& row : view.Rows())
            if (row.ValueText().Find(text) >= 0)
                return true;
        return false;
    };
    EXPECT_TRUE(shows("9.8.7.6"));
    ASSERT_TRUE(frame_testing::WaitUntil([&] { return spy.Paints(&view) > 0; }));
    frame_testing::FinishRepaints();
    const QRect visible = view.visibleRegion().boundingRect();
    // With nothing visible two empty pictures would be compared and found equal.
    ASSERT_FALSE(visible.isEmpty());
    // What stands on the screen must be the same part of the picture the view drew, so a value
    // that was drawn but never reached the widget fails here.
    EXPECT_EQ(frame_testing::ShownPicture(view, visible),
              view.BackPicture().toImage().copy(visible).convertToFormat(QImage::Format_RGB32));
}

// The worker's ids may still arrive between the close and the destruction of the frame. Id 113
// would set the first lamp to 158 on an open window; here it stays at 156.
TEST_F(FrameTest, IdsAfterTheCloseDoNothing)
{
    CMainFrame& frame = MakeFrame();
    frame.close();
    ASSERT_TRUE(frame.IsClosed());
    frame.OnTimer(113);
    EXPECT_EQ(frame.StatusBar()->GetPaneBitmap(0), 156u);
}

// The menu as an outline: "text=id" per item, "[" and "]" around popups,
// "-" for separators.
std::string MenuOutline(const QList<QAction*>& actions)
{
    // Walks the menus depth first and joins the items in their order, so that "&File" holding one
    // item gives "&File[E&xit=57665;];". An action without an id in its data comes out as "=0".
    // The text is padded on a copy's side only: text() returns a new string, so replacing in it
    // leaves the menu alone.
    std::string out;
    for (QAction* action : actions) {
        if (action->isSeparator())
            out += "-;";
        else if (action->menu() != nullptr)
            out += action->text().toStdString() + "[" + MenuOutline(action->menu()->actions()) + "];";
        else // the bitmap menu pads the text before the shortcut to line the shortcuts up
            out += action->text().replace(QRegularExpression(" +\t"), "\t").toStdString() + "=" +
                   std::to_string(action->data().toUInt()) + ";";
    }
    return out;
}

// Compares the whole menu bar with a single outline, then checks which items carry a picture and
// that an item runs its command.
TEST_F(FrameTest, MenusAreBitmapMenusWithTheCommandsPictures)
{
    CMainFrame& frame = MakeFrame();
    // One string fixes order, nesting, mnemonics, shortcuts and ids together, so adding or moving
    // an item means changing it here too. The Session menu is absent because the server has not
    // given its permission yet.
    EXPECT_EQ(MenuOutline(frame.Bar()->actions()),
              "&File[E&xit=57665;];&Settings[&IP Address=32772;];&Reset[&Socket Connection=32773;];"
              "&View[&Always on Top\tCtrl+A=32826;-;Show Full Paths=32777;Show Host Names=32779;"
              "Error Messages=33001;Information Messages=33002;Debug Messages=33003;Write Messages to File=33004;"
              "Text Font Size[Small=32928;Normal=32929;Medium=32930;Large=32931;];-;"
              "&Return to Minimized when Connection is OK=32794;&Pop Up when Connection is Lost=32785;-;"
              "&Toolbars[Main=33010;Display=33011;Session=33012;];"
              "Toolbars Button Size[Small=33014;Medium=33015;Large=33016;Extra Large=33017;];"
              "&Status Bar=59393;S&plit=57653;];"
              "&Options[&Displays...\tCtrl+D=32825;Display &Options...=33006;];"
              "&Help[&Help Topics=57667;&About Tallyvane...=57664;];");
    State().m_serverAllowsRemoteControl = 1;
    frame.OnTimer(107);
    QMenu* session = nullptr;
    for (QAction* action : frame.Bar()->actions())
        if (action->text() == "Session")
            session = action->menu();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(MenuOutline(session->actions()),
              "&Record\tF3=32950;P&ause\tF4=32951;St&op=32952;Split Storage Database\tF11=32953;-;"
              "Previo&us Line\tPgUp=32954;&Next Line\tPgDn=32955;Reverse &Line\tF7=32956;-;"
              "&Manual Fix\tF9=32957;Man Over &Board\tF8=32958;");

    // The toolbar commands show their pictures in the menus; others none.
    Vyk::UI::CBitmapMenu* top = frame.MainMenu();
    ASSERT_NE(top, nullptr);
    // Checked before the cast below, which performs no check of its own.
    ASSERT_TRUE(Vyk::UI::CBitmapMenu::IsBitmapMenu(session));
    auto* sessionMenu = static_cast<Vyk::UI::CBitmapMenu*>(session);
    for (const UINT id : {32772u, 32773u, 32794u, 32785u, 57664u, 32825u}) {
        int position = -1;
        // FindCommand() looks through the submenus and returns the menu that holds the item, which
        // is the one whose records must be asked; 32794, for one, sits in View and not in the top
        // menu.
        Vyk::UI::CBitmapMenu* holder = top->FindCommand(id, position);
        ASSERT_NE(holder, nullptr) << id;
        const Vyk::UI::CBitmapMenuData* record = holder->FindItemRecord(id);
        ASSERT_NE(record, nullptr) << id;
        // A negative image index means that the item has no picture, as the Exit item shows
        // further down.
        EXPECT_GE(record->m_imageIndex, 0) << id;
    }
    for (const UINT id : {32950u, 32951u, 32952u, 32957u, 32958u}) {
        const Vyk::UI::CBitmapMenuData* record = sessionMenu->FindItemRecord(id);
        ASSERT_NE(record, nullptr) << id;
        EXPECT_GE(record->m_imageIndex, 0) << id;
    }
    int position = -1;
    const Vyk::UI::CBitmapMenuData* exitItem = top->FindCommand(57665, position)->FindItemRecord(57665);
    ASSERT_NE(exitItem, nullptr);
    EXPECT_LT(exitItem->m_imageIndex, 0);
    // A menu item runs its command and follows the state when its menu opens.
    const int before = State().m_showDebugMessages.load();
    frame.Action(tallyvane::kCmdDebugMessages)->trigger();
    EXPECT_EQ(State().m_showDebugMessages.load(), before != 0 ? 0 : 1);
    frame.UpdateCommandStates();
    EXPECT_EQ(frame.Action(tallyvane::kCmdDebugMessages)->isChecked(), before == 0);
}

// Each of these commands flips one value in State(), so the test states the rule relative to the
// value it finds: nonzero becomes 0, and 0 becomes 1.
TEST_F(FrameTest, ViewCommandsToggleTheirOptions)
{
    CMainFrame& frame = MakeFrame();
    struct sToggle
    {
        UINT id;
        // A reference, so that the value is read from State() after the command has run and not
        // from a copy taken before.
        std::atomic<int>& value;
    };
    sToggle toggles[] = {{tallyvane::kCmdShowFullPaths, State().m_showFullPath},
                         {tallyvane::kCmdShowHostNames, State().m_showHostNames},
                         {tallyvane::kCmdErrorMessages, State().m_showErrorMessages},
                         {tallyvane::kCmdInfoMessages, State().m_showInfoMessages},
                         {tallyvane::kCmdDebugMessages, State().m_showDebugMessages}};
    for (sToggle& toggle : toggles) {
        const int before = toggle.value.load();
        EXPECT_TRUE(frame.OnCommand(toggle.id));
        EXPECT_EQ(toggle.value.load(), before != 0 ? 0 : 1) << toggle.id;
    }
    // The sizes belong to the four consecutive font commands in order: Small is 12, Normal 16,
    // Medium 18 and Large 24.
    const int sizes[] = {12, 16, 18, 24};
    for (UINT i = 0; i < 4; ++i) {
        frame.OnCommand(tallyvane::kCmdFontSmall + i);
        EXPECT_EQ(State().m_fontSize.load(), sizes[i]);
        frame.UpdateCommandStates();
        EXPECT_TRUE(frame.Action(tallyvane::kCmdFontSmall + i)->isChecked());
    }
    // Ctrl+M and Ctrl+R have no handler.
    EXPECT_FALSE(frame.OnCommand(tallyvane::kCmdMinimizeUnused));
    EXPECT_FALSE(frame.OnCommand(tallyvane::kCmdRestoreUnused));
    // The default is on, so the first command gives 0 and the second leaves the window as it was.
    frame.OnCommand(tallyvane::kCmdAlwaysOnTop);
    EXPECT_EQ(frame.AlwaysOnTop(), 0);
    frame.OnCommand(tallyvane::kCmdAlwaysOnTop);
    EXPECT_EQ(frame.AlwaysOnTop(), 1);
}

// First the built-in button lists, then a list and a width from the registry in their place.
TEST_F(FrameTest, ToolbarsHoldTheirButtonsAndAStoredListReplacesThem)
{
    CMainFrame& frame = MakeFrame();
    const UINT sep = 0;
    EXPECT_EQ(ButtonsOf(tallyvane::kToolbarMain), (std::vector<UINT>{32772, sep, 32773, sep, 32794, 32785, sep, 57664}));
    EXPECT_EQ(ButtonsOf(tallyvane::kToolbarSession),
              (std::vector<UINT>{32952, 32951, 32950, sep, 32957, sep, 32958}));
    EXPECT_TRUE(frame.Toolbars().Find(tallyvane::kToolbarSession)->isHidden());
    ASSERT_NE(frame.Toolbars().SetCombo(), nullptr);
    // The width on screen is 1.7 times the configured one: the default 100 gives 170, and the 150
    // stored below gives 255.
    EXPECT_EQ(frame.Toolbars().SetCombo()->width(), 170);

    // The stored form is a run of 32-bit ids. The closing 0 adds no separator to the bar: one
    // button is expected from the two numbers.
    const std::int32_t stored[] = {32773, 0};
    CByteArray bytes;
    bytes.SetSize(sizeof stored);
    std::memcpy(&bytes[0], stored, sizeof stored);
    m_registry->WriteByteArray("Toolbar_128", bytes);
    m_registry->WriteInt("Toolbar Button Width", 150);
    // A display record is stored as well, since toolbar values such as the button size are applied
    // only together with one.
    DisplayRegistrySettings record = frame::CaptureDisplayRecord(frame, true, 1);
    m_registry->WriteDisplaySettings(record);
    // The reference named frame is dead after this call, so the lines below go through m_frame.
    MakeFrame();
    EXPECT_EQ(ButtonsOf(tallyvane::kToolbarMain), (std::vector<UINT>{32773}));
    EXPECT_EQ(m_frame->Toolbars().SetCombo()->width(), 255);
}

// Hides the display toolbar by its command, restarts and expects it hidden still; then shows that
// choosing a button size rebuilds the toolbars only if the size changes.
TEST_F(FrameTest, HiddenDisplayToolbarStaysHiddenAfterARestart)
{
    CMainFrame& frame = MakeFrame();
    frame.show();
    ASSERT_FALSE(frame.Toolbars().Find(tallyvane::kToolbarDisplay)->isHidden());
    frame.OnCommand(tallyvane::kCmdToolbarDisplay);
    EXPECT_TRUE(frame.Toolbars().Find(tallyvane::kToolbarDisplay)->isHidden());
    CMainFrame& next = Restart();
    // Checked after show(), because showing the window must not bring a hidden toolbar back.
    next.show();
    EXPECT_TRUE(next.Toolbars().Find(tallyvane::kToolbarDisplay)->isHidden());

    const int rebuilds = next.Toolbars().Rebuilds();
    next.OnCommand(tallyvane::kCmdButtonSmall + 1); // the current size
    EXPECT_EQ(next.Toolbars().Rebuilds(), rebuilds);
    next.OnCommand(tallyvane::kCmdButtonSmall + 2);
    EXPECT_EQ(next.Toolbars().Rebuilds(), rebuilds + 1);
    EXPECT_EQ(next.Toolbars().m_buttonSize, 2);
}

// The combo is no button, so its id 33007 is left out of the list, yet asking for that id by
// itself still gives its text.
TEST_F(FrameTest, CommandSetLeavesTheComboOutOfItsIds)
{
    tallyvane::CCommandSet set;
    std::vector<unsigned int> ids;
    ASSERT_TRUE(set.GetCommandIds(ids));
    EXPECT_EQ(ids.size(), 11u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 33007u), 0);
    std::string text;
    int icon = 0;
    int kind = 0;
    ASSERT_TRUE(set.GetCommandInfo(32957, text, icon, kind));
    EXPECT_EQ(text, "Manual Fix (F9)");
    EXPECT_EQ(icon, 7024);
    ASSERT_TRUE(set.GetCommandInfo(33007, text, icon, kind));
    EXPECT_EQ(text, "Select Display Set");
}

// The view keeps its font between 12 and 24 whatever State() holds: 8 is shown as 12 and 30 as 24.
// OnMouseWheel() answers false when it changes nothing, at either end of the range or with the
// wheel switched off.
TEST_F(FrameTest, StatusViewClampsTheFontAndFollowsTheWheel)
{
    CMainFrame& frame = MakeFrame();
    tallyvane::CTallyvaneView& view = *frame.StatusView();
    State().m_fontSize = 8;
    view.OnUpdate(102);
    EXPECT_EQ(view.FontSize(), 12);
    State().m_fontSize = 30;
    view.OnUpdate(102);
    EXPECT_EQ(view.FontSize(), 24);
    // One notch is 120. Upwards at 24 there is no larger size to go to.
    EXPECT_FALSE(view.OnMouseWheel(120));
    EXPECT_EQ(view.FontSize(), 24);
    State().m_fontSize = 12;
    view.OnUpdate(102);
    EXPECT_FALSE(view.OnMouseWheel(-120));
    State().m_fontSize = 16;
    view.OnUpdate(102);
    // From 16 a notch up gives 18, two pixels more. The new size is written to State() too, so the
    // next OnUpdate() does not undo it.
    EXPECT_TRUE(view.OnMouseWheel(120));
    EXPECT_EQ(State().m_fontSize.load(), 18);
    EXPECT_EQ(view.FontSize(), 18);
    State().m_allowMouseWheel = 0;
    EXPECT_FALSE(view.OnMouseWheel(120));
    EXPECT_EQ(State().m_fontSize.load(), 18);
}

// In the recording state the pane's background is the project's theme colour 2, which is checked
// on the picture the view has drawn.
TEST_F(FrameTest, StatusViewPaintsRecordingInTheThemeColour)
{
    CMainFrame& frame = MakeFrame();
    frame.resize(600, 700);
    frame.show();
    State().m_displaySettingsReceived = 1;
    State().SetRecordState(1, 0);
    tallyvane::CTallyvaneView& view = *frame.StatusView();
    view.OnUpdate(100);
    EXPECT_EQ(view.ColorIndex(), 1);
    // The session's automatic split follows after " - ".
    EXPECT_EQ(view.Rows()[0].ValueText().Left(18), "Online - Recording");
    const COLORREF theme2 = m_document->GetProjectSettings().GetS52Color(2);
    // A COLORREF keeps red in the lowest byte, then green, then blue, while QColor takes them as
    // separate arguments in that order.
    const QColor expected(static_cast<int>(theme2 & 0xFF), static_cast<int>((theme2 >> 8) & 0xFF),
                          static_cast<int>((theme2 >> 16) & 0xFF));
    const QImage picture = view.BackPicture().toImage();
    ASSERT_FALSE(picture.isNull());
    // Two pixels in from the lower right corner lies in the background, clear of the texts.
    EXPECT_EQ(picture.pixelColor(picture.width() - 2, picture.height() - 2).rgb(), expected.rgb());
    // The record state belongs to State() and not to the frame, so destroying the frame would not
    // reset it.
    State().SetRecordState(0, 0);
}

// Every text of the status pane on each of its backgrounds, in each of the
// chart palettes (day, dusk, night, ...), at least 4.5:1 (WCAG).
TEST_F(FrameTest, StatusPaneTextsAreReadableOnEveryBackground)
{
    for (unsigned palette = 0; palette < 4; ++palette) {
        // Puts the palette of this pass behind the project's colours. The palette is captured by
        // copy, so the function left in place after the loop still answers with the last one, 3,
        // and the check below the loop depends on that.
        Vyk::ProjectServices::SetS52ColorFunction([palette](int token, int) {
            return GetS52Color(static_cast<unsigned>(token), palette);
        });
        for (int index = 0; index < 6; ++index) {
            const tallyvane::StatusColors colors = tallyvane::StatusColorsOf(m_document->GetProjectSettings(), index);
            const std::pair<const char*, QColor> texts[] = {
                {"label", colors.label}, {"value", colors.value}, {"alert", colors.alert}, {"theme 18", colors.theme18}};
            for (const auto& [what, color] : texts) {
                EXPECT_GE(gui::ContrastRatio(color, colors.background), 4.5)
                    << "palette " << palette << ", colour index " << index << ", " << what << " "
                    << color.name().toStdString() << " on " << colors.background.name().toStdString();
            }
        }
    }
    // The background stays the project's own.
    const tallyvane::StatusColors recording = tallyvane::StatusColorsOf(m_document->GetProjectSettings(), 1);
    // Colour 2 of palette 3, which is the palette the last pass left in force. The text colours
    // may be adapted for contrast, the background may not.
    const COLORREF red = GetS52Color(2, 3);
    EXPECT_EQ(recording.background, QColor(GetRValue(red), GetGValue(red), GetBValue(red)));
    // Removes the test's colour function, which is global and would otherwise serve later tests as
    // well.
    Vyk::ProjectServices::SetS52ColorFunction(nullptr);
}

// The reset command shows its text in the last row at once and starts a timer; when that has run
// out the row returns to the state of the connection.
TEST_F(FrameTest, SocketResetShowsForTwoAndAHalfSeconds)
{
    CMainFrame& frame = MakeFrame();
    State().m_displaySettingsReceived = 1;
    ASSERT_TRUE(frame.OnCommand(ID_RESET_SOCKET));
    tallyvane::CTallyvaneView& view = *frame.StatusView();
    EXPECT_TRUE(view.IsResetTimerRunning());
    EXPECT_EQ(view.Rows().back().value[0].text, "Resetting connection");
    // The wait lasts as long as the real timer, so the time WaitUntil() allows has to be longer
    // than that.
    ASSERT_TRUE(WaitUntil([&] { return !view.IsResetTimerRunning(); }));
    EXPECT_EQ(State().m_socketResetInProgress.load(), 0);
    EXPECT_EQ(view.Rows().back().ValueText(), "Connected to server");
}

// A line's kind is read from its tag. "[D]" lines are hidden by the switch set here, while a line
// without a tag belongs to no switch and is shown.
TEST_F(FrameTest, MessagePaneLeavesOutHiddenKinds)
{
    CMainFrame& frame = MakeFrame();
    State().m_showDebugMessages = 0;
    State().AddMessage("[D] chatter");
    State().AddMessage("plain line");
    State().AddMessage("[I] Connected");
    // The pane does not follow AddMessage() by itself; the tick makes it read the log.
    frame.OnTimer(1);
    const QStringList lines = frame.MessageView()->Lines();
    EXPECT_EQ(lines.filter("chatter").size(), 0);
    EXPECT_EQ(lines.filter("plain line").size(), 1);
    EXPECT_EQ(lines.filter("Connected").size(), 1);
    EXPECT_EQ(frame.MessageView()->headerItem()->text(0), "Socket Messages");
}

// Refresh after refresh the pane shows the log's lines that pass the
// switches, however many came, left or were cleared since the last one; lines
// a switch hid come back when it is turned on, and a pane held still while
// the log turned over shows the log once it follows again.
TEST_F(FrameTest, MessagePaneShowsTheLogAsTheSwitchesFilterIt)
{
    CMainFrame& frame = MakeFrame();
    tallyvane::CCommandSocketView& pane = *frame.MessageView();
    pane.resize(400, 120);
    // A small cap, so that the steps below can push lines out of the log and replace it as a
    // whole.
    State().m_maxMessageCount = 40;
    State().m_showInfoMessages = 1;
    State().m_showErrorMessages = 1;
    State().m_showDebugMessages = 0;
    int next = 0;
    const auto add = [&next](int count) {
        static const char* const tags[] = {"[I] ", "[E] ", "[D] ", ""};
        for (int i = 0; i < count; ++i, ++next)
            State().AddMessage(CString(tags[next % 4]) + "line " + std::to_string(next).c_str());
    };
    // Filters the full log from scratch each time. It is the yardstick for the pane, which may
    // carry lines over from one refresh to the next.
    const auto expected = [] {
        QStringList lines;
        for (const CString& line : State().GetMessages()) {
            if (tallyvane::LogLineShown(line, State().m_showInfoMessages != 0, State().m_showErrorMessages != 0,
                                        State().m_showDebugMessages != 0))
                lines << gui::ToQString(line);
        }
        return lines;
    };
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    // The order matters, as each step starts from the log the one before left. After 10 and 3
    // lines the 95 new ones make 108 against a cap of 40, so nothing shown earlier remains. The
    // single line after that drops one and adds one: the number of lines stays 40 although the
    // content has changed.
    const std::vector<Step> steps = {
        {"first lines", [&] { add(10); }},
        {"a few more", [&] { add(3); }},
        {"nothing new", [] {}},
        {"more than the log holds", [&] { add(95); }},
        {"one more at the cap", [&] { add(1); }},
        {"debug lines shown", [] { State().m_showDebugMessages = 1; }},
        {"info hidden, new lines",
         [&] {
             // A switch and the log change between two refreshes, so the pane cannot treat the new
             // lines as a mere addition to what it shows.
             State().m_showInfoMessages = 0;
             add(7);
         }},
        {"cleared", [] { State().ClearMessages(); }},
        {"lines after the clear", [&] { add(4); }},
        {"all shown again", [] { State().m_showInfoMessages = 1; }},
        {"thumb held while the log turns over",
         [&] {
             // Gives the 120 pixel pane more lines than it can show, so that there is something to
             // scroll.
             add(30);
             frame.OnTimer(1);
             QScrollBar* bar = pane.verticalScrollBar();
             // A thumb held down away from the end freezes the pane. The 70 lines that follow
             // exceed the cap of 40, so none of the lines on display is left in the log, and still
             // they must stay put.
             bar->setSliderDown(true);
             bar->setValue(0);
             ASSERT_TRUE(pane.IsFrozen());
             const QStringList before = pane.Lines();
             add(70);
             frame.OnTimer(1);
             EXPECT_EQ(pane.Lines(), before);
             // Releasing the thumb lets the pane follow again; the tick in the loop below then
             // brings it up to the log.
             bar->setSliderDown(false);
         }},
    };
    for (const Step& step : steps) {
        step.change();
        frame.OnTimer(1);
        EXPECT_EQ(pane.Lines(), expected()) << step.what;
        // On an empty pane, as after the clear, there is no last item to compare.
        if (pane.topLevelItemCount() > 0) {
            EXPECT_EQ(pane.currentItem(), pane.topLevelItem(pane.topLevelItemCount() - 1)) << step.what;
        }
    }
}

// The combo holds one entry more than there are sets: "<None>" at index 0, whose set name is
// empty. Names are matched without regard to case, and a name that is not found leaves the
// selection alone.
TEST_F(FrameTest, SetComboListsTheSetsAndSelectsTheActiveIgnoringCase)
{
    StoreSet("Survey");
    StoreSet("Night");
    CMainFrame& frame = MakeFrame();
    dm::CDisplaySetComboBox* combo = frame.Toolbars().SetCombo();
    frame.RefreshSetCombo(m_document->GetDisplaySetsFolder(), "survey");
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "<None>");
    EXPECT_EQ(combo->currentText(), "Survey");
    combo->setCurrentIndex(0);
    EXPECT_TRUE(combo->GetSelectedSet().IsEmpty());
    EXPECT_FALSE(combo->SelectSet("Nowhere"));
    EXPECT_EQ(combo->currentIndex(), 0);
}

// 109 and the display manager's close (1000) fill the combo anew from the
// sets folder; "Write Messages to File" opens the program's log file at once.
TEST_F(FrameTest, SetCountIdsRefillTheComboAndTheLogFileOpensAtOnce)
{
    StoreSet("Survey");
    CMainFrame& frame = MakeFrame();
    dm::CDisplaySetComboBox* combo = frame.Toolbars().SetCombo();
    // "<None>" and "Survey".
    ASSERT_EQ(combo->count(), 2);
    // The file alone changes nothing in the combo; the timer id that follows makes the frame read
    // the folder again.
    StoreSet("Night");
    frame.OnTimer(109);
    EXPECT_EQ(combo->count(), 3);
    StoreSet("Harbour Watch");
    frame.OnTimer(1000);
    EXPECT_EQ(combo->count(), 4);

    // Built from the same helper and the same folder the program uses, so the test looks for the
    // file where the program puts it.
    const std::string file =
        MakeMessageLogFilePath(m_document->GetProjectSettings().GetFolderPath(0x800, TRUE), GetModulePath(false)).Str();
    // A file already there would make the check after the command worthless.
    ASSERT_FALSE(FsExists(file));
    State().m_writeMessagesToFile = 0;
    frame.OnCommand(tallyvane::kCmdWriteMessages);
    EXPECT_EQ(State().m_writeMessagesToFile.load(), 1);
    EXPECT_TRUE(FsExists(file)) << file;
    frame.UpdateCommandStates();
    EXPECT_TRUE(frame.Action(tallyvane::kCmdWriteMessages)->isChecked());
    frame.OnCommand(tallyvane::kCmdWriteMessages);
    EXPECT_EQ(State().m_writeMessagesToFile.load(), 0);
}

// Wheel notches over the set combo, unfocused or focused, never switch or
// close the running set.
TEST_F(FrameTest, WheelOverTheSetComboLeavesTheSet)
{
    StoreSet("Survey");
    StoreSet("Night");
    CMainFrame& frame = MakeFrame();
    frame.show();
    ASSERT_TRUE(m_document->SelectDisplaySet("Survey"));
    frame.RefreshSetCombo(m_document->GetDisplaySetsFolder(), m_document->GetActiveSetName());
    dm::CDisplaySetComboBox* combo = frame.Toolbars().SetCombo();
    ASSERT_EQ(combo->currentText(), "Survey");
    // Qt's WheelFocus is StrongFocus plus one further bit (0xf against 0xb). Masking StrongFocus
    // out leaves that bit, so the combo may take the focus by click or Tab but not by the wheel.
    EXPECT_FALSE(combo->focusPolicy() & Qt::WheelFocus & ~Qt::StrongFocus);
    const QPointF at(combo->width() / 2.0, combo->height() / 2.0);
    for (const bool focused : {false, true}) {
        if (focused)
            combo->setFocus();
        // The combo has three entries, so three notches down and four up would run from one end of
        // the list to the other if they had an effect.
        for (const int delta : {-120, -120, -120, 120, 120, 120, 120}) {
            QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(combo, &wheel);
        }
        EXPECT_EQ(combo->currentText(), "Survey") << focused;
        EXPECT_EQ(m_document->GetActiveSetName(), "Survey") << focused;
        // Switching or closing a set asks first, so an empty list also shows that no question was
        // raised.
        EXPECT_TRUE(m_notices->boxes.empty()) << focused;
    }
}

// "Minimize when Connection OK" and "Pop Up when Connection is Lost" show
// their state on the toolbar as the menu's check marks do, whichever of the
// two switches them.
TEST_F(FrameTest, ToolbarTogglesAreCheckedLikeTheirMenuItems)
{
    CMainFrame& frame = MakeFrame();
    frame.show();
    auto* toolbar = frame.Toolbars().Find(tallyvane::kToolbarMain);
    ASSERT_EQ(toolbar->ControlId(), tallyvane::kToolbarMain);
    // The frame's own value is the measure; button and menu item are both compared with it.
    const auto value = [&frame](UINT id) {
        return id == tallyvane::kCmdPopUp ? frame.PopUpWhenMinimized() != 0 : frame.ReturnMinimized() != 0;
    };
    for (const UINT id : {tallyvane::kCmdReturnMinimized, tallyvane::kCmdPopUp}) {
        SCOPED_TRACE(id);
        const int index = toolbar->CommandToIndex(id);
        ASSERT_GE(index, 0);
        QAction* button = toolbar->GetButtonAction(index);
        QAction* item = frame.Action(id);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(button->isCheckable());
        EXPECT_EQ(button->isChecked(), value(id));
        EXPECT_EQ(item->isChecked(), value(id));
        // Each round switches by the button and back by the menu item, so it ends where it began
        // and the second round starts from the same state.
        for (int round = 0; round < 2; ++round) {
            const bool before = value(id);
            button->trigger();
            EXPECT_NE(value(id), before);
            EXPECT_EQ(button->isChecked(), value(id));
            EXPECT_EQ(item->isChecked(), value(id));
            item->trigger();
            EXPECT_EQ(value(id), before);
            EXPECT_EQ(button->isChecked(), before);
            EXPECT_EQ(item->isChecked(), before);
        }
    }
    // Rebuilt toolbars (another button size) keep the states.
    frame.OnCommand(tallyvane::kCmdPopUp);
    frame.OnCommand(tallyvane::kCmdButtonSmall + 2);
    // Looked up again, since the rebuild may have replaced the toolbar and its actions.
    toolbar = frame.Toolbars().Find(tallyvane::kToolbarMain);
    EXPECT_EQ(toolbar->GetButtonAction(toolbar->CommandToIndex(tallyvane::kCmdPopUp))->isChecked(),
              frame.PopUpWhenMinimized() != 0);
}

// Man Over Board, Record and Stop stay on the toolbar, out of the overflow,
// however narrow the window.
TEST_F(FrameTest, SessionCommandsNeverGoToTheOverflow)
{
    CMainFrame& frame = MakeFrame();
    // Brings in the session menu and toolbar directly, without the server's permission in State().
    frame.UpdateRemoteControlMenu(true);
    frame.show();
    auto* session = frame.Toolbars().Find(tallyvane::kToolbarSession);
    ASSERT_EQ(session->ControlId(), tallyvane::kToolbarSession);
    for (const int width : {600, 400, 250}) {
        frame.resize(width, 500);
        // The toolbar gets its width from a layout pass that is only posted by resize(), so the
        // requests are delivered on each try until the bar has the room it asks for.
        ASSERT_TRUE(WaitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return session->width() >= session->sizeHint().width();
        })) << width << ": " << session->width() << " of " << session->sizeHint().width();
        for (const UINT id : {ID_MAN_OVER_BOARD, ID_RECORD, ID_STOP}) {
            // The button's action is not enough here: an action in the overflow still exists,
            // while its widget on the bar is hidden.
            QWidget* button = session->widgetForAction(session->GetButtonAction(session->CommandToIndex(id)));
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible()) << width << " " << id;
            EXPECT_LE(button->geometry().right(), session->width()) << width << " " << id;
        }
    }
}

// The toolbars' overflow button ("»") stands out from the toolbar by 3:1 in
// the light and in the dark colour scheme.
TEST_F(FrameTest, OverflowButtonStandsOutInLightAndDarkSchemes)
{
    CMainFrame& frame = MakeFrame();
    frame.show();
    // At the smallest width the toolbars cannot hold all their buttons, which makes Qt show the
    // overflow button.
    frame.resize(frame.minimumSizeHint().width(), 500);
    QToolButton* chevron = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // This is the object name Qt itself gives the button. A toolbar has one even when nothing
        // overflows, so visibility decides.
        for (QToolButton* button : frame.findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
            if (button->isVisible())
                chevron = button;
        }
        return chevron != nullptr;
    }));
    const QPalette before = QApplication::palette();
    for (const auto& [scheme, palette] : {std::pair{"light", gui::LightPalette()}, std::pair{"dark", gui::DarkPalette()}}) {
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
        const QColor background = palette.color(QPalette::Active, QPalette::Window);
        const QImage picture = chevron->icon().pixmap(QSize(10, 10)).toImage().convertToFormat(QImage::Format_ARGB32);
        // 1 is the lowest contrast there is, that of two equal colours, so an icon without opaque
        // pixels fails.
        double best = 1.0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb pixel = picture.pixel(x, y);
                // The nearly transparent pixels at the edges of the strokes are skipped; their
                // stored colour is not what the eye sees on the toolbar.
                if (qAlpha(pixel) >= 200)
                    best = std::max(best, gui::ContrastRatio(QColor(pixel), background));
            }
        }
        EXPECT_GE(best, 3.0) << scheme;
    }
    // The palette belongs to the application and not to this window. The loop above uses EXPECT,
    // so this line is reached after a failed check too.
    QApplication::setPalette(before);
}

// At 800x600 every row of the status pane can be scrolled to; a value
// wider than the pane is cut with its full text as the row's tooltip.
TEST_F(FrameTest, StatusPaneScrollsToEveryRowAndCutsLongValues)
{
    CMainFrame& frame = MakeFrame();
    frame.resize(800, 600);
    frame.show();
    State().m_displaySettingsReceived = 1;
    State().m_showFullPath = 1;
    const CString longPath = "/survey/projects/Harbour Approach North Sector 2026/"
                             "storage/database/line files/very long line file name.lin";
    // Far wider than the pane at both font sizes below, so that the value has to be cut.
    State().SetText(CControllerState::TextPath1, longPath);
    for (const int size : {16, 24}) {
        State().m_fontSize = size;
        tallyvane::CTallyvaneView& view = *frame.StatusView();
        view.OnUpdate(102);
        auto* area = frame.findChild<QScrollArea*>(QStringLiteral("StatusScrollArea"));
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(WaitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return view.height() >= view.ContentHeight();
        })) << view.height() << " < " << view.ContentHeight();
        // The scroll bar's maximum plus the visible height is the lowest point that can be
        // reached: with 300 pixels visible and a maximum of 200 that is row 500 of the content.
        EXPECT_GE(area->verticalScrollBar()->maximum() + area->viewport()->height(), view.ContentHeight()) << size;
        EXPECT_LE(view.width(), area->viewport()->width());
        bool found = false;
        // Steps down the view two pixels at a time, finer than a row is high, and stops at the row
        // whose cut text is the path.
        for (int y = 0; y < view.height() && !found; y += 2)
            found = view.ElidedRowText(y).contains(gui::ToQString(longPath));
        EXPECT_TRUE(found) << size;
    }
    // Both values are kept in State() and would still be there after this frame is gone.
    State().m_showFullPath = 0;
    State().SetText(CControllerState::TextPath1, "");
}

// Height a window gains (maximised at 1916x1196 the pane still ended at
// "Server version:") goes to the status pane first, until every row shows
// without scrolling; the rest to the log, which keeps what it had.
TEST_F(FrameTest, AGrownWindowShowsEveryStatusRowFirst)
{
    CMainFrame& frame = MakeFrame();
    frame.resize(640, 480);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    State().m_displaySettingsReceived = 1;
    tallyvane::CTallyvaneView& view = *frame.StatusView();
    view.OnUpdate(102);
    auto* area = frame.findChild<QScrollArea*>(QStringLiteral("StatusScrollArea"));
    ASSERT_NE(area, nullptr);
    const QList<int> before = frame.Splitter()->sizes();
    ASSERT_EQ(before.size(), 2);
    // If the pane showed every row already, the gained height would rightly go to the log and the
    // checks below would say nothing.
    ASSERT_LT(before[0], view.ContentHeight());

    const int grown = 300;
    frame.resize(640, 480 + grown);
    // Waits until both panes together have the whole gain; in between, the splitter may report a
    // partly finished layout.
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QList<int> rows = frame.Splitter()->sizes();
        return rows[0] + rows[1] >= before[0] + before[1] + grown;
    }));
    const QList<int> after = frame.Splitter()->sizes();
    // Exactly the content's height, not more. If the pane had 200 rows and needed 350, it would
    // take 150 of the 300 and leave 150 to the log.
    EXPECT_EQ(after[0], view.ContentHeight());
    EXPECT_GE(after[1], before[1]);
    ASSERT_TRUE(WaitUntil([&] { return view.height() >= view.ContentHeight(); }));
    // A maximum of 0 means that there is nothing left to scroll to.
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
}

// Every menu item's label ends short of its shortcut (with a gap) or of its
// submenu arrow, and short of the item's right edge, in the menu's font.
TEST_F(FrameTest, MenuItemsAreWideEnoughForTheirTexts)
{
    CMainFrame& frame = MakeFrame();
    frame.UpdateRemoteControlMenu(true);
    frame.show();
    int checked = 0;
    // Finds nested submenus as well as those on the bar; menus that are no bitmap menus are passed
    // over.
    for (QMenu* any : frame.findChildren<QMenu*>()) {
        auto* menu = dynamic_cast<Vyk::UI::CBitmapMenu*>(any);
        if (menu == nullptr)
            continue;
        // The style may set the font when a menu is first polished, so measuring before that could
        // use another font than drawing does.
        menu->ensurePolished();
        // Filled from the menu itself, so that LayoutMenuItem() places label and shortcut as it
        // would for painting.
        Vyk::UI::MenuItemMetrics metrics;
        metrics.style = Vyk::UI::CBitmapMenu::CurrentDrawStyle();
        metrics.imageWidth = menu->ImageSize().width();
        metrics.imageHeight = menu->ImageSize().height();
        const QFontMetrics font(menu->font());
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || action->text().isEmpty())
                continue;
            const QRect item = menu->actionGeometry(action);
            const Vyk::UI::MenuItemLayout layout = Vyk::UI::LayoutMenuItem(metrics, item, false);
            const QString text = action->text();
            const int tab = static_cast<int>(text.indexOf(QLatin1Char('\t')));
            const QString label = tab < 0 ? text : text.left(tab);
            // TextShowMnemonic leaves the "&" out of the measured width, as it is drawn as an
            // underline and not as a character.
            const int labelEnd =
                layout.labelRect.left() + font.boundingRect(QRect(), Qt::TextShowMnemonic, label).width();
            // The right-hand limit for the label. With a shortcut it is the point where that text
            // begins, less one average character as the gap; with a submenu it is the room for the
            // arrow, taken as half the item's height and two pixels.
            int limit = item.right();
            if (tab >= 0)
                limit = layout.shortcutRect.right() - font.horizontalAdvance(text.mid(tab + 1)) - font.averageCharWidth();
            if (action->menu() != nullptr)
                limit = item.right() - item.height() / 2 - 2;
            EXPECT_LT(labelEnd, limit) << text.toStdString() << ": " << labelEnd << " against " << limit;
            ++checked;
        }
    }
    // Guards against a pass in which the menus were not found and nothing was measured.
    EXPECT_GT(checked, 30);
}

// The accelerator table's keys (F1 besides), each key shown once in the
// menus, and View > Split moving the bar between the panes by keyboard.
TEST_F(FrameTest, KeysOfTheAcceleratorTableAndAKeyboardSplit)
{
    CMainFrame& frame = MakeFrame();
    frame.resize(600, 600);
    frame.show();
    // Collects the keys that are bound as real shortcuts to an action with an id, in contrast to
    // the hints below, which are mere text in a menu label.
    std::map<QString, UINT> keys;
    for (QAction* action : frame.findChildren<QAction*>()) {
        if (!action->shortcut().isEmpty() && action->data().toUInt() != 0)
            keys[action->shortcut().toString()] = action->data().toUInt();
    }
    const std::pair<const char*, UINT> expected[] = {
        {"F1", tallyvane::kCmdHelp},      {"Shift+F1", tallyvane::kCmdContextHelp},
        {"Ctrl+T", tallyvane::kCmdToolbarToggle}, {"F3", ID_RECORD},
        {"F8", ID_MAN_OVER_BOARD},        {"Ctrl+S", tallyvane::kCmdStatusBar}};
    // Looking up a missing key in the map yields 0, which equals none of the ids, so an unbound
    // key fails here.
    for (const auto& [key, id] : expected)
        EXPECT_EQ(keys[QString::fromLatin1(key)], id) << key;
    // Ctrl+T: the main toolbar off and on.
    auto* main = frame.Toolbars().Find(tallyvane::kToolbarMain);
    ASSERT_FALSE(main->isHidden());
    EXPECT_TRUE(frame.OnCommand(tallyvane::kCmdToolbarToggle));
    EXPECT_TRUE(main->isHidden());
    frame.OnCommand(tallyvane::kCmdToolbarToggle);
    EXPECT_FALSE(main->isHidden());

    // Every key hint of the session menu once.
    frame.UpdateRemoteControlMenu(true);
    // Counts the texts after the tab in every menu. A hint that was appended a second time, or
    // shown by two items, gives 2.
    std::map<QString, int> hints;
    for (QMenu* menu : frame.findChildren<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            const QString text = action->text();
            const int tab = text.indexOf(QLatin1Char('\t'));
            if (tab >= 0)
                ++hints[text.mid(tab + 1)];
        }
    }
    EXPECT_EQ(hints[QStringLiteral("F3")], 1);
    EXPECT_EQ(hints[QStringLiteral("F8")], 1);

    // The bar needs room on both sides, or the key presses below could not move it.
    ASSERT_TRUE(WaitUntil([&] { return frame.Splitter()->sizes().value(0) > 100; }));
    const QList<int> before = frame.Splitter()->sizes();
    // The keys are sent to the message pane, where they arrive in normal use. While the split
    // command runs they move the bar; afterwards they are the pane's own again.
    const auto press = [&frame](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(frame.MessageView(), &event);
    };
    EXPECT_TRUE(frame.OnCommand(tallyvane::kCmdSplit));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_GT(frame.Splitter()->sizes()[0], before[0]);
    // Escape gives back the sizes from before the command, where Return, further down, keeps the
    // new ones.
    press(Qt::Key_Escape);
    EXPECT_EQ(frame.Splitter()->sizes(), before);
    frame.OnCommand(tallyvane::kCmdSplit);
    press(Qt::Key_Up);
    press(Qt::Key_Return);
    EXPECT_LT(frame.Splitter()->sizes()[0], before[0]);
    // Over: the arrows are the message pane's again.
    const QList<int> kept = frame.Splitter()->sizes();
    press(Qt::Key_Up);
    EXPECT_EQ(frame.Splitter()->sizes(), kept);
}

// Both ways of leaving the active set ask first: choosing another one, and choosing "<None>". The
// notices object of the fixture gives the prepared answers and records the questions.
TEST_F(FrameTest, DeclinedSetSwitchSelectsTheActiveSetAgain)
{
    StoreSet("Survey");
    StoreSet("Night");
    CMainFrame& frame = MakeFrame();
    ASSERT_TRUE(m_document->SelectDisplaySet("Survey"));
    dm::CDisplaySetComboBox* combo = frame.Toolbars().SetCombo();
    EXPECT_EQ(combo->currentText(), "Survey");
    m_notices->answers = {kNoticeAnswerNo};
    // Selecting in the combo by code asks nothing by itself; OnSelectDisplaySet() is what compares
    // the selection with the active set. The count of one box after it shows this.
    combo->SelectSet("Night");
    frame.OnSelectDisplaySet();
    ASSERT_EQ(m_notices->boxes.size(), 1u);
    EXPECT_NE(m_notices->boxes[0].text.find("switch to display set 'Night'"), std::string::npos);
    // After a No the combo must show the set that is still running, not the one that was declined.
    EXPECT_EQ(combo->currentText(), "Survey");
    m_notices->answers = {kNoticeAnswerNo};
    combo->setCurrentIndex(0);
    frame.OnSelectDisplaySet();
    ASSERT_EQ(m_notices->boxes.size(), 2u);
    EXPECT_NE(m_notices->boxes[1].text.find("close active set 'Survey'"), std::string::npos);
}

// Runs the dialog without a modal loop: the function given to SetModalRun() takes the place of the
// user, and its return value is the result the frame acts on.
TEST_F(FrameTest, ServerSettingsDialogChecksThePortAndStoresOnOk)
{
    CMainFrame& frame = MakeFrame();
    // Three parts instead of four, so the address cannot be used as a whole and the fields are
    // expected to show 0 rather than parts of it.
    State().SetText(CControllerState::TextServerAddress, "10.1.2");
    State().m_serverAllowsRemoteControl = 1;
    State().m_serverAllowsTimeSync = 1;
    // The server permits the time synchronisation, but the process does not hold the privilege,
    // which is enough to disable the check box.
    State().m_holdsSystemTimePrivilege = 0;
    std::vector<std::string> seen;
    frame.SetModalRun([&](CDialog& dialog) -> INT_PTR {
        // No loop shows the dialog here, so its controls have to be created before they are looked
        // up.
        dialog.EnsureInitialized();
        auto* address = static_cast<Vyk::UI::CIPAddrCtl*>(dialog.GetDlgItem(tallyvane::CDiaServerSettings::kAddress));
        seen.push_back(address->GetField(1)->text().toStdString() + "." + address->GetField(4)->text().toStdString());
        EXPECT_TRUE(dialog.GetDlgItem(tallyvane::CDiaServerSettings::kRemoteControl)->isEnabled());
        EXPECT_FALSE(dialog.GetDlgItem(tallyvane::CDiaServerSettings::kTimeSync)->isEnabled());
        auto* port = static_cast<QLineEdit*>(dialog.GetDlgItem(tallyvane::CDiaServerSettings::kPort));
        // The nearest values outside the accepted range of 2000 to 9999. OnOK() has to refuse them
        // and leave the dialog open, so the result is not yet IDOK.
        for (const char* bad : {"1999", "10000"}) {
            port->setText(QString::fromLatin1(bad));
            dialog.OnOK();
            EXPECT_FALSE(dialog.result() == IDOK) << bad;
        }
        const char* fields[] = {"192", "168", "1", "20"};
        // The address control numbers its fields from 1, the array from 0.
        for (int i = 0; i < 4; ++i)
            address->GetField(i + 1)->setText(QString::fromLatin1(fields[i]));
        port->setText(QStringLiteral("2020"));
        dialog.OnOK();
        return dialog.result();
    });
    ASSERT_TRUE(frame.OnCommand(ID_SERVER_ADDRESS));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "0.0");
    EXPECT_EQ(State().GetText(CControllerState::TextServerAddress), "192.168.1.20");
    EXPECT_EQ(State().m_commandPort.load(), 2020u);
    // One message for each of the two refused ports and none for 2020.
    const int rangeMessages = static_cast<int>(std::count_if(
        m_notices->boxes.begin(), m_notices->boxes.end(),
        [](const auto& box) { return box.text.find("Please enter an integer between 2000 and 9999.") != std::string::npos; }));
    EXPECT_EQ(rangeMessages, 2);

    // A cancelled dialog must leave the stored address as it is.
    frame.SetModalRun([](CDialog&) -> INT_PTR { return IDCANCEL; });
    frame.OnCommand(ID_SERVER_ADDRESS);
    EXPECT_EQ(State().GetText(CControllerState::TextServerAddress), "192.168.1.20");
}

// Checks how the options dialog corrects combinations that do not fit, first with an empty sets
// folder and then with two sets. Its result is read from GetOptions().
TEST_F(FrameTest, OptionsDialogRules)
{
    // No set at all: the user-defined choice is off and mode 2 shows as 0.
    sDisplayManagerOptions options;
    options.startupMode = 2;
    options.snap = 1;
    options.lockOnClose = 1;
    options.disableClose = 1;
    {
        dm::CDiaDMSettings dialog(m_document->GetDisplaySetsFolder(), options);
        dialog.EnsureInitialized();
        EXPECT_FALSE(dialog.GetDlgItem(dm::CDiaDMSettings::kModeUser)->isEnabled());
        EXPECT_TRUE(static_cast<QRadioButton*>(dialog.GetDlgItem(dm::CDiaDMSettings::kModeNone))->isChecked());
        auto* shared = dialog.GetDlgItem(dm::CDiaDMSettings::kShared);
        EXPECT_TRUE(shared->isHidden());
        EXPECT_FALSE(shared->isEnabled());
        auto* snap = static_cast<QCheckBox*>(dialog.GetDlgItem(dm::CDiaDMSettings::kSnap));
        auto* lock = static_cast<QCheckBox*>(dialog.GetDlgItem(dm::CDiaDMSettings::kLock));
        EXPECT_TRUE(static_cast<QCheckBox*>(dialog.GetDlgItem(dm::CDiaDMSettings::kSystemButtons))->isChecked());
        // Turning snap off takes the dependent choices with it: the lock is cleared and disabled,
        // and the system buttons choice is cleared too. That is why disableClose, 1 at the start,
        // is 0 after OK.
        snap->click();
        EXPECT_FALSE(lock->isChecked());
        EXPECT_FALSE(lock->isEnabled());
        EXPECT_FALSE(static_cast<QCheckBox*>(dialog.GetDlgItem(dm::CDiaDMSettings::kSystemButtons))->isChecked());
        dialog.OnOK();
        EXPECT_EQ(dialog.GetOptions().disableClose, 0);
        EXPECT_EQ(dialog.GetOptions().disableMinimize, 0);
        EXPECT_EQ(dialog.GetOptions().sharedSettings, 0);
        EXPECT_EQ(dialog.GetOptions().startupMode, 0);
    }
    // A user-defined set that is gone becomes the first set on OK in mode 2.
    StoreSet("Alpha");
    StoreSet("Beta");
    // The first dialog worked on its own copy, so startupMode is still 2 here although that dialog
    // ended with 0.
    options.userDefinedSet = "Gone";
    dm::CDiaDMSettings dialog(m_document->GetDisplaySetsFolder(), options);
    dialog.EnsureInitialized();
    EXPECT_TRUE(static_cast<QRadioButton*>(dialog.GetDlgItem(dm::CDiaDMSettings::kModeUser))->isChecked());
    dialog.OnOK();
    EXPECT_EQ(dialog.GetOptions().startupMode, 2);
    // The missing name is replaced by the first set, "Alpha", instead of being stored again.
    EXPECT_EQ(dialog.GetOptions().userDefinedSet, "Alpha");
}

// A message box called from a worker must not make it wait for the main thread. It returns Yes
// straight away, and the text is shown when the main thread gets to its events.
TEST_F(FrameTest, WindowedNoticesFromAnotherThreadAnswerAtOnce)
{
    auto notices = std::make_shared<tallyvane::CWindowedNotices>();
    std::vector<std::string> shown;
    // Stands in for the window and answers No, which tells the two paths apart: a Yes in the
    // worker cannot have come from here.
    notices->SetAnswerer([&](const CString& text, UINT) {
        shown.push_back(text.Str());
        return kNoticeAnswerNo;
    });
    int answer = 0;
    std::thread worker([&] { answer = notices->MessageBox("from the worker", kNoticeYesNo); });
    // The main thread runs no events while it waits here, so this would never return if the worker
    // waited for an answer.
    worker.join();
    EXPECT_EQ(answer, kNoticeAnswerYes);
    ASSERT_TRUE(WaitUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown[0], "from the worker");

    // Pause asks with No the default; No sends nothing.
    SetControllerNotices(notices);
    // Pausing is asked about only while the link allows remote control and a recording runs, so
    // these values have to be in place to reach the question.
    State().m_displaySettingsReceived = 1;
    State().m_serverAllowsRemoteControl = 1;
    State().m_enableRemoteControl = 1;
    State().SetRecordState(1, 0);
    ResetUserCommand();
    m_document->OnPause();
    // The answer was No, so no command may have been left for the worker.
    EXPECT_EQ(State().m_pendingUserCommand.load(), 0);
    EXPECT_EQ(shown.back(), "Are you sure you want to pause recording?");

    // Two lists: one window holding the second.
    notices->ShowMessages({sNoticeMessage{"first", kNoticeIconExclamation}});
    notices->ShowMessages({sNoticeMessage{"second", kNoticeIconExclamation}});
    EXPECT_EQ(notices->MessagesWindowsMade(), 1);
    // Puts the fixture's recording notices back in place of the local ones.
    SetControllerNotices(m_notices);
    State().SetRecordState(0, 0);
}

// A second start of the program signals a named event instead of opening a window of its own; the
// first copy notices it at its next tick and comes back from the minimised state.
TEST_F(FrameTest, SecondCopysEventRestoresTheMinimisedWindow)
{
    CMainFrame& frame = MakeFrame();
    // The frame has to watch the event before it is set, or the tick below has nothing to look at.
    frame.WatchActivateEvent();
    frame.show();
    frame.showMinimized();
    // Opens the event by the shared name, as another process would, and sets it.
    CIpcEvent(tallyvane::kActivateEventName).Set();
    frame.OnTimer(1);
    EXPECT_FALSE(frame.isMinimized());
}

// Both help commands give the window's page; F1 on a menu item gives the page of the menu it is
// in. The launcher records the pages instead of opening them.
TEST_F(FrameTest, EachHelpCommandOpensItsOwnTopic)
{
    CMainFrame& frame = MakeFrame();
    auto launcher = std::make_shared<RecordingHelpLauncher>(tallyvane::MakeTallyvaneHelpMap());
    frame.SetHelpLauncher(launcher);
    // The main window is a global pointer. It is cleared again below, before the frame is
    // destroyed.
    gui::SetMainWindow(&frame);
    frame.OnCommand(57667);
    frame.OnCommand(57670);
    // F1 on a highlighted command: the page of its menu.
    QMenu* options = frame.Bar()->actions().at(4)->menu();
    ASSERT_NE(options, nullptr);
    options->popup(frame.mapToGlobal(QPoint(20, 20)));
    // Displays... waits for the link; the help does not.
    for (QAction* action : options->actions())
        if (action->data().toUInt() == 32825) {
            // A disabled item cannot be made the active one, which F1 needs.
            action->setEnabled(true);
            options->setActiveAction(action);
        }
    ASSERT_NE(options->activeAction(), nullptr);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(options, &f1);
    gui::SetMainWindow(nullptr);
    EXPECT_EQ(launcher->opened, (std::vector<std::string>{"Zelvo Help/Page/EN/Tallyvane View",
                                                          "Zelvo Help/Page/EN/Tallyvane View",
                                                          "Zelvo Help/Page/EN/Tallyvane Options"}));
}

// F1 over each command of each menu opens the page of the menu holding it,
// with and without the "Session" menu that the server's permission inserts
// before "Options"; menus without a page of their own give the window's.
TEST_F(FrameTest, F1OverEveryMenuCommandOpensItsMenusPage)
{
    CMainFrame& frame = MakeFrame();
    auto launcher = std::make_shared<RecordingHelpLauncher>(tallyvane::MakeTallyvaneHelpMap());
    frame.SetHelpLauncher(launcher);
    frame.show();
    const std::map<std::string, std::string> pages = {{"View", "Tallyvane View"},
                                                      {"Settings", "Tallyvane Settings"},
                                                      {"Session", "Tallyvane Session"},
                                                      {"Options", "Tallyvane Options"}};
    for (const bool session : {false, true}) {
        frame.UpdateRemoteControlMenu(session);
        gui::SetMainWindow(&frame);
        const std::vector<MenuCommandHelp> results = PressF1OverEveryMenuCommand(*frame.Bar(), *launcher);
        gui::SetMainWindow(nullptr);
        std::set<std::string> menus;
        for (const MenuCommandHelp& result : results) {
            menus.insert(result.menu);
            const auto own = pages.find(result.menu);
            // Menus missing from the table, such as File and Help, are expected to open the
            // window's own page.
            const std::string page = own != pages.end() ? own->second : "Tallyvane View";
            // The comparison is with a list of one, so a key press that opened two pages fails as
            // well.
            EXPECT_EQ(result.opened, std::vector<std::string>{"Zelvo Help/Page/EN/" + page})
                << "session " << session << ": " << result.menu << " > " << result.command << " (" << result.commandId
                << ")";
        }
        std::set<std::string> expected = {"File", "Settings", "Reset", "View", "Options", "Help"};
        if (session)
            expected.insert("Session");
        // Shows that the walk met a command in every menu of the bar; without it, an empty result
        // would pass the loop above.
        EXPECT_EQ(menus, expected);
    }
    frame.UpdateRemoteControlMenu(false);
}

// What the View menu shows is what the window does, on a first start (no
// stored record: the item's default is on) and after each toggle.
TEST_F(FrameTest, AlwaysOnTopItemIsWhatTheWindowDoesFromTheFirstStart)
{
    CMainFrame& frame = MakeFrame();
    QAction* item = frame.Action(tallyvane::kCmdAlwaysOnTop);
    ASSERT_NE(item, nullptr);
    // Three steps see the item on, off and on again, starting from the default.
    for (int step = 0; step < 3; ++step) {
        frame.UpdateCommandStates();
        // Compared with the window's real flag first and with the frame's stored value after it,
        // as these two could drift apart.
        EXPECT_TRUE(item->isChecked() == frame.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            << "step " << step << ": item " << item->isChecked();
        EXPECT_EQ(item->isChecked(), frame.AlwaysOnTop() != 0) << step;
        frame.OnCommand(tallyvane::kCmdAlwaysOnTop);
    }
}

// The label column holds the longest label ("Current computation:") whole
// at every font size the wheel steps through.
TEST_F(FrameTest, StatusLabelsAreWholeAtEveryWheelFontSize)
{
    CMainFrame& frame = MakeFrame();
    frame.resize(800, 600);
    frame.show();
    tallyvane::CTallyvaneView& view = *frame.StatusView();
    // The wheel's steps of two pixels from the smallest to the largest size, among them 14, 20 and
    // 22, which no menu command offers.
    for (const int size : {12, 14, 16, 18, 20, 22, 24}) {
        State().m_fontSize = size;
        view.OnUpdate(102);
        // The view limits the font by itself, so this makes sure that the size under test is the
        // one in use.
        ASSERT_EQ(view.FontSize(), size);
        ASSERT_TRUE(WaitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return view.height() >= view.ContentHeight();
        }));
        // Every pixel row is asked for a cut text, so a label shortened in any row of the view is
        // found. An empty string means that nothing is cut there.
        for (int y = 0; y < view.height(); ++y)
            EXPECT_EQ(view.ElidedRowText(y), QString()) << size << " px, y " << y;
    }
    State().m_fontSize = 16;
}

// The "link up, idle" lamp's body stands out from the window by 3:1 in the
// light palette, the project's dark one and desktop dark schemes, and is no
// dimmer than the grey "closed" lamp (relative luminance, WCAG).
TEST_F(FrameTest, IdleLampStandsOutInLightAndDarkSchemes)
{
    CMainFrame& frame = MakeFrame();
    frame.show();
    frame.OnTimer(112); // receive link up and idle; the send link stays closed
    ASSERT_EQ(frame.StatusBar()->GetPaneBitmap(0), 157u);
    ASSERT_EQ(frame.StatusBar()->GetPaneBitmap(1), 156u);
    // The colour most of the lamp's opaque pixels have: its body.
    const auto body = [](const QLabel* pane) {
        // Counts only fully opaque pixels; the blended ones at the edge would add many rare
        // colours. If two colours are equally frequent the lower value wins, as the map is ordered
        // and the comparison is strict.
        const QImage picture = pane->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        std::map<QRgb, int> counts;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) == 255)
                    ++counts[picture.pixel(x, y)];
        QRgb most = 0;
        int best = 0;
        for (const auto& [rgb, count] : counts)
            if (count > best) {
                most = rgb;
                best = count;
            }
        return QColor(most);
    };
    const QColor idle = body(frame.StatusBar()->Pane(0));
    const QColor closed = body(frame.StatusBar()->Pane(1));
    // The closed lamp is measured in the same way, so both colours come from the pictures the
    // status bar really shows.
    EXPECT_GE(gui::RelativeLuminance(idle), gui::RelativeLuminance(closed))
        << idle.name().toStdString() << " against " << closed.name().toStdString();
    const struct
    {
        const char* scheme;
        QColor window;
    } schemes[] = {{"light", gui::LightPalette().color(QPalette::Window)},
                   {"project dark", gui::DarkPalette().color(QPalette::Window)},
                   {"desktop dark (GNOME)", QColor(0x24, 0x24, 0x24)},
                   {"desktop dark (KDE)", QColor(0x31, 0x36, 0x3b)}};
    for (const auto& scheme : schemes)
        EXPECT_GE(gui::ContrastRatio(idle, scheme.window), 3.0)
            << scheme.scheme << ": " << idle.name().toStdString() << " on " << scheme.window.name().toStdString();
}

// At the default width the display-set combo, showing the active set's
// name, is on its toolbar and not in the "»" overflow, with the session
// commands' bar in the row too.
TEST_F(FrameTest, SetComboIsInSightAtTheDefaultWidth)
{
    CMainFrame& frame = MakeFrame();
    frame.show();
    auto* display = frame.Toolbars().Find(tallyvane::kToolbarDisplay);
    ASSERT_EQ(display->ControlId(), tallyvane::kToolbarDisplay);
    QComboBox* combo = frame.Toolbars().SetCombo();
    ASSERT_NE(combo, nullptr);
    // Once without and once with the session bar, which takes its share of the same row.
    for (const bool session : {false, true}) {
        frame.UpdateRemoteControlMenu(session);
        // A toolbar narrower than its size hint would be the one to move widgets into the
        // overflow, so the check waits until the layout has given it the full width.
        ASSERT_TRUE(WaitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return display->width() >= display->sizeHint().width();
        })) << session
            << ": " << display->width() << " of " << display->sizeHint().width();
        EXPECT_TRUE(combo->isVisible()) << session;
        EXPECT_EQ(combo->parentWidget(), display) << session;
        // The right edge has to lie within the toolbar, as a combo that is visible may still be
        // cut off.
        EXPECT_LE(combo->geometry().right(), display->width()) << session;
    }
    frame.UpdateRemoteControlMenu(false);
}

} // namespace tallyvane_frame_test
