#include "controller/worker.h"
#include "controller/link_signals.h"
#include "link/poll_wait.h"

#include "controller/controller_state.h"
#include "controller/main_window_sink.h"
#include "core/fs_paths.h"
#include "core/os_info.h"
#include "core/vlog.h"
#include "display_manager/display_kinds.h"
#include "display_manager/display_set.h"
#include "ipc/thread_role_name.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"
#include "platform/kernel/thread.h"
#include "platform/win/never_destroyed.h"

#include <boost/signals2/connection.hpp>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace worker_detail {

// Show-window values the child process layer takes and ignores here.
constexpr int kShowWindowHide = 0;
constexpr int kShowWindowShow = 5;
constexpr int kNavigationDisplayKind = 12;
constexpr int kMinimumCommandTimeoutMs = 5;
// User commands handed over by the user interface.
constexpr int kUiAlive = 101;
constexpr int kUiServerAddressChanged = 32772;
constexpr int kUiResetSocket = 32773;
constexpr int kUiFirstRemoteCommand = 32950; // Record; the others follow in message order
constexpr int kUiLastRemoteCommand = 32958;
// Commands of local programs in the remote-command queue.
constexpr int kRemoteMainLine = 1;
constexpr int kRemoteAnchor = 16;
// Receive steps one pass may take while bytes are ready; the pass still comes
// back to the user commands and the exit event in between.
constexpr int kMaxReceiveStepsPerPass = 256;
// A document busy at the first Display Settings is asked again this soon.
constexpr int kBusyDocumentRetryMs = 100;
// How often a child's acknowledgement wait looks at the exit event.
constexpr DWORD kExitCheckSliceMs = 100;

// One wake-up for the process: the main thread may wake a worker that is
// being made or re-made, so it outlives every worker. Never destroyed: a
// thread still running at exit may wake it, and its descriptor's number may
// name another file by then.
CWakeSignal& WorkerWake()
{
    static win::NeverDestroyed<CWakeSignal> wake;
    return *wake;
}

CString WithoutTrailingSeparators(CString path)
{
    while (path.GetLength() > 1 && (path.Right(1) == "\\" || path.Right(1) == "/"))
        path = path.Left(path.GetLength() - 1);
    return path;
}

// True when a step of the link can move on without waiting for a socket or
// its retry time: the loop then must not sleep, or every message would cost
// a wait per state it passes through.
bool LinkHasWorkNow(const SocketHelper& link)
{
    switch (link.GetReceiveState()) {
    case LinkState::Connect:
    case LinkState::WaitConnect:
    case LinkState::WaitReceive: break;
    default: return true;
    }
    switch (link.GetSendState()) {
    case LinkState::Connect:
    case LinkState::WaitConnect:
    case LinkState::WaitSend: return false;
    case LinkState::Idle: return link.GetQueueSize() != 0;
    // Nothing leaves before the command connection is back; its reconnect
    // is due by MsUntilConnect.
    case LinkState::Dequeue: return link.IsReceiveLinkConnected() || link.GetQueueSize() == 0;
    default: return true;
    }
}

bool IsSignalled(HANDLE object)
{
    return object != nullptr && vyk::kernel::WaitForSingleObject(object, 0) == WAIT_OBJECT_0;
}

} // namespace worker_detail

void WakeControllerWorker()
{
    worker_detail::WorkerWake().Signal();
}

CString GetControllerDisplayDir()
{
    const CString configured = GetEnvironmentString("VYK_DISPLAY_DIR");
    if (!configured.IsEmpty())
        return worker_detail::WithoutTrailingSeparators(configured);
    return worker_detail::WithoutTrailingSeparators(GetModulePath(true));
}

CWorker::CWorker(IWorkerDocument* document, CControllerState* state, std::shared_ptr<IClockSetter> clockSetter)
    : m_document(document), m_state(state != nullptr ? *state : *GetControllerState()),
      m_link(m_state, std::move(clockSetter)), m_processId(vyk::kernel::GetCurrentProcessId())
{
    CString name;
    name.Format("DOC_MUX_%d", static_cast<int>(m_processId));
    m_documentMutex = vyk::kernel::OpenMutex(name.GetString());
}

CWorker::~CWorker()
{
    m_connections.clear();
    m_proxy.reset();
    m_remoteReader.reset();
    m_exitEvent.reset();
    if (m_documentMutex != nullptr)
        vyk::kernel::CloseHandle(m_documentMutex);
}

int CWorker::Init()
{
    SetThreadRoleName("Worker");
    m_connections.emplace_back(m_link.Signals().m_settingsSignal.connect([this] { return StartProxy(); }));
    m_connections.emplace_back(
        m_link.Signals().m_childCommand.connect([this](eChildCommands command) { BroadcastChildCommand(command); }));
    m_connections.emplace_back(m_link.Signals().m_firstSettings.connect([this] { OnFirstSettings(); }));
    m_connections.emplace_back(m_link.Signals().m_laterSettings.connect([this] {
        if (m_document != nullptr)
            m_document->OnLaterDisplaySettings();
    }));
    m_connections.emplace_back(m_link.Signals().m_clockSet.connect([this] { OnClockSet(); }));
    m_processId = vyk::kernel::GetCurrentProcessId();
    if (!vyk::kernel::SetCurrentThreadPriority(vyk::kernel::THREAD_PRIORITY_TIME_CRITICAL)) {
        const int error = errno;
        CString text;
        text.Format("[E] SetThreadPriority return error %d = '%s'", error, std::strerror(error));
        AddMessage(text);
    }
    CString name;
    name.Format("CYCLE_EXIT_%d", static_cast<int>(m_processId));
    m_exitEvent = std::make_unique<CIpcEvent>(name);
    return 1;
}

void CWorker::Run()
{
    m_stop = false;
    PostControllerTimer(100);
    while (RunPass()) {
    }
    PostControllerTimer(101);
}

bool CWorker::RunPass()
{
    // Bytes already waiting are taken now: one step per pass would cost
    // several passes per message and let the server's records back up.
    for (int step = 0; step < worker_detail::kMaxReceiveStepsPerPass && !ExitRequested(); ++step) {
        m_link.ReceiveStep();
        const LinkState state = m_link.GetReceiveState();
        if (state != LinkState::Receive && state != LinkState::Dispatch)
            break;
    }
    m_link.SendStep();
    // On the way out nothing more is started: the children are ended below.
    if (m_firstSettingsPending && !ExitRequested())
        OnFirstSettings();
    // The display cycle also brings the look for the remote-command buffer
    // and the reaping of ended children: each costs system calls, and a
    // wake-up or a pass of their own would cost more than they do.
    const bool cycle = MsUntilNextCycle() == 0;
    if (!ExitRequested()) {
        if (cycle)
            m_remoteLookDue = true;
        DMUpdate();
    }
    if (m_document != nullptr && (cycle || ExitRequested()))
        m_document->ReapChildHandles();
    WaitForWork(-1);
    HandleUiCommand();
    HandleRemoteCommand();
    if (m_exitEvent != nullptr && worker_detail::IsSignalled(m_exitEvent->GetHandle())) {
        vyk::kernel::ResetEvent(m_exitEvent->GetHandle());
        ExitChildren();
        m_stop = true;
    }
    if (m_stopRequested)
        m_stop = true;
    return !m_stop;
}

int CWorker::MsUntilDue() const
{
    int due = MsUntilNextCycle();
    const auto take = [&due](int ms) {
        if (ms >= 0 && (due < 0 || ms < due))
            due = ms;
    };
    take(m_link.MsUntilConnect());
    if (m_firstSettingsPending)
        take(worker_detail::kBusyDocumentRetryMs);
    if (m_remoteCommandsEnabled && m_remoteReader == nullptr && m_remoteLookDue)
        take(0);
    return due;
}

void CWorker::WaitForWork(int waitMs)
{
    std::vector<pollfd>& descriptors = m_pollDescriptors;
    descriptors.clear();
    CWakeSignal& wake = worker_detail::WorkerWake();
    descriptors.push_back(pollfd{wake.Descriptor(), POLLIN, 0});
    CString failure;
    const bool watching = m_watch.AppendPollDescriptor(
        {m_state.m_userCommandEvent != nullptr ? m_state.m_userCommandEvent->GetHandle() : nullptr,
         m_exitEvent != nullptr ? m_exitEvent->GetHandle() : nullptr,
         m_remoteReader != nullptr ? m_remoteReader->GetEventHandle() : nullptr},
        descriptors, failure);
    if (!failure.IsEmpty())
        AddMessage("[E] " + failure);
    m_link.AppendPollDescriptors(descriptors);
    int timeout = waitMs;
    const int due = MsUntilDue();
    if (due >= 0 && (timeout < 0 || due < timeout))
        timeout = due;
    // Without a watch the named events are looked at every millisecond.
    if (!watching && (timeout < 0 || timeout > 1))
        timeout = 1;
    if (worker_detail::LinkHasWorkNow(m_link) || m_stopRequested)
        timeout = 0;
    PollWithWake(descriptors, timeout, &wake);
}

void CWorker::HandleUiCommand()
{
    CIpcEvent* event = m_state.m_userCommandEvent;
    if (event == nullptr || !worker_detail::IsSignalled(event->GetHandle()))
        return;
    vyk::kernel::ResetEvent(event->GetHandle());
    // Reset before taking, so a command handed over meanwhile sets it again.
    // m_pendingUserCommand stays for the views.
    for (const int command : m_state.TakeUserCommands()) {
        switch (command) {
        case worker_detail::kUiAlive: m_link.QueueCommand(cmdAlive, 0); break;
        case worker_detail::kUiServerAddressChanged:
        case worker_detail::kUiResetSocket:
            m_link.CloseReceiveLink();
            m_link.CloseSendLink();
            m_link.GetDecoder().Reset();
            break;
        default:
            if (command >= worker_detail::kUiFirstRemoteCommand && command <= worker_detail::kUiLastRemoteCommand)
                m_link.QueueCommand(cmdRemoteStart + (command - worker_detail::kUiFirstRemoteCommand), 0);
            break;
        }
    }
}

void CWorker::HandleRemoteCommand()
{
    if (!m_remoteCommandsEnabled)
        return;
    if (m_remoteReader == nullptr) {
        if (!m_remoteLookDue)
            return;
        m_remoteLookDue = false;
        auto reader = std::make_unique<CRemoteCmd>();
        if (!reader->Open())
            return;
        m_remoteReader = std::move(reader);
    }
    if (!m_remoteReader->IsCommandPending())
        return;
    CRemoteCmd::sCmdData record{};
    if (!m_remoteReader->Receive(&record)) {
        // Set for a command it does not take (not newer than the last): its
        // event stays set, and only a new command wakes the loop for it.
        m_watch.Acknowledge(m_remoteReader->GetEventHandle());
        return;
    }
    const std::vector<std::uint8_t> payload(record.payload, record.payload + CRemoteCmd::kPayloadSize);
    switch (record.command) {
    case worker_detail::kRemoteMainLine:
        m_link.QueueCommand(cmdRemoteMainLine, 0, &payload);
        AddMessage("[I] Received 'remoteCmdMainLine'");
        break;
    case worker_detail::kRemoteAnchor:
        m_link.QueueCommand(cmdRemoteAnchor, 0, &payload);
        AddMessage("[I] Received 'remoteCmdAnchor'");
        break;
    default: {
        CString text;
        text.Format("[E] Received unknown remote command %d", record.command);
        AddMessage(text);
        break;
    }
    }
}

void CWorker::BroadcastChildCommand(eChildCommands command)
{
    using Clock = std::chrono::steady_clock;
    const auto timeout = std::chrono::milliseconds(CommandTimeout(m_state, command, 0));
    // Every child hears it at once and then each answer is awaited against
    // the child's own time-out: the children work side by side, the worker
    // sleeps once for all of them, and a slow one delays nobody's command.
    std::vector<std::pair<CChildProcess*, Clock::time_point>>& told = m_told;
    told.clear();
    auto tell = [&](CChildProcess* child) {
        if (child == nullptr)
            return;
        // A child reads new settings only from its own buffer.
        if (command == CMD_SETTINGS && !m_link.GetDecoder().CopySettingsToChild(*child))
            return;
        child->WriteCommand(command);
        NotifyChild(*child);
        told.emplace_back(child, Clock::now() + timeout);
    };
    for (sDspEntry* entry : GetRunningDisplays())
        tell(entry->child);
    if (command != CMD_EXIT)
        tell(m_proxy.get());
    for (const auto& [child, deadline] : told) {
        if (!AwaitAcknowledgement(*child, deadline) && command == CMD_EXIT && !ExitRequested())
            child->Terminate();
    }
    told.clear();
}

DWORD CWorker::CommandTimeout(const CControllerState& state, eChildCommands command, DWORD timeoutMs)
{
    if (timeoutMs != 0)
        return timeoutMs;
    long long configured = 0;
    switch (command) {
    case CMD_INIT: configured = state.m_timeoutCmdInit.load(); break;
    case CMD_EXIT: configured = state.m_timeoutCmdExit.load(); break;
    case CMD_PLAY:
    case CMD_RESET:
    case CMD_SETTINGS:
    case CMD_STOP:
    case CMD_PAUSE:
    case CMD_RECORD:
    case CMD_SPLIT:
    case CMD_DEVICE_SETTINGS:
    case CMD_MONITOR_SETTINGS: configured = state.m_timeoutCommon.load(); break;
    default: configured = state.m_timeoutOther.load(); break;
    }
    return configured <= 0 ? worker_detail::kMinimumCommandTimeoutMs : static_cast<DWORD>(configured);
}

void CWorker::SendChildCommand(CChildProcess* child, eChildCommands command, DWORD timeoutMs)
{
    if (child == nullptr)
        return;
    const DWORD timeout = CommandTimeout(m_state, command, timeoutMs);
    child->WriteCommand(command);
    NotifyChild(*child);
    if (!AwaitAcknowledgement(*child, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout)) &&
        command == CMD_EXIT && !ExitRequested())
        child->Terminate();
}

void CWorker::NotifyChild(CChildProcess& child)
{
    child.ResetEvent(EVT_SETTINGS_READ);
    child.SignalEvent(EVT_NEW_SETTINGS);
}

bool CWorker::AwaitAcknowledgement(CChildProcess& child, std::chrono::steady_clock::time_point deadline)
{
    using Clock = std::chrono::steady_clock;
    // The acknowledgement alone is waited for, one futex wait that costs
    // nothing until the child answers; whether the child has gone is looked at
    // between slices. (A wait beside the process handle went through the
    // thread's watch when the answer took more than 2 ms.)
    const HANDLE acknowledgement = child.GetEventHandle(EVT_SETTINGS_READ);
    if (acknowledgement == nullptr)
        return false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const DWORD result = vyk::kernel::WaitForSingleObject(
            acknowledgement, static_cast<DWORD>(std::clamp<long long>(left, 0, worker_detail::kExitCheckSliceMs)));
        if (result == WAIT_OBJECT_0) {
            child.ResetEvent(EVT_SETTINGS_READ);
            return true;
        }
        if (result != WAIT_TIMEOUT || left <= static_cast<long long>(worker_detail::kExitCheckSliceMs) ||
            ExitRequested())
            return false;
        // A child that has gone never answers.
        const HANDLE process = child.GetProcessHandle();
        if (process != nullptr && vyk::kernel::WaitForSingleObject(process, 0) == WAIT_OBJECT_0)
            return false;
    }
}

bool CWorker::ExitRequested() const
{
    return m_stopRequested || (m_exitEvent != nullptr && worker_detail::IsSignalled(m_exitEvent->GetHandle()));
}

void CWorker::ExitChildren()
{
    using Clock = std::chrono::steady_clock;
    // Unsigned all the way: a stored wait of 2^31 ms or more is a long wait, capped here, never none.
    const DWORD waitMs = std::min(CommandTimeout(m_state, CMD_EXIT, 0), kMaxExitWaitMs);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    std::vector<CChildProcess*> children;
    for (sDspEntry* entry : GetRunningDisplays()) {
        if (entry->child != nullptr)
            children.push_back(entry->child);
    }
    if (m_proxy != nullptr)
        children.push_back(m_proxy.get());
    // Every child hears it at once, so one that hangs costs the others nothing.
    for (CChildProcess* child : children) {
        child->WriteCommand(CMD_EXIT);
        child->ResetEvent(EVT_SETTINGS_READ);
        child->SignalEvent(EVT_NEW_SETTINGS);
    }
    for (CChildProcess* child : children) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        DWORD result = WAIT_FAILED;
        child->WaitEvent(EVT_SETTINGS_READ, static_cast<DWORD>(std::max<long long>(left, 0)), &result);
        if (result == WAIT_OBJECT_0) {
            child->ResetEvent(EVT_SETTINGS_READ);
        } else {
            VLog::Print(VLog::Warning, "Child %s did not acknowledge CMD_EXIT; terminated",
                        child->GetPrefix().GetString());
            child->Terminate();
        }
    }
    // The proxy's process is not ended by deleting its object.
    m_proxy.reset();
}

bool CWorker::LockDocumentMutex(int waitMs)
{
    if (m_documentMutex == nullptr)
        return false;
    const DWORD result = vyk::kernel::WaitForSingleObject(m_documentMutex, static_cast<DWORD>(waitMs));
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void CWorker::UnlockDocumentMutex()
{
    if (m_documentMutex != nullptr)
        vyk::kernel::ReleaseMutex(m_documentMutex);
}

bool CWorker::Lock(const char* /*owner*/, int /*site*/, int /*flag*/)
{
    return LockDocumentMutex(kDocumentMutexWaitMs);
}

void CWorker::Unlock(const char* /*owner*/, int /*site*/, int /*flag*/)
{
    UnlockDocumentMutex();
}

dm::CSet* CWorker::GetActiveSet()
{
    return m_document != nullptr ? m_document->GetActiveSet() : nullptr;
}

void CWorker::GiveHandleToDocument(HANDLE processHandle)
{
    if (processHandle == nullptr)
        return;
    if (m_document != nullptr && LockDocumentMutex(kDocumentMutexWaitMs)) {
        m_document->AddChildHandle(processHandle);
        UnlockDocumentMutex();
        return;
    }
    // Without the document's list nobody waits on this handle.
    vyk::kernel::CloseHandle(processHandle);
}

bool CWorker::StartDisplay(sDspEntry* entry)
{
    if (entry == nullptr)
        return false;
    auto dropEntry = [entry] {
        delete entry->child;
        delete entry;
        return false;
    };
    if (!m_link.GetDecoder().HasSettings())
        return dropEntry();
    if (FindEntry(entry) != nullptr)
        return dropEntry();
    dm::CDspIdString id;
    id.Parse(CString(entry->key));
    if (id.kind == 0 || id.setName.IsEmpty() || id.title.IsEmpty())
        return dropEntry();

    if (m_document != nullptr) {
        const CString folder =
            worker_detail::WithoutTrailingSeparators(m_document->GetDisplaySetsFolder()) + "\\" + id.setName;
        if (!FsIsDirectory(folder.GetString()) && !FsCreateDirectories(folder.GetString())) {
            CString shown = folder; // as the system spells it
            shown.Replace('\\', '/');
            VLog::Print(VLog::Warning, "Set folder %s could not be made", shown.GetString());
        }
    }

    const CString programFile(entry->programFile);
    // Titles and set names come from files: each is one argument, never parsed.
    const std::vector<CString> arguments{GetControllerDisplayDir() + "\\" + programFile, CString(entry->title),
                                         id.setName};
    CString text;
    text.Format("[D] Start display %s", programFile.GetString());
    AddMessage(text);

    std::unique_ptr<CChildProcess> child;
    try {
        child = std::make_unique<CChildProcess>(arguments, m_processId, m_startIndex, worker_detail::kShowWindowShow,
                                                vyk::kernel::NORMAL_PRIORITY_CLASS, vyk::kernel::THREAD_PRIORITY_NORMAL,
                                                nullptr);
    } catch (const std::exception& error) {
        VLog::Print(VLog::Error, "Display %s not made: %s", programFile.GetString(), error.what());
    }
    ++m_startIndex;
    if (child == nullptr || !child->IsStarted())
        return dropEntry();
    // Taken at once, before the child can end and be reaped.
    const HANDLE documentHandle = child->OpenProcessHandle();

    if (m_link.GetDecoder().CopySettingsToChild(*child)) {
        SendChildCommand(child.get(), CMD_INIT,
                         static_cast<DWORD>(m_state.m_timeoutCmdInitDisplays.load()));
        if (m_state.IsRecording())
            SendChildCommand(child.get(), CMD_RECORD, 0);
        if (m_state.IsPaused())
            SendChildCommand(child.get(), CMD_PAUSE, 0);
    }
    entry->child = child.release();
    AddRunningDisplay(entry);
    if (GetDisplayKindFromProgram(programFile) == worker_detail::kNavigationDisplayKind) {
        // Looked for at once: the display makes the buffer as it starts.
        m_remoteCommandsEnabled = true;
        m_remoteLookDue = true;
    }
    GiveHandleToDocument(documentHandle);
    return true;
}

bool CWorker::StartProxy()
{
    if (m_state.m_proxyStarted.load() != 0)
        return true;
    VLog::Print(VLog::Debug, "CWorker::StartProxy");
    if (!m_link.GetDecoder().HasSettings()) {
        AddMessage("[E] Settings not valid. Could not start proxy.");
        return false;
    }
    if (!Lock("CWorker::StartProxy", 1, 0)) {
        AddMessage("[D] Mutex locked");
        return false;
    }
    const std::vector<CString> arguments{GetControllerDisplayDir() + "\\Proxy"};
    try {
        m_proxy = std::make_unique<CChildProcess>(arguments, m_processId, m_startIndex, worker_detail::kShowWindowHide,
                                                  vyk::kernel::NORMAL_PRIORITY_CLASS,
                                                  vyk::kernel::THREAD_PRIORITY_NORMAL, nullptr);
    } catch (const std::exception& error) {
        VLog::Print(VLog::Error, "Proxy not made: %s", error.what());
        ++m_startIndex;
        AddMessage("[E] Failed to create proxy process.");
        Unlock("CWorker::StartProxy", 2, 0);
        return false;
    }
    ++m_startIndex;
    HANDLE documentHandle = nullptr;
    if (m_proxy->IsStarted()) {
        documentHandle = m_proxy->OpenProcessHandle();
        if (m_link.GetDecoder().CopySettingsToChild(*m_proxy)) {
            SendChildCommand(m_proxy.get(), CMD_INIT, 0);
            if (m_state.IsRecording())
                SendChildCommand(m_proxy.get(), CMD_RECORD, 0);
            if (m_state.IsPaused())
                SendChildCommand(m_proxy.get(), CMD_PAUSE, 0);
        }
        AddMessage("[I] Started proxy process.");
    } else {
        AddMessage("[E] Failed to start proxy.");
        m_proxy.reset();
    }
    GiveHandleToDocument(documentHandle);
    Unlock("CWorker::StartProxy", 3, 0);
    const bool running = m_proxy != nullptr;
    m_state.m_proxyStarted = running ? 1 : 0;
    return running;
}

void CWorker::OnClockSet()
{
    // The reader keeps the last accepted stamp; after a step back it would
    // refuse every command until the clock caught up again.
    m_remoteReader.reset();
    m_remoteLookDue = true;
}

void CWorker::OnFirstSettings()
{
    // Said once per wait, not at every retry (a socket reset lasts seconds).
    const bool retry = m_firstSettingsPending;
    m_firstSettingsPending = false;
    if (m_document != nullptr && !m_document->OnFirstDisplaySettings()) {
        m_firstSettingsPending = true;
        if (!retry)
            AddMessage("[D] Display settings: the document is busy, trying again");
    }
}

void CWorker::AddMessage(const CString& text)
{
    m_state.AddMessage(text);
}

int ControllerThreadProc(IWorkerDocument* document)
{
    try {
        auto worker = std::make_unique<CWorker>(document);
        worker->Init();
        worker->Run();
        worker->GetLink().CloseReceiveLink();
        worker->GetLink().CloseSendLink();
    } catch (const std::exception& error) {
        VLog::Print(VLog::Error, "Worker ended by an error: %s", error.what());
    }
    return 0;
}
