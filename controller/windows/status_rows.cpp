/*
 * Turns the controller's state into labelled rows of text in two steps. TakeStatusSnapshot reads
 * the state, holding the set-up mutex for the session and the current records, and leaves plain
 * copies behind. BuildStatusRows then walks a fixed layout and picks label, text and style for
 * each kind of row from those copies and the string resources. The second step takes no
 * CControllerState, so it needs none of its locks. The snapshot's displaySettingsReceived flag
 * gates many of the values: until it is set, those rows carry only their label.
 */
#include "controller/windows/status_rows.h"

#include "controller/controller_state.h"
#include "core/number_text.h"
#include "core/special_characters.h"
#include "platform/units/units.h"
#include "platform/resources/resources.h"
#include "projdb/node_defs.h"
#include "projdb/object_defs.h"

#include <algorithm>
#include <cstring>

namespace tallyvane {

namespace status_rows_detail {

CString Shared(unsigned id)
{
    return CString(VRES_GetString(id).c_str());
}

// The string resource itself is the format, so a resource used here may hold one %s and no other
// conversion. An empty argument leaves just the text around it.
CString Formatted(unsigned id, const CString& argument)
{
    CString text;
    text.Format(Shared(id).GetString(), argument.GetString());
    return text;
}

// Cuts after the last slash of either kind, so "C:\jobs/a.txt" gives "a.txt". A path without a
// slash comes back whole, and one ending in a slash gives an empty text.
CString FileNameOf(const CString& path)
{
    const std::string& text = path.Str();
    const std::size_t slash = text.find_last_of("\\/");
    return slash == std::string::npos ? path : CString(text.substr(slash + 1).c_str());
}

// Must be called while the line is still protected by the set-up mutex. No line and an unlisted
// kind both give an empty text, which then goes into the row label as it is.
CString TypeText(const CSurveyLine* line)
{
    if (line == nullptr)
        return {};
    switch (line->kind) {
    case 0: return "point";
    case 1: return "line";
    case 2: return "route";
    default: return {};
    }
}

// A record's text field: NUL-terminated at offset, at most size bytes.
template <std::size_t N>
CString RecordText(const std::uint8_t (&bytes)[N], std::size_t offset, std::size_t size)
{
    static_assert(N > 0);
    // Both clamps keep the read inside the array: an offset beyond N becomes N, which leaves size
    // 0 and gives an empty text.
    offset = std::min(offset, N);
    size = std::min(size, N - offset);
    const std::uint8_t* field = bytes + offset;
    // A field may fill its whole width without a NUL, so the search is bounded. With size 52, a
    // NUL at index 9 gives length 9, and no NUL gives length 52.
    const void* end = std::memchr(field, 0, size);
    const std::size_t length = end != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - field) : size;
    return CString(std::string(reinterpret_cast<const char*>(field), length).c_str());
}

// Copies the bytes because a record gives no alignment guarantee for an int. The value is read in
// the machine's own byte order, and the caller must make sure that four bytes exist at offset.
std::int32_t Int32At(const std::uint8_t* bytes, std::size_t offset)
{
    std::int32_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

void Add(StatusRow& row, const CString& text, ePieceStyle style = ePieceStyle::Value)
{
    row.value.push_back(StatusPiece{text, style});
}

} // namespace status_rows_detail

// Offsets inside the current event and computation records.
constexpr std::size_t kEventNumberOffset = 0;
// Directly after the four-byte event number, so the current event record must hold at least eight
// bytes.
constexpr std::size_t kEventStatusOffset = 4;
// The adjustment-constant entry's name: its text before the key at 52.
constexpr std::size_t kAdjConstNameOffset = 0;
constexpr std::size_t kAdjConstNameSize = 52;

// Joins the pieces with nothing between them, which is why pieces such as " - " carry their own
// spacing.
CString StatusRow::ValueText() const
{
    CString text;
    for (const StatusPiece& piece : value)
        text += piece.text;
    return text;
}

// The order of the entries is the order of the rows, and the second number counts 1 to 22 along
// with it. Kinds do not follow that order: kind 14 stands at row 14 but kind 13 at row 15, and
// kind 11 comes last. The table is built on first use and the reference stays valid afterwards.
const std::vector<std::pair<int, int>>& TallyvaneRowLayout()
{
    static const std::vector<std::pair<int, int>> layout = {
        {2, 1},   {3, 2},   {4, 3},   {1, 4},   {5, 5},   {6, 6},   {7, 7},   {1, 8},   {8, 9},   {9, 10},  {10, 11},
        {1, 12},  {12, 13}, {14, 14}, {13, 15}, {15, 16}, {1, 17},  {16, 18}, {17, 19}, {18, 20}, {1, 21},  {11, 22}};
    return layout;
}

CString BearingText(double bearing, bool reversed)
{
    CString text;
    text.Format(" - Bearing: %.2lf%s (%s)", bearing,
                GetSpecialCharacterText(sSpecialCharacterSource{}, SC_DEGREE).GetString(),
                GetAngUnitAbbr().c_str());
    if (reversed)
        text += " (Reversed)";
    return text;
}

StatusSnapshot TakeStatusSnapshot(CControllerState& state, bool firstEventSeen)
{
    namespace d = status_rows_detail;
    StatusSnapshot s;
    const int recording = state.IsRecording();
    const int paused = state.IsPaused();
    // Paused wins over recording: with both set the index is 2, and 1 needs recording without
    // pause.
    s.colorIndex = paused != 0 ? 2 : recording != 0 ? 1 : 0;
    s.displaySettingsReceived = state.m_displaySettingsReceived.load() != 0;
    s.firstEventSeen = firstEventSeen;
    s.socketResetInProgress = state.m_socketResetInProgress.load() != 0;
    s.showFullPath = state.m_showFullPath.load() != 0;
    s.firstObjectKind = state.m_objectKindFlags[0].load() != 0;
    s.fourthObjectKind = state.m_objectKindFlags[3].load() != 0;
    s.paths = {state.GetText(CControllerState::TextPath1), state.GetText(CControllerState::TextPath2),
               state.GetText(CControllerState::TextPath3)};
    s.localDisplayText = state.GetLocalDisplayText();
    s.localVersion = state.GetText(CControllerState::TextLocalVersion);
    s.serverDisplayText = state.GetServerDisplayText();
    s.serverVersion = state.GetText(CControllerState::TextServerVersion);
    s.serverFoldersShared = state.m_serverFoldersShared.load() != 0;
    s.enableRemoteControl = state.m_enableRemoteControl.load() != 0;
    s.serverAllowsRemoteControl = state.m_serverAllowsRemoteControl.load() != 0;
    s.enableTimeSync = state.m_enableTimeSync.load() != 0;
    s.serverAllowsTimeSync = state.m_serverAllowsTimeSync.load() != 0;
    s.clockSynchronized = state.m_clockSynchronized.load() != 0;

    // Held until the return, so the line pointers below stay usable and the event number and
    // status are read together. The values above were read before it and may stem from a slightly
    // earlier moment.
    std::lock_guard guard(state.m_setupMutex);
    CSession& session = state.m_session;
    s.autoSplitOn = session.m_AutoSurvey.AutoSplitMode != CAutoSurvey::SPLIT_MANUAL;
    if (s.autoSplitOn)
        s.splitDescription = session.m_AutoSurvey.GetSplitDescription();
    s.lineSelectionMode = session.m_AutoSurvey.NextLineSelType;
    s.fixDescription = session.m_FixDef.GetDescription();
    s.eventNumber = d::Int32At(state.m_currentEvent.data(), kEventNumberOffset);
    s.eventStatus = d::Int32At(state.m_currentEvent.data(), kEventStatusOffset);
    CSurveyLine* active = session.GetActiveLine();
    CSurveyLine* last = session.GetLastSelectedLine();
    CSurveyLine* second = session.GetSecondSelectedLine();
    // Order matters: BuildStatusRows takes index 0 for the last selected line, 1 for the active
    // one and 2 for the second selected one.
    s.lineTypes = {d::TypeText(last), d::TypeText(active), d::TypeText(second)};
    s.hasActiveLine = active != nullptr;
    if (active != nullptr) {
        s.activeLineName = CString(active->name.c_str());
        // The bearing needs the chart-datum transformation of a received
        // geodetic set-up.
        double bearing = state.m_lineTransformation.IsReady() ? session.GetActiveLineBearing() : -1.0;
        // A negative bearing: the line has no geometry.
        if (bearing >= 0.0) {
            // A full circle of 360.0 is shown as 0.00.
            if (bearing >= 360.0)
                bearing = 0.0;
            s.bearingText = BearingText(bearing, (active->flags & CSurveyLine::FLAG_REVERSED) != 0);
        }
    }
    if (last != nullptr) {
        s.lastSelectedName = CString(last->name.c_str());
        // Compares the line objects and not their names, so two different lines with the same name
        // are not confused.
        s.lastSelectedIsActive = last == active;
    }
    if (second != nullptr) {
        s.secondSelectedName = CString(second->name.c_str());
        s.secondSelectedIsActive = second == active;
    }

    sNodeDef node{};
    sAdjConstEntry adjConst{};
    sObjectEntry object{};
    const bool known = state.LookupCurrentComputation(node, adjConst, object);
    // Without display settings the lookup result is dropped: the snapshot keeps computationKnown
    // false and the state's own flag stays as it was.
    if (s.displaySettingsReceived) {
        s.computationKnown = known;
        state.m_currentComputationKnown = known ? 1 : 0;
        if (known)
            s.computationText.Format("%s - %s on %s", d::RecordText(adjConst.bytes, kAdjConstNameOffset, kAdjConstNameSize).GetString(),
                                     d::RecordText(node.bytes, NodeDefLayout::kName, NodeDefLayout::kNameWidth).GetString(),
                                     d::RecordText(object.bytes, ObjDefLayout::kName, ObjDefLayout::kNameWidth).GetString());
    }
    return s;
}

// Gives one row for each layout entry, whatever the data, so the pane's row count stays at 22. A
// value that is not available leaves the row with its label and no pieces.
std::vector<StatusRow> BuildStatusRows(const StatusSnapshot& s)
{
    namespace d = status_rows_detail;
    using d::Add;
    std::vector<StatusRow> rows;
    const bool ds = s.displaySettingsReceived;
    for (const auto& [kind, number] : TallyvaneRowLayout()) {
        StatusRow row;
        row.kind = kind;
        row.row = number;
        switch (kind) {
        case 1: break;
        case 2:
            row.label = d::Shared(20400);
            if (ds) {
                static const unsigned pairs[6][2] = {{20421, 20423}, {20421, 20424}, {20421, 20422},
                                                     {20420, 20426}, {20420, 20425}, {20420, 20427}};
                // The index picks a pair of texts, so anything outside 0 to 5 falls back to the
                // stopped pair instead of reading past the table.
                const int index = s.colorIndex >= 0 && s.colorIndex <= 5 ? s.colorIndex : 0;
                CString second = d::Shared(pairs[index][1]);
                // The split description is added only while recording, not when stopped or paused.
                if (index == 1 && s.autoSplitOn)
                    second += " - " + s.splitDescription;
                Add(row, d::Shared(pairs[index][0]) + " - " + second);
            } else {
                Add(row, LoadStringResource(2115).IsEmpty() ? CString("Waiting for data") : LoadStringResource(2115),
                    ePieceStyle::Emphasised);
            }
            break;
        case 3:
            row.label = d::Shared(20401);
            if (ds) {
                if (!s.firstEventSeen) {
                    Add(row, "Waiting on first event");
                } else {
                    CString number;
                    // Any status other than 1 puts the number in brackets and emphasises it: event
                    // 120 reads "(120)" instead of "120". The fix description after it keeps the
                    // normal style.
                    if (s.eventStatus != 1) {
                        number.Format("(%d)", s.eventNumber);
                        Add(row, number, ePieceStyle::Emphasised);
                    } else {
                        number.Format("%d", s.eventNumber);
                        Add(row, number);
                    }
                    Add(row, " - " + s.fixDescription);
                }
            }
            break;
        case 4:
            row.label = d::Shared(20402);
            if (ds) {
                // An unknown computation is raised to an alert only for indexes 0 and 3. For the
                // other indexes the same text appears in the value style.
                if (s.computationKnown)
                    Add(row, s.computationText);
                else
                    Add(row, d::Shared(20429),
                        s.colorIndex == 0 || s.colorIndex == 3 ? ePieceStyle::Alert : ePieceStyle::Value);
            }
            break;
        case 5:
        case 7: {
            // Kinds 5 and 7 share this code: 5 shows the last selected line, 7 the second selected
            // one.
            row.label = d::Formatted(kind == 5 ? 20403 : 20405, s.lineTypes[kind == 5 ? 0 : 2]);
            if (ds) {
                if (s.lineSelectionMode == 1) {
                    // A selected line that is already active is not named again, since row kind 6
                    // shows it. The row then gets an empty piece, which still counts when rows are
                    // compared.
                    const bool isActive = kind == 5 ? s.lastSelectedIsActive : s.secondSelectedIsActive;
                    Add(row, isActive ? CString() : (kind == 5 ? s.lastSelectedName : s.secondSelectedName));
                } else if (s.lineSelectionMode == 2) {
                    Add(row, "Dynamically");
                }
            }
            break;
        }
        case 6:
            row.label = d::Formatted(20404, s.lineTypes[1]);
            if (ds) {
                if (s.hasActiveLine) {
                    Add(row, s.activeLineName, ePieceStyle::Bold);
                    // A separate piece, so the bearing stays in the normal font beside the bold
                    // line name.
                    if (!s.bearingText.IsEmpty())
                        Add(row, s.bearingText);
                } else {
                    Add(row, "No current line selected");
                }
            }
            break;
        case 8:
            row.label = d::Shared(20406);
            if (ds)
                Add(row, s.showFullPath ? s.paths[0] : d::FileNameOf(s.paths[0]));
            break;
        case 9:
        case 10: {
            row.label = d::Shared(kind == 9 ? 20407 : 20408);
            // Either object kind is enough to show both paths. With neither, the value stays
            // empty; with one, an empty path is replaced by a resource text.
            if (ds && (s.firstObjectKind || s.fourthObjectKind)) {
                const CString& path = s.paths[kind == 9 ? 1 : 2];
                if (path.IsEmpty())
                    Add(row, d::Shared(20431));
                else
                    Add(row, s.showFullPath ? path : d::FileNameOf(path));
            }
            break;
        }
        case 11:
            row.label = d::Shared(20409);
            // Does not depend on the display settings, so a running reset is announced in front of
            // either connection text.
            if (s.socketResetInProgress) {
                Add(row, d::Shared(20434), ePieceStyle::Emphasised);
                Add(row, " - ");
            }
            // The connection text is derived from the display settings having arrived, not from
            // the socket itself.
            if (ds)
                Add(row, "Connected to server");
            else
                Add(row, "No connection to server", ePieceStyle::Emphasised);
            break;
        case 12:
            row.label = "Local IP address:";
            Add(row, s.localDisplayText);
            break;
        case 13:
            row.label = "Local version:";
            // Compared even before display settings arrive, unlike the server version's row, which
            // stays empty until then.
            Add(row, s.localVersion, s.localVersion != s.serverVersion ? ePieceStyle::Emphasised : ePieceStyle::Value);
            break;
        case 14:
            row.label = "Server IP address:";
            Add(row, s.serverDisplayText);
            break;
        case 15:
            row.label = "Server version:";
            if (ds)
                Add(row, s.serverVersion,
                    s.serverVersion != s.localVersion ? ePieceStyle::Emphasised : ePieceStyle::Value);
            break;
        case 16:
            row.label = "Server folders:";
            if (ds) {
                if (s.serverFoldersShared)
                    Add(row, "Shared");
                else
                    Add(row, "Not shared", ePieceStyle::Theme18);
            }
            break;
        case 17:
            row.label = d::Shared(20412);
            if (ds) {
                // Both switches are needed for "Enabled". With only the local one on, the server
                // refuses: "Not allowed". With only the server's on, the local one is missing, and
                // this is the case shown as an alert.
                if (s.enableRemoteControl && s.serverAllowsRemoteControl)
                    Add(row, "Enabled");
                else if (s.enableRemoteControl)
                    Add(row, "Not allowed", ePieceStyle::Theme18);
                else if (s.serverAllowsRemoteControl)
                    Add(row, "Not enabled", ePieceStyle::Alert);
                else
                    Add(row, "Disabled", ePieceStyle::Theme18);
            }
            break;
        case 18:
            row.label = "Local time:";
            if (ds) {
                // The tests run in order. Equal display texts for both ends count as already
                // synchronized, whatever the switches say. After that the server's permission
                // alone decides the style: allowed gives an alert, with the local switch on or
                // off, and not allowed gives the theme colour.
                const bool bothOn = s.enableTimeSync && s.serverAllowsTimeSync;
                // Synchronised only once the clock was really set.
                if (bothOn && s.clockSynchronized)
                    Add(row, "Synchronized with server");
                else if (s.localDisplayText == s.serverDisplayText)
                    Add(row, "Already synchronized");
                else if ((!s.enableTimeSync && s.serverAllowsTimeSync) || bothOn)
                    Add(row, "Not synchronized", ePieceStyle::Alert);
                else
                    Add(row, "Not synchronized", ePieceStyle::Theme18);
            }
            break;
        // A kind without a case still yields a row, with an empty label and no value.
        default: break;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace tallyvane
