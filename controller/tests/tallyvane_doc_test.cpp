/*
 * Drives a CTallyvaneDoc directly, with the shared controller state written by hand. A test sets
 * flags in State(), calls a document method and looks at what came out: the command id handed to
 * the worker, the boxes and messages collected in m_notices, the log, the active set's change
 * counter or the set files on disk. Questions take their answers from a queue filled beforehand.
 * Because the state is shared, a test has to put the flags it depends on in place before the call
 * that reads them.
 */
#include "controller/tallyvane_doc.h"

#include "controller/tests/tallyvane_test_support.h"
#include "core/process_helpers.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <cstring>
#include <thread>

namespace tallyvane_doc_test {

using tallyvane_testing::DocumentFixture;
namespace kernel = vyk::kernel;

class TallyvaneDocTest : public DocumentFixture
{
protected:
    // The command handed to the worker since the last reset, 0 when none.
    static int HandedCommand()
    {
        // A timeout of 0 only polls. The event is asked first, because the pending id counts only
        // while it is signalled; an id left in the field without the signal reads as 0.
        if (kernel::WaitForSingleObject(State().m_userCommandEvent->GetHandle(), 0) != WAIT_OBJECT_0)
            return 0;
        return State().m_pendingUserCommand.load();
    }

    static void SetRemoteControl(bool possible)
    {
        // Remote control is treated as possible with all three flags up: settings received,
        // allowed by the server, enabled here. This also changes m_displaySettingsReceived, which
        // connection loss and the display manager look at, so a test mixing these has to set that
        // flag afterwards.
        State().m_displaySettingsReceived = possible ? 1 : 0;
        State().m_serverAllowsRemoteControl = possible ? 1 : 0;
        State().m_enableRemoteControl = possible ? 1 : 0;
    }
    static void SetCurrentLine(int kind, const char* name)
    {
        // The record is shared set-up data, so kind and name are replaced under its mutex and a
        // reader taking the same lock does not see one without the other.
        std::lock_guard lock(State().m_setupMutex);
        State().m_currentLine.fill(0);
        std::int32_t value = kind;
        // The kind lies at a byte offset inside a raw buffer; copying its four bytes avoids a cast
        // that would need the offset to be aligned.
        std::memcpy(State().m_currentLine.data() + kCurrentLineKindOffset, &value, sizeof value);
        std::strcpy(reinterpret_cast<char*>(State().m_currentLine.data() + kCurrentLineNameOffset), name);
    }
    // A program folder holding the display programs of these kinds only.
    void UseDisplayPrograms(std::initializer_list<int> kinds) const
    {
        // The folder is found through VYK_DISPLAY_DIR, which belongs to the whole process and not
        // to this fixture. The tests that call this unset it again after their last Display
        // Settings call.
        const std::filesystem::path programs = m_dir / "programs";
        std::filesystem::create_directories(programs);
        for (int kind : kinds) {
            const std::filesystem::path program = programs / GetDisplayKindProgram(kind, true).GetString();
            // The unnamed stream is closed at the end of this statement, so the file exists with
            // its content before its permissions are changed. One script line is enough, as these
            // tests look only at which kinds are offered.
            std::ofstream(program) << "#!/bin/sh\n";
            std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        }
        ::setenv("VYK_DISPLAY_DIR", programs.c_str(), 1);
    }
    // A set with one active display, stored in the sets folder.
    void StoreSet(const char* name)
    {
        dm::CSet set(name, "", true);
        set.AddOrUpdateDisplay(dm::CDisplay(12, "Bridge", true, true));
        // The folder comes without a closing separator, so one is added; the file for "Survey"
        // ends up as Survey/Settings.Displays.Survey.xml below it. A failing ASSERT leaves only
        // this helper, and the calling test goes on.
        ASSERT_TRUE(set.Save(m_document->GetDisplaySetsFolder() + "\\", true));
    }
};

// The session commands' enabling rules over the recording state. A paused
// survey keeps its recording flag set: Stop and Record both stay possible.
TEST_F(TallyvaneDocTest, SessionCommandsFollowRemoteControlAndRecordingState)
{
    struct sCase
    {
        const char* what;
        bool remote;
        int recording;
        int paused;
        int lineKind;
        // The columns run record, pause, stop, split, while the checks below ask for split before
        // stop. In the row "paused while recording" the third value, true, is stop and the fourth,
        // false, is split.
        bool record, pause, stop, split, lineSelect, reverse, fix;
    };
    // Read together, the rows say: Record needs recording off or paused, Pause and Split need
    // recording on and not paused, Stop needs either flag. Choosing a line needs both flags at 0,
    // and reversing also needs a line kind other than 0. The fixes need remote control only.
    const sCase cases[] = {
        {"no remote control", false, 0, 0, 1, false, false, false, false, false, false, false},
        {"idle", true, 0, 0, 1, true, false, false, false, true, true, true},
        {"idle, line kind 0", true, 0, 0, 0, true, false, false, false, true, false, true},
        {"recording", true, 1, 0, 1, false, true, true, true, false, false, true},
        {"paused while recording", true, 1, 1, 1, true, false, true, false, false, false, true},
        {"paused alone", true, 0, 1, 2, true, false, true, false, false, false, true},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetRemoteControl(c.remote);
        // One document serves all the rows and gets no refresh call, so the enabling has to be
        // worked out from the state at the moment it is asked for.
        State().SetRecordState(c.recording, c.paused);
        SetCurrentLine(c.lineKind, "Line 1");
        EXPECT_EQ(m_document->IsCommandEnabled(ID_RECORD), c.record);
        EXPECT_EQ(m_document->IsCommandEnabled(ID_PAUSE), c.pause);
        EXPECT_EQ(m_document->IsCommandEnabled(ID_SPLIT), c.split);
        EXPECT_EQ(m_document->IsCommandEnabled(ID_STOP), c.stop);
        EXPECT_EQ(m_document->IsCommandEnabled(ID_PREVIOUS_LINE), c.lineSelect);
        EXPECT_EQ(m_document->IsCommandEnabled(ID_NEXT_LINE), c.lineSelect);
        EXPECT_EQ(m_document->IsCommandEnabled(ID_REVERSE_LINE), c.reverse);
        EXPECT_EQ(m_document->IsCommandEnabled(ID_MANUAL_FIX), c.fix);
        EXPECT_EQ(m_document->IsCommandEnabled(ID_MAN_OVER_BOARD), c.fix);
        // Checked in each row, the one without remote control included: the server address can be
        // changed when nothing else may be commanded.
        EXPECT_TRUE(m_document->IsCommandEnabled(ID_SERVER_ADDRESS));
    }
}

TEST_F(TallyvaneDocTest, DisabledCommandIsNotHandedToTheWorker)
{
    SetRemoteControl(false);
    // ExecuteCommand applies the enabling rule itself, so a caller that did not ask
    // IsCommandEnabled first still cannot pass a disabled command on.
    EXPECT_FALSE(m_document->ExecuteCommand(ID_RECORD));
    EXPECT_EQ(HandedCommand(), 0);
}

TEST_F(TallyvaneDocTest, CommandsHandTheirIdToTheWorker)
{
    SetRemoteControl(true);
    struct sCase
    {
        UINT id;
        int recording;
        int paused;
    };
    // Each row gives the recording state in which its command is enabled: Pause, Stop and Split
    // need a running recording, the line commands need none.
    const sCase cases[] = {
        {ID_RECORD, 0, 0},     {ID_PAUSE, 1, 0},          {ID_STOP, 1, 0},
        {ID_SPLIT, 1, 0},      {ID_NEXT_LINE, 0, 0},      {ID_PREVIOUS_LINE, 0, 0},
        {ID_MANUAL_FIX, 0, 0}, {ID_MAN_OVER_BOARD, 0, 0}, {ID_RESET_SOCKET, 0, 0},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.id);
        State().SetRecordState(c.recording, c.paused);
        // Clears the id of the row before, so what is read back below was handed over in this
        // pass.
        ResetUserCommand();
        // Pause and Stop put up a question here with no answer queued, and still go through: with
        // an empty queue the fixture's answer counts as consent.
        EXPECT_TRUE(m_document->ExecuteCommand(c.id));
        EXPECT_EQ(HandedCommand(), static_cast<int>(c.id));
    }
    // The reset command comes last in the table and the flag is still up after it. While it is 1
    // the document ignores a lost connection and does not take up Display Settings.
    EXPECT_EQ(State().m_socketResetInProgress.load(), 1);
}

// Pause and Stop ask first; only "no" cancels, and a box that went with its
// window (it was taken as a yes).
TEST_F(TallyvaneDocTest, PauseAndStopAskBeforeTheyAreHandedOver)
{
    SetRemoteControl(true);
    State().SetRecordState(1, 0);
    // The answers are used in order, one for each box: the first No goes to Pause, the second to
    // Stop.
    m_notices->answers = {kNoticeAnswerNo, kNoticeAnswerNo};
    // True although the user said no. The result says that the command was enabled and dealt with,
    // not that the worker got it; HandedCommand tells that.
    EXPECT_TRUE(m_document->ExecuteCommand(ID_PAUSE));
    EXPECT_TRUE(m_document->ExecuteCommand(ID_STOP));
    EXPECT_EQ(HandedCommand(), 0);
    ASSERT_EQ(m_notices->boxes.size(), 2u);
    EXPECT_EQ(m_notices->boxes[0].text, "Are you sure you want to pause recording?");
    EXPECT_EQ(m_notices->boxes[1].text, "Are you sure you want to stop recording?");
    // The second button of a yes/no box is No, so pressing Enter without reading does not pause
    // the survey.
    EXPECT_EQ(m_notices->boxes[0].type, kNoticeYesNo | kNoticeIconQuestion | kNoticeDefaultButton2);
    // Cancel is what a box gives that was closed without a choice. It has to count as a refusal,
    // so no id may reach the worker.
    m_notices->answers = {kNoticeAnswerCancel, kNoticeAnswerCancel};
    EXPECT_TRUE(m_document->ExecuteCommand(ID_PAUSE));
    EXPECT_TRUE(m_document->ExecuteCommand(ID_STOP));
    EXPECT_EQ(HandedCommand(), 0);

    // The queue is used up by now, so this question is answered with consent and the same command
    // gets through.
    EXPECT_TRUE(m_document->ExecuteCommand(ID_STOP));
    EXPECT_EQ(HandedCommand(), static_cast<int>(ID_STOP));
}

TEST_F(TallyvaneDocTest, ReverseLineAsksOnlyForARoute)
{
    SetRemoteControl(true);
    // Kind 1 is reversed without a question; kind 2, used further down, is the route that asks
    // first.
    SetCurrentLine(1, "Line 7");
    EXPECT_TRUE(m_document->ExecuteCommand(ID_REVERSE_LINE));
    EXPECT_EQ(HandedCommand(), static_cast<int>(ID_REVERSE_LINE));
    EXPECT_TRUE(m_notices->boxes.empty());

    // The id of the first reversal is still pending. Without this reset the check after the No
    // would read that id instead of 0.
    ResetUserCommand();
    SetCurrentLine(2, "Route A");
    m_notices->answers = {kNoticeAnswerNo};
    EXPECT_TRUE(m_document->ExecuteCommand(ID_REVERSE_LINE));
    EXPECT_EQ(HandedCommand(), 0);
    ASSERT_EQ(m_notices->boxes.size(), 1u);
    EXPECT_EQ(m_notices->boxes[0].text, "Are you sure you want to reverse current route 'Route A'?");

    // No reset is needed before this one, because the refused reversal left nothing pending.
    m_notices->answers = {kNoticeAnswerYes};
    EXPECT_TRUE(m_document->ExecuteCommand(ID_REVERSE_LINE));
    EXPECT_EQ(HandedCommand(), static_cast<int>(ID_REVERSE_LINE));
}

// The dialog's address logic on its own.
TEST_F(TallyvaneDocTest, AddressDialogSplitsAndFormatsTheAddress)
{
    struct sCase
    {
        const char* stored;
        std::array<BYTE, 4> bytes;
        const char* afterOk;
    };
    // Only text with exactly four parts is split. Three parts or five give four zero bytes, not a
    // partly filled address: "10.1.2" does not become 10.1.2.0.
    const sCase cases[] = {
        {"192.168.1.20", {192, 168, 1, 20}, "192.168.1.20"},
        {"10.1.2", {0, 0, 0, 0}, "0.0.0.0"},
        {"", {0, 0, 0, 0}, "0.0.0.0"},
        {"1.2.3.4.5", {0, 0, 0, 0}, "0.0.0.0"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.stored);
        CDiaIPAddress dialog;
        dialog.m_address = c.stored;
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.m_bytes, c.bytes);
        EXPECT_TRUE(dialog.OnOK());
        EXPECT_STREQ(dialog.m_address, c.afterOk);
    }

    // A stored port outside the range (a server set up elsewhere) is kept as
    // long as the user leaves it; a port the user types must be in range.
    {
        CDiaIPAddress stored;
        stored.m_address = "127.0.0.1";
        stored.m_port = 24961;
        // Called after the port is set, since the dialog has to know the stored port to tell it
        // from one the user typed.
        stored.OnInitDialog();
        EXPECT_TRUE(stored.OnOK());
        EXPECT_EQ(stored.m_port, 24961u);
        EXPECT_EQ(m_notices->boxes.size(), 0u);
        // One above the stored port and refused, which shows that 24961 passed only because it was
        // unchanged. After the refusals the same dialog still accepts 9999.
        stored.m_port = 24962;
        EXPECT_FALSE(stored.OnOK());
        stored.m_port = 0;
        EXPECT_FALSE(stored.OnOK());
        stored.m_port = 9999;
        EXPECT_TRUE(stored.OnOK());
    }

    CDiaIPAddress dialog;
    dialog.m_serverAllowsTimeSync = TRUE;
    // The server's permission alone is not enough; the privilege is needed too. With both present
    // time sync can be changed, while remote control stays closed because neither flag speaks for
    // it.
    EXPECT_FALSE(dialog.CanChangeTimeSync());
    dialog.m_holdsPrivilege = TRUE;
    EXPECT_TRUE(dialog.CanChangeTimeSync());
    EXPECT_FALSE(dialog.CanChangeRemoteControl());
}

// "server <address> <port>" as the program hands it to the dialog.
bool EnterServer(CTallyvaneDoc& document, const char* address, UINT port)
{
    // The callback takes the place of the user at the dialog. Its result decides: false, from an
    // address that cannot be read or a refused OnOK, makes the document drop the entry.
    return document.OnServerAddress([&](CDiaIPAddress& dialog) {
        if (!dialog.EnterAddress(address))
            return false;
        // Set after the document has prepared the dialog, so it counts as a typed port and has to
        // be in range.
        dialog.m_port = port;
        return dialog.OnOK();
    });
}

TEST_F(TallyvaneDocTest, ServerAddressOutsideTheRulesChangesNothing)
{
    State().SetText(CControllerState::TextServerAddress, "192.168.1.20");
    State().m_commandPort = 2010;
    struct sCase
    {
        const char* address;
        UINT port;
    };
    // The rows are a port just below the range, one just above it, three parts, a part over 255,
    // five parts and a host name. The last row is valid but equals what is stored, and counts as
    // no change, so the worker is not sent to reconnect.
    const sCase cases[] = {
        {"10.1.2.3", 1999},   {"10.1.2.3", 10000},    {"10.1.2", 2011},       {"10.1.2.300", 2011},
        {"10.1.2.3.4", 2011}, {"host.example", 2011}, {"192.168.1.20", 2010},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_FALSE(EnterServer(*m_document, c.address, c.port));
        EXPECT_STREQ(State().GetText(CControllerState::TextServerAddress), "192.168.1.20");
        EXPECT_EQ(State().m_commandPort.load(), 2010u);
        EXPECT_EQ(HandedCommand(), 0);
    }
}

TEST_F(TallyvaneDocTest, AcceptedServerAddressIsStoredAndHandedToTheWorker)
{
    State().SetText(CControllerState::TextServerAddress, "192.168.1.20");
    EXPECT_TRUE(EnterServer(*m_document, "10.1.2.3", 2011));
    EXPECT_STREQ(State().GetText(CControllerState::TextServerAddress), "10.1.2.3");
    // The name takes the address as well, so after a change it no longer names the server used
    // before.
    EXPECT_STREQ(State().GetText(CControllerState::TextServerName), "10.1.2.3");
    EXPECT_EQ(State().m_commandPort.load(), 2011u);
    EXPECT_EQ(HandedCommand(), static_cast<int>(ID_SERVER_ADDRESS));
}

TEST_F(TallyvaneDocTest, CaptionCarriesAKnownClassificationInTheTableSpelling)
{
    // The expected caption depends on how the tests are run: an elevated process carries the
    // [Admin] mark in front of the classification.
    const std::string base = IsProcessElevated() ? "Tallyvane [Admin]" : "Tallyvane";
    struct sCase
    {
        const char* classification;
        std::string caption;
    };
    // The comparison ignores case and the caption shows the table's spelling, so "SECRET" gives
    // [Secret]. It takes the whole text: "Top Secret" is not matched by its second word, and an
    // unknown classification adds nothing.
    const sCase cases[] = {
        {"", base},
        {"SECRET", base + " [Secret]"},
        {"Top Secret", base},
        {"unclassified", base + " [Unclassified]"},
        {"Confidential", base + " [Confidential]"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.classification);
        State().SetText(CControllerState::TextClassification, c.classification);
        EXPECT_EQ(m_document->UpdateCaption().Str(), c.caption);
    }
}

TEST_F(TallyvaneDocTest, TimeSyncWithoutPrivilegeIsReportedOnceAndSwitchedOff)
{
    State().m_enableTimeSync = 1;
    State().m_holdsSystemTimePrivilege = 0;
    // Allowed by the server, so the missing privilege is the only reason left for switching off.
    State().m_serverAllowsTimeSync = 1;
    m_document->CheckTimeSync();
    // The first call sets m_enableTimeSync to 0, and the second then has nothing to report. That
    // is why two calls give one message.
    m_document->CheckTimeSync();
    ASSERT_EQ(m_notices->messages.size(), 1u);
    EXPECT_NE(m_notices->messages[0].text.find("User lacks 'SeSystemtimePrivilege' privilege"), std::string::npos);
    EXPECT_EQ(m_notices->messages[0].type, kNoticeIconExclamation);
    EXPECT_EQ(State().m_enableTimeSync.load(), 0);
}

TEST_F(TallyvaneDocTest, TimeSyncTheServerDoesNotAllowIsSwitchedOff)
{
    State().m_enableTimeSync = 1;
    State().m_holdsSystemTimePrivilege = 1;
    State().m_serverAllowsTimeSync = 1;
    // With all three flags at 1 the check stays silent and leaves the setting alone, so the
    // message below comes from the server's flag only.
    m_document->CheckTimeSync();
    EXPECT_TRUE(m_notices->messages.empty());
    EXPECT_EQ(State().m_enableTimeSync.load(), 1);

    State().m_serverAllowsTimeSync = 0;
    m_document->CheckTimeSync();
    ASSERT_EQ(m_notices->messages.size(), 1u);
    // rfind with position 0 tests the beginning of the text only; what follows the first sentence
    // is left open.
    EXPECT_EQ(m_notices->messages[0].text.rfind("Brimlode does not allow time synchronization.", 0), 0u);
    EXPECT_EQ(State().m_enableTimeSync.load(), 0);
}

TEST_F(TallyvaneDocTest, DifferingServerVersionNamesLocalThenServerVersion)
{
    State().SetText(CControllerState::TextLocalVersion, "8.0.0.0");
    State().SetText(CControllerState::TextServerVersion, "8.0.0.0");
    m_document->CheckServerVersion();
    EXPECT_TRUE(m_notices->messages.empty());

    State().SetText(CControllerState::TextServerVersion, "8.0.1.0");
    m_document->CheckServerVersion();
    ASSERT_EQ(m_notices->messages.size(), 1u);
    EXPECT_NE(m_notices->messages[0].text.find("\n\nLocal version 8.0.0.0\nServer version 8.0.1.0\n\n"),
              std::string::npos);
}

TEST_F(TallyvaneDocTest, SelectingTheActiveSetDoesNothing)
{
    StoreSet("Survey");
    ASSERT_TRUE(m_document->SelectDisplaySet("Survey"));
    EXPECT_STREQ(m_document->GetActiveSetName(), "Survey");
    // The counter goes up when the set changes. An equal value after the second call shows that
    // the set was not closed and opened again behind the same name.
    const int counter = m_document->GetActiveSet()->GetChangeCounter();
    EXPECT_FALSE(m_document->SelectDisplaySet("Survey"));
    EXPECT_EQ(m_document->GetActiveSet()->GetChangeCounter(), counter);
    EXPECT_TRUE(m_notices->boxes.empty());
}

TEST_F(TallyvaneDocTest, ClosingASetWithRunningDisplaysAsksFirst)
{
    StoreSet("Survey");
    ASSERT_TRUE(m_document->SelectDisplaySet("Survey"));
    // One refusal is queued. It is used by the first attempt, so the second attempt below finds
    // the queue empty and is taken as agreed.
    m_notices->answers = {kNoticeAnswerNo};
    EXPECT_FALSE(m_document->SelectDisplaySet(""));
    ASSERT_EQ(m_notices->boxes.size(), 1u);
    EXPECT_EQ(m_notices->boxes[0].text, "Do you really want to close active set 'Survey' ?");
    EXPECT_STREQ(m_document->GetActiveSetName(), "Survey");

    const int counter = m_document->GetActiveSet()->GetChangeCounter();
    EXPECT_TRUE(m_document->SelectDisplaySet(""));
    EXPECT_STREQ(m_document->GetActiveSetName(), "");
    // Closing is one change, not one for each display closed.
    EXPECT_EQ(m_document->GetActiveSet()->GetChangeCounter(), counter + 1);
}

TEST_F(TallyvaneDocTest, SwitchingSetsAsksWithTheNewName)
{
    StoreSet("Survey");
    StoreSet("Harbour Watch");
    ASSERT_TRUE(m_document->SelectDisplaySet("Survey"));
    EXPECT_TRUE(m_document->SelectDisplaySet("Harbour Watch"));
    // One box after two selections: the first had no open set to close and asked nothing.
    ASSERT_EQ(m_notices->boxes.size(), 1u);
    EXPECT_EQ(m_notices->boxes[0].text,
              "Do you really want to switch to display set 'Harbour Watch' ?\n[This will close all active displays]");
    EXPECT_STREQ(m_document->GetActiveSetName(), "Harbour Watch");
}

TEST_F(TallyvaneDocTest, LostConnectionClosesTheSetAndRemembersIt)
{
    StoreSet("Survey");
    ASSERT_TRUE(m_document->SelectDisplaySet("Survey"));
    // A loss that comes from resetting the sockets is expected, so the set stays open through it.
    State().m_socketResetInProgress = 1;
    m_document->OnConnectionLost();
    EXPECT_STREQ(m_document->GetActiveSetName(), "Survey");

    // A loss handled after the link got new Display Settings is over.
    State().m_socketResetInProgress = 0;
    State().m_displaySettingsReceived = 1;
    const int counter = m_document->GetActiveSet()->GetChangeCounter();
    m_document->OnConnectionLost();
    EXPECT_STREQ(m_document->GetActiveSetName(), "Survey");
    EXPECT_EQ(m_document->GetActiveSet()->GetChangeCounter(), counter);

    // Handled late, while a later Display Settings message of the new link
    // is being decoded (the flag is clear for that time): over too.
    State().m_displaySettingsReceived = 0;
    // The loss was noted at count 4 and the count is now 5, so first settings have arrived since
    // and the loss belongs to the old link. The received flag alone could not tell, as it is 0
    // here.
    State().m_firstSettingsAtLoss = 4;
    State().m_firstSettingsCount = 5;
    m_document->OnConnectionLost();
    EXPECT_STREQ(m_document->GetActiveSetName(), "Survey");
    EXPECT_EQ(m_document->GetActiveSet()->GetChangeCounter(), counter);

    // Now both counts are 5: no first settings have come since the loss, so it still holds and the
    // set is closed.
    State().m_firstSettingsAtLoss = 5;
    m_document->OnConnectionLost();
    EXPECT_STREQ(m_document->GetActiveSetName(), "");
    // The closed set becomes the start-up set, which is the one the first Display Settings of the
    // next link restore.
    EXPECT_STREQ(m_document->GetStartupSet(), "Survey");
}

// A set that cannot be saved (the disk is full) is said once, naming its
// file, on each way a set is saved: switching sets, losing the link and
// ending the program. The file keeps what it held.
TEST_F(TallyvaneDocTest, ASetThatCannotBeSavedIsSaidOnceNamingItsFile)
{
    StoreSet("Survey");
    StoreSet("Harbour Watch");
    CString sets = m_document->GetDisplaySetsFolder();
    // The document gives its folder with backslashes; the file streams used here need forward
    // slashes.
    sets.Replace('\\', '/');
    const auto fileOf = [&](const char* name) {
        return std::string(sets.GetString()) + "/" + name + "/Settings.Displays." + name + ".xml";
    };
    const auto lineOf = [&](const char* name) { return "[E] The display set file " + fileOf(name) + " could not be saved."; };
    const auto bytesOf = [&](const char* name) {
        std::ifstream in(fileOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The bytes are taken while saving still works, to compare with the files after all three
    // failed saves.
    const std::string survey = bytesOf("Survey");
    const std::string harbour = bytesOf("Harbour Watch");
    ASSERT_TRUE(m_document->SelectDisplaySet("Survey"));
    State().ClearMessages();
    {
        // Saving fails only while this object lives, so the block is kept to the one call under
        // test. Choosing another set saves the one being left, and the switch succeeds even though
        // that save does not.
        tallyvane_testing::FullDisk full;
        ASSERT_TRUE(m_document->SelectDisplaySet("Harbour Watch"));
    }
    EXPECT_EQ(tallyvane_testing::CountMessagesEndingWith(lineOf("Survey")), 1);
    {
        tallyvane_testing::FullDisk full;
        m_document->OnConnectionLost();
    }
    EXPECT_STREQ(m_document->GetActiveSetName(), "");
    EXPECT_EQ(tallyvane_testing::CountMessagesEndingWith(lineOf("Harbour Watch")), 1);
    // Done outside the blocks: Harbour Watch is already closed, and Survey is loaded from the file
    // its failed save left as it was.
    ASSERT_TRUE(m_document->SelectDisplaySet("Survey"));
    {
        tallyvane_testing::FullDisk full;
        // Destroying the document saves the active set a last time. From here on m_document is
        // null and only State() and the paths taken earlier may be used.
        m_document.reset();
    }
    // Two by now: one from switching away from Survey, one from ending with it active. With the
    // line for Harbour Watch that makes the 3 messages checked next, so nothing else was logged.
    EXPECT_EQ(tallyvane_testing::CountMessagesEndingWith(lineOf("Survey")), 2);
    EXPECT_EQ(State().GetMessages().size(), 3u);
    EXPECT_EQ(bytesOf("Survey"), survey);
    EXPECT_EQ(bytesOf("Harbour Watch"), harbour);
}

// A chosen set whose file does not load is said, runs no display and, as
// long as nobody changes it, is not saved: not when the next set is chosen,
// not at the end, so its file keeps its bytes. A name that is no folder of
// the sets folder is refused by name and changes nothing. The damaged file
// used to be written over with an empty set at the end, and ".." wrote a set
// file beside the sets folder.
TEST_F(TallyvaneDocTest, AChosenSetThatDoesNotLoadIsNeverSavedAndNamesMustBeFolders)
{
    StoreSet("Survey");
    CString sets = m_document->GetDisplaySetsFolder();
    sets.Replace('\\', '/');
    const std::filesystem::path setsDir = sets.GetString();
    const std::filesystem::path harbour = setsDir / "Harbour" / "Settings.Displays.Harbour.xml";
    std::filesystem::create_directories(harbour.parent_path());
    // The elements are opened and not closed, so the text is no complete XML and the load fails.
    const std::string damaged = "<settings><Displays><General><Number of Displays>2";
    std::ofstream(harbour, std::ios::binary) << damaged;
    State().ClearMessages();

    // The choice succeeds although the file does not load: the set becomes active under its name,
    // with no displays.
    ASSERT_TRUE(m_document->SelectDisplaySet("Harbour"));
    EXPECT_STREQ(m_document->GetActiveSetName(), "Harbour");
    EXPECT_TRUE(m_document->GetActiveSet()->GetDisplays().empty());
    EXPECT_EQ(tallyvane_testing::CountMessagesEndingWith("[E] The display set file " + harbour.string() +
                                                         " could not be loaded: the set \"Harbour\" has no displays, "
                                                         "and its file is kept as it is until the set is changed."),
              1);
    // Leaving Harbour is a point where a set is normally saved; as it was not changed, its file
    // must not be written. Choosing it again fails to load once more and logs a second line.
    ASSERT_TRUE(m_document->SelectDisplaySet("Survey"));
    ASSERT_TRUE(m_document->SelectDisplaySet("Harbour"));

    // Names of dots, and names with either kind of separator, would lead out of the set's own
    // folder. "Survey/.." is refused as well, although the folder it starts with exists.
    for (const char* name : {"..", ".", "../Survey", "Survey/..", "..\\.."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(m_document->SelectDisplaySet(name));
        EXPECT_STREQ(m_document->GetActiveSetName(), "Harbour");
        EXPECT_EQ(tallyvane_testing::CountMessagesEndingWith(std::string("[E] \"") + name +
                                                             "\" is no display set name: the active set stays as it is."),
                  1);
    }
    // The document goes before the file is read, so a save at the end would show up in the bytes.
    m_document.reset();
    std::ifstream in(harbour, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
    // A set saved under ".." would have put its file here, in the folder above the sets.
    for (const auto& entry : std::filesystem::directory_iterator(setsDir.parent_path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("Settings.Displays")) << entry.path();
    // Two lines from the two loads of Harbour and one for each of the five refused names, so
    // nothing was said about saving.
    EXPECT_EQ(State().GetMessages().size(), 2u + 5u);
}

// The display manager's window goes before the set is saved and closed; the
// object is let go once the set is closed; timer 1000 lets go what is left.
TEST_F(TallyvaneDocTest, DisplayManagerGoesFirstWhenTheConnectionIsLost)
{
    // Notes each call together with whether the set was open at that moment, which shows the order
    // of the window, the closing of the set and the release. The object lives on the stack and its
    // release only takes a note, so it can be handed out twice.
    struct Window : IDisplayManagerWindow
    {
        CTallyvaneDoc* document = nullptr;
        std::vector<std::string> events;
        void DestroyDisplayManagerWindow() override
        {
            events.push_back(document->GetActiveSet()->IsActive() ? "destroyed, set open" : "destroyed, set closed");
        }
        void ReleaseDisplayManager() override
        {
            events.push_back(document->GetActiveSet()->IsActive() ? "released, set open" : "released, set closed");
        }
    } window;
    window.document = m_document.get();
    State().m_displaySettingsReceived = 1;
    tallyvane_testing::StoreKnownComputation();
    StoreSet("Survey");
    ASSERT_TRUE(m_document->SelectDisplaySet("Survey"));
    // The document calls this function to get the window and keeps the pointer until it releases
    // it.
    m_document->OnDisplayManager([&window]() -> IDisplayManagerWindow* { return &window; });
    EXPECT_TRUE(m_document->IsDisplayManagerOpen());
    EXPECT_FALSE(m_document->IsCommandEnabled(ID_DISPLAY_MANAGER));
    // Only one at a time.
    bool madeAgain = false;
    // With a manager open the function is not called at all, so no second window is made and then
    // thrown away.
    m_document->OnDisplayManager([&]() -> IDisplayManagerWindow* { madeAgain = true; return nullptr; });
    EXPECT_FALSE(madeAgain);

    // The link going forgets the Display Settings before the id is posted.
    State().m_displaySettingsReceived = 0;
    m_document->OnConnectionLost();
    // The window goes while the set is still open, and the object is released only after the
    // closing. In the other order the window could look at a set that is already closed.
    EXPECT_EQ(window.events, (std::vector<std::string>{"destroyed, set open", "released, set closed"}));
    EXPECT_FALSE(m_document->IsDisplayManagerOpen());
    // Enabled again with the next Display Settings.
    State().m_displaySettingsReceived = 1;
    EXPECT_TRUE(m_document->IsCommandEnabled(ID_DISPLAY_MANAGER));
    m_document->CloseDisplayManager();
    EXPECT_EQ(window.events.size(), 2u);

    // Closed by its own window: timer 1000, posted twice, lets it go once.
    window.events.clear();
    m_document->OnDisplayManager([&window]() -> IDisplayManagerWindow* { return &window; });
    // Here the window has closed itself, so the document only releases the object and does not
    // destroy the window again. The second call finds nothing held and adds no event.
    m_document->CloseDisplayManager();
    m_document->CloseDisplayManager();
    EXPECT_EQ(window.events, (std::vector<std::string>{"released, set closed"}));
    State().m_displaySettingsReceived = 0;
}

// The first Display Settings restore the start-up set (a new default set
// here) and offer the kinds the survey set-up and the program folder allow.
TEST_F(TallyvaneDocTest, FirstDisplaySettingsRestoreTheSetAndOfferTheKinds)
{
    // Kind 16 is left out on purpose: it has no program here and must not be offered. Kinds 5 and
    // 9 do have one, so only the survey set-up can rule them out.
    UseDisplayPrograms({5, 7, 9, 12});
    State().m_displaySettingsReceived = 1;
    State().m_objectKindFlags[0] = 1; // echosounder
    State().m_objectKindFlags[1] = 0; // gun QC

    // While the sockets are reset nothing is done, and that is no success.
    State().m_socketResetInProgress = 1;
    // The received flag is already 1, so the running reset alone makes this fail; the same call
    // succeeds once the reset is over.
    EXPECT_FALSE(m_document->OnFirstDisplaySettings());
    EXPECT_FALSE(m_document->GetActiveSet()->IsActive());

    State().m_socketResetInProgress = 0;
    const int counter = m_document->GetActiveSet()->GetChangeCounter();
    EXPECT_TRUE(m_document->OnFirstDisplaySettings());
    ::unsetenv("VYK_DISPLAY_DIR");
    EXPECT_STREQ(m_document->GetActiveSetName(), "Harbour");
    // Restoring the set and offering the kinds together count as one change.
    EXPECT_EQ(m_document->GetActiveSet()->GetChangeCounter(), counter + 1);
    const dm::CAvailableDisplays& available = m_document->GetAvailableDisplays();
    EXPECT_TRUE(available.IsAvailable(12));
    // Kind 7 depends on object flag 0 and kind 9 on flag 1. With the flags at 1 and 0, kind 7 is
    // offered and kind 9 is not, though both programs are present.
    EXPECT_TRUE(available.IsAvailable(7));
    EXPECT_FALSE(available.IsAvailable(9));
    EXPECT_FALSE(available.IsAvailable(5));
    EXPECT_FALSE(available.IsAvailable(16)); // no program
    EXPECT_EQ(State().m_windowPinningInstalled.load(), 0);
}

// A later Display Settings offers the kinds its survey set-up allows: the set
// keeps the displays whose kinds are still available, a kind it newly allows
// becomes available, and an unchanged set-up changes nothing.
TEST_F(TallyvaneDocTest, LaterDisplaySettingsOfferTheKindsAgain)
{
    UseDisplayPrograms({7, 9, 12});
    State().m_displaySettingsReceived = 1;
    State().m_objectKindFlags[0] = 1; // echosounder
    State().m_objectKindFlags[1] = 0; // gun QC
    ASSERT_TRUE(m_document->OnFirstDisplaySettings());
    // A reference into the document: the later calls update this same object, so it is read again
    // below without being fetched again.
    const dm::CAvailableDisplays& available = m_document->GetAvailableDisplays();
    EXPECT_FALSE(available.IsAvailable(9));
    auto setAvailable = [this] {
        for (const auto& [id, display] : m_document->GetActiveSet()->GetDisplays())
            if (!display.available)
                return false;
        // An empty set gives false, so a set that lost its displays cannot pass as fully
        // available.
        return !m_document->GetActiveSet()->GetDisplays().empty();
    };

    int counter = m_document->GetActiveSet()->GetChangeCounter();
    // Nothing changed since the first settings: the call succeeds, but the counter must stay where
    // it is.
    EXPECT_TRUE(m_document->OnLaterDisplaySettings());
    EXPECT_EQ(m_document->GetActiveSet()->GetChangeCounter(), counter);

    State().m_objectKindFlags[1] = 1;
    EXPECT_TRUE(m_document->OnLaterDisplaySettings());
    EXPECT_TRUE(available.IsAvailable(9));
    EXPECT_TRUE(available.IsAvailable(7));
    EXPECT_TRUE(available.IsAvailable(12));
    EXPECT_TRUE(setAvailable());
    EXPECT_EQ(m_document->GetActiveSet()->GetChangeCounter(), counter + 1);

    // The change is made while a reset is running, so the call is refused and kind 7 stays on
    // offer. The same call after the reset takes the change up, so a refused update is not lost.
    State().m_objectKindFlags[0] = 0;
    State().m_socketResetInProgress = 1;
    EXPECT_FALSE(m_document->OnLaterDisplaySettings());
    EXPECT_TRUE(available.IsAvailable(7));
    State().m_socketResetInProgress = 0;
    EXPECT_TRUE(m_document->OnLaterDisplaySettings());
    ::unsetenv("VYK_DISPLAY_DIR");
    EXPECT_FALSE(available.IsAvailable(7));
    EXPECT_TRUE(available.IsAvailable(12));
    EXPECT_TRUE(setAvailable());
}

kernel::ProcessInformation StartShell(const char* script)
{
    kernel::ProcessStartup startup;
    startup.arguments = {"/bin/sh", "-c", script};
    startup.environment = kernel::CurrentEnvironment();
    kernel::ProcessInformation information;
    // EXPECT, not ASSERT: a fatal check returns without a value, which is not possible in a
    // function that returns one.
    EXPECT_TRUE(kernel::CreateChildProcess(startup, information));
    return information;
}

TEST_F(TallyvaneDocTest, ReapedChildLeavesTheHandleList)
{
    const kernel::ProcessInformation ended = StartShell("exit 0");
    const kernel::ProcessInformation running = StartShell("sleep 30");
    m_document->AddChildHandle(ended.process);
    m_document->AddChildHandle(running.process);
    // A null handle is ignored, so the list holds 2 entries and not 3.
    m_document->AddChildHandle(nullptr);
    ASSERT_EQ(m_document->GetChildHandles().size(), 2u);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The first child ends in its own time, so the list is reaped again and again until it
    // shrinks. The 30 s limit keeps a child that is not reaped from hanging the test.
    while (m_document->GetChildHandles().size() == 2 && std::chrono::steady_clock::now() < deadline) {
        m_document->ReapChildHandles();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(m_document->GetChildHandles().size(), 1u);
    EXPECT_EQ(m_document->GetChildHandles().front(), running.process);

    // Shutdown: a child still running after its wait is terminated.
    HANDLE watcher = kernel::OpenProcess(running.processId);
    ASSERT_NE(watcher, nullptr);
    // A wait of 0 gives the sleeping child no time to end by itself, so it is terminated at once,
    // with code 1.
    m_document->EndChildren(0);
    EXPECT_TRUE(m_document->GetChildHandles().empty());
    EXPECT_EQ(kernel::WaitForSingleObject(watcher, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(kernel::GetExitCodeProcess(watcher, &code));
    EXPECT_EQ(code, 1u);
    kernel::CloseHandle(watcher);
}

TEST_F(TallyvaneDocTest, DocumentRowsGiveTheStartupSet)
{
    struct sCase
    {
        int mode;
        const char* expected;
    };
    // Any mode but 1 and 2 starts none, and is kept (5 used to be taken as 1).
    const sCase cases[] = {{2, "Chosen"}, {1, "Last"}, {0, ""}, {5, ""}, {-1, ""}};
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.mode);
        {
            // The registry object ends with this block, before the document that reads the rows is
            // built.
            CVYKRegistry registry("Tallyvane", 2, 1);
            registry.WriteInt("Display Set Retrieve Mode", c.mode);
            registry.WriteCString("User Defined Active Display Set", "Chosen");
            registry.WriteCString("Last Active Display Set", "Last");
        }
        CTallyvaneDoc document(false);
        document.LoadSettings();
        EXPECT_STREQ(document.GetStartupSet(), c.expected);
        // The mode is kept as it was read: 5 stays 5 and is not turned into 0, although both start
        // no set.
        EXPECT_EQ(document.GetOptions().startupMode, c.mode);
    }
}

TEST_F(TallyvaneDocTest, SavedRowsNameTheSetActiveAtThatMoment)
{
    StoreSet("Survey");
    ASSERT_TRUE(m_document->SelectDisplaySet("Survey"));
    m_document->GetOptions().snap = 0;
    // The name of the active set is taken at this moment, so the set has to be chosen before
    // saving.
    ASSERT_TRUE(m_document->SaveSettings());

    // A second document reads the rows back, so the values checked have gone through the registry
    // and not just through memory.
    CTallyvaneDoc document(false);
    document.LoadSettings();
    EXPECT_STREQ(document.GetOptions().lastActiveSet, "Survey");
    EXPECT_EQ(document.GetOptions().snap, 0);
    EXPECT_EQ(document.GetOptions().saveLayoutOnClose, 1);
    EXPECT_EQ(document.GetOptions().lockOnClose, 0);
}

} // namespace tallyvane_doc_test
