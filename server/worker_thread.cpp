// The worker: the child channel, the start at the acquisition program's
// CMD_INIT, its commands, the UI commands and the loop that serves them all.
#include "server/worker_thread.h"

#include "core/caught_exception.h"
#include "ipc/thread_role_name.h"
#include "link/link_state.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"
#include "platform/kernel/thread.h"
#include "server/server_messages.h"
#include "server_results/result_catalogue.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace worker_detail {

// Byte offsets into a raw system record, read through SystemInt32At.
constexpr std::size_t kSystemUsedOffset = 32;
constexpr std::size_t kSystemIdOffset = 64;
// The most characters taken from a name record, whether or not a terminator follows.
constexpr std::size_t kBufferNameChars = 13;
// The longest wait for a group's next send, in milliseconds.
constexpr double kMostDueWaitMs = 86400000.0;

// Copies the bytes because a field in a raw record need not be aligned. There is no length check:
// the caller must know that four bytes exist at the offset.
inline std::int32_t SystemInt32At(const std::uint8_t* record, std::size_t offset)
{
    std::int32_t value = 0;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// The group of a buffer at a 1-based position of the name list (last: the
// list's length, "BS_Results").
enum class Group
{
    Result,
    General,
    Raw
};

// The last position is tested first, so it wins over the fixed numbers: in a list of four names
// position 4 is Result, while in a longer list it is General.
inline Group GroupOfPosition(int position, int last)
{
    if (position == last)
        return Group::Result;
    switch (position) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
        return Group::Result;
    case 4:
    case 5:
        return Group::General;
    default:
        return Group::Raw;
    }
}

} // namespace worker_detail

// A null state or app falls back to the global one. The encoder client works that out from the
// parameter itself, so it does not depend on m_app being set already.
CWorkerThread::CWorkerThread(CBrimlodeDoc* document, CServerState* state, CBrimlodeApp* app)
    : transmit(state), receive(&transmit, state, app),
      m_encoderClient(transmit, (app != nullptr ? app : &GetBrimlodeApp())->GetWorkerWake()), encoder(state),
      m_document(document), m_state(state != nullptr ? state : &GetServerState()),
      m_app(app != nullptr ? app : &GetBrimlodeApp())
{
    gridReadTime = CVYKTime(1970, 1, 1, 0, 0, 0.0);
    // Every buffer the intake reads is refused by its lock while its layout
    // is damaged; the user hears of it here, once, and once when it is whole.
    SetBufferLayoutListener([](const CString& name, const std::string& damage) {
        // An empty damage text means that the layout is whole again.
        if (damage.empty())
            AddServerMessage("[I] IPC buffer '" + name + "' is whole again");
        else
            AddServerMessage("[E] IPC buffer '" + name + "' has a damaged layout (" + damage.c_str() +
                             "): not read until it is written whole again");
    });
}

// The encoder is told to stop before the buffer wrappers go. The position pointers are cleared
// because they point into buffers that the wrappers own.
CWorkerThread::~CWorkerThread()
{
    encoder.RequestStop();
    CServerState& state = State();
    for (sUpdateGroup* group : {&state.resultGroup, &state.rawGroup, &state.generalGroup}) {
        std::lock_guard lock(group->mutex);
        FreeBufferWrappers(group->wrappers);
    }
    state.position1Buffer = state.position2Buffer = state.position4Buffer = nullptr;
}

// Null while there is no child channel, so callers must test the result.
CNamedIpcBuffer* CWorkerThread::SettingsBuffer() const
{
    return m_child != nullptr ? m_child->GetSettingsBuffer() : nullptr;
}

// Takes ownership; a channel set earlier is destroyed.
void CWorkerThread::SetChildChannel(std::unique_ptr<CChildProcess> child)
{
    m_child = std::move(child);
}

// Prepares the thread and its events but starts no service: running becomes true only in Start,
// which the parent's CMD_INIT triggers.
void CWorkerThread::Init()
{
    SetThreadNameWorker();
    vyk::kernel::SetCurrentThreadPriority(vyk::kernel::THREAD_PRIORITY_TIME_CRITICAL);
    const char* prefix = std::getenv("Prefix");
    // An unset and an empty variable are treated alike. m_child then stays null and
    // HandleControllerCommand returns at once, so no CMD_INIT is ever taken.
    if (prefix != nullptr && *prefix != '\0') {
        m_child = std::make_unique<CChildProcess>(CString(prefix));
    } else {
        AddServerMessage("[E] The environment variable \"Prefix\" is not set: no parent program, nothing is served");
    }
    CString name;
    // The process id keeps the event names of two running servers apart.
    name.Format("UI Event %d", static_cast<int>(vyk::kernel::GetCurrentProcessId()));
    m_uiEvent = std::make_unique<CIpcEvent>(name);
    name.Format("Worker Event %d", static_cast<int>(vyk::kernel::GetCurrentProcessId()));
    m_workerEvent = std::make_unique<CIpcEvent>(name);

    CServerState& state = State();
    state.currentComputation = -1;
    state.settingsId = 0;
    displaySettingsPending = false;
    state.position1Buffer = state.position2Buffer = state.position4Buffer = nullptr;
    state.sessionBuffer.reset();
    state.sessionHistoryBuffer.reset();
    state.sessionIdentity.fill(0);
}

// Drops what the last Start built, so that a repeated CMD_INIT does not add a second set of
// wrappers and definitions to the first. Each group is emptied under its own mutex.
void CWorkerThread::ReleaseStart()
{
    CServerState& state = State();
    for (sUpdateGroup* group : {&state.resultGroup, &state.rawGroup, &state.generalGroup}) {
        std::lock_guard lock(group->mutex);
        FreeBufferWrappers(group->wrappers);
        group->lastSendTime = CVYKTime();
    }
    // These pointers do not own their buffers, which went with the wrappers above, so they must
    // not outlive them.
    state.position1Buffer = state.position2Buffer = state.position4Buffer = nullptr;
    state.sessionBuffer.reset();
    state.sessionHistoryBuffer.reset();
    m_sessionRaw.RemoveAll();
    m_historyRaw.RemoveAll();
    state.objectDefinitions.DeleteAll();
    state.nodeDefinitions.DeleteAll();
    state.observationDefinitions.DeleteAll();
    Document().systemDefinitions.DeleteAll();
}

// Runs once per CMD_INIT: copies the settings, restarts both socket sides, releases the last
// start's data, then builds definitions and buffer groups from the settings buffer. It returns
// false without setting running when that buffer is absent, damaged or cannot be locked.
bool CWorkerThread::Start()
{
    // A damaged settings buffer (said once by its lock) refuses the start
    // before anything is released: the buffers of the last start go on.
    if (CNamedIpcBuffer* settings = SettingsBuffer();
        settings != nullptr && !settings->HasBlocks() && settings->IsDamaged())
        return false;
    CServerState& state = State();
    CBrimlodeDoc& document = Document();
    // The settings reach the state before the sockets restart, the same order that the UI's socket
    // settings command keeps.
    document.CopySocketSettingsTo(state);
    document.CopyOutputSettingsTo(state);
    state.ClearSharedFolders();
    state.SetUpShares();
    receive.Restart();
    transmit.Restart();
    // The encoder is started once in the worker's life; a later start goes on with the one already
    // running.
    if (!m_encoderStarted) {
        transmit.encoder = &encoder;
        encoder.Start(&m_encoderClient);
        m_encoderStarted = true;
    }

    // A start after an earlier one works on what it reads now, not on both.
    ReleaseStart();
    state.sessionBuffer = std::make_unique<SessionBuffer>();
    state.sessionHistoryBuffer = std::make_unique<SessionHistoryBuffer>();

    // Readers opened by an earlier start are kept. A buffer that cannot be opened is only
    // reported, and the start goes on without it.
    if (state.eventSettingsBuffer.IsOpened() || state.eventSettingsBuffer.OpenReader())
        AddServerMessage("[D] Successfully connected to Eventing settings IPC Buffer");
    else
        AddServerMessage("[E] Failed to connect to Eventing settings IPC buffer");
    if (state.monitorSettingsBuffer.GetState() == CSettingsIpcBuffer::STATE_READER ||
        state.monitorSettingsBuffer.OpenReader())
        AddServerMessage("[D] Successfully connected to Monitor settings IPC Buffer");
    else
        AddServerMessage("[E] Failed to connect to Monitor settings IPC buffer");
    if (state.tideSettingsBuffer.GetState() == CSettingsIpcBuffer::STATE_READER || state.tideSettingsBuffer.OpenReader())
        AddServerMessage("[D] Successfully connected to Tide settings IPC Buffer");
    else
        AddServerMessage("[E] Failed to connect to Tide settings IPC buffer");
    // A buffer the acquisition program made after this program started is
    // found at its next CMD_INIT.
    if (!state.sharedDisplayFilesBuffer.IsOpen())
        state.sharedDisplayFilesBuffer.OpenReader();

    CNamedIpcBuffer* settings = SettingsBuffer();
    // The settings buffer stays locked until the definitions and buffer names have all been read,
    // so they come from one state of it. A return added in between must unlock it.
    if (settings == nullptr || !settings->Lock())
        return false;

    // The observation and node definitions must be loaded before the computation definitions
    // below, which are given both lists.
    state.objectDefinitions.LoadFromIpcBuffer(*settings, 5);
    state.nodeDefinitions.LoadFromIpcBuffer(*settings, 6);
    state.observationDefinitions.LoadFromIpcBuffer(*settings, 7);
    document.systemDefinitions.LoadFromIpcBuffer(*settings, 4);
    {
        CAdjDefList fresh;
        fresh.LoadFromIpcBuffer(*settings, 22, &state.observationDefinitions, &state.nodeDefinitions);
        // This takes the document's outputLock while the settings buffer is locked. Code that took
        // the two in the opposite order could deadlock with it.
        SwapComputationDefinitions(fresh);
    }

    std::vector<CString> names = ReadBufferNames(*settings);
    // These fixed names follow those from the settings and so take the last two positions. With
    // eight names read, "ANCHOR_BUFFER" is position 9 and falls into Raw, and "BS_Results" is
    // position 10 and falls into Result because it is last.
    names.emplace_back("ANCHOR_BUFFER");
    names.emplace_back("BS_Results");
    const int last = static_cast<int>(names.size());
    for (int position = 1; position <= last; ++position) {
        auto wrapper = CreateBufferWrapper(names[position - 1]);
        // A name without a wrapper is skipped, but its position is still used up, so the groups of
        // the names after it do not shift.
        if (wrapper == nullptr)
            continue;
        // Fetched before the wrapper is moved into its group. The group owns the buffer from then
        // on, and wherever the wrappers are freed the position pointers are cleared too.
        CNamedIpcBuffer* buffer = wrapper->buffer.get();
        switch (worker_detail::GroupOfPosition(position, last)) {
        case worker_detail::Group::Result: {
            // With no names in the settings "BS_Results" itself is position 2; the extra test
            // keeps it from being taken for the second buffer of the list.
            if (position == 1)
                state.position1Buffer = buffer;
            else if (position == 2 && position != last)
                state.position2Buffer = buffer;
            std::lock_guard lock(state.resultGroup.mutex);
            state.resultGroup.wrappers.push_back(std::move(wrapper));
            break;
        }
        case worker_detail::Group::General: {
            if (position == 4)
                state.position4Buffer = buffer;
            std::lock_guard lock(state.generalGroup.mutex);
            state.generalGroup.wrappers.push_back(std::move(wrapper));
            break;
        }
        case worker_detail::Group::Raw: {
            std::lock_guard lock(state.rawGroup.mutex);
            state.rawGroup.wrappers.push_back(std::move(wrapper));
            break;
        }
        }
    }
    // The further result buffers are named after the system definitions, so these must be loaded
    // by now.
    for (const std::string& name : GetResultBufferNames(&document.systemDefinitions)) {
        auto wrapper = CreateBufferWrapper(CString(name.c_str()));
        if (wrapper == nullptr)
            continue;
        std::lock_guard lock(state.resultGroup.mutex);
        state.resultGroup.wrappers.push_back(std::move(wrapper));
    }
    settings->Unlock();

    // Adds each system in use to the selection. Ids already selected are not repeated, and ids of
    // systems not in use are left where they are.
    if (document.allSystems != 0) {
        {
            std::lock_guard lock(document.outputLock);
            auto& selected = document.outputSettings.selectedSystems;
            for (POSITION position = document.systemDefinitions.GetHeadPosition(); position != nullptr;) {
                const std::uint8_t* system = document.systemDefinitions.GetNextRecord(position);
                if (worker_detail::SystemInt32At(system, worker_detail::kSystemUsedOffset) == 0)
                    continue;
                const auto id = static_cast<UINT>(worker_detail::SystemInt32At(system, worker_detail::kSystemIdOffset));
                if (std::find(selected.begin(), selected.end(), id) == selected.end())
                    selected.push_back(id);
            }
        }
        // The first copy of the output settings was made before the systems were known, so the
        // widened selection has to be copied again. The inner braces have released outputLock by
        // this point.
        document.CopyOutputSettingsTo(state);
    }
    // Comes after the last copy of the output settings, as it also does when the UI changes them.
    BuildRawBlockSelection();
    state.remoteCommandWriter.Create();

    ReadSettingsBlocks();
    ReadSessionSettings();
    ReadSessionHistory();
    ReadMonitorSettings();
    ReadTideSettings();
    ReadGridUpdateArea();
    ReadSharedDisplayFiles();
    ReadEventSettings();
    // Set last, so that RunPass and MsUntilDue treat the server as running only after everything
    // has been read.
    running = true;
    return true;
}

// The caller must hold the settings lock, because the names are read straight from the block. A
// block with three records present gives two names, from records 1 and 2.
std::vector<CString> CWorkerThread::ReadBufferNames(CNamedIpcBuffer& settings)
{
    // Record 1 is the command slot; record n + 1 names list position n.
    std::vector<CString> names;
    Vyk::MultiIPCBuffer& multi = settings.Buffer();
    if (multi.GetBlockCount() == 0)
        return names;
    const std::uint32_t filled = multi.GetRecordCount(0);
    const std::uint32_t recordSize = multi.GetRecordSize(0);
    const std::uint32_t blockSize = multi.GetBlockSize(0);
    if (recordSize == 0)
        return names;
    // The stored count is capped by what fits into the block: with a block of 1000 bytes and
    // records of 50, a count of 30 is cut to 20, so the loop stays inside the block.
    const std::uint32_t present = std::min(filled, blockSize / recordSize);
    const std::uint8_t* data = multi.ReadBlockData(0);
    for (std::uint32_t record = 1; record < present; ++record) {
        const auto* text = reinterpret_cast<const char*>(data + static_cast<std::size_t>(record) * recordSize);
        // A name that fills its field has no terminator, so the length is limited by both the
        // record size and the name limit. An empty name is kept, because dropping it would move
        // the later names to other positions.
        const std::size_t length = strnlen(text, std::min<std::size_t>(recordSize, worker_detail::kBufferNameChars));
        names.emplace_back(std::string(text, length).c_str());
    }
    return names;
}

// Moves the entries over one by one and leaves the given list empty. All of it happens under
// outputLock, so a reader that takes the same lock sees the old list or the new one, but no
// mixture.
void CWorkerThread::SwapComputationDefinitions(CAdjDefList& fresh)
{
    CBrimlodeDoc& document = Document();
    std::lock_guard lock(document.outputLock);
    document.computationDefinitions.DeleteAll();
    document.computationDefinitions.SetVersion(fresh.GetVersion());
    while (!fresh.IsEmpty())
        document.computationDefinitions.AddTail(fresh.RemoveHead());
}

// Loads into a separate list first. If the settings cannot be locked, the present definitions stay
// as they are.
void CWorkerThread::ReloadComputationDefinitions()
{
    CNamedIpcBuffer* settings = SettingsBuffer();
    if (settings == nullptr || !settings->Lock())
        return;
    CServerState& state = State();
    CAdjDefList fresh;
    fresh.LoadFromIpcBuffer(*settings, 22, &state.observationDefinitions, &state.nodeDefinitions);
    settings->Unlock();
    SwapComputationDefinitions(fresh);
}

// Takes at most one command and answers it. The result is true only for CMD_EXIT; a timeout or a
// missing channel gives false.
bool CWorkerThread::HandleControllerCommand(DWORD waitMilliseconds)
{
    if (m_child == nullptr)
        return false;
    DWORD result = WAIT_TIMEOUT;
    m_child->WaitEvent(EVT_NEW_SETTINGS, waitMilliseconds, &result);
    if (result != WAIT_OBJECT_0)
        return false;

    CServerState& state = State();
    const int command = m_child->ReadCommand();
    bool exit = false;
    switch (command) {
    case CMD_INIT:
        Start();
        break;
    // Both commands reload everything here except the monitor settings, which have a command of
    // their own. The object, node, observation and system definitions change only with CMD_INIT.
    case CMD_SETTINGS:
    case CMD_SPLIT:
        ReadSettingsBlocks();
        ReadSessionSettings();
        ReadSessionHistory();
        ReadTideSettings();
        ReadSharedDisplayFiles();
        ReloadComputationDefinitions();
        break;
    // These commands need no action, but they have their own case so that they are acknowledged
    // below and not reported as unknown.
    case CMD_RESET:
    case CMD_RES_UPDATE:
    case CMD_RAW_UPDATE:
    case CMD_FIX_UPDATE:
        break;
    case CMD_STOP:
        state.recording = 0;
        state.paused = 0;
        transmit.BroadcastCommand(cmdStopRecording, false);
        break;
    // Pausing leaves the recording flag as it is, whereas stopping clears both flags and recording
    // clears the pause.
    case CMD_PAUSE:
        state.paused = 1;
        transmit.BroadcastCommand(cmdPauseRecording, false);
        break;
    case CMD_RECORD:
        state.recording = 1;
        state.paused = 0;
        transmit.BroadcastCommand(cmdStartRecording, false);
        break;
    case CMD_MONITOR_SETTINGS:
        ReadMonitorSettings();
        break;
    // The confirmation is switched off before the close is posted, so the closing window already
    // finds it off.
    case CMD_EXIT:
        m_app->exitConfirmation = false;
        PostServerClose();
        encoder.RequestStop();
        exit = true;
        break;
    default: {
        // A command slot in a damaged settings buffer was not read: its lock said so once.
        if (command == CMD_UNDEFINED && SettingsBuffer() != nullptr && SettingsBuffer()->IsDamaged())
            break;
        CString line;
        line.Format("[E] Unknown command %d received from Controller", command);
        AddServerMessage(line);
        break;
    }
    }
    // The event is reset before the reply is signalled. The other way round, a parent that answers
    // the reply with its next command at once could have that signal wiped out by the reset.
    m_child->ResetEvent(EVT_NEW_SETTINGS);
    m_child->SignalEvent(EVT_SETTINGS_READ);
    return exit;
}

// Tests the event without waiting and returns true only for the exit command, which is what ends
// the worker's loop.
bool CWorkerThread::HandleUiCommand()
{
    if (m_uiEvent == nullptr || vyk::kernel::WaitForSingleObject(m_uiEvent->GetHandle(), 0) != WAIT_OBJECT_0)
        return false;
    // Reset before the command is fetched, so a signal that arrives after this line stays set and
    // is seen in the next pass.
    vyk::kernel::ResetEvent(m_uiEvent->GetHandle());

    CServerState& state = State();
    switch (m_app->GetPendingUiCommand()) {
    case kUiCommandSocketSettings:
        Document().CopySocketSettingsTo(state);
        ResetConnections();
        break;
    case kUiCommandOutputSettings: {
        // The old value is kept to tell whether the path style changed; only then are the session
        // settings and the shared display files read again.
        const int uncBefore = state.uncPaths;
        Document().CopyOutputSettingsTo(state);
        if (state.uncPaths != uncBefore) {
            ReadSessionSettings();
            ReadSharedDisplayFiles();
        }
        BuildRawBlockSelection();
        if (state.uncPaths == 0)
            state.RemoveShares();
        // New output settings can affect what each of these messages carries, so all of them are
        // queued again for the clients.
        for (std::int32_t type : {cmdServerSettings, cmdSessionSettings, cmdSessionHistory, cmdMonitorSettings,
                                  cmdTideSettings, cmdSharedDisplayFiles, cmdDisplaySettings})
            transmit.BroadcastCommand(type, false);
        break;
    }
    case kUiCommandResetSockets:
        ResetConnections();
        break;
    case kUiCommandExit:
        encoder.RequestStop();
        return true;
    default:
        break;
    }
    return false;
}

// Both sides are closed before either one restarts, so no connection made under the old settings
// is carried over.
void CWorkerThread::ResetConnections()
{
    receive.CloseAll();
    transmit.CloseAll();
    receive.Restart();
    transmit.Restart();
}

// Pairs each receiving connection with the transmitting one of the same address and skips it while
// there is none: two receiving clients with one transmitting partner give one row. The rows are
// built under the client list lock and handed over after it is released.
void CWorkerThread::UpdateClientRows()
{
    const bool showTimings = GetServerMessageSwitches().showTimings;
    std::vector<sClientRow> rows;
    {
        std::lock_guard lock(transmit.clientListMutex);
        for (const auto& rx : receive.clients) {
            CTxClientSocket* tx = transmit.FindClient(rx->address);
            if (tx == nullptr)
                continue;
            sClientRow row;
            row.address = rx->address;
            row.hostName = rx->hostName;
            row.receivePort = rx->port;
            row.bytesReceived = rx->bytesReceived;
            row.connectTime = rx->connectTime;
            row.version = rx->version;
            row.transmitPort = tx->port;
            row.bytesSent = tx->bytesSent;
            if (showTimings) {
                CString raw, result, general;
                const double rawAverage = tx->Average(cmdRawData, raw);
                const double resultAverage = tx->Average(cmdResultData, result);
                const double generalAverage = tx->Average(cmdGeneralData, general);
                row.timingText.Format("Raw:%.2lf %s Res:%.2lf %s Gen:%.2lf %s", rawAverage, raw.GetString(),
                                      resultAverage, result.GetString(), generalAverage, general.GetString());
            }
            rows.push_back(std::move(row));
        }
    }
    // Noted before the rows are moved away, since the vector cannot be relied on to show it
    // afterwards.
    const bool none = rows.empty();
    m_app->SetClientRows(std::move(rows));
    if (none)
        PostServerTimer(100);
}

// One turn of the service: pack new data, accept connections, serve the clients, send remote
// commands and refresh the client list. Before a successful Start it only notes the time, which
// IdleWait needs to hold the shortest pass.
void CWorkerThread::RunPass()
{
    m_passStart = std::chrono::steady_clock::now();
    if (running) {
        // A ticket that differs after ProcessIpcData shows that something was packed in this pass.
        // Without new packings there is nothing to wait for.
        const std::uint64_t packedBefore = m_packingTicket;
        ProcessIpcData();
        // The pass's packings go out in this pass, as one write per client:
        // no wait for the encoder's wake-up and a pass per message. The
        // wake-ups of their broadcasts are served by this pass.
        if (m_packingTicket != packedBefore &&
            encoder.WaitDone(m_packingTicket, longestPackingWait))
            m_app->GetWorkerWake().Drain();
        // Accepting comes before serving, so a connection accepted here can be served in the same
        // pass.
        transmit.AcceptStep();
        receive.AcceptStep();
        transmit.ServiceClients();
        receive.ServiceClients();
        if (State().remoteCommandWriter.Send() == 0)
            AddServerMessage("[D] SendPendingCmd, Could not send remote command");
        UpdateClientRows();
    }
}

void CWorkerThread::WakingEncoderClient::BroadcastCommand(std::int32_t command, bool atFront)
{
    // Only a client with nothing queued is new work: one that still holds
    // commands keeps the worker going anyway, and with an update interval of
    // 0 a wake-up per packing would turn the loop into a busy one.
    bool idleClient = false;
    {
        // One lock covers the look at the queues and the broadcast, so the command joins the
        // queues in the state in which they were tested.
        std::lock_guard lock(m_transmit.clientListMutex);
        for (const auto& client : m_transmit.clients)
            if (!client->Count()) {
                idleClient = true;
                break;
            }
        m_transmit.BroadcastCommand(command, atFront);
    }
    // Signalled after the lock is released, so the woken worker does not run straight into it.
    if (idleClient)
        m_wake.Signal();
}

// Tells whether some connection or listener can take its next step without waiting for a socket or
// the clock. An idle transmitting client counts only when a command is queued for it, while one in
// Send or Close always counts.
bool CWorkerThread::HasWorkNow()
{
    // Read without the client list lock: only this thread changes the lists
    // and the states.
    for (const auto& client : transmit.clients) {
        switch (static_cast<LinkState>(client->state)) {
        case LinkState::Idle:
        case LinkState::Dequeue:
            if (client->Count())
                return true;
            break;
        case LinkState::Send:
        case LinkState::Close:
            return true;
        default:
            break;
        }
    }
    for (const auto& client : receive.clients) {
        switch (static_cast<LinkState>(client->state)) {
        case LinkState::Receive:
        case LinkState::Dispatch:
        case LinkState::Close:
            return true;
        default:
            break;
        }
    }
    for (const int listenerState : {transmit.listenerState, receive.listenerState}) {
        switch (static_cast<LinkState>(listenerState)) {
        case LinkState::Accept:
        case LinkState::NewClient:
            return true;
        default:
            break;
        }
    }
    return false;
}

// Gives the milliseconds until the nearest timed step, 0 for one due now, or -1 when nothing is
// timed and only an event or a socket can bring work.
int CWorkerThread::MsUntilDue()
{
    if (!running)
        return -1;
    int due = -1;
    // Keeps the smallest wait offered; a negative one means that no time is set and is ignored.
    const auto take = [&due](int ms) {
        if (ms >= 0 && (due < 0 || ms < due))
            due = ms;
    };
    CServerState& state = State();
    // Without clients the group intervals do not count, so they do not wake the worker for data
    // that nobody would get.
    if (transmit.HasClients()) {
        const CVYKTime now = Now();
        // A group is due once strictly more than its interval has passed
        // (IsGroupDue), hence the millisecond past it.
        const auto group = [&](int enabled, const CVYKTime& last, double interval) {
            if (enabled == 0)
                return;
            // A group without a valid last send time is due at once.
            if (!last.IsValid()) {
                take(0);
                return;
            }
            const double since = now - last;
            // The absolute value makes a group due as well when the clock was set back by more
            // than the interval. With an interval of 1 second and 0.25 seconds passed, the wait is
            // floor(750) + 1 = 751 ms.
            if (std::fabs(since) > interval)
                take(0);
            else
                // A day at most: an interval of years is a wait like any other.
                take(static_cast<int>(std::min(std::floor((interval - since) * 1000.0), worker_detail::kMostDueWaitMs)) + 1);
        };
        group(state.broadcastGeneralData, state.generalGroup.lastSendTime, state.generalUpdateRate);
        group(state.broadcastResultData, state.resultGroup.lastSendTime, state.resultUpdateRate);
        group(state.broadcastRawData, state.rawGroup.lastSendTime, state.rawUpdateRate);
        if (displaySettingsPending)
            take(0);
    }
    // The retry time matters only while a side is still trying to listen.
    for (const ListeningSide* side : {static_cast<ListeningSide*>(&transmit), static_cast<ListeningSide*>(&receive)})
        if (side->listenerState == ListeningSide::kListenListen)
            take(side->listenerRetry.MsUntilDue());
    // The receiver takes a queued command by resetting its event, which wakes
    // nobody: looked at as often as before.
    if (state.remoteCommandWriter.GetQueueLength() != 0)
        take(1);
    return due;
}

// Sleeps until a socket, an event, the wake signal or the timeout ends the wait. A negative wait
// means no limit. Asked with -1 and a step due in 40 ms, it waits up to 40 ms, or 1 ms when the
// events cannot be watched.
void CWorkerThread::WaitForWork(int waitMs)
{
    CWakeSignal& wake = m_app->GetWorkerWake();
    std::vector<pollfd>& descriptors = m_pollDescriptors;
    // The vector is a member, so clearing it keeps its memory and a pass normally allocates
    // nothing here.
    descriptors.clear();
    descriptors.push_back(pollfd{wake.Descriptor(), POLLIN, 0});
    CString failure;
    const bool watching =
        m_watch.AppendPollDescriptor({m_child != nullptr ? m_child->GetEventHandle(EVT_NEW_SETTINGS) : nullptr,
                                      m_uiEvent != nullptr ? m_uiEvent->GetHandle() : nullptr},
                                     descriptors, failure);
    if (!failure.IsEmpty())
        AddServerMessage("[E] " + failure);
    int timeout = waitMs;
    const int due = MsUntilDue();
    if (due >= 0 && (timeout < 0 || due < timeout))
        timeout = due;
    // Without a watch the parent's events are looked at every millisecond.
    if (!watching && (timeout < 0 || timeout > 1))
        timeout = 1;
    // Until a start has succeeded only the wake signal and the two events are watched, since
    // RunPass would not serve a socket that became ready.
    if (running) {
        // A step that can move on now is not kept waiting, unless the encoder
        // is behind: with an update interval of 0 every pass queues up to one
        // packing per group, and passes that did not wait would queue them
        // faster than the encoder takes them.
        constexpr std::size_t kMostPackingsBehind = 4;
        if (HasWorkNow() && encoder.PendingRequests().size() < kMostPackingsBehind)
            timeout = 0;
        for (const auto* listener : {transmit.listeningSocket.get(), receive.listeningSocket.get()})
            if (listener != nullptr)
                AppendSocketPollDescriptor(*listener, descriptors);
        for (const auto& client : transmit.clients)
            if (client->socket)
                AppendSocketPollDescriptor(*client->socket, descriptors);
        for (const auto& client : receive.clients)
            if (client->socket)
                AppendSocketPollDescriptor(*client->socket, descriptors);
    }
    PollWithWake(descriptors, timeout, &wake);
}

bool CWorkerThread::IdleWait(int waitMs)
{
    // One wait per pass; then the parent's event is tested without waiting
    // and the UI command is taken.
    WaitForWork(waitMs);
    // No pass is shorter than the parent's millisecond: a group due at every
    // pass (an interval of 0) is then sent at most a thousand times a second.
    std::this_thread::sleep_until(m_passStart + kShortestPass);
    // The result is not used: after CMD_EXIT the loop runs on until the UI's exit command arrives
    // through the call below.
    HandleControllerCommand(0);
    return HandleUiCommand();
}

// Ends the service in the worker's own thread, before the object is destroyed. Both resetting the
// smart pointers and clearing the lists can be repeated, so the destructor may free the wrappers
// again.
void CWorkerThread::Shutdown()
{
    CServerState& state = State();
    state.RemoveShares();
    // The parent must be told before the channel is released further down.
    if (m_child != nullptr)
        m_child->SignalEvent(EVT_CLOSE);
    // The clients are closed first and the listeners after them; ResetConnections closes only the
    // clients and restarts the sides instead.
    receive.CloseAll();
    transmit.CloseAll();
    receive.CloseListener();
    transmit.CloseListener();
    m_uiEvent.reset();
    m_workerEvent.reset();
    m_child.reset();
    for (sUpdateGroup* group : {&state.resultGroup, &state.rawGroup, &state.generalGroup}) {
        std::lock_guard lock(group->mutex);
        FreeBufferWrappers(group->wrappers);
    }
    state.position1Buffer = state.position2Buffer = state.position4Buffer = nullptr;
    state.sessionBuffer.reset();
    state.sessionHistoryBuffer.reset();
    state.objectDefinitions.DeleteAll();
    state.nodeDefinitions.DeleteAll();
    state.observationDefinitions.DeleteAll();
    running = false;
    // Takes back the raised priority that Init gave this thread.
    vyk::kernel::SetCurrentThreadPriority(vyk::kernel::THREAD_PRIORITY_NORMAL);
}

// Body of the worker thread: Init, then passes and waits in turn until the UI's exit command, then
// Shutdown. It always returns 0.
int server_worker_thread_proc(CBrimlodeDoc* document)
{
    auto worker = std::make_unique<CWorkerThread>(document);
    worker->Init();
    // No exception of ours ends the worker: what a step threw is said (a
    // text once while it repeats) and the loop goes on with the next step.
    std::string lastCaught;
    // Both steps share the last text, so an exception that keeps coming back with the same words
    // is reported once, while a different text is reported again.
    const auto guarded = [&lastCaught](const char* step, const auto& run) {
        try {
            run();
        } catch (...) {
            const std::string caught = Vyk::TakeCaughtException();
            if (caught != lastCaught)
                AddServerMessage(CString("[E] The worker's ") + step + " stopped on " + caught.c_str() +
                                 ": the worker goes on");
            lastCaught = caught;
        }
    };
    // Stays false when the wait throws, because the assignment is then skipped, so an exception
    // cannot end the loop.
    bool exit = false;
    while (!exit) {
        guarded("pass", [&] { worker->RunPass(); });
        // Asleep until there is work or a timed step is due.
        guarded("wait", [&] { exit = worker->IdleWait(-1); });
    }
    worker->Shutdown();
    // The destructor stops and joins the encoder's thread.
    worker.reset();
    return 0;
}
