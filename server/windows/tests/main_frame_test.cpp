/*
 * Runs the server's main window and its settings dialogs in process against a throwaway registry
 * file, and checks what they show, store and ask. The fixture owns the application, document,
 * state and registry, and a frame built from them loads its settings while it is constructed and
 * writes them back on close. Tests push input in through commands, menu actions, client rows, log
 * messages and hand-given timer ticks, then read the result from the widgets, the document, the
 * registry or the pending UI command. Message boxes are replaced by a recorder that returns a
 * preset answer, so no test waits for a user. Log, message switches and byte counters are shared
 * by the whole process, so they are reset before each fixture test.
 */
#include "server/windows/brimlode_help.h"
#include "server/windows/brimlode_view.h"
#include "server/windows/command_socket_view.h"
#include "server/windows/doc_commands.h"
#include "server/windows/main_frame.h"
#include "server/windows/settings_dialogs.h"
#include "server/windows/toolbar_definitions.h"

#include "core/desktop_helpers.h"
#include "core/number_text.h"
#include "frame/tests/paint_spy.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/window_frame.h"
#include "platform/gui/tests/desktop_font.h"
#include "platform/gui/tests/front_window_probe.h"
#include "server/server_app.h"
#include "server/server_document.h"
#include "server/server_messages.h"
#include "server/server_settings.h"
#include "server/server_state.h"
#include "settings/vyk_registry.h"
#include "ui/notifications_dialog.h"
#include "ui/tests/menu_help_walk.h"
#include "ui/tests/recording_help_launcher.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolBar>
#include <QtGui/QClipboard>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QToolTip>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace {

// One message box the code under test asked for. The replacement function appends them in call
// order, so the index in the list is the order of asking.
struct Question
{
    CString text;
    // The MB_ flags of the call: buttons, icon and default button.
    UINT type = 0;
};

// Frames are locals of the test bodies, so they are gone before TearDown closes the registry they
// were given by reference. A frame kept in a member would outlive it.
class BrimlodeFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name together make the folder unique, so test processes running side
        // by side do not share a registry file.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 ("vyk-brimlode-frame-" + std::to_string(::getpid()) + "-" + info->name());
        // A folder left by an earlier run with the same process id would hold a registry, and a
        // test of the first start would then see a restart.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ::setenv("VYK_REGISTRY_FILE", (folder / "registry.sqlite3").c_str(), 1);
        ::setenv("VYK_SHARE_SERVICE", "none", 1);
        // The expected question texts are looked up by id, such as 20003, so the string table has
        // to be registered before a test compares them.
        RegisterBrimlodeStringResources();
        // Switches, log and byte counters live outside the fixture. Without these resets a test
        // would start with what the one before it left.
        SetServerMessageSwitches(ServerMessageSwitches{});
        ClearServerMessages();
        SetServerBytesSent(0);
        SetServerBytesReceived(0);
        // Created after VYK_REGISTRY_FILE is set, so the path is in place however early the class
        // reads it.
        registry = std::make_unique<CVYKRegistry>(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent);
        // The answer is read at the time of the call, not captured here, so a test can change it
        // between two questions.
        SetMessageBoxFunction([this](const CString& text, UINT type) {
            questions.push_back(Question{text, type});
            return answer;
        });
    }
    void TearDown() override
    {
        // The installed function holds the fixture's this pointer and must not outlive it.
        SetMessageBoxFunction(nullptr);
        // The registry is closed before its folder is deleted.
        registry.reset();
        // With an error code remove_all reports a failed deletion here instead of throwing out of
        // TearDown.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    // Taking the document and state as parameters lets a test load the same registry into a fresh
    // pair and compare it with the first.
    std::unique_ptr<brimlode::CMainFrame> MakeFrame(CBrimlodeApp& application, CBrimlodeDoc& document,
                                                    CServerState& serverState)
    {
        sServerSettingsContext context;
        // The folder is passed with its trailing slash. The log file is then expected as
        // logs/brimlode.log, the folder followed by the program name below.
        context.logFolder = CString((folder / "logs/").string().c_str());
        context.programName = "brimlode";
        return std::make_unique<brimlode::CMainFrame>(application, document, serverState, *registry, context);
    }
    std::unique_ptr<brimlode::CMainFrame> MakeFrame() { return MakeFrame(app, doc, state); }

    // Shows the frame and waits until its pane heights are laid out.
    static void ShowAndSettle(brimlode::CMainFrame& frame)
    {
        frame.show();
        // The pane heights stay 0 until the event loop has laid the window out, so reading them
        // straight after show() would be too early.
        ASSERT_TRUE(QTest::qWaitFor([&frame] { return frame.Panes().mainPane.cy != 0; }, 30000));
    }

    // Size in bytes of a stored value, or 0 when it is absent. Tests use it to check the stored
    // type: 8 for a double, 1 for a bool.
    DWORD ValueSize(const char* name)
    {
        DWORD size = 0;
        return registry->GetValueSize(name, size) != 0 ? size : 0;
    }
    static sClientRow Row(const char* address)
    {
        sClientRow row;
        row.address = address;
        // The address doubles as host name. Tests that care about the difference overwrite it, as
        // with "survey1".
        row.hostName = address;
        return row;
    }

    std::filesystem::path folder;
    // A pointer, so that SetUp can create it after the environment is set and TearDown can close
    // it before the folder goes.
    std::unique_ptr<CVYKRegistry> registry;
    CBrimlodeApp app;
    CBrimlodeDoc doc;
    CServerState state;
    std::vector<Question> questions;
    // What the next message box returns. IDOK lets a close go through unless a test says
    // otherwise.
    int answer = IDOK;
};

// Starts on an empty registry, checks the defaults, closes, checks the stored values and their
// sizes, and then loads them into a second document. A new setting needs its default, its stored
// form and its reload covered here.
TEST_F(BrimlodeFrameTest, FirstStartTakesTheDefaultsAndTheCloseWritesEveryValue)
{
    auto frame = MakeFrame();
    ShowAndSettle(*frame);
    {
        const sSocketSettings socket = doc.GetSocketSettings();
        EXPECT_EQ(socket.commandPort, 2010);
        EXPECT_EQ(socket.acceptTimeout, 30.0);
        EXPECT_EQ(socket.sendTimeout, 30.0);
        EXPECT_EQ(socket.receiveTimeout, 30.0);
        const sOutputSettings output = doc.GetOutputSettings();
        EXPECT_EQ(output.generalUpdateRate, 1.0);
        EXPECT_EQ(output.rawUpdateRate, 1.0);
        EXPECT_EQ(output.resultUpdateRate, 1.0);
        // The four flags are summed: 4 means all of them are on, given that a flag is 0 or 1. The
        // sum after it does the same for four flags that start off.
        EXPECT_EQ(output.broadcastGeneralData + output.broadcastRawData + output.broadcastResultData +
                      output.broadcastMbeData,
                  4);
        EXPECT_EQ(output.uncPaths + output.remoteControl + output.allowTimeSync + output.broadcastSteeredOnly, 0);
        EXPECT_EQ(output.broadcastComputation, -1);
        // No system is selected at first, which goes with "all systems". A stored selection turns
        // this to 0, as the test of older values shows.
        EXPECT_EQ(doc.allSystems, 1);
        EXPECT_TRUE(output.disabledResultBuffers.empty());
        const ServerMessageSwitches switches = GetServerMessageSwitches();
        EXPECT_EQ(switches.showErrorMessages, 1);
        EXPECT_EQ(switches.showInfoMessages, 1);
        EXPECT_EQ(switches.showDebugMessages, 0);
        EXPECT_EQ(switches.writeMessagesToFile, 0);
    }
    EXPECT_EQ(frame->ButtonSize(), 1);
    const QList<int> rows = frame->Splitter()->sizes();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(frame->Panes().mainPane.cy, frame->Panes().commandPane.cy);
    // Both pane heights start at a third of the total. With 600 pixels each is 200, the upper row
    // gets 200 and the lower row the remaining 400.
    EXPECT_EQ(frame->Panes().mainPane.cy, (rows[0] + rows[1]) / 3);
    // A row is never less than 30 high: with 60 pixels in total a third would be 20, and the upper
    // row gets 30 instead.
    EXPECT_EQ(rows[0], std::max(30, static_cast<int>(frame->Panes().mainPane.cy)));
    EXPECT_GE(rows[1], 30);

    // No client is connected, so the close asks nothing and goes straight to writing the registry.
    ASSERT_TRUE(frame->close());
    EXPECT_TRUE(questions.empty());
    int version = 0;
    EXPECT_NE(registry->ReadInt("Registry Version", version), 0);
    EXPECT_EQ(version, 1);
    // Rates are stored as doubles, 8 bytes. A 4-byte integer here would be the older form, which
    // is still read but no longer written.
    for (const char* rate : {"General Update Rate", "Raw Update Rate", "Result Update Rate"})
        EXPECT_EQ(ValueSize(rate), 8u) << rate;
    // The record is 44 bytes of WINDOWPLACEMENT followed by five 4-byte values, 64 in all.
    // Changing its layout would make stored records unreadable.
    EXPECT_EQ(ValueSize("Display Registry Settings"), 64u);
    DisplayRegistrySettings record{};
    ASSERT_NE(registry->ReadDisplaySettings(record), 0);
    EXPECT_EQ(record.values[0], 0);
    EXPECT_EQ(record.values[1], 1); // status bar shown
    EXPECT_EQ(record.values[2], 0);
    EXPECT_EQ(record.values[3], 0); // not on top
    EXPECT_EQ(record.values[4], 0);
    EXPECT_EQ(ValueSize("Main Pane"), 8u);
    EXPECT_EQ(ValueSize("Command Pane"), 8u);
    SIZE main{};
    ASSERT_NE(registry->ReadBinary("Main Pane", &main, sizeof main), 0);
    // What is stored is the height the splitter really has at the close, not the third computed at
    // the start.
    EXPECT_EQ(main.cy, frame->Splitter()->sizes()[0]);
    int fmtBytes = 0;
    registry->ReadInt("FmtBytes", fmtBytes);
    EXPECT_EQ(fmtBytes, 2);
    EXPECT_EQ(ValueSize("AutoSizeColumns"), 1u);
    bool autoSize = false;
    registry->ReadBool("AutoSizeColumns", autoSize);
    EXPECT_TRUE(autoSize);
    // Starts at -1 so that a failed read cannot pass for the expected 0.
    int showTimings = -1;
    registry->ReadInt("ShowTimings", showTimings);
    EXPECT_EQ(showTimings, 0);
    int count = 0;
    registry->ReadInt("Selected System Count", count);
    EXPECT_EQ(count, 0);

    // Loading what was written gives the same values.
    CBrimlodeDoc again;
    CServerState againState;
    // The first frame is closed but still exists. The second gets its own document and state, so
    // equal values below can only have come through the registry or the common defaults.
    auto reloaded = MakeFrame(app, again, againState);
    const sSocketSettings a = doc.GetSocketSettings(), b = again.GetSocketSettings();
    EXPECT_EQ(a.commandPort, b.commandPort);
    EXPECT_EQ(a.showHostNames, b.showHostNames);
    EXPECT_EQ(a.acceptTimeout, b.acceptTimeout);
    EXPECT_EQ(a.allowedClients, b.allowedClients);
    EXPECT_EQ(a.maxRequestLength, b.maxRequestLength);
    const sOutputSettings x = doc.GetOutputSettings(), y = again.GetOutputSettings();
    EXPECT_EQ(x.rawUpdateRate, y.rawUpdateRate);
    EXPECT_EQ(x.broadcastComputation, y.broadcastComputation);
    EXPECT_EQ(x.selectedSystems, y.selectedSystems);
    EXPECT_EQ(againState.GetHostName(), state.GetHostName());
    // This frame is never shown, so its pane height is the stored one and not the result of a
    // layout.
    EXPECT_EQ(reloaded->Panes().mainPane.cy, main.cy);
    EXPECT_EQ(reloaded->ButtonSize(), 1);
}

// Writes values by hand before the frame exists, because the frame reads them while it is
// constructed. The close must then store them in the current form.
TEST_F(BrimlodeFrameTest, OlderAndOddValuesAreMendedAndSavedAnew)
{
    // A rate stored as an integer. It is read as 2.0 and comes back from the close as an 8-byte
    // double.
    registry->WriteInt("Raw Update Rate", 2);
    // Three systems are announced but "System 1" is missing. The gap is skipped, giving 5 and 7,
    // and the close writes the count as 2.
    registry->WriteInt("Selected System Count", 3);
    registry->WriteUInt("System 0", 5);
    registry->WriteUInt("System 2", 7);
    registry->WriteCString("Host Name", "10.213.99.98");
    registry->WriteInt("Toolbar Button Size", 3); // without a display record: ignored
    auto frame = MakeFrame();
    const sOutputSettings output = doc.GetOutputSettings();
    EXPECT_EQ(output.rawUpdateRate, 2.0);
    EXPECT_EQ(output.generalUpdateRate, 1.0);
    EXPECT_EQ(output.selectedSystems, (std::vector<UINT>{5, 7}));
    EXPECT_EQ(doc.allSystems, 0);
    // The stored host name is not taken over. The state holds another one, and the close writes
    // that one back.
    EXPECT_NE(state.GetHostName(), CString("10.213.99.98"));
    EXPECT_EQ(frame->ButtonSize(), 1);

    ASSERT_TRUE(frame->close());
    EXPECT_EQ(ValueSize("Raw Update Rate"), 8u);
    double raw = 0;
    registry->ReadDouble("Raw Update Rate", raw);
    EXPECT_EQ(raw, 2.0);
    int value = 0;
    registry->ReadInt("Registry Version", value);
    EXPECT_EQ(value, 1);
    registry->ReadInt("Selected System Count", value);
    EXPECT_EQ(value, 2);
    CString host;
    registry->ReadCString("Host Name", host);
    EXPECT_EQ(host, state.GetHostName());
}

// Button size and toolbar layout are applied only together with a display record. The test stores
// both, deletes the record and expects the next frame to come up with size 1 and both bars shown.
TEST_F(BrimlodeFrameTest, WithoutADisplayRecordButtonSizeAndBarLayoutStayAsTheyAre)
{
    {
        auto frame = MakeFrame();
        frame->OnCommand(brimlode::kCmdToolbarMessages); // hidden, the layout saved at once
        frame->OnCommand(32809);                          // Extra Large
        ASSERT_TRUE(frame->close());
    }
    // A nonzero result shows that the record was there, so the restart below really differs by its
    // absence.
    ASSERT_NE(registry->DeleteValue("Display Registry Settings"), 0);
    auto restarted = MakeFrame();
    EXPECT_EQ(restarted->ButtonSize(), 1);
    EXPECT_FALSE(restarted->Toolbar(142)->isHidden());
    EXPECT_FALSE(restarted->Toolbar(128)->isHidden());
}

TEST_F(BrimlodeFrameTest, WriteMessagesToFileOpensTheProgramsLogFileAtOnce)
{
    auto frame = MakeFrame();
    const std::filesystem::path file = folder / "logs" / "brimlode.log";
    // The check marks are brought up to date from the switches here, so that the readings that
    // follow do not depend on idle processing.
    frame->UpdateCommandStates();
    EXPECT_FALSE(frame->Action(brimlode::kCmdWriteMessages)->isChecked());
    frame->OnCommand(brimlode::kCmdWriteMessages);
    EXPECT_EQ(GetServerMessageSwitches().writeMessagesToFile, 1);
    // The file exists before any message has been logged: switching on opens it, not the first
    // line.
    EXPECT_TRUE(std::filesystem::exists(file));
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->Action(brimlode::kCmdWriteMessages)->isChecked());
    // The command is a toggle, so the same id switches writing off again.
    frame->OnCommand(brimlode::kCmdWriteMessages);
    EXPECT_EQ(GetServerMessageSwitches().writeMessagesToFile, 0);
    frame->UpdateCommandStates();
    EXPECT_FALSE(frame->Action(brimlode::kCmdWriteMessages)->isChecked());
}

TEST_F(BrimlodeFrameTest, AStoredPlacementIsWidenedAndNeverMinimised)
{
    DisplayRegistrySettings record{};
    record.placement.length = sizeof(WINDOWPLACEMENT);
    // 2 is SW_SHOWMINIMIZED. A frame restored that way would start out of sight, so it has to open
    // as a normal window.
    record.placement.showCmd = 2;
    // This rectangle is 300 by 100, smaller than the least size of 400 by 150. The frame grows to
    // the least size while its corner stays at 20, 30.
    record.placement.rcNormalPosition = RECT{20, 30, 320, 130};
    record.values[1] = 0; // status bar hidden
    registry->WriteDisplaySettings(record);
    // With a display record in the registry the stored button size counts, unlike in the tests
    // without one.
    registry->WriteInt("Toolbar Button Size", 2);
    auto frame = MakeFrame();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    EXPECT_FALSE(frame->isMinimized());
    // The record is the frame's rectangle.
    EXPECT_EQ(frame->geometry().marginsAdded(gui::FrameMargins(*frame)).topLeft(), QPoint(20, 30));
    EXPECT_GE(frame->geometry().width(), 400);
    EXPECT_GE(frame->geometry().height(), 150);
    EXPECT_TRUE(frame->StatusBar()->isHidden());
    EXPECT_EQ(frame->ButtonSize(), 2);
}

TEST_F(BrimlodeFrameTest, ToolbarVisibilityIsSavedAtOnceAndButtonSizesRebuildOnlyOnChange)
{
    {
        auto frame = MakeFrame();
        // Separators are actions too: the default main bar has four buttons and two separators,
        // the message bar three buttons and none.
        EXPECT_EQ(frame->Toolbar(128)->actions().size(), 6);
        EXPECT_EQ(frame->Toolbar(142)->actions().size(), 3);
        EXPECT_FALSE(frame->Toolbar(142)->isHidden());
        frame->OnCommand(brimlode::kCmdToolbarMessages);
        EXPECT_TRUE(frame->Toolbar(142)->isHidden());
        frame->UpdateCommandStates();
        EXPECT_FALSE(frame->Action(brimlode::kCmdToolbarMessages)->isChecked());
        EXPECT_TRUE(frame->Action(brimlode::kCmdToolbarMain)->isChecked());

        // Rebuilds are counted relative to this value, since building the frame may already have
        // added to the count.
        const int rebuilds = frame->ToolbarRebuilds();
        frame->OnCommand(32807); // Medium, the current size
        EXPECT_EQ(frame->ToolbarRebuilds(), rebuilds);
        // Large: size 2 with 32 pixel icons. It differs from the current size 1, so the bars are
        // rebuilt once.
        frame->OnCommand(32808);
        EXPECT_EQ(frame->ToolbarRebuilds(), rebuilds + 1);
        EXPECT_EQ(frame->ButtonSize(), 2);
        EXPECT_EQ(frame->Toolbar(128)->iconSize(), QSize(32, 32));
        frame->UpdateCommandStates();
        EXPECT_TRUE(frame->Action(32808)->isChecked());
        EXPECT_FALSE(frame->Action(32807)->isChecked());
        ASSERT_TRUE(frame->close());
    }
    // The close has written the display record, so the hidden bar and the button size are both
    // taken up again.
    auto restarted = MakeFrame();
    EXPECT_TRUE(restarted->Toolbar(142)->isHidden());
    EXPECT_EQ(restarted->ButtonSize(), 2);
}

// The ids of a toolbar's buttons, separators left out.
std::vector<UINT> ButtonIds(QToolBar* toolbar)
{
    std::vector<UINT> ids;
    for (QAction* action : toolbar->actions())
        if (!action->isSeparator())
            ids.push_back(action->data().toUInt());
    return ids;
}

// Goes from the default lists to a stored list that is used, and then to one that is refused. Each
// stage builds a new frame because the list is read at construction.
TEST_F(BrimlodeFrameTest, StoredButtonListsReplaceTheDefaultsWhenTheyAreSound)
{
    {
        auto frame = MakeFrame();
        EXPECT_EQ(ButtonIds(frame->Toolbar(128)), (std::vector<UINT>{32776, 32777, 32779, 57664}));
        EXPECT_EQ(ButtonIds(frame->Toolbar(142)), (std::vector<UINT>{32793, 32794, 32795}));
    }
    // One button and the ending zero. The bar holds just that button instead of the four defaults.
    const std::int32_t resetOnly[] = {32779, 0};
    registry->WriteBinary("Toolbar_128", resetOnly, sizeof resetOnly);
    {
        auto frame = MakeFrame();
        EXPECT_EQ(ButtonIds(frame->Toolbar(128)), (std::vector<UINT>{32779}));
        EXPECT_EQ(frame->Toolbar(128)->actions().size(), 1);
        // A button runs its command.
        frame->Toolbar(128)->actions().front()->trigger();
        // No client is connected, so the reset is requested without a question.
        EXPECT_EQ(app.GetPendingUiCommand(), kUiCommandResetSockets);
    }
    // Not whole ids: refused, the default buttons.
    std::vector<std::uint8_t> odd(4002, 0);
    // The first four bytes are a valid id followed by zeros, so reading up to the zero would give
    // one button. The length of 4002 bytes, not a multiple of 4, is what makes the whole value
    // refused.
    std::memcpy(odd.data(), resetOnly, sizeof resetOnly[0]);
    registry->WriteBinary("Toolbar_128", odd.data(), static_cast<int>(odd.size()));
    auto frame = MakeFrame();
    EXPECT_EQ(ButtonIds(frame->Toolbar(128)), (std::vector<UINT>{32776, 32777, 32779, 57664}));
}

// The menu as an outline: "text=id" per item, "[" and "]" around popups,
// "-" for separators.
std::string MenuOutline(const QList<QAction*>& actions)
{
    std::string out;
    for (QAction* action : actions) {
        if (action->isSeparator()) {
            out += "-;";
        } else if (action->menu() != nullptr) {
            // A popup is written as its text and, in brackets, the outline of its own items, to
            // any depth. The File menu with its one command becomes "&File[E&xit=57665;];".
            out += action->text().toStdString() + "[" + MenuOutline(action->menu()->actions()) + "];";
        } else {
            out += action->text().toStdString() + "=" + std::to_string(action->data().toUInt()) + ";";
        }
    }
    return out;
}

TEST_F(BrimlodeFrameTest, MenuHoldsTheCommandsInOrderAndChecksFollowTheState)
{
    auto frame = MakeFrame();
    // One string fixes texts, ids, order, nesting and separators together, so any change to the
    // menu has to be made here as well.
    EXPECT_EQ(MenuOutline(frame->menuBar()->actions()),
              "&File[E&xit=57665;];"
              "&View[&Toolbars[Main=32803;Messages=32810;];"
              "Toolbars Button Size[Small=32806;Medium=32807;Large=32808;Extra Large=32809;];-;"
              "&Status Bar=59393;-;&Always on Top=32771;-;"
              "Appearance[Show Host Names=32792;-;Show Messages[Error Messages=32793;Information Messages=32794;"
              "Debug Messages=32795;];Write Messages to File=32796;];];"
              "&Settings[&Brimlode...=32776;-;&Output...=32777;];"
              "&Reset[&Socket Connections=32779;];"
              "&Help[&Help Topics=57667;&About Brimlode...=57664;];");
    frame->UpdateCommandStates();
    struct Case
    {
        UINT id;
        bool checked;
    };
    // The expected marks are the first-start defaults: both bars, medium buttons, status bar, host
    // names, error and information messages on; on top, debug messages and the log file off.
    for (const Case& c : {Case{32803, true}, Case{32810, true}, Case{32806, false}, Case{32807, true},
                          Case{59393, true}, Case{32771, false}, Case{32792, true}, Case{32793, true},
                          Case{32794, true}, Case{32795, false}, Case{32796, false}}) {
        ASSERT_NE(frame->Action(c.id), nullptr) << c.id;
        EXPECT_TRUE(frame->Action(c.id)->isCheckable()) << c.id;
        EXPECT_EQ(frame->Action(c.id)->isChecked(), c.checked) << c.id;
    }
    // These commands open something or act once. They have no state to show and must not become
    // checkable.
    for (const UINT id : {57665u, 32776u, 32777u, 32779u, 57667u, 57664u})
        EXPECT_FALSE(frame->Action(id)->isCheckable()) << id;
    // A menu item runs its command.
    frame->Action(32795)->trigger();
    EXPECT_EQ(GetServerMessageSwitches().showDebugMessages, 1);
}

// The Messages toolbar's filters show their state as the menu's check
// marks do, whichever of the two switches them, also after a rebuild.
TEST_F(BrimlodeFrameTest, MessageFilterButtonsAreCheckedLikeTheirMenuItems)
{
    auto frame = MakeFrame();
    // Reads the switches anew at each call, so a comparison sees the state after the last trigger.
    const auto shown = [](UINT id) {
        const ServerMessageSwitches switches = GetServerMessageSwitches();
        return id == 32793 ? switches.showErrorMessages != 0
                           : id == 32794 ? switches.showInfoMessages != 0 : switches.showDebugMessages != 0;
    };
    // Looks the button up each time instead of keeping a pointer, because a rebuild of the bars
    // may replace its action.
    const auto button = [&frame](UINT id) -> QAction* {
        for (QAction* action : frame->Toolbar(142)->actions()) {
            if (action->data().toUInt() == id)
                return action;
        }
        return nullptr;
    };
    for (const UINT id : {32793u, 32794u, 32795u}) {
        SCOPED_TRACE(id);
        ASSERT_NE(button(id), nullptr);
        EXPECT_TRUE(button(id)->isCheckable());
        EXPECT_EQ(button(id)->isChecked(), shown(id));
        const bool before = shown(id);
        // The button flips the switch and the menu item below flips it back. After each step both
        // must agree with the switch, and the pass leaves it as it was.
        button(id)->trigger();
        EXPECT_NE(shown(id), before);
        EXPECT_EQ(button(id)->isChecked(), shown(id));
        EXPECT_EQ(frame->Action(id)->isChecked(), shown(id));
        frame->Action(id)->trigger();
        EXPECT_EQ(shown(id), before);
        EXPECT_EQ(button(id)->isChecked(), before);
    }
    // Debug messages start off, so they are switched on before the rebuild. The new button then
    // has to come up checked, which a fresh action would not do by itself.
    frame->Action(32795)->trigger();
    frame->Action(32808)->trigger(); // another button size rebuilds the bars
    EXPECT_TRUE(button(32795)->isCheckable());
    EXPECT_EQ(button(32795)->isChecked(), shown(32795));
    frame->Action(32795)->trigger();
}

TEST(BrimlodeToolbarValue, IdsUpToTheFirstZeroOrTheEndAtMostAThousand)
{
    auto bytesOf = [](const std::vector<std::int32_t>& ids) {
        // Four bytes per id in the machine's own byte order, the form in which a toolbar list is
        // stored.
        std::vector<std::uint8_t> bytes(ids.size() * 4);
        std::memcpy(bytes.data(), ids.data(), bytes.size());
        return bytes;
    };
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        bool accepted;
        std::size_t count;
    };
    std::vector<std::int32_t> many(1200, 32779);
    // In the first case -1 counts like any other id and the 0 ends the list, so 32777 is not read
    // and 3 remain. The 1200 ids are cut at 1000, and 6 bytes are no whole number of ids.
    const Case cases[] = {
        {bytesOf({32776, -1, 32779, 0, 32777}), true, 3},
        {bytesOf({32776, 32777}), true, 2}, // no end mark: up to the end
        {bytesOf({0}), true, 0},
        {bytesOf(many), true, 1000},
        {std::vector<std::uint8_t>(6, 1), false, 0},
    };
    for (const Case& c : cases) {
        // Starts with a leftover entry: the parser has to empty the vector, also when it refuses
        // the value.
        std::vector<int> ids{99};
        EXPECT_EQ(brimlode::ParseToolbarValue(c.bytes.data(), c.bytes.size(), ids), c.accepted) << c.bytes.size();
        EXPECT_EQ(ids.size(), c.count) << c.bytes.size();
    }
}

TEST_F(BrimlodeFrameTest, LampIdsReachTheStatusBarAndRepeatsCostNothing)
{
    auto frame = MakeFrame();
    frame::CBMPStatusBar* bar = frame->StatusBar();
    EXPECT_EQ(bar->GetPaneBitmap(0), 134u);
    // The route by which other threads reach the window. Posting does not change the lamp itself,
    // the window does so when its events are processed.
    const std::shared_ptr<IServerWindowSink> sink = frame->MakeWindowSink();
    struct Case
    {
        int id;
        UINT bitmap;
    };
    // Ends with 100, so the lamp is back at its starting bitmap 134 before the repeats of the same
    // id are counted.
    for (const Case& c : {Case{101, 135}, Case{102, 136}, Case{103, 131}, Case{100, 134}}) {
        sink->PostTimer(c.id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->GetPaneBitmap(0) == c.bitmap; }, 30000)) << c.id;
    }
    const int changes = bar->BitmapChanges(0);
    // Posts from a second thread, as the sink must allow. Ten thousand repeats of the id already
    // shown may cause at most one further bitmap change.
    std::thread worker([&sink] {
        for (int i = 0; i < 10000; ++i)
            sink->PostTimer(100);
    });
    worker.join();
    // All posts are in once the worker is joined, and their handling happens here on the window's
    // thread.
    QCoreApplication::processEvents();
    EXPECT_LE(bar->BitmapChanges(0), changes + 1);
    EXPECT_EQ(bar->GetPaneBitmap(0), 134u);
}

TEST_F(BrimlodeFrameTest, EveryFifthTickShowsTheThroughput)
{
    auto frame = MakeFrame();
    EXPECT_EQ(frame->StatusBar()->GetPaneText(1), QStringLiteral("Tx:      0.00 KB/s Rx:      0.00 KB/s "));
    // 10240 bytes over five ticks are 10 KB in 5 seconds, shown as 2.00 KB/s. The count is set
    // after the frame is built, so it falls into the first interval.
    SetServerBytesSent(10240);
    // Four ticks must leave the starting text alone, including its own spacing. No events run
    // between the calls, so the frame's timer adds no tick of its own.
    for (int tick = 0; tick < 4; ++tick)
        frame->OnTimer(1);
    EXPECT_EQ(frame->StatusBar()->GetPaneText(1), QStringLiteral("Tx:      0.00 KB/s Rx:      0.00 KB/s "));
    frame->OnTimer(1);
    EXPECT_EQ(frame->StatusBar()->GetPaneText(1), QStringLiteral("Tx:    2.00 KB/s Rx:    0.00 KB/s"));
}

TEST_F(BrimlodeFrameTest, CloseAsksOnlyWhenClientsWouldBeCutOff)
{
    auto frame = MakeFrame();
    frame->show();
    app.SetClientRows({Row("10.0.0.9"), Row("10.0.0.10")});
    answer = IDCANCEL;
    EXPECT_FALSE(frame->close());
    ASSERT_EQ(questions.size(), 1u);
    CString expected;
    // The text for several clients takes their number. One client has a text of its own, 20003,
    // checked further down.
    expected.Format(LoadStringResource(20004).GetString(), 2);
    EXPECT_EQ(questions[0].text, expected);
    // The second button, Cancel, is the default, so a hasty Enter keeps the clients connected.
    EXPECT_EQ(questions[0].type, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
    EXPECT_TRUE(frame->isVisible());
    // A refused close has to leave the server working, so the refresh timer must still run.
    EXPECT_TRUE(frame->IsTimerRunning());
    EXPECT_NE(ValueSize("Registry Version"), 0u); // saved before the question

    app.SetClientRows({Row("10.0.0.9")});
    EXPECT_FALSE(frame->close());
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].text, LoadStringResource(20003));

    // The acquisition program's exit asks nobody.
    app.exitConfirmation = false;
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_FALSE(frame->IsTimerRunning());
}

TEST_F(BrimlodeFrameTest, CloseWithoutClientsDoesNotAsk)
{
    auto frame = MakeFrame();
    frame->show();
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(questions.empty());
}

TEST_F(BrimlodeFrameTest, ShowHostNamesAsksWithAClientAndTogglesOnYes)
{
    auto frame = MakeFrame();
    app.SetClientRows({Row("10.0.0.9")});
    // A refusal must leave both the setting and the pending command untouched. The Yes below
    // changes both.
    answer = IDNO;
    frame->OnCommand(brimlode::kCmdShowHostNames);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, LoadStringResource(20007));
    EXPECT_TRUE(doc.GetSocketSettings().showHostNames);
    EXPECT_EQ(app.GetPendingUiCommand(), 0);
    answer = IDYES;
    frame->OnCommand(brimlode::kCmdShowHostNames);
    EXPECT_FALSE(doc.GetSocketSettings().showHostNames);
    // The change takes effect through the sockets, so the command is requested as a change of the
    // socket settings.
    EXPECT_EQ(app.GetPendingUiCommand(), kUiCommandSocketSettings);
    EXPECT_NE(frame->windowTitle().indexOf(QStringLiteral(" - Zelvo version ")), -1);
}

TEST_F(BrimlodeFrameTest, MessageSwitchesFilterTheLogAtTheNextTick)
{
    auto frame = MakeFrame();
    // The letter in brackets gives the line its type. It is cut from the text and decides which
    // switch hides the line.
    AddServerMessage("[I] first");
    AddServerMessage("[D] a detail");
    AddServerMessage("[E] Unknown command 14 received from Controller");
    frame->OnTimer(1);
    QTreeWidget* log = frame->LogView();
    // The debug line is held back because its switch starts off.
    ASSERT_EQ(log->topLevelItemCount(), 2);
    EXPECT_EQ(log->topLevelItem(1)->text(0), QStringLiteral("Error"));
    EXPECT_EQ(log->topLevelItem(1)->text(2), QStringLiteral("Unknown command 14 received from Controller"));
    // The newest line becomes the current item, which keeps the end of the log in view.
    EXPECT_EQ(log->currentItem(), log->topLevelItem(1));

    frame->OnCommand(brimlode::kCmdDebugMessages);
    EXPECT_EQ(GetServerMessageSwitches().showDebugMessages, 1);
    frame->OnTimer(1);
    ASSERT_EQ(log->topLevelItemCount(), 3);
    // The debug line appears between the other two, at the place where it was logged: hidden lines
    // stay in the log and return when their switch is turned on.
    EXPECT_EQ(log->topLevelItem(1)->text(0), QStringLiteral("Debug"));
    EXPECT_EQ(log->topLevelItem(1)->text(2), QStringLiteral("a detail"));

    frame->OnCommand(brimlode::kCmdErrorMessages);
    frame->OnCommand(brimlode::kCmdInfoMessages);
    frame->OnTimer(1);
    ASSERT_EQ(log->topLevelItemCount(), 1);
    frame->UpdateCommandStates();
    EXPECT_FALSE(frame->Action(brimlode::kCmdErrorMessages)->isChecked());
    EXPECT_TRUE(frame->Action(brimlode::kCmdDebugMessages)->isChecked());
}

// The log keeps its last lines: tick after tick the pane shows them, the
// newest last, whether one line or more than the log holds came between.
TEST_F(BrimlodeFrameTest, LogViewFollowsTheLogAsItTurnsOver)
{
    auto frame = MakeFrame();
    QTreeWidget* log = frame->LogView();
    // Runs on over all steps, so the text of a line tells its position in the whole sequence.
    int next = 0;
    // With L as the limit the totals after the steps are 3, 4, L+2, L+3, L+10 and 3L+15. This
    // covers a log that is filling, one that passes its limit, and one replaced completely between
    // two ticks.
    for (const int count :
         {3, 1, static_cast<int>(kServerMessageLimit) - 2, 1, 7, 2 * static_cast<int>(kServerMessageLimit) + 5}) {
        for (int i = 0; i < count; ++i, ++next)
            AddServerMessage(CString("[I] line ") + std::to_string(next).c_str());
        frame->OnTimer(1);
        const int shown = std::min(next, static_cast<int>(kServerMessageLimit));
        ASSERT_EQ(log->topLevelItemCount(), shown) << count;
        for (const int row : {0, shown / 2, shown - 1})
            EXPECT_EQ(log->topLevelItem(row)->text(2), QStringLiteral("line %1").arg(next - shown + row)) << count;
        EXPECT_EQ(log->currentItem(), log->topLevelItem(shown - 1)) << count;
    }
    // An emptied log must empty the view too, not leave the last lines standing.
    ClearServerMessages();
    frame->OnTimer(1);
    EXPECT_EQ(log->topLevelItemCount(), 0);
}

TEST_F(BrimlodeFrameTest, LogViewColumnsShareTheWidth)
{
    brimlode::CCommandSocketView view;
    ASSERT_EQ(view.columnCount(), 3);
    EXPECT_EQ(view.headerItem()->text(0), QStringLiteral("Type"));
    EXPECT_EQ(view.headerItem()->text(1), QStringLiteral("Time"));
    EXPECT_EQ(view.headerItem()->text(2), QStringLiteral("Socket Messages"));
    // The shares are 5, 10 and 85 percent, rounded down: 49.95, 99.9 and 849.15 become 49, 99 and
    // 849, which leaves 2 of the 999 pixels unused.
    view.SizeColumns(999);
    EXPECT_EQ(view.columnWidth(0), 49);
    EXPECT_EQ(view.columnWidth(1), 99);
    EXPECT_EQ(view.columnWidth(2), 849);
    view.OnUpdate(1);
    EXPECT_EQ(view.topLevelItemCount(), 0);
    EXPECT_EQ(view.currentItem(), nullptr);
}

TEST_F(BrimlodeFrameTest, ClientListShowsTheListeningRowAndSizesItsColumns)
{
    brimlode::CBrimlodeView view(app, doc);
    view.resize(700, 200);
    view.OnUpdate(1);
    // Without clients a single row stands in for the list and still tells the listening port.
    ASSERT_EQ(view.topLevelItemCount(), 1);
    EXPECT_EQ(view.topLevelItem(0)->text(0), QStringLiteral("No clients connected"));
    EXPECT_EQ(view.topLevelItem(0)->text(5), QStringLiteral("Listening:2010"));
    // Width 0 hides this column, with and without a client.
    EXPECT_EQ(view.columnWidth(6), 0);

    sClientRow row = Row("10.0.0.9");
    row.hostName = "survey1";
    row.transmitPort = 50123;
    row.receivePort = 50124;
    row.connectTime = brimlode::UtcNow();
    app.SetClientRows({row});
    view.OnUpdate(1);
    ASSERT_EQ(view.topLevelItemCount(), 1);
    EXPECT_EQ(view.topLevelItem(0)->text(0), QStringLiteral("survey1 (10.0.0.9)"));
    EXPECT_EQ(view.topLevelItem(0)->text(5), QStringLiteral("Tx:50123, Rx:50124, Listening:2010"));
    const QFontMetrics metrics(view.font());
    // The header counts as well as the cells: a short host name must not cut "Connected clients".
    const int widest = std::max(metrics.horizontalAdvance(QStringLiteral("survey1 (10.0.0.9)")),
                                metrics.horizontalAdvance(QStringLiteral("Connected clients")));
    // A third is added to the widest text, so 120 pixels give a column of 160.
    EXPECT_EQ(view.columnWidth(0), widest * 4 / 3);
    EXPECT_EQ(view.columnWidth(6), 0);
}

// A connected client's counters move every second: the tick measures and
// draws the cells that changed, not the whole row, and the list shows the
// new values as the style draws them. The test gives the ticks itself: a
// tick of the frame's own timer in between would draw its changes too.
TEST_F(BrimlodeFrameTest, ClientListTicksDrawOnlyTheCellsThatChanged)
{
    std::unique_ptr<brimlode::CMainFrame> frame = MakeFrame();
    frame->StopRefreshTimer();
    brimlode::CBrimlodeView& view = *frame->ClientView();
    frame_testing::CellCountingStyle style;
    view.setStyle(&style);
    sClientRow row = Row("10.0.0.9");
    row.connectTime = brimlode::UtcNow();
    row.bytesSent = 1000;
    app.SetClientRows({row});
    // Fills the row before the window is shown, so the first paint already has a client in it.
    frame->OnTimer(1);
    // Watched from before the show: the first paint may come within it.
    frame_testing::PaintSpy spy;
    spy.Watch(view.viewport());
    ShowAndSettle(*frame);
    ASSERT_TRUE(frame_testing::WaitUntil([&] { return spy.Paints(view.viewport()) > 0; }));
    frame_testing::FinishRepaints();
    // The first measures of each text are done.
    row.bytesSent = 2000;
    app.SetClientRows({row});
    frame->OnTimer(1);
    frame_testing::FinishRepaints();

    for (const std::uint64_t sent : {3000u, 4000u, 5000u}) {
        SCOPED_TRACE(sent);
        const QString before = view.topLevelItem(0)->text(2);
        row.bytesSent = sent;
        app.SetClientRows({row});
        // Counters and spy are cleared right before the tick, so what follows counts that tick's
        // work alone.
        spy.Reset();
        style.cells = 0;
        style.measured = 0;
        frame->OnTimer(1);
        ASSERT_NE(view.topLevelItem(0)->text(2), before);
        ASSERT_TRUE(frame_testing::WaitUntil([&] { return spy.Paints(view.viewport()) > 0; }));
        frame_testing::FinishRepaints();
        // Bytes sent, and the time connected when a second went by; the
        // cell with the focus is drawn with the row each time.
        EXPECT_LE(style.measured, 2);
        EXPECT_LE(style.cells, 3);

        // Compares what the partial drawing left on screen with a complete drawing by the plain Qt
        // delegate. Any cell that should have been redrawn but was not shows up as a difference.
        const QImage shown = frame_testing::ShownPicture(*view.viewport());
        QStyledItemDelegate straight;
        QAbstractItemDelegate* own = view.itemDelegate();
        view.setItemDelegate(&straight);
        // Images of different formats do not compare equal, hence the conversion.
        const QImage drawn = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The plain delegate is a local and the view does not own it, so the view's own must be
        // back before the end of the pass.
        view.setItemDelegate(own);
        EXPECT_EQ(shown, drawn);
        // A new delegate lays the view out again and draws all of it, later
        // (after a timer): done now, not inside the next tick's count.
        view.doItemsLayout();
        frame_testing::FinishRepaints();
    }
    // The style was declared after the frame and is destroyed before it. The view has to let go of
    // it first.
    view.setStyle(nullptr);
}

// At a 13 pt desktop font the 640 pixel wide window cuts the message log's
// lines and the client list's "Assigned ports" (columns of equal shares):
// hovering a cut cell shows its whole text as the tooltip, and Copy takes
// the selected row whole.
TEST_F(BrimlodeFrameTest, AtALargeDesktopFontCutTextsShowWholeOnASmallScreen)
{
    // Holds the large font for the length of the test. It comes before the frame, whose widgets
    // take their font when they are made.
    const gui_testing::DesktopFontScope desktop(13);
    const QString message = QStringLiteral("Client survey1 (10.0.0.9) asked for the display settings of every "
                                           "system on command port 2010");
    AddServerMessage(CString("12:00:01 [I] ") + gui::FromQString(message));
    sClientRow row = Row("10.0.0.9");
    row.hostName = "survey1";
    row.transmitPort = 50123;
    row.receivePort = 50124;
    row.connectTime = brimlode::UtcNow();
    app.SetClientRows({row});
    std::unique_ptr<brimlode::CMainFrame> frame = MakeFrame();
    // The frame has loaded the list's options.
    struct EqualColumns
    {
        brimlode::ClientListSettings& list = brimlode::GetClientListSettings();
        // Copied while the members are initialised, before the constructor body changes the list.
        // It needs the reference above it to be declared first.
        const brimlode::ClientListSettings before = list;
        EqualColumns() { list.autoSizeColumns = false; }
        // The settings are shared by the process. A destructor restores them even when an ASSERT
        // leaves the test early.
        ~EqualColumns() { list = before; }
    } equalColumns;
    frame->OnTimer(1);
    ShowAndSettle(*frame);
    // A precondition: in a wider window the texts might fit, and there would be nothing cut to
    // test.
    ASSERT_LE(frame->width(), 640);

    struct Case
    {
        QTreeWidget* view;
        int column;
        QString whole;
    };
    const Case cases[] = {{frame->LogView(), 2, message},
                          {frame->ClientView(), 5, QStringLiteral("Tx:50123, Rx:50124, Listening:2010")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.whole.toStdString());
        const int last = c.view->topLevelItemCount() - 1;
        ASSERT_GE(last, 0);
        QTreeWidgetItem* item = c.view->topLevelItem(last);
        ASSERT_EQ(item->text(c.column), c.whole);
        const QModelIndex index = c.view->model()->index(last, c.column);
        // The cell is in view, and too narrow for its text.
        const QRect shown = c.view->visualRect(index).intersected(c.view->viewport()->rect());
        ASSERT_FALSE(shown.isEmpty());
        ASSERT_GT(QFontMetrics(c.view->font()).horizontalAdvance(c.whole), shown.width());

        const QPoint at = shown.center();
        // Sent straight to the viewport, which spares the hover delay and any real pointer
        // movement.
        QHelpEvent tip(QEvent::ToolTip, at, c.view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(c.view->viewport(), &tip);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), c.whole);
        // Otherwise the tooltip of this case could still be visible when the next one is checked.
        QToolTip::hideText();

        // Emptied first, so that a copy that does nothing cannot pass on the text of the case
        // before.
        QGuiApplication::clipboard()->clear();
        c.view->setCurrentItem(item);
        c.view->setFocus();
        QTest::keyClick(c.view, Qt::Key_C, Qt::ControlModifier);
        QStringList whole;
        // The expected copy is the row's cells joined by tabs, with columns of width 0 left out.
        for (int column = 0; column < c.view->columnCount(); ++column)
            if (c.view->columnWidth(column) > 0)
                whole << item->text(column);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), whole.join(QLatin1Char('\t')));
    }
}

TEST_F(BrimlodeFrameTest, VersionWarningsBetweenTwoTicksShareOneNotificationsWindow)
{
    brimlode::CBrimlodeView view(app, doc);
    // Notifications wait in the application until the view's next update, which is why the two of
    // them arrive in one window.
    app.AddNotification("first warning");
    app.AddNotification("second warning");
    view.OnUpdate(1);
    // A QPointer turns null when its window is deleted, which is how the replacement is recognised
    // below.
    QPointer<Vyk::UI::CDiaCustomMessage> window = view.NotificationWindow();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Notifications"));
    EXPECT_EQ(window->List()->topLevelItemCount(), 2);
    view.OnUpdate(1);
    // An update without new notifications leaves the window as it is.
    EXPECT_EQ(view.NotificationWindow(), window.data());

    // Hiding stands for the user having dismissed the window. The next notification deletes it and
    // opens a new one with that entry alone, so dismissed warnings do not return.
    window->hide();
    app.AddNotification("third warning");
    view.OnUpdate(1);
    EXPECT_TRUE(window.isNull());
    ASSERT_NE(view.NotificationWindow(), nullptr);
    EXPECT_EQ(view.NotificationWindow()->List()->topLevelItemCount(), 1);
}

// Fills the port dialog and presses OK, as a user would.
brimlode::ModalRun EnterPort(const char* text)
{
    return [text](CDialog& dialog) -> INT_PTR {
        // Creates the dialog's controls without showing it. Before this there is no edit to find.
        dialog.EnsureInitialized();
        static_cast<QLineEdit*>(dialog.GetDlgItem(brimlode::CDiaSockets::kPortEdit))
            ->setText(QString::fromLatin1(text));
        // Runs the exchange as the button does. A refused port leaves the dialog without the
        // result IDOK.
        dialog.OnOK();
        return dialog.result();
    };
}

TEST_F(BrimlodeFrameTest, PortDialogAcceptsOnlyItsRange)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };
    // Both limits of CDiaSockets and the values just outside them, plus a text that is no number.
    // All refusals give the same range message.
    for (const Case& c :
         {Case{"1999", false}, Case{"64001", false}, Case{"2000", true}, Case{"64000", true}, Case{"port", false}}) {
        questions.clear();
        brimlode::CDiaSockets dialog;
        dialog.m_port = 2010;
        EXPECT_EQ(EnterPort(c.text)(dialog) == IDOK, c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(dialog.m_port, static_cast<UINT>(std::atoi(c.text)));
            EXPECT_TRUE(questions.empty());
        } else {
            ASSERT_EQ(questions.size(), 1u) << c.text;
            EXPECT_EQ(questions[0].text, CString("Please enter an integer between 2000 and 64000."));
        }
    }
}

TEST_F(BrimlodeFrameTest, DocumentCommandsAskOnlyWithClients)
{
    // The function passed in takes the place of the modal loop, so the command runs through
    // without a window.
    EXPECT_TRUE(brimlode::OnServerSettings(app, doc, EnterPort("2500")));
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(doc.GetSocketSettings().commandPort, 2500);
    EXPECT_EQ(app.GetPendingUiCommand(), kUiCommandSocketSettings);

    // Cleared so that the next check shows that confirming the same port requests nothing.
    app.SetPendingUiCommand(0);
    EXPECT_FALSE(brimlode::OnServerSettings(app, doc, EnterPort("2500"))); // unchanged
    EXPECT_EQ(app.GetPendingUiCommand(), 0);

    app.SetClientRows({Row("10.0.0.9")});
    answer = IDNO;
    // A changed port would cut the client off, so it is asked first. After No the port stays 2500
    // and no command is pending.
    EXPECT_FALSE(brimlode::OnServerSettings(app, doc, EnterPort("2600")));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, LoadStringResource(20005));
    EXPECT_EQ(doc.GetSocketSettings().commandPort, 2500);
    EXPECT_FALSE(brimlode::OnResetSockets(app));
    EXPECT_EQ(questions.back().text, LoadStringResource(20007));
    EXPECT_EQ(app.GetPendingUiCommand(), 0);

    app.SetClientRows({});
    questions.clear();
    EXPECT_TRUE(brimlode::OnResetSockets(app));
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(app.GetPendingUiCommand(), kUiCommandResetSockets);
}

} // namespace

namespace {

TEST_F(BrimlodeFrameTest, HelpTopicsOfTheWindowAndTheSettingsDialogs)
{
    const std::shared_ptr<Vyk::html_help::HelpMap> map = brimlode::MakeBrimlodeHelpMap();
    auto launcher = std::make_shared<RecordingHelpLauncher>(map);
    // MFC forms a dialog's help id as 0x20000 plus its template id, so 138 gives 0x2008A. The ids
    // are those of the port and the output dialog, which share one page.
    EXPECT_EQ(map->FindPage(0x20000 | 138), "Brimlode Settings");
    EXPECT_EQ(map->FindPage(0x20000 | 139), "Brimlode Settings");
    auto frame = MakeFrame();
    frame->SetHelpLauncher(launcher);
    frame->OnCommand(57667);
    ASSERT_EQ(launcher->opened.size(), 1u);
    EXPECT_EQ(launcher->opened[0], "Zelvo Help/Page/EN/Brimlode View");

    // F1 on a highlighted command opens the page of the menu holding it in
    // the main window's menu bar.
    gui::SetMainWindow(frame.get());
    // Menus are taken by position: File, View, Settings. Moving a menu means changing this index.
    QMenu* settings = frame->menuBar()->actions().at(2)->menu();
    ASSERT_NE(settings, nullptr);
    // popup() returns at once, while exec() would block the test until the menu closed.
    settings->popup(frame->mapToGlobal(QPoint(20, 20)));
    QAction* output = nullptr;
    for (QAction* action : settings->actions())
        if (action->data().toUInt() == 32777)
            output = action;
    ASSERT_NE(output, nullptr);
    // F1 looks at the highlighted item, so one has to be active before the key is sent.
    settings->setActiveAction(output);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(settings, &f1);
    ASSERT_EQ(launcher->opened.size(), 2u);
    EXPECT_EQ(launcher->opened[1], "Zelvo Help/Page/EN/Brimlode Settings");
    // F1 on the window itself and the default help: the window's page.
    frame->OnCommand(57670);
    frame->OnCommand(57671);
    ASSERT_EQ(launcher->opened.size(), 4u);
    EXPECT_EQ(launcher->opened[2], "Zelvo Help/Page/EN/Brimlode View");
    EXPECT_EQ(launcher->opened[3], "Zelvo Help/Page/EN/Brimlode View");
    // The frame is about to be destroyed and must not stay registered as the main window.
    gui::SetMainWindow(nullptr);
}

// F1 over each command of each menu opens the page of the menu holding it:
// "View" and "Settings" their own, every other menu the window's.
TEST_F(BrimlodeFrameTest, F1OverEveryMenuCommandOpensItsMenusPage)
{
    auto launcher = std::make_shared<RecordingHelpLauncher>(brimlode::MakeBrimlodeHelpMap());
    auto frame = MakeFrame();
    frame->SetHelpLauncher(launcher);
    frame->show();
    gui::SetMainWindow(frame.get());
    const std::vector<MenuCommandHelp> results = PressF1OverEveryMenuCommand(*frame->menuBar(), *launcher);
    gui::SetMainWindow(nullptr);
    const std::map<std::string, std::string> pages = {{"View", "Brimlode View"}, {"Settings", "Brimlode Settings"}};
    std::set<std::string> menus;
    for (const MenuCommandHelp& result : results) {
        menus.insert(result.menu);
        const auto own = pages.find(result.menu);
        const std::string page = own != pages.end() ? own->second : "Brimlode View";
        // Compared as a whole list: one key press must open exactly one page.
        EXPECT_EQ(result.opened, std::vector<std::string>{"Zelvo Help/Page/EN/" + page})
            << result.menu << " > " << result.command << " (" << result.commandId << ")";
    }
    // Proves that the walk reached all five menus. With no results at all the loop above would
    // pass without checking anything.
    EXPECT_EQ(menus, (std::set<std::string>{"File", "View", "Settings", "Reset", "Help"}));
}

} // namespace

// With Always on Top on, the settings dialogs and the About box open in front
// of the window: owned by it and on top as it is. Under it they could be
// neither seen nor answered.
TEST_F(BrimlodeFrameTest, DialogsOpenInFrontOfTheWindowOnTop)
{
    auto frame = MakeFrame();
    ASSERT_TRUE(frame->OnCommand(brimlode::kCmdAlwaysOnTop));
    ASSERT_TRUE(frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ShowAndSettle(*frame);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    // The dialogs must really open here, so the frame is given the true modal run.
    frame->SetModalRun([](CDialog& dialog) { return dialog.DoModal(); });
    for (const brimlode::FrameCommand command : {brimlode::kCmdServerSettings, brimlode::kCmdOutputSettings,
                               brimlode::kCmdAbout}) {
        SCOPED_TRACE(command);
        // The dialog of the round before took the activation, so the frame has to be active again
        // before the next one opens.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == frame.get(); }, 10000));
        gui_testing::FrontProbe seen;
        // Set up before the command, because the command does not return until the dialog has
        // ended.
        gui_testing::NoteWhenShown(frame.get(), seen);
        frame->OnCommand(command);
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.parent, frame.get());
        // Checked apart from the comparison that follows, which would also hold if both handles
        // were null.
        EXPECT_NE(seen.transient, nullptr);
        EXPECT_EQ(seen.transient, frame->windowHandle());
        EXPECT_TRUE(seen.onTop);
    }
}

// Switching Always on Top leaves the window shown, with its native window:
// the notifications window stays owned by it. The switch hid the window and
// showed it again, which on X gives it a new native window, and a window it
// owned stayed with the old one.
TEST_F(BrimlodeFrameTest, AlwaysOnTopKeepsTheWindowAndWhatItOwns)
{
    auto frame = MakeFrame();
    ShowAndSettle(*frame);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == frame.get(); }, 10000));
    app.AddNotification("a different version");
    frame->ClientView()->OnUpdate(1);
    // A QPointer shows a deleted window as null instead of leaving a dangling pointer.
    QPointer<Vyk::UI::CDiaCustomMessage> notifications = frame->ClientView()->NotificationWindow();
    ASSERT_FALSE(notifications.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(notifications.data()));
    // The helper gets the switch as a function and the list of owned windows, so it can look at
    // them before and after switching.
    gui_testing::ExpectAlwaysOnTopKeepsOwnedWindows(
        *frame, [&frame] { ASSERT_TRUE(frame->OnCommand(brimlode::kCmdAlwaysOnTop)); }, {notifications.data()});
}
