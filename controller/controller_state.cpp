/*
 * Holds the state that the controller's threads share: a numbered message log, guarded texts, the
 * received survey maps and a queue of user commands. AddMessage stamps a line and trims the log
 * under its lock, then passes the message to the log file and the listener after that lock is
 * released. A user command goes into the queue before the event is set, and TakeUserCommands
 * empties the queue in one exchange. GetControllerState builds the object on first use and
 * registers an exit handler that releases what it holds of the kernel.
 */
#include "controller/controller_state.h"

#include "core/time_conversions.h"
#include "core/vlog.h"
#include "platform/kernel/process.h"
#include "platform/win/never_destroyed.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

CControllerState::CControllerState() : m_nodeDefs(10), m_adjConstEntries(10), m_objectEntries(10), m_messages(10)
{
    m_session.SetLineFileReader(&m_lineSources);
    m_session.SetWingLineBuilder(&m_lineSources);
    // CMap takes its table size while it is empty, so this comes before any entry.
    m_nodeDefs.InitHashTable(17);
    m_adjConstEntries.InitHashTable(17);
    m_objectEntries.InitHashTable(17);
    CString eventName;
    // The process id keeps two running controllers apart: process 4711 makes "CYCLE_UI_4711".
    eventName.Format("CYCLE_UI_%lu", static_cast<unsigned long>(vyk::kernel::GetCurrentProcessId()));
    m_userCommandEvent = new CIpcEvent(eventName);
    ResetToDefaults();
}

CControllerState::~CControllerState()
{
    delete m_userCommandEvent;
}

void CControllerState::ResetToDefaults()
{
    // Each mutex is released before the next one is taken, so no two are ever nested; another
    // thread may therefore see the object half reset.
    ClearMessages();
    {
        std::lock_guard lock(m_setupMutex);
        m_systemDefinition = GeodeticSetup{};
        m_currentEvent.fill(0);
        m_currentComputation.fill(0);
        m_currentLine.fill(0);
        m_nodeDefs.RemoveAll();
        m_adjConstEntries.RemoveAll();
        m_objectEntries.RemoveAll();
        m_session.Reset();
    }
    {
        std::lock_guard lock(m_textsMutex);
        for (auto& text : m_texts)
            text.Empty();
    }
    SetRecordState(0, 0);
    for (auto& flag : m_objectKindFlags)
        flag = 0;
    m_commandPort = 2010;
    // Unset rather than a usable wait: LoadControllerSettings puts 30 here when the registry has
    // no value.
    m_timeoutConnect = kTimeoutUnset;
    m_timeoutSend = kTimeoutUnset;
    m_timeoutReceive = kTimeoutUnset;
    m_settingsRerequestInterval = 5.0;
    m_maxMessageSizeMB = 256;
    m_serverAllowsRemoteControl = 0;
    m_serverAllowsTimeSync = 0;
    m_serverFoldersShared = 0;
    m_holdsSystemTimePrivilege = 0;
    m_displaySettingsReceived = 0;
    m_currentComputationKnown = 0;
    m_bundleSetupDetected = 0;
    m_socketResetInProgress = 0;
    m_proxyStarted = 0;
    m_windowPinningInstalled = 0;
    m_clockSynchronized = 0;
    m_enableRemoteControl = 0;
    m_enableTimeSync = 0;
    m_showHostNames = 1;
    m_showFullPath = 0;
    m_fontSize = 16;
    m_allowMouseWheel = 1;
    m_alwaysAllowBundleDisplay = 0;
    m_showErrorMessages = 1;
    m_showInfoMessages = 1;
    m_showDebugMessages = 0;
    m_writeMessagesToFile = 0;
    m_maxMessageCount = 500;
    // LoadControllerSettings falls back on what is in memory for these three, so the numbers here
    // are the defaults that apply when the registry has none.
    m_timeoutCmdInit = 8000;
    m_timeoutCmdExit = 20000;
    m_timeoutCmdInitDisplays = 20000;
    m_timeoutCommon = 4000;
    m_timeoutOther = 5;
    m_pendingUserCommand = 0;
    // The returned list is dropped. The event is not touched, so a wait may still end with no
    // command to take.
    TakeUserCommands();
}

void CControllerState::HandOverUserCommand(int command)
{
    // The lock also keeps the event from going while it is set.
    std::lock_guard guard(m_userCommandsMutex);
    // A worker that does not run must not let Alive ticks pile up.
    constexpr std::size_t kMaxQueued = 64;
    // With 64 commands waiting, the oldest is dropped to make room for the new one.
    if (m_userCommands.size() >= kMaxQueued)
        m_userCommands.erase(m_userCommands.begin());
    m_userCommands.push_back(command);
    m_pendingUserCommand = command;
    if (m_userCommandEvent != nullptr)
        m_userCommandEvent->Set();
}

void CControllerState::ReleaseUserCommandEvent()
{
    std::lock_guard guard(m_userCommandsMutex);
    // Deleting null does nothing, so the exit handler may call this after the document has already
    // released the event.
    delete m_userCommandEvent;
    m_userCommandEvent = nullptr;
}

void CControllerState::ReleaseHeldObjects()
{
    // Takes and releases its own mutex before m_setupMutex is locked below, which keeps the two
    // from nesting.
    ReleaseUserCommandEvent();
    // The chart datum's project settings keep a watcher thread and a named
    // event; the helper may point at them, so it goes first.
    std::lock_guard setup(m_setupMutex);
    m_lineTransformation.SetHelper(nullptr);
    m_lineTransformation.SetSettings(nullptr);
}

std::vector<int> CControllerState::TakeUserCommands()
{
    std::lock_guard guard(m_userCommandsMutex);
    // The swap under the lock hands each command out once; one that arrives later starts the new
    // list.
    return std::exchange(m_userCommands, {});
}

namespace controller_state_detail {

// The log file gets the text without its tag, at the tag's severity.
void WriteToLogFile(const CString& text)
{
    const std::string whole(text.GetString());
    int severity = VLog::Info;
    std::string body = whole;
    // "[E] Link lost" is written as "Link lost" at Error, and a bare "[E]" as an empty text. An
    // unknown tag such as "[W]" stays in the text, at Info. Position 3 is taken to be the blank
    // after the tag.
    if (whole.size() >= 3) {
        const std::string tag = whole.substr(0, 3);
        const bool tagged = tag == "[D]" || tag == "[I]" || tag == "[E]";
        if (tag == "[D]")
            severity = VLog::Debug;
        else if (tag == "[E]")
            severity = VLog::Error;
        if (tagged)
            body = whole.size() > 4 ? whole.substr(4) : std::string();
    }
    VLog::Write(0, severity, body);
}

std::mutex& ListenerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Never destroyed: a thread still running at exit may add a message.
std::function<void(const CString&)>& Listener()
{
    static win::NeverDestroyed<std::function<void(const CString&)>> listener;
    return *listener;
}

void NotifyMessageListener(const CString& line)
{
    // Held while the listener runs, so a listener that added a message would lock this mutex twice
    // on one thread and hang. In return, a replaced listener is no longer running once
    // SetControllerMessageListener returns.
    std::lock_guard lock(ListenerMutex());
    if (Listener())
        Listener()(line);
}

} // namespace controller_state_detail

void CControllerState::AddMessage(CString text)
{
    const SYSTEMTIME now = TimeToSystemTime(CurrentUtcTime());
    CString line;
    // Only the stamp is formatted; the text is appended afterwards, so a percent sign in it does
    // no harm.
    line.Format("%02d:%02d:%02d.%03d : ", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    line += text;
    {
        std::lock_guard lock(m_messageMutex);
        m_messages.AddTail(line);
        // Never lowered by trimming or clearing, since GetMessagesFrom derives the line numbers
        // from it.
        ++m_messagesAdded;
        // A negative maximum counts as 0, where the new line is removed at once but still reaches
        // the file and the listener. After a cut from 500 to 100, a full log loses 401 lines at
        // the next message.
        const INT_PTR limit = m_maxMessageCount.load() < 0 ? 0 : m_maxMessageCount.load();
        while (m_messages.GetCount() > limit)
            m_messages.RemoveHead();
    }
    if (m_writeMessagesToFile.load() != 0)
        controller_state_detail::WriteToLogFile(text);
    controller_state_detail::NotifyMessageListener(line);
}

std::vector<CString> CControllerState::GetMessages() const
{
    std::lock_guard lock(m_messageMutex);
    std::vector<CString> lines;
    lines.reserve(static_cast<std::size_t>(m_messages.GetCount()));
    for (POSITION position = m_messages.GetHeadPosition(); position != nullptr;)
        lines.push_back(m_messages.GetNext(position));
    return lines;
}

LogTail CControllerState::GetMessagesFrom(std::uint64_t from) const
{
    std::lock_guard lock(m_messageMutex);
    LogTail tail;
    tail.end = m_messagesAdded;
    // With 700 lines added and 500 held, the log covers numbers 200 to 699: a request from 50
    // starts at 200, one from 650 gets the last 50.
    tail.first = tail.end - static_cast<std::uint64_t>(m_messages.GetCount());
    const std::uint64_t start = std::max(from, tail.first);
    // Nothing new, or an empty log: the caller still gets the end to go on from. Past this point
    // the list holds at least one line, so the tail position is not null.
    if (start >= tail.end)
        return tail;
    tail.lines.reserve(static_cast<std::size_t>(tail.end - start));
    // The newest lines are at the tail: walk back to the first one asked.
    POSITION position = m_messages.GetTailPosition();
    for (std::uint64_t n = tail.end - 1; n > start; --n)
        m_messages.GetPrev(position);
    while (position != nullptr)
        tail.lines.push_back(m_messages.GetNext(position));
    return tail;
}

void CControllerState::ClearMessages()
{
    std::lock_guard lock(m_messageMutex);
    m_messages.RemoveAll();
}

void CControllerState::SetRecordState(int recording, int paused)
{
    // The pair changes together, but IsRecording and IsPaused lock separately, so two calls in a
    // row may see different updates.
    std::lock_guard lock(m_recordMutex);
    m_recording = recording;
    m_paused = paused;
}

int CControllerState::IsRecording() const
{
    std::lock_guard lock(m_recordMutex);
    return m_recording;
}

int CControllerState::IsPaused() const
{
    std::lock_guard lock(m_recordMutex);
    return m_paused;
}

CString CControllerState::GetText(eText which) const
{
    // A cast can bring any int here, and TextCount itself names no text.
    if (which < 0 || which >= TextCount)
        return CString();
    std::lock_guard lock(m_textsMutex);
    return m_texts[static_cast<std::size_t>(which)];
}

void CControllerState::SetText(eText which, const CString& text)
{
    if (which < 0 || which >= TextCount)
        return;
    std::lock_guard lock(m_textsMutex);
    m_texts[static_cast<std::size_t>(which)] = text;
}

CString CControllerState::GetServerDisplayText() const
{
    return GetText(m_showHostNames.load() != 0 ? TextServerName : TextServerAddress);
}

CString CControllerState::GetLocalDisplayText() const
{
    return GetText(m_showHostNames.load() != 0 ? TextLocalName : TextLocalAddress);
}

bool CControllerState::LookupCurrentComputation(sNodeDef& node, sAdjConstEntry& adjConst,
                                                sObjectEntry& object) const
{
    // The record keys the node definition at byte 0 and the adjustment
    // constants at byte 4; the object is always entry 1.
    std::int32_t keys[2] = {};
    // Copied out because a byte array promises no alignment for an int.
    std::memcpy(keys, m_currentComputation.data(), sizeof keys);
    // Stops at the first entry missing, so on false some of the outputs may already be filled and
    // must not be used.
    return m_nodeDefs.Lookup(keys[0], node) && m_adjConstEntries.Lookup(keys[1], adjConst) &&
           m_objectEntries.Lookup(1, object);
}

bool CControllerState::RefreshCurrentComputationKnown()
{
    bool known = false;
    // Before any display settings have come, the maps are not asked and the answer is no.
    if (m_displaySettingsReceived.load() != 0) {
        std::lock_guard guard(m_setupMutex);
        // These copies are thrown away; only whether all three entries exist matters.
        sNodeDef node{};
        sAdjConstEntry adjConst{};
        sObjectEntry object{};
        known = LookupCurrentComputation(node, adjConst, object);
    }
    m_currentComputationKnown = known ? 1 : 0;
    return known;
}

void SetControllerMessageListener(std::function<void(const CString& line)> listener)
{
    std::lock_guard lock(controller_state_detail::ListenerMutex());
    // An empty function disconnects, as NotifyMessageListener tests it before the call.
    controller_state_detail::Listener() = std::move(listener);
}

// Never destroyed: a thread still running at exit may add a message or hand
// a command over. Where its end would have been, what it holds of the kernel
// (the user-command event, the chart datum's settings watch) is let go all
// the same, so that none of it outlives the process.
CControllerState* GetControllerState()
{
    static win::NeverDestroyed<CControllerState> state;
    // A static initialiser, so the handler is registered just once and only after the state is
    // built. The value tells whether the registration succeeded, not that anything was released.
    static const bool releasedAtExit = std::atexit([] { GetControllerState()->ReleaseHeldObjects(); }) == 0;
    (void)releasedAtExit;
    return &*state;
}
