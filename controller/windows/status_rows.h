#pragma once
// The rows of the controller's status pane, built from a snapshot of the
// controller state by one pure function, so the texts and styles can be
// checked without painting. The view only paints what this gives.
#include "platform/mfc/cstring.h"

#include <array>
#include <vector>

class CControllerState;

namespace tallyvane {

enum class ePieceStyle {
    Value,      // normal font, value colour
    Bold,       // bold font, value colour
    Emphasised, // bold font, alert colour
    Alert,      // normal font, alert colour
    Theme18,    // normal font, theme colour 18
};

struct StatusPiece
{
    CString text;
    ePieceStyle style = ePieceStyle::Value;

    bool operator==(const StatusPiece&) const = default;
};

struct StatusRow
{
    int kind = 0;
    int row = 0;
    CString label; // empty for a separator (kind 1)
    std::vector<StatusPiece> value;

    CString ValueText() const;
    bool operator==(const StatusRow&) const = default;
};

// Everything the rows need, copied under the state's locks.
struct StatusSnapshot
{
    int colorIndex = 0; // 0 stopped, 1 recording, 2 paused (3 to 5 offline forms)
    bool displaySettingsReceived = false;
    bool firstEventSeen = false;
    bool socketResetInProgress = false;
    bool autoSplitOn = false;
    CString splitDescription;
    int eventNumber = 0;
    int eventStatus = 1;
    CString fixDescription;
    bool computationKnown = false;
    CString computationText; // "%s - %s on %s" when known
    // Type texts ("point", "line", "route" or empty) and names of the last
    // selected, active and second selected lines.
    std::array<CString, 3> lineTypes;
    CString lastSelectedName;
    CString secondSelectedName;
    bool lastSelectedIsActive = false;
    bool secondSelectedIsActive = false;
    bool hasActiveLine = false;
    CString activeLineName;
    CString bearingText; // " - Bearing: ..." when the transformation is ready
    int lineSelectionMode = 0;
    std::array<CString, 3> paths;
    bool showFullPath = false;
    bool firstObjectKind = false;
    bool fourthObjectKind = false;
    CString localDisplayText;
    CString localVersion;
    CString serverDisplayText;
    CString serverVersion;
    bool serverFoldersShared = false;
    bool enableRemoteControl = false;
    bool serverAllowsRemoteControl = false;
    bool enableTimeSync = false;
    bool serverAllowsTimeSync = false;
    bool clockSynchronized = false;
};

// (kind, row) of the pane's rows; kind 1 is a separator.
const std::vector<std::pair<int, int>>& TallyvaneRowLayout();

// " - Bearing: <degrees with 2 decimals><degree text> (<angle unit text>)",
// the texts those of the current (project) units, and " (Reversed)" for a
// line run reversed.
CString BearingText(double bearing, bool reversed);

// Copies what the rows need from the state (session and current records under
// the set-up mutex, the recording state under its own). Sets or clears the
// state's flag that the current computation is known. Never fails beyond
// std::bad_alloc.
StatusSnapshot TakeStatusSnapshot(CControllerState& state, bool firstEventSeen);

// The rows in layout order. Pure. Never fails beyond std::bad_alloc.
std::vector<StatusRow> BuildStatusRows(const StatusSnapshot& snapshot);

} // namespace tallyvane
