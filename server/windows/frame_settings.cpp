/*
 * Moves settings between the provider and the program's live values. Loading checks the frame's
 * own values, replaces bad ones with defaults and reports them in the message log. Saving writes
 * the values as they stand, in two steps: the document and the message switches first, then panes,
 * list options and names. The pane and list values must keep the same names and binary size in
 * both directions.
 */
#include "server/windows/frame_settings.h"

#include "server/server_document.h"
#include "server/server_messages.h"
#include "server/server_state.h"
#include "settings/checked_setting.h"
#include "settings/settings_provider.h"

#include <utility>

namespace brimlode {

void LoadPaneSettings(ISettingsProvider& provider, FramePaneSettings& panes)
{
    const auto say = [](const CString& line) { AddServerMessage(line); };
    // Both panes go through the same check; the pointer in the pair tells where the result goes.
    for (auto [name, pane] : {std::pair{"Main Pane", &panes.mainPane}, std::pair{"Command Pane", &panes.commandPane}}) {
        // Starts afresh for each pane, and a failed read stores {0, 0} whatever the buffer holds
        // by then. A main height of 0 later makes the frame divide the window by thirds.
        SIZE size{0, 0};
        *pane =
            ReadCheckedBinary(provider, name, &size, sizeof size, {}, "a size of 8 bytes", "a third of the window", say)
                ? size
                : SIZE{0, 0};
    }
    // 0 whole bytes, 1 in units, 2 in units with the unit's flag.
    panes.byteFormat = ReadCheckedInt(provider, "FmtBytes", 2, 0, 2, say);
    panes.autoSizeColumns = ReadCheckedBool(provider, "AutoSizeColumns", true, say);
}

void SaveServerValues(ISettingsProvider& provider, CBrimlodeDoc& doc)
{
    provider.WriteInt("Registry Version", 1);
    {
        // Held while the group is written, so the saved values belong together. It is released
        // before the output lock is taken; the two are not nested here, and no locking order
        // arises.
        std::lock_guard guard(doc.socketLock);
        const sSocketSettings& socket = doc.socketSettings;
        provider.WriteBool("Show Host Names", socket.showHostNames);
        provider.WriteInt("Command Port Number", socket.commandPort);
        // The casts drop a fraction: a time-out of 2.5 would be saved as 2.
        provider.WriteInt("Accept Timeout", static_cast<int>(socket.acceptTimeout));
        provider.WriteInt("Send Timeout", static_cast<int>(socket.sendTimeout));
        provider.WriteInt("Receive Timeout", static_cast<int>(socket.receiveTimeout));
        // After the time-outs, so a value set by hand survives a close.
        provider.WriteCString("Allowed Clients", socket.allowedClients);
        provider.WriteDword("Max Request Length", static_cast<DWORD>(socket.maxRequestLength));
    }
    {
        std::lock_guard guard(doc.outputLock);
        const sOutputSettings& output = doc.outputSettings;
        provider.WriteDouble("General Update Rate", output.generalUpdateRate);
        provider.WriteDouble("Raw Update Rate", output.rawUpdateRate);
        provider.WriteDouble("Result Update Rate", output.resultUpdateRate);
        provider.WriteInt("Broadcast General Data", output.broadcastGeneralData);
        provider.WriteInt("Broadcast Raw Data", output.broadcastRawData);
        provider.WriteInt("Broadcast Result Data", output.broadcastResultData);
        provider.WriteInt("Broadcast MBE Data", output.broadcastMbeData);
        provider.WriteInt("UNC Paths", output.uncPaths);
        provider.WriteInt("RemoteControl", output.remoteControl);
        provider.WriteInt("Broadcast Computation", output.broadcastComputation);
        provider.WriteInt("Broadcast Steered Only", output.broadcastSteeredOnly);
        provider.WriteInt("AllowTimeSync", output.allowTimeSync);
        // The count tells how many numbered entries are valid. No entry is removed here: when a
        // list shrinks from three to one, "System 1" and "System 2" may remain, and the count of 1
        // excludes them.
        provider.WriteInt("Selected System Count", static_cast<int>(output.selectedSystems.size()));
        for (std::size_t i = 0; i < output.selectedSystems.size(); ++i) {
            CString name;
            // Numbered from 0: two systems become "System 0" and "System 1". The disabled buffers
            // below follow the same scheme.
            name.Format("System %d", static_cast<int>(i));
            provider.WriteUInt(name, output.selectedSystems[i]);
        }
        provider.WriteUInt("Disabled Result Buffers", static_cast<UINT>(output.disabledResultBuffers.size()));
        for (std::size_t i = 0; i < output.disabledResultBuffers.size(); ++i) {
            CString name;
            name.Format("Result Buffer %d", static_cast<int>(i));
            provider.WriteCString(name, output.disabledResultBuffers[i]);
        }
    }
    // One copy serves the five values, so they come from the same moment.
    const ServerMessageSwitches switches = GetServerMessageSwitches();
    provider.WriteInt("ShowErrorMessages", switches.showErrorMessages);
    provider.WriteInt("ShowInfoMessages", switches.showInfoMessages);
    provider.WriteInt("ShowDebugMessages", switches.showDebugMessages);
    provider.WriteInt("WriteMessagesToFile", switches.writeMessagesToFile);
    provider.WriteInt("ShowTimings", switches.showTimings ? 1 : 0);
}

void SavePaneAndNameValues(ISettingsProvider& provider, const FramePaneSettings& panes, const CServerState& state)
{
    // Written as the raw structure, with the size that LoadPaneSettings asks for.
    provider.WriteBinary("Main Pane", &panes.mainPane, sizeof panes.mainPane);
    provider.WriteBinary("Command Pane", &panes.commandPane, sizeof panes.commandPane);
    provider.WriteInt("FmtBytes", panes.byteFormat);
    provider.WriteBool("AutoSizeColumns", panes.autoSizeColumns);
    provider.WriteCString("Host Name", state.GetHostName());
    provider.WriteCString("Share Name", state.GetShareName());
}

} // namespace brimlode
