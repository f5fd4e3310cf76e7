// The worker in this process: the test is the acquisition program (the parent
// side of the handshake, its child a sleeping stand-in process) and, where a
// controller is needed, connects over loopback.
#include "link/tests/loopback_peer.h"
#include "server/tests/server_test_support.h"
#include "server/tests/worker_fixture.h"
#include "server/worker_thread.h"
#include "server_results/result_catalogue.h"

#include "ipc/child_process.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using WorkerClock = std::chrono::steady_clock;

using wire_test::CanConnect;

// Nothing here waits for a worker loop of its own: a test calls the worker's steps itself
// (HandleControllerCommand, HandleUiCommand, RunPass, IdleWait), so their order is fixed and state
// can be checked between two of them. Command() stands for a message of the parent,
// HandUiCommand() for one of the window, and Passes() moves the sockets on.
class WorkerThreadTest : public WorkerFixture
{
protected:
    WorkerThreadTest() : WorkerFixture("wt", ServerMessageSwitches{1, 1, 1, 0, false}) {}

    // Block 1 with the command slot and the names of positions 1 to 8.
    void FillNames(const std::vector<const char*>& names)
    {
        CNamedIpcBuffer& settings = *parent->GetSettingsBuffer();
        // A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(settings.Lock());
        Vyk::MultiIPCBuffer& multi = settings.Buffer();
        // Room for 16 records of 40 bytes, 640 in all. Record 0 is the command slot, so at most 15
        // names fit; position 4 starts at byte 160.
        const std::uint32_t index = multi.AddBlock(1, 40 * 16, 40);
        // names[n] goes into record n + 1. At most 13 characters are copied and shorter names are
        // filled up with zeros, so a name brings its terminator along only up to 12 characters. An
        // empty string leaves its position blank but still takes up the record, which keeps the
        // later positions in place.
        for (std::size_t n = 0; n < names.size(); ++n)
            std::strncpy(reinterpret_cast<char*>(multi.GetBlockData(index) + (n + 1) * 40), names[n], 13);
        // The command slot counts as a record too: an empty list gives 1, a block with nothing but
        // the command.
        multi.SetRecordCount(index, static_cast<std::uint32_t>(names.size() + 1));
        settings.Unlock();
    }

    // The parent sends a command while the worker takes it on this thread.
    bool Command(eChildCommands command)
    {
        // The command is written before the event is set, so that it is there when the worker
        // looks. True from this method means only that the worker acknowledged the command, not
        // that the command succeeded.
        parent->WriteCommand(command);
        // Clears the acknowledgement of an earlier command, which the wait below could otherwise
        // take for this one's.
        parent->ResetEvent(EVT_SETTINGS_READ);
        parent->SignalEvent(EVT_NEW_SETTINGS);
        // Has to come before the wait: parent and worker share this thread, so nobody would set
        // the event while the wait blocks.
        worker->HandleControllerCommand(100);
        // Starts as a timeout, so a wait that stores no result counts as not acknowledged.
        DWORD result = WAIT_TIMEOUT;
        parent->WaitEvent(EVT_SETTINGS_READ, 1000, &result);
        return result == WAIT_OBJECT_0;
    }

    // The names in the order of the group's wrappers, so comparing them checks order and
    // duplicates as well as presence.
    std::vector<std::string> GroupNames(sUpdateGroup& group)
    {
        std::vector<std::string> names;
        for (const auto& wrapper : group.wrappers)
            names.push_back(wrapper->name.Str());
        return names;
    }

    // Each pass is followed by its short wait, which lets socket events arrive before the next
    // pass. Connecting, listening and sending take more than one pass, so tests run several.
    void Passes(int count)
    {
        for (int i = 0; i < count; ++i) {
            worker->RunPass();
            worker->IdleWait(1);
        }
    }

    // A UI command as the window hands it: the pending command, then the
    // process's UI event set (the worker holds the event open).
    void HandUiCommand(int command)
    {
        // The command is stored before the event is set, so whoever the event wakes finds it.
        app.SetPendingUiCommand(command);
        CString name;
        // The event is reached by its name, which is built from the process id; the name has to
        // match the one the worker opened.
        name.Format("UI Event %d", static_cast<int>(vyk::kernel::GetCurrentProcessId()));
        CIpcEvent event(name);
        vyk::kernel::SetEvent(event.GetHandle());
    }

    // The shared display files buffer opened by writer, holding the one file
    // path; false when it cannot be opened or written.
    static bool PublishSharedFile(CSharedDisplayFilesBuffer& writer, const std::u16string& path)
    {
        if (!writer.OpenWriter())
            return false;
        Vyk::SharedDisplayFiles::SharedFilesCollection files;
        files.files.push_back(std::make_unique<Vyk::SharedDisplayFiles::SharedCadFile>(path));
        CVYKTime now;
        now.SetNowUtc();
        return writer.Write(files, now);
    }

    // Puts a client into the list that no controller has connected to. The tests using it run no
    // full pass afterwards, so queued messages stay there for Commands() to list. The lock is
    // needed because other threads also use the list. The reference outlives growth of the vector,
    // since the vector holds pointers, but not the client's removal.
    CTxClientSocket& AddClient()
    {
        std::lock_guard lock(worker->transmit.clientListMutex);
        worker->transmit.clients.push_back(std::make_unique<CTxClientSocket>());
        return *worker->transmit.clients.back();
    }
};

TEST_F(WorkerThreadTest, InitWithoutBlocksListensNowhereYetIsAcknowledged)
{
    EXPECT_FALSE(worker->Start());
    EXPECT_FALSE(worker->running);
    Passes(5);
    EXPECT_FALSE(CanConnect(port));
    // The command record cannot be there without a block: whatever is read
    // is acknowledged all the same.
    EXPECT_TRUE(Command(CMD_INIT));
    EXPECT_FALSE(worker->running);
}

TEST_F(WorkerThreadTest, BufferNamesFillTheGroupsByPosition)
{
    // Positions 1, 4 and 8 are named, one for each group: Result, General and Raw. The blanks
    // between them must not shift the later names.
    FillNames({"SIM_RESULT", "", "", "SIM_GENERAL", "", "", "", "SIM_RAW"});
    ASSERT_TRUE(Command(CMD_INIT));
    ASSERT_TRUE(worker->running);

    // The buffer named by position comes first, then the fixed name, then those the system
    // definitions yield.
    std::vector<std::string> result{"SIM_RESULT", "BS_Results"};
    for (const std::string& name : GetResultBufferNames(&document.systemDefinitions))
        result.push_back(name);
    EXPECT_EQ(GroupNames(state->resultGroup), result);
    EXPECT_EQ(GroupNames(state->generalGroup), (std::vector<std::string>{"SIM_GENERAL"}));
    EXPECT_EQ(GroupNames(state->rawGroup), (std::vector<std::string>{"SIM_RAW", "ANCHOR_BUFFER"}));
    ASSERT_NE(state->position1Buffer, nullptr);
    EXPECT_EQ(state->position1Buffer->GetName(), CString("SIM_RESULT"));
    // Position 2 was left blank, so it has no buffer.
    EXPECT_EQ(state->position2Buffer, nullptr);
    ASSERT_NE(state->position4Buffer, nullptr);
    EXPECT_EQ(state->position4Buffer->GetName(), CString("SIM_GENERAL"));

    // A second start leaves each buffer once in its group.
    ASSERT_TRUE(Command(CMD_INIT));
    EXPECT_EQ(GroupNames(state->resultGroup), result);
    EXPECT_EQ(GroupNames(state->rawGroup), (std::vector<std::string>{"SIM_RAW", "ANCHOR_BUFFER"}));
    EXPECT_EQ(state->settingsId, 2);
}

TEST_F(WorkerThreadTest, ListensOnlyAfterASuccessfulInit)
{
    Passes(3);
    EXPECT_FALSE(CanConnect(port));
    FillNames({"SIM_RESULT"});
    ASSERT_TRUE(Command(CMD_INIT));
    Passes(5);
    EXPECT_TRUE(CanConnect(port));
    EXPECT_TRUE(CanConnect(port + 1));
    // Five passes ran, yet the listen is issued once for each port: transmit on the port itself,
    // receive on the one above.
    EXPECT_EQ(server_test::CountMessages("[I] [Tx] Issue Listen on port " + std::to_string(port)), 1);
    EXPECT_EQ(server_test::CountMessages("[I] [Rx] Issue Listen on port " + std::to_string(port + 1)), 1);
}

TEST_F(WorkerThreadTest, RecordingCommandsSetTheStateAndReachTheClientsInOrder)
{
    FillNames({"SIM_RESULT"});
    ASSERT_TRUE(Command(CMD_INIT));
    // Added after CMD_INIT, so its queue holds only what the three commands below put there.
    CTxClientSocket& client = AddClient();

    struct Step
    {
        eChildCommands command;
        int recording;
        int paused;
        std::int32_t message;
    };
    // Each command sets both flags: CMD_RECORD clears the pause left by the step before it, and
    // CMD_STOP clears the recording.
    const Step steps[] = {{CMD_PAUSE, 0, 1, cmdPauseRecording},
                          {CMD_RECORD, 1, 0, cmdStartRecording},
                          {CMD_STOP, 0, 0, cmdStopRecording}};
    std::vector<std::int32_t> expected;
    for (const Step& step : steps) {
        ASSERT_TRUE(Command(step.command));
        EXPECT_EQ(state->recording, step.recording) << step.command;
        EXPECT_EQ(state->paused, step.paused) << step.command;
        expected.push_back(step.message);
    }
    EXPECT_EQ(client.Commands(), expected);
}

TEST_F(WorkerThreadTest, UnknownCommandsAreLoggedAndAcknowledged)
{
    // No names, but the block still holds the command record; without a block there would be no
    // command number to read and log.
    FillNames({});
    for (int command : {14, 15, 17}) {
        EXPECT_TRUE(Command(static_cast<eChildCommands>(command))) << command;
        EXPECT_EQ(server_test::CountMessages("[E] Unknown command " + std::to_string(command) +
                                             " received from Controller"),
                  1);
    }
}

TEST_F(WorkerThreadTest, NewSocketSettingsCloseEverythingAndListenOnTheNewPorts)
{
    FillNames({"SIM_RESULT"});
    ASSERT_TRUE(Command(CMD_INIT));
    Passes(5);
    ASSERT_TRUE(CanConnect(port));

    int other = 0;
    // Draws again while the new pair overlaps the old one. With port 5000 the old pair is 5000 and
    // 5001, so 4999, 5000 and 5001 are refused as a first port; otherwise the last check could
    // connect to a new listener on the old port.
    do
        other = wire_test::FreePortPair();
    while (other == port || other == port + 1 || other + 1 == port);
    sSocketSettings socket = document.GetSocketSettings();
    socket.commandPort = other;
    // Stored in the document before the command is handed over, because the worker takes up the
    // new port while handling it.
    document.SetSocketSettings(socket);
    HandUiCommand(kUiCommandSocketSettings);
    EXPECT_FALSE(worker->HandleUiCommand());
    Passes(5);
    EXPECT_EQ(state->commandPort, other);
    EXPECT_TRUE(CanConnect(other));
    EXPECT_TRUE(CanConnect(other + 1));
    EXPECT_FALSE(CanConnect(port));
}

// Every road on which the program closes the command-port connections
// itself (Reset > Socket Connections, new socket settings, a new listen)
// leaves a client in the vector until the next pass: that pass writes
// nothing on the socket closed on purpose and says no error. A client that
// had a message queued (the encoder thread queues data at any moment) used
// to be sent it on the closed socket: "[E] [Tx] Send to '...' returned error
// 9 = 'Bad file descriptor'" and "[E] [Tx] send asyncFailed", in about one
// reset of ten. Each road with the client idle, with a message queued and
// with a send in flight, in a fixed order of the worker's steps.
TEST_F(WorkerThreadTest, ACloseTheProgramMadeIsNoSendError)
{
    FillNames({"SIM_RESULT"});
    ASSERT_TRUE(Command(CMD_INIT));
    Passes(5);
    ASSERT_TRUE(CanConnect(port));
    enum class Road { ResetSockets, SocketSettings, NewListen };
    enum class Client { Idle, Queued, Sending };
    const char* const roads[] = {"Reset Sockets", "new socket settings", "a new listen"};
    const char* const clients[] = {"idle", "with a message queued", "with a send in flight"};
    // Far larger than what loopback takes in before the controller reads
    // (its receive buffer kept small).
    const std::vector<std::uint8_t> sessionBytes(16u << 20, 0x5A);
    for (const Road road : {Road::ResetSockets, Road::SocketSettings, Road::NewListen}) {
        for (const Client at : {Client::Idle, Client::Queued, Client::Sending}) {
            SCOPED_TRACE(std::string(roads[static_cast<int>(road)]) + ", the client " +
                         clients[static_cast<int>(at)]);
            // Emptied for each of the nine rounds, so the message checks at the end see this round
            // only.
            ClearServerMessages();
            const int controller = wire_test::ConnectLoopback(port);
            ASSERT_GE(controller, 0);
            const int smallBuffer = 64 << 10;
            ::setsockopt(controller, SOL_SOCKET, SO_RCVBUF, &smallBuffer, sizeof smallBuffer);
            // One deadline for both waits of the round, so a client that never gets there fails
            // the test instead of hanging it.
            const auto until = WorkerClock::now() + std::chrono::seconds(60);
            // Settled means exactly one client, idle and with an empty queue, so connections of
            // earlier probes are gone too. The lock is released on return, before the next pass
            // runs.
            const auto settled = [&] {
                std::lock_guard lock(worker->transmit.clientListMutex);
                return worker->transmit.clients.size() == 1 && worker->transmit.clients[0]->state == 0 &&
                       !worker->transmit.clients[0]->Count();
            };
            while (!settled() && WorkerClock::now() < until)
                Passes(1);
            ASSERT_TRUE(settled());
            CTxClientSocket& client = *worker->transmit.clients[0];
            if (at == Client::Queued) {
                // No pass runs between this and the close, so the message is still queued when the
                // socket goes.
                worker->transmit.BroadcastCommand(cmdAlive, false);
            } else if (at == Client::Sending) {
                state->sessionBytes = sessionBytes;
                worker->transmit.BroadcastCommand(cmdSessionSettings, false);
                // State 6 is the send in flight. It lasts because the controller never reads, so
                // the 16 MiB cannot all leave.
                while (client.state != 6 && WorkerClock::now() < until)
                    Passes(1);
                ASSERT_EQ(client.state, 6);
                state->sessionBytes.clear();
            }
            switch (road) {
            case Road::ResetSockets:
                HandUiCommand(kUiCommandResetSockets);
                EXPECT_FALSE(worker->HandleUiCommand());
                break;
            case Road::SocketSettings:
                // The settings are unchanged here, so the same port is opened again and the next
                // round can connect to it.
                HandUiCommand(kUiCommandSocketSettings);
                EXPECT_FALSE(worker->HandleUiCommand());
                break;
            case Road::NewListen:
                worker->transmit.Restart();
                worker->receive.Restart();
                break;
            }
            Passes(3);
            EXPECT_TRUE(worker->transmit.clients.empty());
            for (const std::string& text : server_test::MessageTexts())
                EXPECT_FALSE(text.starts_with("[E]")) << text;
            // Exactly one new listen shows that the road really closed and reopened the port.
            EXPECT_EQ(server_test::CountMessages("[I] [Tx] Listening on port " + std::to_string(port)), 1);
            ::close(controller);
        }
    }
}

TEST_F(WorkerThreadTest, OutputSettingsBroadcastTheSettingsMessagesInOrder)
{
    FillNames({"SIM_RESULT"});
    ASSERT_TRUE(Command(CMD_INIT));
    CTxClientSocket& client = AddClient();

    HandUiCommand(kUiCommandOutputSettings);
    EXPECT_FALSE(worker->HandleUiCommand());
    EXPECT_EQ(client.Commands(), (std::vector<std::int32_t>{cmdServerSettings, cmdSessionSettings, cmdSessionHistory,
                                                            cmdMonitorSettings, cmdTideSettings,
                                                            cmdSharedDisplayFiles, cmdDisplaySettings}));

    HandUiCommand(kUiCommandExit);
    // Exit is the one command here for which the handler returns true.
    EXPECT_TRUE(worker->HandleUiCommand());
    // Nothing set: nothing taken.
    EXPECT_FALSE(worker->HandleUiCommand());
}

TEST_F(WorkerThreadTest, SwitchingUncPathsOffReadsLocalPathsAgainAndQueuesTheirMessagesFirst)
{
    SessionBuffer sessionWriter;
    const std::vector<std::uint8_t> sessionBytes{1, 2, 3};
    ASSERT_TRUE(sessionWriter.WriteBytes(sessionBytes.data(), sessionBytes.size()));
    CSharedDisplayFilesBuffer filesWriter(true);
    ASSERT_TRUE(PublishSharedFile(filesWriter, u"/srv/data/d.zkf"));
    // Host name and share turn the local folder into a UNC path: /srv/data/d.zkf becomes
    // \\survey1\Proj\d.zkf. They are set before CMD_INIT, which reads the files.
    state->SetHostName("survey1");
    state->SetShare("Proj", "/srv/data/");

    sOutputSettings output = document.GetOutputSettings();
    output.uncPaths = 1;
    document.SetOutputSettings(output);
    FillNames({"SIM_RESULT"});
    ASSERT_TRUE(Command(CMD_INIT));
    ASSERT_EQ(state->sharedDisplayFiles.files.size(), 1u);
    EXPECT_EQ(state->sharedDisplayFiles.files[0]->path, u"\\\\survey1\\Proj\\d.zkf");
    CTxClientSocket& client = AddClient();

    output.uncPaths = 0;
    document.SetOutputSettings(output);
    HandUiCommand(kUiCommandOutputSettings);
    EXPECT_FALSE(worker->HandleUiCommand());

    // The same seven messages as for a plain change of output settings, each still once: the two
    // whose content was read again move to the front and are not repeated.
    EXPECT_EQ(client.Commands(), (std::vector<std::int32_t>{cmdSessionSettings, cmdSharedDisplayFiles,
                                                            cmdServerSettings, cmdSessionHistory, cmdMonitorSettings,
                                                            cmdTideSettings, cmdDisplaySettings}));
    EXPECT_EQ(state->sharedDisplayFiles.files[0]->path, u"/srv/data/d.zkf");
    // Only the first three bytes are compared, as the bytes read may run on past what was written.
    EXPECT_EQ(std::vector<std::uint8_t>(state->sessionBytes.begin(), state->sessionBytes.begin() + 3), sessionBytes);
}

TEST_F(WorkerThreadTest, SharedDisplayFilesMadeAfterStartAreReadAtTheNextInit)
{
    FillNames({"SIM_RESULT"});
    ASSERT_TRUE(Command(CMD_INIT));
    // The missing buffer is logged but does not keep CMD_INIT from being acknowledged.
    EXPECT_EQ(server_test::CountMessages("[E] Failed while reading Shared Display Files from IPC buffer"), 1);

    CSharedDisplayFilesBuffer writer(true);
    ASSERT_TRUE(PublishSharedFile(writer, u"/data/p/drawing.zkf"));

    ASSERT_TRUE(Command(CMD_INIT));
    EXPECT_EQ(server_test::CountMessages("[D] Successfully read Shared Display Files from IPC buffer. 1 file(s)"), 1);
    ASSERT_EQ(state->sharedDisplayFiles.files.size(), 1u);
}

TEST_F(WorkerThreadTest, ReceiveClientWithoutTransmitConnectionHasNoRow)
{
    FillNames({"SIM_RESULT"});
    ASSERT_TRUE(Command(CMD_INIT));
    auto rx = std::make_unique<CRxRequestClient>(1500);
    rx->address = "127.0.0.1";
    worker->receive.clients.push_back(std::move(rx));
    worker->UpdateClientRows();
    EXPECT_FALSE(app.HasClientRows());

    CTxClientSocket& tx = AddClient();
    // The same address as the receive client, and now the pair gives one row, with the port taken
    // from the transmit side.
    tx.address = "127.0.0.1";
    tx.port = 4000;
    worker->UpdateClientRows();
    const auto rows = app.GetClientRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].transmitPort, 4000);
    EXPECT_TRUE(rows[0].timingText.IsEmpty());
    worker->receive.clients.clear();
}

} // namespace
