#pragma once
// Parent and child of the suite's child-process handshake: a settings buffer
// PREFIX_SETTINGS owned by the parent, whose record 1 of block 1 carries a
// numbered command, and six named manual-reset events.
#include "ipc/ipc_event.h"
#include "ipc/named_ipc_buffer.h"
#include "platform/kernel/kernel_types.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum eChildCommands
{
    CMD_UNDEFINED = 0,
    CMD_INIT = 1,
    CMD_PLAY = 2,
    CMD_TRIGGER = 3,
    CMD_RESET = 4,
    CMD_SETTINGS = 5,
    CMD_STOP = 6,
    CMD_PAUSE = 7,
    CMD_EXIT = 8,
    CMD_RES_UPDATE = 9,
    CMD_RAW_UPDATE = 10,
    CMD_RECORD = 11,
    CMD_FIX_UPDATE = 12,
    CMD_SPLIT = 13,
    CMD_HEARTBEAT = 14,
    CMD_DEVICE_SETTINGS = 15,
    CMD_MONITOR_SETTINGS = 16,
};

enum eIpcEvents
{
    EVT_UPDATE_READY = 0,
    EVT_TRIGGER_DSP = 1,
    EVT_NEW_SETTINGS = 2,
    EVT_SETTINGS_READ = 3,
    EVT_CLOSE = 4,
    EVT_FIX_READY = 5,
};

// The command record: record 1 of block 1 of the settings buffer.
struct sChildCommand
{
    std::int32_t command;
    std::uint8_t reserved[36]; // written as zero
};
static_assert(sizeof(sChildCommand) == 40);

class CChildProcess : public CObject
{
public:
    // An empty object: no buffer, no events.
    CChildProcess();
    // Parent side: makes the buffer and the events and starts the child with
    // "Prefix" in its environment. Show-window value and thread priority have
    // no meaning here; the priority class sets the child's nice value.
    CChildProcess(const CString& commandLine, DWORD parentProcessId, int startIndex, int showWindow,
                  DWORD priorityClass, int threadPriority, const char* currentDirectory);
    // Parent side with the child's argument vector: the first is the program
    // file, run as it is (no shell, no search of PATH). An empty vector
    // starts nothing.
    CChildProcess(const std::vector<CString>& arguments, DWORD parentProcessId, int startIndex, int showWindow,
                  DWORD priorityClass, int threadPriority, const char* currentDirectory);
    // Child side: attaches to the objects of the prefix.
    explicit CChildProcess(const CString& prefix);
    // Closes everything; does not end the child.
    ~CChildProcess() override;

    // "%08X_%04d" of the parent's process id and start index.
    static CString FormatPrefix(DWORD parentProcessId, int startIndex);

    // Each side sets, resets and waits only the events of its role; a refused
    // call does nothing and returns 0.
    BOOL SignalEvent(int index);
    BOOL ResetEvent(int index);
    HANDLE GetEventHandle(int index);
    // Stores WaitForSingleObject's result; 1, or 0 when refused. The parent
    // waits on the child process too: when the child has ended without
    // setting the event, the wait stops at once with WAIT_TIMEOUT, as its
    // time-out would have.
    int WaitEvent(int index, DWORD milliseconds, DWORD* result);
    bool IsEventSignalled(int index, DWORD milliseconds);

    // Parent: writes the command record (nothing when the buffer has no block 1).
    void WriteCommand(eChildCommands command);
    // Child: the command in the record; CMD_UNDEFINED when the buffer has no
    // block or its layout is damaged (the lock refused it).
    eChildCommands ReadCommand();
    // Parent: tells the child a command waits; true when it acknowledged in
    // time. False at once when the child has ended.
    bool NotifyNewSettings(DWORD milliseconds);
    BOOL Terminate();

    DWORD GetProcessId() const { return m_processId; }
    DWORD GetThreadId() const { return m_threadId; }
    HANDLE GetProcessHandle() const { return m_process; }
    // A new handle on the child, owned by the caller; null on the child side.
    HANDLE OpenProcessHandle() const;
    // The child's main window and its placement, through the installed
    // window placement service (platform/win/window_placement.h), which by
    // default finds no window: null, and false from the placement calls.
    HANDLE FindMainWindow() const;
    bool GetWindowPlacement(WINDOWPLACEMENT& placement) const;
    bool SetWindowPlacement(const WINDOWPLACEMENT& placement) const;

    bool IsStarted() const { return m_started; }
    bool IsParentSide() const { return m_parentSide; }
    const CString& GetPrefix() const { return m_prefix; }
    CNamedIpcBuffer* GetSettingsBuffer() const { return m_settings.get(); }

private:
    void OpenObjects(int owner);
    bool MaySignal(int index) const;
    bool MayResetOrWait(int index) const;
    void Start(DWORD priorityClass, const char* currentDirectory);

    CString m_commandLine;
    // Set by the argument-vector constructor; the command line is then unused.
    std::vector<std::string> m_arguments;
    bool m_hasArguments = false;
    bool m_parentSide = false;
    CString m_prefix;
    std::unique_ptr<CNamedIpcBuffer> m_settings;
    std::array<std::unique_ptr<CIpcEvent>, 6> m_events;
    bool m_hasEvents = false;
    DWORD m_processId = 0;
    DWORD m_threadId = 0;
    HANDLE m_process = nullptr;
    bool m_started = false;
};

CString GetIpcEventName(int index);
CString GetChildCommandName(int command);
