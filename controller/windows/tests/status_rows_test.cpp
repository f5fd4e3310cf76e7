/*
 * Checks the texts and styles of the status rows and the snapshot they are built from. Most tests
 * fill a StatusSnapshot by hand, pass it through BuildStatusRows and pick out a row by its number,
 * so they touch no global state. The last two write to the shared controller state under its setup
 * mutex and read it back through TakeStatusSnapshot, which is why each begins with
 * ResetToDefaults. Texts and piece styles are compared literally, so a change of wording in the
 * builder has to be made here as well.
 */
#include "controller/windows/status_rows.h"

#include "controller/controller_state.h"
#include "platform/units/units.h"

#include <gtest/gtest.h>

#include <cstring>

namespace status_rows_test {

using tallyvane::BuildStatusRows;
using tallyvane::ePieceStyle;
using tallyvane::StatusRow;
using tallyvane::StatusSnapshot;

// Searches by the row field, not by position. The result refers into the vector passed in, so with
// a temporary from BuildStatusRows it lasts only to the end of that expression; tests that need it
// longer copy it into a StatusRow. For a missing number the failure is recorded without ending the
// test, and the static empty row keeps the returned reference valid.
const StatusRow& RowAt(const std::vector<StatusRow>& rows, int number)
{
    for (const StatusRow& row : rows) {
        if (row.row == number)
            return row;
    }
    static const StatusRow none;
    ADD_FAILURE() << "no row " << number;
    return none;
}

// The baseline for the tests after the first. The two display texts differ on purpose: equal ones
// count as the same host and would turn the time row into "Already synchronized".
StatusSnapshot Connected()
{
    StatusSnapshot s;
    s.displaySettingsReceived = true;
    s.localDisplayText = "survey-pc";
    s.serverDisplayText = "relay-pc";
    s.localVersion = "8.0.0.0";
    s.serverVersion = "8.0.0.0";
    return s;
}

TEST(StatusRowsTest, BeforeDisplaySettingsOnlyTheLocalSideShows)
{
    StatusSnapshot s;
    s.localVersion = "8.0.0.0";
    s.localDisplayText = "survey-pc";
    const auto rows = BuildStatusRows(s);
    // Fatal, because the lookups below reach up to row 22.
    ASSERT_EQ(rows.size(), 22u);
    const StatusRow& connection = RowAt(rows, 22);
    EXPECT_EQ(connection.label, "Connection:");
    // Fatal as well: the next lines index the first piece.
    ASSERT_EQ(connection.value.size(), 1u);
    EXPECT_EQ(connection.value[0].text, "No connection to server");
    EXPECT_EQ(connection.value[0].style, ePieceStyle::Emphasised);
    // These rows must exist even without a connection; only their values are missing.
    for (int number : {16, 18, 19, 20})
        EXPECT_TRUE(RowAt(rows, number).value.empty()) << "row " << number;
    EXPECT_EQ(RowAt(rows, 15).ValueText(), "8.0.0.0");
    EXPECT_EQ(RowAt(rows, 1).ValueText(), "Waiting for data");
    EXPECT_EQ(RowAt(rows, 1).value[0].style, ePieceStyle::Emphasised);
    // Separators carry neither label nor value.
    for (int number : {4, 8, 12, 17, 21}) {
        EXPECT_EQ(RowAt(rows, number).kind, 1);
        EXPECT_TRUE(RowAt(rows, number).label.IsEmpty());
    }
}

TEST(StatusRowsTest, SurveyStatusFollowsTheColourIndexAndTheAutomaticSplit)
{
    StatusSnapshot s = Connected();
    s.colorIndex = 1;
    EXPECT_EQ(RowAt(BuildStatusRows(s), 1).ValueText(), "Online - Recording");
    s.autoSplitOn = true;
    s.splitDescription = "Every 60 minutes";
    EXPECT_EQ(RowAt(BuildStatusRows(s), 1).ValueText(), "Online - Recording - Every 60 minutes");
    // autoSplitOn stays set from above, so the paused and stopped cases also prove that the split
    // text is added only while recording.
    s.colorIndex = 2;
    EXPECT_EQ(RowAt(BuildStatusRows(s), 1).ValueText(), "Online - Paused");
    s.colorIndex = 0;
    EXPECT_EQ(RowAt(BuildStatusRows(s), 1).ValueText(), "Online - Stopped");
}

TEST(StatusRowsTest, CurrentEventWaitsForTheFirstAndBracketsABadOne)
{
    StatusSnapshot s = Connected();
    // The description is set before any event has been seen, which shows that it is held back
    // until firstEventSeen is true.
    s.fixDescription = "Every 10 m";
    EXPECT_EQ(RowAt(BuildStatusRows(s), 2).ValueText(), "Waiting on first event");
    s.firstEventSeen = true;
    s.eventNumber = 41;
    s.eventStatus = 1;
    StatusRow row = RowAt(BuildStatusRows(s), 2);
    EXPECT_EQ(row.ValueText(), "41 - Every 10 m");
    EXPECT_EQ(row.value[0].style, ePieceStyle::Value);
    // Status 0 brackets and emphasises the number alone. The description is a separate piece,
    // value[1], and keeps the plain style.
    s.eventStatus = 0;
    row = RowAt(BuildStatusRows(s), 2);
    EXPECT_EQ(row.ValueText(), "(41) - Every 10 m");
    EXPECT_EQ(row.value[0].style, ePieceStyle::Emphasised);
    EXPECT_EQ(row.value[1].style, ePieceStyle::Value);
}

TEST(StatusRowsTest, UnknownComputationIsNamedSoInTheAlertColourWhenStopped)
{
    StatusSnapshot s = Connected();
    StatusRow row = RowAt(BuildStatusRows(s), 3);
    EXPECT_EQ(row.ValueText(), "Computation not known");
    EXPECT_EQ(row.value[0].style, ePieceStyle::Alert);
    // The computation is still unknown here; the colour index alone takes the style from Alert to
    // Value.
    s.colorIndex = 1;
    EXPECT_EQ(RowAt(BuildStatusRows(s), 3).value[0].style, ePieceStyle::Value);
    s.computationKnown = true;
    s.computationText = "Default - GNSS on Vessel";
    EXPECT_EQ(RowAt(BuildStatusRows(s), 3).ValueText(), "Default - GNSS on Vessel");
}

TEST(StatusRowsTest, RemoteControlRowTellsTheFourCombinations)
{
    // The first flag is the local setting, the second the server's permission. Alert marks just
    // the case where the server allows control and the local side has it off; when the server
    // refuses, the style is Theme18 whatever the local setting.
    struct sCase
    {
        bool enabled, allowed;
        const char* text;
        ePieceStyle style;
    };
    const sCase cases[] = {
        {true, true, "Enabled", ePieceStyle::Value},
        {true, false, "Not allowed", ePieceStyle::Theme18},
        {false, true, "Not enabled", ePieceStyle::Alert},
        {false, false, "Disabled", ePieceStyle::Theme18},
    };
    for (const sCase& c : cases) {
        StatusSnapshot s = Connected();
        s.enableRemoteControl = c.enabled;
        s.serverAllowsRemoteControl = c.allowed;
        const StatusRow row = RowAt(BuildStatusRows(s), 19);
        EXPECT_EQ(row.ValueText(), c.text);
        EXPECT_EQ(row.value[0].style, c.style) << c.text;
    }
}

// Synchronisation is claimed only once the clock was really set.
TEST(StatusRowsTest, TimeRowClaimsSynchronisationOnlyAfterTheClockWasSet)
{
    // When the clock was not set, an equal host name decides first and gives "Already
    // synchronized", even with both switches off. Otherwise the text is "Not synchronized" and the
    // server's permission picks the style: Alert if it allows synchronisation, Theme18 if it does
    // not.
    struct sCase
    {
        const char* what;
        bool enabled, allowed, clockSet, sameHost;
        const char* text;
        ePieceStyle style;
    };
    const sCase cases[] = {
        {"both on, clock set", true, true, true, false, "Synchronized with server", ePieceStyle::Value},
        {"both on, clock not set", true, true, false, false, "Not synchronized", ePieceStyle::Alert},
        {"both on, clock not set, same host", true, true, false, true, "Already synchronized", ePieceStyle::Value},
        {"only local off", false, true, false, false, "Not synchronized", ePieceStyle::Alert},
        {"only server off", true, false, false, false, "Not synchronized", ePieceStyle::Theme18},
        {"both off", false, false, false, false, "Not synchronized", ePieceStyle::Theme18},
        {"both off, same host", false, false, false, true, "Already synchronized", ePieceStyle::Value},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        StatusSnapshot s = Connected();
        s.enableTimeSync = c.enabled;
        s.serverAllowsTimeSync = c.allowed;
        s.clockSynchronized = c.clockSet;
        // The snapshot is given no same-host flag; the case is made by equal display texts alone.
        if (c.sameHost)
            s.serverDisplayText = s.localDisplayText;
        const StatusRow row = RowAt(BuildStatusRows(s), 20);
        EXPECT_EQ(row.ValueText(), c.text);
        EXPECT_EQ(row.value[0].style, c.style);
    }
}

TEST(StatusRowsTest, ResetAndConnectionShareTheLastRow)
{
    // The reset notice is put in front of the connection state and does not replace it, so the
    // first piece is emphasised while the last keeps the normal style.
    StatusSnapshot s = Connected();
    s.socketResetInProgress = true;
    const StatusRow row = RowAt(BuildStatusRows(s), 22);
    EXPECT_EQ(row.ValueText(), "Resetting connection - Connected to server");
    EXPECT_EQ(row.value[0].style, ePieceStyle::Emphasised);
    EXPECT_EQ(row.value.back().style, ePieceStyle::Value);
}

TEST(StatusRowsTest, PathsShowFileNamesUnlessFullPathsAreAsked)
{
    StatusSnapshot s = Connected();
    // The three entries feed rows 9, 10 and 11 in this order. The middle one is empty so that row
    // 10 can tell a row that does not apply, which has no value at all, from a path that applies
    // but is missing, which reads "Not set".
    s.paths = {"D:\\Surveys\\Harbour\\survey.db", "", "D:\\Grids"};
    EXPECT_EQ(RowAt(BuildStatusRows(s), 9).ValueText(), "survey.db");
    // The folders only with the first or the fourth object kind.
    EXPECT_TRUE(RowAt(BuildStatusRows(s), 10).value.empty());
    s.fourthObjectKind = true;
    EXPECT_EQ(RowAt(BuildStatusRows(s), 10).ValueText(), "Not set");
    EXPECT_EQ(RowAt(BuildStatusRows(s), 11).ValueText(), "Grids");
    s.showFullPath = true;
    EXPECT_EQ(RowAt(BuildStatusRows(s), 9).ValueText(), "D:\\Surveys\\Harbour\\survey.db");
}

TEST(StatusRowsTest, SnapshotOfAComputationNotInTheMapsClearsTheKnownFlag)
{
    CControllerState& state = *GetControllerState();
    state.ResetToDefaults();
    state.m_displaySettingsReceived = 1;
    // Claims a known computation while the maps, just reset, have no entry for it. Taking the
    // snapshot is not a pure read: it writes the corrected flag back to the state.
    state.m_currentComputationKnown = 1;
    EXPECT_FALSE(tallyvane::TakeStatusSnapshot(state, false).computationKnown);
    EXPECT_EQ(state.m_currentComputationKnown.load(), 0);

    {
        std::lock_guard guard(state.m_setupMutex);
        // The records as the server relays them: the node's id and number
        // before its name at byte 12, the object's size, version and id
        // before its name at byte 12.
        sNodeDef node{};
        // Three 32-bit values fill bytes 0 to 11, so the name copied to byte 12 follows them
        // directly.
        const std::int32_t nodeHead[3] = {7, 1, -1};
        std::memcpy(node.bytes, nodeHead, sizeof nodeHead);
        std::strcpy(reinterpret_cast<char*>(node.bytes + 12), "GNSS");
        sAdjConstEntry adjConst{};
        std::strcpy(reinterpret_cast<char*>(adjConst.bytes), "Default");
        sObjectEntry object{};
        const std::int32_t objectHead[3] = {384, 5, 1};
        std::memcpy(object.bytes, objectHead, sizeof objectHead);
        // A name filling its whole 36-byte field ends there.
        std::memcpy(object.bytes + 12, "Vessel Harbour Approach North Sector", 36);
        // The name field runs from byte 12 to byte 47 and the copied text has exactly 36
        // characters, leaving no terminating zero. A reader that ran past the field would pick up
        // this X and fail the text comparison below.
        object.bytes[48] = 'X';
        // The current computation is stored as two keys: 7 is the node's key in m_nodeDefs and 3
        // the key in m_adjConstEntries, matching the SetAt calls below.
        const std::int32_t keys[2] = {7, 3};
        std::memcpy(state.m_currentComputation.data(), keys, sizeof keys);
        state.m_nodeDefs.SetAt(7, node);
        state.m_adjConstEntries.SetAt(3, adjConst);
        state.m_objectEntries.SetAt(1, object);
    }
    const StatusSnapshot s = tallyvane::TakeStatusSnapshot(state, false);
    EXPECT_TRUE(s.computationKnown);
    EXPECT_EQ(s.computationText, "Default - GNSS on Vessel Harbour Approach North Sector");
    // The first snapshot had cleared the flag and the block above did not set it, so the 1 comes
    // from the second snapshot finding the records.
    EXPECT_EQ(state.m_currentComputationKnown.load(), 1);
    state.ResetToDefaults();
}

// A helper that is valid and answers zeros: the bearing of the grid line is
// its own (grid bearings).
class ValidHelper : public ITransformationHelper
{
public:
    bool IsValid() const override { return true; }
    GeodesicResult GeodesicInverse(const SectionPoint&, const SectionPoint&) const override { return {}; }
    double GridConvergence(const SectionPoint&) const override { return 0.0; }
    SectionPoint Transform(const SectionPoint& point) const override { return point; }
};

// With both modes at 2 the bearing has to come from the line's own coordinates. ValidHelper's
// geodesic answer is zero, so a bearing taken from there would not give the 45 degrees expected
// below.
class GridModes : public IProjectMeasureModes
{
public:
    int GetDistanceMode() const override { return 2; }
    int GetBearingMode() const override { return 2; }
};

// Row 6: the bearing shows once the transformation is ready, with the degree
// and angle-unit texts of the project's units and " (Reversed)" for a line
// run reversed.
TEST(StatusRowsTest, ActiveLineBearingTakesTheProjectUnitsAndTellsAReversedLine)
{
    CControllerState& state = *GetControllerState();
    state.ResetToDefaults();
    state.m_displaySettingsReceived = 1;
    // Handed to the transformation by address, so it has to be detached again before this test
    // returns.
    GridModes modes;
    // Takes a new snapshot at each call, so every expectation sees the state as last changed.
    auto bearing = [&state] { return std::string(tallyvane::TakeStatusSnapshot(state, false).bearingText.GetString()); };
    {
        std::lock_guard guard(state.m_setupMutex);
        CSurveyLine line("/tmp/lines.zkf", "Line 1", 1, 1, Vyk::color{});
        // Both coordinates grow by 1000 from start to end, which gives a bearing of 45 degrees and
        // a length of 1000 times the square root of 2, or 1414.214.
        line.SetSingleSection(470000.0, 6450000.0, 0.0, 471000.0, 6451000.0, 0.0, 0.0, 1414.214, 0.0, 0.0, 0.0, 0.0,
                              0.0);
        state.m_session.AddLine(line, 0);
        state.m_lineTransformation.SetSettings(&modes);
    }
    // Line and settings are in place but there is no helper yet, so the bearing text stays empty.
    EXPECT_EQ(bearing(), "");
    {
        std::lock_guard guard(state.m_setupMutex);
        state.m_lineTransformation.SetHelper(std::make_unique<ValidHelper>());
    }
    EXPECT_EQ(bearing(), " - Bearing: 45.00\xB0 (deg)");
    {
        std::lock_guard guard(state.m_setupMutex);
        ASSERT_NE(state.m_session.GetActiveLine(), nullptr);
        // Reversal adds only the suffix; the number stays 45.00 and does not turn to 225.00.
        state.m_session.GetActiveLine()->flags |= CSurveyLine::FLAG_REVERSED;
    }
    EXPECT_EQ(bearing(), " - Bearing: 45.00\xB0 (deg) (Reversed)");
    // The angle unit is global, so it is saved here and put back after the check for the tests
    // that follow.
    const int angleUnit = GetAngUnit();
    SetAngUnit(Units::kGrad);
    EXPECT_EQ(bearing(), " - Bearing: 45.00\xB0 (gon) (Reversed)");
    SetAngUnit(angleUnit);

    // Takes the helper, the local modes object and the line out of the shared state while the
    // mutex is held.
    std::lock_guard guard(state.m_setupMutex);
    state.m_lineTransformation.SetHelper(nullptr);
    state.m_lineTransformation.SetSettings(static_cast<IProjectMeasureModes*>(nullptr));
    state.m_session.Reset();
}

} // namespace status_rows_test
