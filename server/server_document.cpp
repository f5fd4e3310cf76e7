/*
 * Moves the user's settings between the document and the server state in whole groups. Each
 * getter, setter and copy holds its group's mutex for the entire transfer, so a reader gets one
 * consistent set, not half of an edit. The copy methods take no lock on the state they write.
 */
#include "server/server_document.h"

#include "server/client_access.h"
#include "server/server_state.h"

CBrimlodeDoc::~CBrimlodeDoc()
{
    DeleteContents();
}

sSocketSettings CBrimlodeDoc::GetSocketSettings()
{
    std::lock_guard guard(socketLock);
    return socketSettings;
}

void CBrimlodeDoc::SetSocketSettings(const sSocketSettings& settings)
{
    std::lock_guard guard(socketLock);
    socketSettings = settings;
}

sOutputSettings CBrimlodeDoc::GetOutputSettings()
{
    std::lock_guard guard(outputLock);
    return outputSettings;
}

void CBrimlodeDoc::SetOutputSettings(const sOutputSettings& settings)
{
    std::lock_guard guard(outputLock);
    outputSettings = settings;
}

void CBrimlodeDoc::CopySocketSettingsTo(CServerState& state)
{
    std::lock_guard guard(socketLock);
    state.commandPort = socketSettings.commandPort;
    state.showHostNames = socketSettings.showHostNames;
    state.acceptTimeout = socketSettings.acceptTimeout;
    state.sendTimeout = socketSettings.sendTimeout;
    state.receiveTimeout = socketSettings.receiveTimeout;
    // The connection policy is set under the same lock as the ports and time-outs, so both come
    // from the same version of the settings.
    GetClientAccessPolicy().Configure(socketSettings.allowedClients, socketSettings.maxRequestLength);
}

void CBrimlodeDoc::CopyOutputSettingsTo(CServerState& state)
{
    std::lock_guard guard(outputLock);
    const sOutputSettings& output = outputSettings;
    state.broadcastGeneralData = output.broadcastGeneralData;
    state.generalUpdateRate = output.generalUpdateRate;
    state.broadcastRawData = output.broadcastRawData;
    state.rawUpdateRate = output.rawUpdateRate;
    // Emptied first because Add appends: copying a selection of 3 and 5 twice must leave two
    // entries, not four.
    state.selectedSystems.RemoveAll();
    for (UINT system : output.selectedSystems)
        state.selectedSystems.Add(system);
    state.uncPaths = output.uncPaths;
    state.remoteControl = output.remoteControl;
    state.allowTimeSync = output.allowTimeSync;
    state.broadcastResultData = output.broadcastResultData;
    state.resultUpdateRate = output.resultUpdateRate;
    state.broadcastSteeredOnly = output.broadcastSteeredOnly;
    state.broadcastComputation = output.broadcastComputation;
    state.broadcastMbeData = output.broadcastMbeData;
    state.disabledResultBuffers = output.disabledResultBuffers;
}

// Takes neither settings mutex, since those do not cover the definitions; the caller must see that
// no other thread is using them.
void CBrimlodeDoc::DeleteContents()
{
    systemDefinitions.DeleteAll();
    computationDefinitions.DeleteAll();
}
