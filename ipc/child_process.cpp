/*
 * Starts a child process and lets parent and child talk through six named events and one named
 * settings buffer. Both ends derive the object names from one prefix, which the parent builds and
 * hands over in the child's environment. A command travels in two steps: WriteCommand stores it in
 * the buffer, then NotifyNewSettings raises EVT_NEW_SETTINGS and waits for EVT_SETTINGS_READ,
 * while ReadCommand fetches it at the child's end. The side chosen at construction decides which
 * events an object may set and which it may reset or wait for.
 */
#include "ipc/child_process.h"

#include "core/redirected_process.h"
#include "core/vlog.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"
#include "platform/mfc/cexception.h"
#include "platform/win/codepage.h"
#include "platform/win/window_placement.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

namespace kernel = vyk::kernel;


// Suffixes added to the prefix, indexed by the EVT_ constants. Both processes must use the same
// spelling and order, or they would open different objects.
const char* const kEventNames[] = {"_UPDATE_READY", "_TRIGGER_DSP", "_NEW_SETTINGS",
                                   "_SETTINGS_READ", "_CLOSE",       "_FIX_READY"};

const char* const kEventLogNames[] = {"EVT_UPDATE_READY", "EVT_TRIGGER_DSP", "EVT_NEW_SETTINGS",
                                      "EVT_SETTINGS_READ", "EVT_CLOSE",      "EVT_FIX_READY"};

const char* const kCommandNames[] = {
    "CMD_UNDEFINED", "CMD_INIT",       "CMD_PLAY",        "CMD_TRIGGER",         "CMD_RESET",
    "CMD_SETTINGS",  "CMD_STOP",       "CMD_PAUSE",       "CMD_EXIT",            "CMD_RES_UPDATE",
    "CMD_RAW_UPDATE", "CMD_RECORD",    "CMD_FIX_UPDATE",  "CMD_SPLIT",           "CMD_HEARTBEAT",
    "CMD_DEVICE_SETTINGS", "CMD_MONITOR_SETTINGS"};

// Bounds the loop in OpenObjects and the index check, so both event tables need an entry for each
// index below it.
constexpr int kEventCount = 6;

bool IsEventIndex(int index)
{
    return index >= 0 && index < kEventCount;
}

} // namespace

CChildProcess::CChildProcess() = default;

// The parent's end. The events and buffer are opened before the launch, so they exist by the time
// the child looks for them. If the given parent process is not alive, nothing is launched, though
// the objects stay open.
CChildProcess::CChildProcess(const CString& commandLine, DWORD parentProcessId, int startIndex,
                             int /*showWindow*/, DWORD priorityClass, int /*threadPriority*/,
                             const char* currentDirectory)
    : m_commandLine(commandLine), m_parentSide(true), m_prefix(FormatPrefix(parentProcessId, startIndex))
{
    OpenObjects(1);
    if (!kernel::IsProcessAlive(parentProcessId))
        return;
    Start(priorityClass, currentDirectory);
}

// As above, but the arguments stay separate and are never split from a command line. The first one
// names the program, so it is converted as a path, the others as plain text.
CChildProcess::CChildProcess(const std::vector<CString>& arguments, DWORD parentProcessId, int startIndex,
                             int /*showWindow*/, DWORD priorityClass, int /*threadPriority*/,
                             const char* currentDirectory)
    : m_parentSide(true), m_prefix(FormatPrefix(parentProcessId, startIndex))
{
    m_hasArguments = true;
    for (const CString& argument : arguments)
        m_arguments.push_back(win::AnsiToUtf8(argument.GetString()));
    if (!m_arguments.empty()) {
        m_commandLine = arguments.front();
        m_arguments.front() = win::ToSystemPath(std::string_view(m_commandLine.GetString()));
    }
    OpenObjects(1);
    // Start takes the program from the front of the list, so an empty list must not get that far.
    if (m_arguments.empty() || !kernel::IsProcessAlive(parentProcessId))
        return;
    Start(priorityClass, currentDirectory);
}

// The child's end, which counts as started at once because no launch follows.
CChildProcess::CChildProcess(const CString& prefix) : m_prefix(prefix), m_started(true)
{
    OpenObjects(0);
}

CChildProcess::~CChildProcess()
{
    for (auto& event : m_events)
        event.reset();
    m_settings.reset();
    if (m_process)
        kernel::CloseHandle(m_process);
}

// Process id 4660 and index 7 give "00001234_0007". The longest result, with an 11-character
// negative index, is 20 characters and fits the array.
CString CChildProcess::FormatPrefix(DWORD parentProcessId, int startIndex)
{
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%08X_%04d", parentProcessId, startIndex);
    return CString(prefix);
}

void CChildProcess::OpenObjects(int owner)
{
    // The child opens the events first, then the buffer; the parent the other way round.
    if (owner == 1)
        m_settings = std::make_unique<CNamedIpcBuffer>(m_prefix + "_SETTINGS", 1);
    for (int i = 0; i < kEventCount; ++i)
        m_events[i] = std::make_unique<CIpcEvent>(m_prefix + kEventNames[i]);
    // Set only once all the events exist, since the other methods take it as leave to dereference
    // them.
    m_hasEvents = true;
    if (owner != 1)
        m_settings = std::make_unique<CNamedIpcBuffer>(m_prefix + "_SETTINGS", 0);
}

void CChildProcess::Start(DWORD priorityClass, const char* currentDirectory)
{
    kernel::ProcessStartup startup;
    if (m_hasArguments) {
        startup.arguments = m_arguments;
        // The file named, never one found elsewhere on the search path.
        startup.program = m_arguments.front();
    } else {
        startup.arguments = SplitCommandLine(m_commandLine);
    }
    // "Prefix" goes into the child's environment only, never into ours.
    startup.environment = kernel::EnvironmentWith(kernel::CurrentEnvironment(), "Prefix",
                                                  win::AnsiToUtf8(m_prefix.GetString()));
    if (currentDirectory)
        startup.workingDirectory = win::ToSystemPath(std::string_view(currentDirectory));
    startup.niceIncrement = kernel::NiceIncrementOf(priorityClass);
    kernel::ProcessInformation information;
    // On failure the process handle, the ids and the started flag keep their earlier values.
    if (!kernel::CreateChildProcess(startup, information))
        return;
    m_process = information.process;
    m_processId = information.processId;
    m_threadId = information.processId; // a process's main thread has its id
    m_started = true;
}

// The parent sets only EVT_NEW_SETTINGS, the child only the other five.
bool CChildProcess::MaySignal(int index) const
{
    if (!IsEventIndex(index) || !m_hasEvents)
        return false;
    return m_parentSide ? index == EVT_NEW_SETTINGS : index != EVT_NEW_SETTINGS;
}

// The reverse of MaySignal, but without a range check: on the parent's side an index such as -1
// passes, so callers must test the range themselves.
bool CChildProcess::MayResetOrWait(int index) const
{
    return m_parentSide ? index != EVT_NEW_SETTINGS : index == EVT_NEW_SETTINGS;
}

BOOL CChildProcess::SignalEvent(int index)
{
    return MaySignal(index) ? m_events[index]->Set() : 0;
}

BOOL CChildProcess::ResetEvent(int index)
{
    if (!IsEventIndex(index) || !m_hasEvents || !MayResetOrWait(index))
        return 0;
    return kernel::ResetEvent(m_events[index]->GetHandle());
}

HANDLE CChildProcess::GetEventHandle(int index)
{
    if (!IsEventIndex(index) || !m_hasEvents || !MayResetOrWait(index))
        return nullptr;
    return m_events[index]->GetHandle();
}

// Returns 1 once a wait was made, with its outcome in *result; 0 means the event is not this
// side's to wait for and *result is untouched.
int CChildProcess::WaitEvent(int index, DWORD milliseconds, DWORD* result)
{
    if (!MayResetOrWait(index))
        return 0;
    if (!IsEventIndex(index) || !m_hasEvents)
        AfxThrowInvalidArgException();
    const HANDLE event = m_events[index]->GetHandle();
    if (!m_parentSide || !m_process) {
        *result = kernel::WaitForSingleObject(event, milliseconds);
        return 1;
    }
    // A child that has gone will never set it: the wait ends at once, with
    // what its time-out would have given.
    const HANDLE objects[2] = {event, m_process};
    const DWORD waited = kernel::WaitForMultipleObjects(2, objects, false, milliseconds);
    // The process ended the wait. Looking at the event once more without waiting still catches one
    // set just before the child went.
    if (waited == WAIT_OBJECT_0 + 1) {
        *result = kernel::WaitForSingleObject(event, 0);
    } else {
        *result = waited;
    }
    return 1;
}

bool CChildProcess::IsEventSignalled(int index, DWORD milliseconds)
{
    DWORD result = WAIT_FAILED;
    return WaitEvent(index, milliseconds, &result) == 1 && result == WAIT_OBJECT_0;
}

// Stores the command without signalling it. With no lock or no record in the buffer, it is dropped
// silently.
void CChildProcess::WriteCommand(eChildCommands command)
{
    if (!m_parentSide || !m_settings || !m_settings->Lock())
        return;
    Vyk::MultiIPCBuffer& buffer = m_settings->Buffer();
    if (buffer.GetBlockCount() != 0 && buffer.GetRecordsPerBlock(0) != 0) {
        sChildCommand record{};
        record.command = command;
        // A record of another size gets no more than 40 bytes.
        const std::size_t size = std::min<std::size_t>(sizeof record, buffer.GetRecordSize(0));
        std::memcpy(buffer.GetRecord(0, 0), &record, size);
    }
    m_settings->Unlock();
}

eChildCommands CChildProcess::ReadCommand()
{
    if (m_parentSide || !m_settings || !m_settings->Lock())
        return CMD_UNDEFINED;
    sChildCommand record{};
    const Vyk::MultiIPCBuffer& buffer = m_settings->Buffer();
    // Caught here so that the Unlock below still runs; the zeroed record then yields command 0.
    try {
        if (buffer.GetRecordsPerBlock(0) != 0)
            buffer.ReadRecord(0, 0, &record, sizeof record);
    } catch (const std::exception& error) {
        VLog::Print(VLog::Warning, "Child process %s: command not read: %s", m_prefix.GetString(), error.what());
        record = {};
    }
    m_settings->Unlock();
    return static_cast<eChildCommands>(record.command);
}

bool CChildProcess::NotifyNewSettings(DWORD milliseconds)
{
    if (!m_parentSide)
        return false;
    // Clears an acknowledgement left by an earlier call that timed out, which would otherwise end
    // this wait before the child had read anything.
    ResetEvent(EVT_SETTINGS_READ);
    m_events[EVT_NEW_SETTINGS]->Set();
    // WaitEvent's return value is ignored here, so this start value makes a refused wait count as
    // failure.
    DWORD result = WAIT_FAILED;
    WaitEvent(EVT_SETTINGS_READ, milliseconds, &result);
    if (result != WAIT_OBJECT_0)
        return false;
    ResetEvent(EVT_SETTINGS_READ);
    return true;
}

// Ends the child with exit code 0; the handle stays open until the destructor.
BOOL CChildProcess::Terminate()
{
    if (!m_process)
        return 0;
    return kernel::TerminateProcess(m_process, 0);
}

HANDLE CChildProcess::OpenProcessHandle() const
{
    return m_parentSide && m_processId != 0 ? kernel::OpenProcess(m_processId) : nullptr;
}

// Looked up afresh on each call, so a window the child creates later is still found.
HANDLE CChildProcess::FindMainWindow() const
{
    if (!m_parentSide || m_processId == 0)
        return nullptr;
    return win::GetWindowPlacementService()->FindMainWindow(m_processId);
}

bool CChildProcess::GetWindowPlacement(WINDOWPLACEMENT& placement) const
{
    const HANDLE window = FindMainWindow();
    return window != nullptr && win::GetWindowPlacementService()->GetWindowPlacement(window, placement);
}

bool CChildProcess::SetWindowPlacement(const WINDOWPLACEMENT& placement) const
{
    const HANDLE window = FindMainWindow();
    return window != nullptr && win::GetWindowPlacementService()->SetWindowPlacement(window, placement);
}

CString GetIpcEventName(int index)
{
    return IsEventIndex(index) ? CString(kEventLogNames[index]) : CString("EVT unknown");
}

// The command value is the table index: 14 gives "CMD_HEARTBEAT", while 17 or -1 gives "CMD
// unknown".
CString GetChildCommandName(int command)
{
    const int count = static_cast<int>(std::size(kCommandNames));
    return command >= 0 && command < count ? CString(kCommandNames[command]) : CString("CMD unknown");
}
