#pragma once
// The one object the controller's user interface and its worker share: the
// connection settings, what the server said about itself and the survey, the
// recording state, the user's display options and the message log.
//
// Sharing rules: flags and numbers are atomic words; texts are read and
// written only through GetText/SetText (one texts mutex); the maps, current
// records, system definition, session and geodesy objects are written under
// m_setupMutex, which other threads take to read them. No lock of this object
// is held while another is taken.
#include "cad/line_files/drawing_lines.h"
#include "core/log_tail.h"
#include "geodesy_legacy/datum_trafo.h"
#include "geodesy_legacy/geodetic_setup.h"
#include "ipc/ipc_event.h"
#include "platform/mfc/clist.h"
#include "platform/mfc/cmap.h"
#include "platform/mfc/cstring.h"
#include "survey/line_transformation.h"
#include "survey/session.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Records the server relays from its survey set-up; copied, not interpreted.
struct sNodeDef
{
    std::uint8_t bytes[128];
};
struct sAdjConstEntry
{
    std::uint8_t bytes[176];
};
struct sObjectEntry
{
    std::uint8_t bytes[384];
};
static_assert(sizeof(sNodeDef) == 128 && sizeof(sAdjConstEntry) == 176 && sizeof(sObjectEntry) == 384);

inline constexpr std::size_t kCurrentEventRecordSize = 72;
inline constexpr std::size_t kCurrentComputationRecordSize = 552;
inline constexpr std::size_t kCurrentLineRecordSize = 464;
// Inside the current line record.
inline constexpr std::size_t kCurrentLineNameOffset = 260;
inline constexpr std::size_t kCurrentLineKindOffset = 348;

inline constexpr int kObjectKindFlagCount = 9;
// A time-out not yet loaded from the registry.
inline constexpr int kTimeoutUnset = INT_MIN;

class CControllerState
{
public:
    enum eText : int
    {
        TextServerAddress = 0, // dotted IPv4 address, registry "IP Number"
        TextServerName,        // computer name from Version Info, else the address
        TextServerVersion,
        TextLocalVersion,
        TextLocalAddress,
        TextLocalName,
        TextPath1,
        TextPath2,
        TextPath3,
        TextClassification,
        TextTemplateDatabase,
        TextCount
    };

    // Constructs every member at its default and creates the user-command
    // event "CYCLE_UI_<pid>". Throws what CIpcEvent throws when the event
    // cannot be made.
    CControllerState();
    ~CControllerState();
    CControllerState(const CControllerState&) = delete;
    CControllerState& operator=(const CControllerState&) = delete;

    // Puts every field back to its construction default (the event stays).
    // Tests use it between cases. Never fails.
    void ResetToDefaults();

    // Appends "hh:mm:ss.mmm : text" (UTC) to the log, drops the oldest lines
    // beyond the maximum message count, and with file output on writes the
    // text to the log file by its "[D]"/"[I]"/"[E]" tag. The text is never a
    // format. Safe from any thread; throws std::bad_alloc only.
    void AddMessage(CString text);
    // A copy of the log, oldest first. Throws std::bad_alloc only.
    std::vector<CString> GetMessages() const;
    // The lines numbered from `from` on that the log still holds (a line's
    // number counts the lines added before it; a clear keeps counting).
    // Throws std::bad_alloc only.
    LogTail GetMessagesFrom(std::uint64_t from) const;
    // Never fails.
    void ClearMessages();

    // Never fail.
    void SetRecordState(int recording, int paused);
    int IsRecording() const;
    int IsPaused() const;

    // Never fail (GetText throws std::bad_alloc only).
    CString GetText(eText which) const;
    void SetText(eText which, const CString& text);
    // Server computer name when host names are shown, else the server address.
    CString GetServerDisplayText() const;
    // Local computer name when host names are shown, else the local address.
    CString GetLocalDisplayText() const;

    // The node definition, adjustment constants and object entry of the
    // current computation record, when the maps hold all three; false else.
    // The caller holds m_setupMutex. Never fails.
    bool LookupCurrentComputation(sNodeDef& node, sAdjConstEntry& adjConst, sObjectEntry& object) const;
    // Display Settings received and the current computation in their maps;
    // sets m_currentComputationKnown to match. Takes m_setupMutex. Never fails.
    bool RefreshCurrentComputationKnown();

    // --- received survey set-up: written under m_setupMutex ---------------
    mutable std::mutex m_setupMutex;
    GeodeticSetup m_systemDefinition;
    CMap<int, int, sNodeDef, const sNodeDef&> m_nodeDefs;
    CMap<int, int, sAdjConstEntry, const sAdjConstEntry&> m_adjConstEntries;
    CMap<int, int, sObjectEntry, const sObjectEntry&> m_objectEntries;
    std::array<std::uint8_t, kCurrentEventRecordSize> m_currentEvent{};
    std::array<std::uint8_t, kCurrentComputationRecordSize> m_currentComputation{};
    std::array<std::uint8_t, kCurrentLineRecordSize> m_currentLine{};
    // Line files and wing lines of m_session; declared first so it outlives it.
    Vyk::cad::CDrawingLineSources m_lineSources;
    CSession m_session;
    CDatumTrafo m_datumTrafo;
    CSurveyLineTransformation m_lineTransformation;
    // first to ninth display-kind flags, from block 15 of Display Settings
    std::array<std::atomic<int>, kObjectKindFlagCount> m_objectKindFlags{};

    // --- connection and server ---------------------------------------------
    std::atomic<std::uint32_t> m_commandPort{2010};
    std::atomic<int> m_timeoutConnect{kTimeoutUnset};
    std::atomic<int> m_timeoutSend{kTimeoutUnset};
    std::atomic<int> m_timeoutReceive{kTimeoutUnset};
    std::atomic<double> m_settingsRerequestInterval{5.0}; // seconds
    std::atomic<int> m_maxMessageSizeMB{256};             // cap of a received payload
    std::atomic<int> m_serverAllowsRemoteControl{0};
    std::atomic<int> m_serverAllowsTimeSync{0};
    std::atomic<int> m_serverFoldersShared{0};
    std::atomic<int> m_holdsSystemTimePrivilege{0};
    std::atomic<int> m_displaySettingsReceived{0};
    // Connections whose first Display Settings came, counted; and that count
    // when the receive link last closed. A loss handled after they differ is
    // over, whatever the received flag says while later settings are decoded.
    std::atomic<int> m_firstSettingsCount{0};
    std::atomic<int> m_firstSettingsAtLoss{0};
    std::atomic<int> m_currentComputationKnown{0};
    std::atomic<int> m_bundleSetupDetected{0};
    std::atomic<int> m_socketResetInProgress{0};
    std::atomic<int> m_proxyStarted{0};
    std::atomic<int> m_windowPinningInstalled{0};
    // 1 after the clock was set from the server, 0 after a failed set or
    // before any; views claim synchronisation only on 1.
    std::atomic<int> m_clockSynchronized{0};
    // Taken with try_lock by the dispatch of Server Settings and Result Data.
    std::mutex m_serverFlagsMutex;

    // --- user options --------------------------------------------------------
    std::atomic<int> m_enableRemoteControl{0};
    std::atomic<int> m_enableTimeSync{0};
    std::atomic<int> m_showHostNames{1};
    std::atomic<int> m_showFullPath{0};
    std::atomic<int> m_fontSize{16};
    std::atomic<int> m_allowMouseWheel{1};
    std::atomic<int> m_alwaysAllowBundleDisplay{0};
    std::atomic<int> m_showErrorMessages{1};
    std::atomic<int> m_showInfoMessages{1};
    std::atomic<int> m_showDebugMessages{0};
    std::atomic<int> m_writeMessagesToFile{0};
    std::atomic<int> m_maxMessageCount{500};
    // child-command time-outs, milliseconds
    std::atomic<unsigned> m_timeoutCmdInit{8000};
    std::atomic<unsigned> m_timeoutCmdExit{20000};
    std::atomic<unsigned> m_timeoutCmdInitDisplays{20000};
    std::atomic<int> m_timeoutCommon{4000};
    std::atomic<int> m_timeoutOther{5};

    // --- worker hand-over ---------------------------------------------------
    // Written before m_userCommandEvent is set, read after it was seen.
    std::atomic<int> m_pendingUserCommand{0};
    // Owned by the document, which deletes it; null after that.
    CIpcEvent* m_userCommandEvent = nullptr;
    // Sets m_pendingUserCommand, queues the command for the worker and sets
    // the event. The queue keeps a command that the next one (the Alive
    // tick, say) would overwrite while the worker is busy elsewhere.
    void HandOverUserCommand(int command);
    // The commands handed over since the last call, oldest first.
    std::vector<int> TakeUserCommands();
    // Deletes the user-command event (null after it); a command handed over
    // later is queued without it. Never fails.
    void ReleaseUserCommandEvent();
    // The user-command event and the line transformation's helper and
    // settings (their project watch holds a thread and a named event); the
    // next display settings set the transformation up again. Never fails.
    void ReleaseHeldObjects();

private:
    std::mutex m_userCommandsMutex;
    std::vector<int> m_userCommands;

    mutable std::mutex m_textsMutex;
    std::array<CString, TextCount> m_texts;

    mutable std::mutex m_recordMutex;
    int m_recording = 0;
    int m_paused = 0;

    mutable std::mutex m_messageMutex;
    CStringList m_messages;
    std::uint64_t m_messagesAdded = 0;
};

// The process-wide state, constructed on first use. Throws what the
// constructor throws.
CControllerState* GetControllerState();

// Hears every line AddMessage adds, time stamp included, on the adding
// thread (the headless program prints them); must not call AddMessage. A
// null listener disconnects. Never fails.
void SetControllerMessageListener(std::function<void(const CString& line)> listener);
