#pragma once
// The main frame's own values in Brimlode's settings key and the writing of
// every value on close, in the order the frame saves them. The values of the
// document, the switches and the server state are loaded by the server's
// loading steps; the frame reads only its own around them.
#include "platform/win/win_types.h"

class CBrimlodeDoc;
class CServerState;
class ISettingsProvider;

namespace brimlode {

// The client list's options and the pane heights ("Main Pane", "Command
// Pane" are 8-byte {cx, cy}; only cy is used).
struct FramePaneSettings
{
    SIZE mainPane{0, 0};
    SIZE commandPane{0, 0};
    int byteFormat = 2;          // "FmtBytes"
    bool autoSizeColumns = true; // "AutoSizeColumns"
};

// "Main Pane", "Command Pane" (absent: {0, 0}), "FmtBytes", "AutoSizeColumns".
// Never fails.
void LoadPaneSettings(ISettingsProvider& provider, FramePaneSettings& panes);

// "Registry Version" 1; the socket group (under its lock: "Show Host Names",
// "Command Port Number", the three time-outs as whole seconds, then "Allowed
// Clients" and "Max Request Length"); the output group (under its lock); the
// five switches. Never fails beyond std::bad_alloc.
void SaveServerValues(ISettingsProvider& provider, CBrimlodeDoc& doc);
// The pane heights and the list options, then "Host Name" and "Share Name"
// from the server state. Never fails beyond std::bad_alloc.
void SavePaneAndNameValues(ISettingsProvider& provider, const FramePaneSettings& panes, const CServerState& state);

} // namespace brimlode
