#pragma once
// Brimlode's process-wide state: the worker's copies of the user's settings,
// what the intake read from the acquisition program's buffers (ready for
// encoding) and the holders of those buffers, the three update-rate groups,
// the settings identifier and recording state every header carries, and the
// host and share names of the network paths. Most members are the worker's;
// the notes at each group say who else reads them and under which lock.
#include "core/sys_info.h"
#include "core/vyk_time.h"
#include "ipc/ipc_buffer_layout.h"
#include "ipc/named_ipc_buffer.h"
#include "ipc/suite/event_settings_buffer.h"
#include "ipc/suite/grid_update_buffer.h"
#include "ipc/suite/remote_cmd.h"
#include "ipc/suite/session_buffer.h"
#include "ipc/suite/settings_buffers.h"
#include "platform/mfc/carray.h"
#include "platform/mfc/cstring.h"
#include "projdb/node_defs.h"
#include "projdb/object_defs.h"
#include "projdb/observation_defs.h"
#include "server/block_bytes.h"
#include "server_results/monitor_settings.h"
#include "server_results/shared_display_files.h"
#include "server_results/tide_settings.h"
#include "survey/real_rect.h"

#include <atomic>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CProjectSettings;

// The packed copy of one block of an acquisition-program buffer.
struct sBlockWrapper
{
    int blockNumber = 0; // 1-based position in the buffer
    int blockId = 0;
    int recordSize = 0;
    int blockSize = 0;
    int recordsFilled = 0;
    int dataLength = 0; // the block size for block id 85, else records filled x record size
    CVYKTime timeStamp;
    bool ring = false;
    int newestRecord = 0;
    int bufferBlockCount = 0;
    BlockBytes data;
    // Where data was copied from as it lay in the buffer (its descriptor,
    // change counter included, and data segment); invalid when data is not a
    // plain copy. The same again means the same bytes: every write of a block
    // moves its change counter.
    bool copyValid = false;
    std::int32_t copiedGeneration = 0;
    std::array<std::uint8_t, sizeof(Vyk::IpcBlockDescriptor)> copiedDescriptor{};
};

// One acquisition-program buffer of an update-rate group.
struct sBufferWrapper
{
    CString name;
    std::unique_ptr<CNamedIpcBuffer> buffer; // may not exist yet
    bool multibeam = false;       // held a block with id 56 when made
    bool firstBlockIs26 = false;
    std::vector<std::unique_ptr<sBlockWrapper>> blocks;
    CVYKTime time;
    bool disabled = false;        // result group: named in the disabled result buffers
    std::set<int> rawBlockIds;    // raw group: the ids to send; empty = no selection
};

// One update-rate group; the intake (worker) and the payload encoder (its
// own thread) each hold the mutex while they use the wrappers.
struct sUpdateGroup
{
    std::mutex mutex;
    std::vector<std::unique_ptr<sBufferWrapper>> wrappers;
    CVYKTime lastSendTime; // invalid until first packed
};

// A folder this run shares, the name it was shared under, and whether this
// run made the share (only those are removed again).
struct sSharedFolder
{
    CString folder;
    CString shareName;
    bool madeByThisRun = false;
};

class CServerState
{
public:
    // String resource of the share-name pattern ("%s_%s").
    static constexpr UINT kShareNamePatternId = 20002;

    // Every initial value below. Never fails beyond std::bad_alloc.
    CServerState();
    ~CServerState();
    // Lets every acquisition-program buffer the state holds go, the state
    // staying usable (a later start opens them again). Never fails.
    void CloseBuffers();
    CServerState(const CServerState&) = delete;
    CServerState& operator=(const CServerState&) = delete;

    // --- output group (copied from the document under its output lock) ---
    int broadcastGeneralData = 1;
    double generalUpdateRate = 1.0;
    int broadcastRawData = 1;
    double rawUpdateRate = 1.0;
    CUIntArray selectedSystems;
    // Read by the encoder thread without the group's lock.
    std::atomic<int> uncPaths = 0;
    int remoteControl = 0;
    std::atomic<int> allowTimeSync = 0;
    int broadcastResultData = 1;
    double resultUpdateRate = 1.0;
    int broadcastSteeredOnly = 0;
    int broadcastComputation = -1;
    int broadcastMbeData = 1;
    std::vector<CString> disabledResultBuffers;

    // --- definitions ---
    int currentComputation = -1;
    CObjDefList objectDefinitions;
    CNodeDefList nodeDefinitions;
    CObsDefList observationDefinitions;
    std::array<std::uint8_t, 464> sessionIdentity{};

    // --- listed buffers (not owned: the wrappers own them) ---
    CNamedIpcBuffer* position2Buffer = nullptr;
    CNamedIpcBuffer* position1Buffer = nullptr;
    CNamedIpcBuffer* position4Buffer = nullptr;

    // --- update-rate groups ---
    sUpdateGroup resultGroup;
    sUpdateGroup rawGroup;
    sUpdateGroup generalGroup;

    // --- settings ---
    std::vector<std::uint8_t> settingsBytes;
    int settingsId = 0;
    std::vector<std::uint8_t> sessionBytes;
    std::unique_ptr<SessionBuffer> sessionBuffer;
    std::vector<std::uint8_t> sessionHistoryBytes;
    std::unique_ptr<SessionHistoryBuffer> sessionHistoryBuffer;
    CMonitorSettingsBuffer monitorSettingsBuffer;
    Vyk::Monitor::CMonitorSettingsCollection monitorSettings;
    CTideSettingsBuffer tideSettingsBuffer;
    Vyk::Tides::CTideSettingsContainer tideSettings;
    CGridUpdateRectangleBuffer gridUpdateBuffer;
    CRealRect gridUpdateArea;
    Vyk::SharedDisplayFiles::SharedFilesCollection sharedDisplayFiles;
    // Opened as reader when the state is built; stays closed when the buffer
    // did not exist then.
    CSharedDisplayFilesBuffer sharedDisplayFilesBuffer{false};
    std::vector<std::uint8_t> eventBytes;
    EventSettingsBuffer eventSettingsBuffer;

    // --- socket group (copied from the document under its socket lock) ---
    int commandPort = 2010;
    bool showHostNames = true;
    double acceptTimeout = 30.0;
    double sendTimeout = 30.0;
    double receiveTimeout = 30.0;

    // --- recording state ---
    int recording = 0;
    int paused = 0;

    // --- identity ---
    CSysInfo systemInfo;
    CString version;
    CRemoteCmd remoteCommandWriter;

    // The header state: 2 paused, else 1 recording, else 0. Never fails.
    int GetHeaderState() const { return paused != 0 ? 2 : (recording != 0 ? 1 : 0); }

    // --- host and share names (under a small lock of their own) ---
    // Never fail beyond std::bad_alloc.
    void SetHostName(const CString& hostName);
    CString GetConfiguredHostName() const;
    // An empty share name means dynamic shares.
    void SetShare(const CString& shareName, const CString& sharePath);
    CString GetShareName() const;
    CString GetSharePath() const;
    // The project folder and its grid-data folder, from the project settings
    // (folder type 4) or given directly.
    void SetProjectFolders(const CProjectSettings& project);
    void SetProjectFolders(const CString& projectFolder, const CString& gridDataFolder);
    CString GetProjectFolder() const;
    CString GetGridDataFolder() const;
    // The comment of the shares this program makes, and by which it knows
    // leftovers of its own earlier runs.
    void SetApplicationName(const CString& name);
    CString GetApplicationName() const;

    // --- shares and network paths ---
    // The configured host name, else this computer's host name (gethostname);
    // empty when neither is known. Never fails beyond std::bad_alloc.
    CString GetHostName() const;
    // "%s_%s" of the parent folder's name and the folder's name (a folder in
    // the grid-data folder: of the project's name and "%s_%s" of the grid-data
    // folder's name and the folder's). Never fails beyond std::bad_alloc.
    CString MakeShareName(const CString& folder) const;
    // The name the folder was shared under by this run (whole text, case
    // sensitive); empty when it is not shared. Never fails beyond std::bad_alloc.
    CString FindShareName(const CString& folder) const;
    // Shares an existing folder (or takes the share of that name that exists
    // already) and remembers it; empty name when the folder does not exist or
    // the share cannot be made (each logged). Never fails beyond std::bad_alloc.
    CString CreateShare(const CString& folder);
    // Shares the project folder under its own name unless it is shared
    // already. Never fails beyond std::bad_alloc.
    void CreateProjectShare();
    // Removes the leftovers of an earlier run ("%s_%s" of the project name
    // and Database, DtmData, GridData, LineData, then the project name), each
    // only when its comment is this application's name.
    void SetUpShares();
    // Removes the shares this run made (the project share first) and forgets
    // every shared folder; the number of folder shares removed.
    int RemoveShares();
    // Rewrites a NUL-terminated path in place within capacity bytes (at most
    // 260) into its UNC path "\\host\share\rest\file" (backslashes always). A
    // path outside the configured share path, without a share, or whose UNC
    // text would not fit, stays as it is. False when unchanged.
    bool BuildUncPath(char* path, std::size_t capacity);
    // The same for a path text. False when unchanged.
    bool ToUncPath(CString& path);
    // A copy of the shared folders. Never fails beyond std::bad_alloc.
    std::vector<sSharedFolder> GetSharedFolders() const;
    // Forgets the shared folders without removing shares. Never fails.
    void ClearSharedFolders();

private:
    // The UNC text for a path, or empty when it stays local.
    CString MakeUncText(const CString& path);
    CString CreateShareNamed(const CString& folder, const CString& shareName);

    mutable std::mutex m_namesMutex;
    CString m_hostName;
    CString m_shareName;
    CString m_sharePath;
    CString m_projectFolder;
    CString m_gridDataFolder;
    CString m_applicationName = "Brimlode";

    mutable std::recursive_mutex m_sharesMutex;
    std::vector<sSharedFolder> m_sharedFolders;
};

// The one instance, made on first use by any thread (thread-safe), destroyed
// at process exit. Never fails beyond the construction's std::bad_alloc.
CServerState& GetServerState();

// True when path lies in folder or below it, compared at whole path
// components over either separator ("D:\Data" holds "D:\Data\x" and
// "D:\Data", not "D:\DataOld\x"); rest gets the part below folder without
// separators at its ends. Case-sensitive. Never fails.
bool IsPathInFolder(const CString& path, const CString& folder, CString* rest = nullptr);
