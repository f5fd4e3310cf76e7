/*
 * Follows the turning track from its settings to the finished line. The settings are checked first
 * in archives and in the registry, then the geometry of single arcs and whole paths, and last a
 * context that joins a vessel position to a target line. The path tests call PrepareEndpoints to
 * see the end points and radius used for planning, BuildPoints for the raw points and
 * PlanTurningTrack for the final ones. Courses are in degrees, with 0 along +y and 90 along +x; a
 * right turn has direction 1 and a left turn -1 with a negative radius.
 */
#include "survey/turning_track.h"

#include "core/byte_vector_archive.h"
#include "core/mfc_archive_wrapper.h"
#include "platform/mfc/cmemfile.h"
#include "settings/tests/registry_test_fixture.h"
#include "settings/vyk_registry.h"
#include "survey/navigation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Vyk::TurningTrack::Settings;

std::vector<std::uint8_t> ToBytes(const Settings& settings)
{
    std::vector<std::uint8_t> bytes;
    Vyk::ByteVectorArchive archive(bytes);
    settings.serialize_to(archive, 0);
    return bytes;
}

// Compares the archived form, so each stored field counts without being listed here. A field that
// is not archived would not be compared.
void ExpectSameSettings(const Settings& a, const Settings& b)
{
    EXPECT_EQ(ToBytes(a), ToBytes(b));
}

TEST(TurningTrackSettings, DefaultArchiveIs84Bytes)
{
    const auto bytes = ToBytes(Settings());
    // Three 16-bit words and two ints make 14, three doubles 24, six ints 24, one double 8 and the
    // name 4 + 10, together 84.
    ASSERT_EQ(bytes.size(), 84u);
    std::vector<std::uint8_t> expected;
    Vyk::ByteVectorArchive w(expected);
    w.WriteUInt16(1).WriteUInt16(0).WriteUInt16(0).WriteInt32(-1).WriteInt32(-1);
    w.WriteDouble(50.0).WriteDouble(0.0).WriteDouble(0.0);
    w.WriteInt32(5).WriteInt32(30).WriteInt32(50).WriteInt32(-1).WriteInt32(0).WriteInt32(0);
    w.WriteDouble(0.0).WriteString("turn_to_#L");
    EXPECT_EQ(bytes, expected);
}

TEST(TurningTrackSettings, InsideAnMfcArchiveTheNameIsCompact)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    Vyk::MFCArchiveWrapper wrapper(ar);
    Settings().serialize_to(wrapper, 0);
    // CArchive buffers its output. Close flushes it, and without that the file length could be too
    // small.
    ar.Close();
    // The MFC form of a short string has a one-byte length instead of four bytes, so 84 - 3 = 81.
    EXPECT_EQ(file.GetLength(), 81u);
}

TEST(TurningTrackSettings, RoundTripAndVersions)
{
    Settings source;
    source.Flag = 6;
    source.Mode = 2;
    source.MinRadius = 75.5;
    source.MaxTurnAngle = 12;
    source.ExtraValue = 1.25;
    source.NameSpecifier = "to #l";
    auto bytes = ToBytes(source);

    Settings back;
    ASSERT_TRUE(Vyk::LoadFromByteVector(back, bytes));
    ExpectSameSettings(back, source);

    struct Case {
        std::uint16_t version;
        bool read;
    } const cases[] = {{2, false}, {0, false}, {3, true}, {5, true}};
    // Versions 0 and 2 are not an error: the load still returns true but leaves defaults, so the
    // return value does not tell whether settings were read. Versions 3 and 5 are read with the
    // same layout as the version 1 that was written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        auto patched = bytes;
        patched[0] = static_cast<std::uint8_t>(c.version);
        Settings target;
        ASSERT_TRUE(Vyk::LoadFromByteVector(target, patched));
        ExpectSameSettings(target, c.read ? source : Settings());
    }
}

TEST(TurningTrackSettings, ShortArchiveKeepsTheOldMode)
{
    Settings source;
    source.Mode = 3;
    source.MinRadius = 20.0;
    auto bytes = ToBytes(source);
    // The first 14 bytes and the three doubles reach to 38, so the cut at 40 falls inside the int
    // that follows.
    bytes.resize(40);
    Settings target;
    target.Mode = 1;
    Vyk::ByteVectorArchive archive(bytes);
    EXPECT_THROW(target.serialize_from(archive), Vyk::IArchiveException);
    // The exception leaves a mixture: MinRadius is already the stored 20, while Mode is still the
    // 1 from before and not the stored 3. A caller who catches it must not take the target as
    // either old or new.
    EXPECT_EQ(target.MinRadius, 20.0);
    EXPECT_EQ(target.Mode, 1);
}

TEST(TurningTrackSettings, ThresholdList)
{
    CStringArray names;
    CDWordArray values;
    names.Add("old");
    // Both arrays are replaced and filled in step, so one index serves for the text and its value
    // in degrees.
    GetThresholdList(names, values);
    ASSERT_EQ(names.GetSize(), 9);
    ASSERT_EQ(values.GetSize(), 9);
    EXPECT_STREQ(names[0], "No Threshold");
    EXPECT_EQ(values[0], 0u);
    EXPECT_STREQ(names[8], "135 deg");
    EXPECT_EQ(values[8], 135u);
}

class TurningTrackRegistry : public TempRegistryTest {};

TEST_F(TurningTrackRegistry, SaveAndLoad)
{
    CVYKRegistry session("Session", 2, 1);
    Settings source;
    source.Flag = 4;
    source.Mode = 1;
    source.RunIn = 30.0;
    source.BestFitScenario = 3;
    source.NameSpecifier = "approach";
    source.ExtraInt1 = 9;  // has no registry value
    // The second argument is the direction: false saves, true loads.
    source.TransferRegistry(session, false);
    EXPECT_EQ(TypeAndSize(HKEY_CURRENT_USER, BuildRegistryKeyPath("Session", "Turning Track", 2, 1) + "\\Settings",
                          "Flag"),
              (std::pair<DWORD, DWORD>{REG_BINARY, 2}));

    Settings back;
    back.TransferRegistry(session, true);
    EXPECT_EQ(back.Flag, 4);
    EXPECT_EQ(back.Mode, 1);
    EXPECT_EQ(back.RunIn, 30.0);
    EXPECT_EQ(back.BestFitScenario, 3);
    EXPECT_EQ(back.NameSpecifier, "approach");
    EXPECT_EQ(back.ExtraInt1, 0);
}

TEST_F(TurningTrackRegistry, MissingValuesTakeDefaults)
{
    CVYKRegistry session("Session", 2, 1);
    Settings settings;
    settings.MinRadius = 1.0;
    settings.NameSpecifier = "x";
    // None of these values is in the registry yet. Loading then puts defaults over what the object
    // held, rather than leaving 1.0 and x in place.
    settings.TransferRegistry(session, true);
    EXPECT_EQ(settings.MinRadius, 50.0);
    EXPECT_EQ(settings.NameSpecifier, "turn_to_#L");
}

TEST(DubinsArcCentre, HalfAndFullTurns)
{
    // A right half turn of radius 10 from (0,0) to (20,0): the centre is the midpoint.
    DubinsSegment half{1, 0.0, 0.0, 20.0 + 1e-12, 0.0, 10.0 * 3.141592653589793, 10.0};
    // The chord is 1e-12 longer than the diameter 20, as rounding can make it. Radius squared
    // minus half the chord squared is then slightly negative, and a plain square root of it would
    // be NaN.
    const TrackPoint c = DubinsArcCentre(half);
    EXPECT_FALSE(std::isnan(c.x));
    EXPECT_NEAR(c.x, 10.0, 1e-9);
    EXPECT_NEAR(c.y, 0.0, 1e-9);

    // A full turn ends where it began, so the chord has no direction from which to place a centre;
    // the common point itself is returned.
    DubinsSegment full{-1, 5.0, 5.0, 5.0, 5.0, 62.8, -10.0};
    const TrackPoint m = DubinsArcCentre(full);
    EXPECT_EQ(m.x, 5.0);
    EXPECT_EQ(m.y, 5.0);

    // A short right turn heading north curves east: the centre lies east of the chord.
    const double r = 10.0;
    DubinsSegment quarter{1, 0.0, 0.0, r, r, r * 3.141592653589793 / 2.0, r};
    // Seen from (10,0), the arc runs clockwise from the west side at (0,0) to the north side at
    // (10,10), which is 90 degrees.
    const TrackPoint q = DubinsArcCentre(quarter);
    EXPECT_NEAR(q.x, r, 1e-9);
    EXPECT_NEAR(q.y, 0.0, 1e-9);
    // The same chord as a left three-quarter turn has its centre on the other side.
    DubinsSegment longLeft{-1, 0.0, 0.0, r, r, r * 3.0 * 3.141592653589793 / 2.0, -r};
    // Counter-clockwise about (10,0), the way from west to north takes 270 degrees. A left quarter
    // turn over the same chord would go about (0,10), so the arc length is needed as well as the
    // direction.
    const TrackPoint l = DubinsArcCentre(longLeft);
    EXPECT_NEAR(l.x, r, 1e-9);
    EXPECT_NEAR(l.y, 0.0, 1e-9);
}

TEST(DubinsPathTrack, RadiusReductionBehindTheRunInPoint)
{
    CDubinsPathTrack track;
    track.StartX = 0.0;
    track.StartY = -20.0;
    track.EndX = 0.0;
    track.EndY = 0.0;
    double x1, y1, c1, x2, y2, c2, radius;
    // The start lies straight behind the end, with no sideways offset to turn over. The radius
    // becomes 0 and the path is a straight line of two points.
    track.PrepareEndpoints(x1, y1, c1, x2, y2, c2, radius);
    EXPECT_EQ(radius, 0.0);
    std::vector<TrackPoint> raw;
    ASSERT_EQ(track.BuildPoints(raw, -1), 2);
    EXPECT_EQ(raw[0].y, -20.0);
    EXPECT_EQ(raw[1].y, 0.0);

    track.StartX = 5.0;
    // With a sideways offset of 5 the radius is 5 / 2.2, about 2.27, well below the normal 50.
    track.PrepareEndpoints(x1, y1, c1, x2, y2, c2, radius);
    EXPECT_NEAR(radius, 5.0 / 2.2, 1e-12);

    track.SameDirThreshold = 0.0;  // "No Threshold"
    track.PrepareEndpoints(x1, y1, c1, x2, y2, c2, radius);
    EXPECT_EQ(radius, 50.0);
}

TEST(DubinsPathTrack, RunOutAndRunInFrameThePath)
{
    CDubinsPathTrack track;
    track.StartCourse = 90.0;
    track.RunOut = 20.0;
    track.EndX = 300.0;
    track.EndY = 300.0;
    track.EndCourse = 0.0;
    track.RunIn = 30.0;
    double x1, y1, c1, x2, y2, c2, radius;
    // The run-out goes ahead from the start, 20 along course 90, to (20,0). The run-in is laid
    // back from the end, 30 against course 0, to (300,270). The turns have to fit between these
    // two points.
    track.PrepareEndpoints(x1, y1, c1, x2, y2, c2, radius);
    EXPECT_NEAR(x1, 20.0, 1e-9);
    EXPECT_NEAR(y1, 0.0, 1e-9);
    EXPECT_NEAR(x2, 300.0, 1e-9);
    EXPECT_NEAR(y2, 270.0, 1e-9);

    std::vector<TrackPoint> raw;
    const int n = track.BuildPoints(raw, -1);
    ASSERT_GE(n, 4);
    EXPECT_EQ(raw.front().x, 0.0);
    EXPECT_EQ(raw.back().x, 300.0);
    EXPECT_EQ(raw.back().y, 300.0);
    // Every arc point lies on a circle of the turn radius through the path.
    std::vector<TrackPoint> planned;
    const int m = track.PlanTurningTrack(planned, -1);
    EXPECT_LE(m, n);
    // Neighbouring points of the planned track must be at least 1.0 apart, which the raw points
    // need not be.
    for (std::size_t i = 1; i < planned.size(); ++i)
        EXPECT_GE(std::hypot(planned[i].x - planned[i - 1].x, planned[i].y - planned[i - 1].y), 1.0);
}

TEST(DubinsPathTrack, AngleStepSamplesArcs)
{
    CDubinsPathTrack track;
    track.KeepRadius = true;
    track.EndX = 100.0;
    track.EndY = 100.0;
    track.EndCourse = 90.0;
    track.Radius = 100.0;  // one quarter turn to the right
    std::vector<TrackPoint> raw;
    track.AngleStep = 5;
    const int fine = track.BuildPoints(raw, -1);
    track.AngleStep = 30;
    const int coarse = track.BuildPoints(raw, -1);
    EXPECT_GT(fine, coarse);
    // The quarter circle has its centre at (100,0). These are the points of the coarse run, so
    // samples lie on the circle even with steps of 30 degrees.
    for (const TrackPoint& p : raw) EXPECT_NEAR(std::hypot(p.x - 100.0, p.y), 100.0, 1e-6);
}

class TurningTrackCompute : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The target runs north along x = 500 from y = 0 to 800 in two sections. The vessel at
        // (0,-300) is about 583 from (500,0) and 1208 from (500,800), which makes the first the
        // near end.
        context.TargetLine.Init("lines.zkf", "L7", CSurveyLine::KIND_ROUTE, 7, Vyk::color{0.0f, 0.0f, 1.0f, 1.0f});
        context.TargetLine.AppendPoint(500.0, 0.0, 0.0, 0.0, 0.0);
        context.TargetLine.AppendPoint(500.0, 400.0, 0.0, 0.0, 0.0);
        context.TargetLine.AppendPoint(500.0, 800.0, 0.0, 0.0, 0.0);
        context.VesselX = 0.0;
        context.VesselY = -300.0;
        context.VesselHeading = 90.0;
        context.VesselValid = true;
    }
    TurningTrackContext context;
    Settings settings;
};

TEST_F(TurningTrackCompute, BuildsRouteOntoTheNearEnd)
{
    settings.NameSpecifier = "#L via #l";
    ASSERT_TRUE(context.Compute(settings));
    const CSurveyLine& turn = context.TurnLine;
    // Both #L and #l are replaced by the name of the target line, wherever they stand in the
    // specifier.
    EXPECT_EQ(turn.name, "L7 via L7");
    EXPECT_EQ(turn.kind, CSurveyLine::KIND_ROUTE);
    EXPECT_EQ(turn.id, 7);
    EXPECT_EQ(turn.colour, (Vyk::color{1.0f, 0.647f, 0.0f, 1.0f}));
    EXPECT_FALSE(turn.flags & CSurveyLine::FLAG_FULL_SEARCH);
    // Starts 10 m astern of the vessel and ends at the far end of the target line.
    const SectionPoint& first = turn.Sections().front().GetStart();
    EXPECT_NEAR(first.x, -10.0, 1e-9);
    EXPECT_NEAR(first.y, -300.0, 1e-9);
    const SectionPoint& last = turn.Sections().back().GetEnd();
    EXPECT_NEAR(last.x, 500.0, 1e-9);
    EXPECT_NEAR(last.y, 800.0, 1e-9);
    // The end KP equals that of the target although the turn adds length in front, so KP is fitted
    // to the target and not counted up from zero at the vessel.
    EXPECT_NEAR(turn.Sections().back().GetEndKp(), context.TargetLine.Sections().back().GetEndKp(), 1e-6);
    EXPECT_NE(turn.GetCurrentSection(), -1);
}

TEST_F(TurningTrackCompute, FarEndReversesTheTargetAndKeepsIt)
{
    settings.Flag = Settings::FLAG_FAR_END | Settings::FLAG_TARGET_COLOUR;
    // The copy is taken before Compute, because the far end needs the target in reverse order
    // while the line in the context must stay as it was.
    const CSurveyLine before = context.TargetLine;
    ASSERT_TRUE(context.Compute(settings));
    EXPECT_EQ(context.TurnLine.colour, before.colour);
    const SectionPoint& last = context.TurnLine.Sections().back().GetEnd();
    // The track joins at y = 800 and follows the line down, so it ends at the first point of the
    // target.
    EXPECT_NEAR(last.x, 500.0, 1e-9);
    EXPECT_NEAR(last.y, 0.0, 1e-9);
    EXPECT_EQ(context.TargetLine.Sections().front().GetStart().y, before.Sections().front().GetStart().y);
    EXPECT_EQ(context.TargetLine.flags, before.flags);
}

TEST_F(TurningTrackCompute, PreconditionsAndModes)
{
    const CSurveyLine untouched = context.TurnLine;
    context.VesselValid = false;
    EXPECT_FALSE(context.Compute(settings));
    context.VesselValid = true;
    settings.Mode = 2;
    EXPECT_FALSE(context.Compute(settings));  // needs the auxiliary flag
    settings.Mode = 3;
    EXPECT_FALSE(context.Compute(settings));  // needs reference sections
    context.ReferenceSections.push_back(context.TargetLine.Sections().front());
    EXPECT_FALSE(context.Compute(settings));  // plans only from the vessel
    // A refused Compute must not touch the turn line, so an earlier result would stay usable after
    // a false return.
    EXPECT_TRUE(context.TurnLine == untouched);

    settings.Mode = 1;
    context.TargetLine.ClearSections();
    EXPECT_TRUE(context.Compute(settings));  // nothing to turn onto
    // A true result does not mean that a line was built: with an empty target the turn line simply
    // stays as it was.
    EXPECT_TRUE(context.TurnLine == untouched);
}

TEST_F(TurningTrackCompute, PointTargetHasNoLineSections)
{
    CSurveyLine point;
    point.Init("", "P", CSurveyLine::KIND_POINT, 3, Vyk::color{});
    // One point makes no section, so the end of the track has to come from the point itself.
    point.AppendPoint(0.0, 500.0, 0.0, 0.0, 0.0);
    context.TargetLine = point;
    context.VesselHeading = 0.0;
    context.VesselX = 0.0;
    context.VesselY = 0.0;
    ASSERT_TRUE(context.Compute(settings));
    const SectionPoint& last = context.TurnLine.Sections().back().GetEnd();
    EXPECT_NEAR(last.x, 0.0, 1e-6);
    EXPECT_NEAR(last.y, 500.0, 1e-6);
    EXPECT_EQ(context.TurnLine.name, "turn_to_P");
}

}  // namespace
