#pragma once
// Brimlode's document: the user's socket and output settings under their own
// locks, the all-systems flag, and the system and computation definitions
// the worker loads from the acquisition program's settings buffer.
#include "platform/mfc/carray.h"
#include "platform/mfc/cstring.h"
#include "projdb/computation/adj_def_list.h"
#include "projdb/system_defs.h"

#include <cstdint>
#include <mutex>
#include <vector>

class CServerState;

// The socket group. The last two values are this port's own: which peers are
// served and how long a request may be.
struct sSocketSettings
{
    int commandPort = 2010;
    bool showHostNames = true;
    double acceptTimeout = 30.0; // seconds
    double sendTimeout = 30.0;
    double receiveTimeout = 30.0;
    CString allowedClients;          // "Allowed Clients"; empty: loopback and own subnets
    std::int32_t maxRequestLength = 1500; // "Max Request Length": largest request payload
};

// The output group, member for member as the server state holds it.
struct sOutputSettings
{
    int broadcastGeneralData = 1;
    double generalUpdateRate = 1.0;
    int broadcastRawData = 1;
    double rawUpdateRate = 1.0;
    std::vector<UINT> selectedSystems;
    int uncPaths = 0;
    int remoteControl = 0;
    int allowTimeSync = 0;
    int broadcastResultData = 1;
    double resultUpdateRate = 1.0;
    int broadcastSteeredOnly = 0;
    int broadcastComputation = -1;
    int broadcastMbeData = 1;
    std::vector<CString> disabledResultBuffers;
};

class CBrimlodeDoc
{
public:
    CBrimlodeDoc() = default;
    // Frees the definitions' records. Never fails.
    ~CBrimlodeDoc();
    CBrimlodeDoc(const CBrimlodeDoc&) = delete;
    CBrimlodeDoc& operator=(const CBrimlodeDoc&) = delete;

    // Guard the groups; the UI thread writes under them, the worker copies
    // under them, one lock at a time.
    std::mutex socketLock;
    sSocketSettings socketSettings;
    std::mutex outputLock;
    sOutputSettings outputSettings;

    // Set by the settings loading when no system selection is stored.
    int allSystems = 0;
    CSysDefList systemDefinitions;
    CAdjDefList computationDefinitions;

    // Copies under the lock. Never fail beyond std::bad_alloc.
    sSocketSettings GetSocketSettings();
    void SetSocketSettings(const sSocketSettings& settings);
    sOutputSettings GetOutputSettings();
    void SetOutputSettings(const sOutputSettings& settings);

    // Under the socket lock: the socket group into the server state, and the
    // peer list and request bound into the connection policy
    // (GetClientAccessPolicy). Never fails beyond std::bad_alloc.
    void CopySocketSettingsTo(CServerState& state);
    // Under the output lock: the output group into the server state. Never
    // fails beyond std::bad_alloc.
    void CopyOutputSettingsTo(CServerState& state);

    // Empties the system and computation definitions. Never fails.
    void DeleteContents();
};
