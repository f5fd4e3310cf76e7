/*
 * Builds SETs from lists of coordinates and checks how editing, arcs, kps, repair, copying,
 * conversion and terrain lookups treat them. A SET lists its points by number, counted from 1; an
 * arc adds a further element with a negative number, the radius point, behind the vertex where the
 * arc starts, so element indexes shift once radii are applied. The fixture creates a SET, stores
 * radii on its vertices and then has UpdateArcs derive the radius points, while Vertices reads a
 * SET back without them. Damage such as a deleted point is done through the engine, so that the
 * project meets it unprepared, and small terrain providers supply fixed answers.
 */
#include "cad/drawing/drawing_messages.h"
#include "cad/drawing/tm_project_file.h"
#include "core/vlog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

namespace de = Vyk::drawing_engine;

struct Xy
{
    double x, y;
};

// A scratch project with the shipped attribute definitions.
class DrawingSetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Vyk::drawing::SetProgramFolder("");
        ASSERT_EQ(project.GetLastStatus(), 0);
        ASSERT_TRUE(project.AttributeDefinitionsLoaded());
    }
    de::Context& engine() { return project.Engine(); }

    // A SET through the points, named, with radii given per vertex (radius
    // points built from them).
    std::int32_t Set(const std::vector<Xy>& points, const char* name = "L1", std::vector<double> radii = {})
    {
        std::vector<double> x, y, z(points.size(), 0.0);
        for (const Xy& p : points) {
            x.push_back(p.x);
            y.push_back(p.y);
        }
        const int set =
            project.NewSetRecord(x.data(), y.data(), z.data(), static_cast<int>(points.size()), name, 0, -1);
        EXPECT_GT(set, 0);
        // Radii are stored while each element is still a vertex, so element i + 1 is input point
        // i. UpdateArcs has to wait until the loop is done, because it inserts radius points: with
        // {0, 60, 0, 0} the third vertex moves to element 4.
        if (!radii.empty()) {
            for (std::size_t i = 0; i < radii.size(); ++i) {
                TMPointRecord v{};
                EXPECT_TRUE(project.GetSetVertex(set, v, static_cast<std::int32_t>(i) + 1));
                v.radius1 = radii[i];
                EXPECT_TRUE(project.PutSetVertex(set, v, static_cast<std::int32_t>(i) + 1));
            }
            EXPECT_TRUE(project.UpdateArcs(set));
        }
        return set;
    }
    TMPointRecord Vertex(std::int32_t set, std::int32_t i)
    {
        TMPointRecord v{};
        EXPECT_TRUE(project.GetSetVertex(set, v, i)) << "vertex " << i;
        return v;
    }
    std::vector<TMPointRecord> Vertices(std::int32_t set)
    {
        std::vector<TMPointRecord> out;
        // GetVertexCount includes radius points, so the loop runs over elements and drops those
        // marked as radius points. Position k in the result is therefore input point k, counted
        // from 0, whatever arcs exist.
        for (std::int32_t i = 1; i <= project.GetVertexCount(set); ++i) {
            const TMPointRecord v = Vertex(set, i);
            if (!v.radiusPoint)
                out.push_back(v);
        }
        return out;
    }
    void SetKps(std::int32_t set, const std::vector<double>& kps)
    {
        std::size_t k = 0;
        // k moves on only at a real vertex, so kps are given per vertex and a radius point uses
        // none up. Vertices beyond the end of kps keep what they have.
        for (std::int32_t i = 1; i <= project.GetVertexCount(set) && k < kps.size(); ++i) {
            TMPointRecord v = Vertex(set, i);
            if (v.radiusPoint)
                continue;
            v.kp = kps[k++];
            ASSERT_TRUE(project.PutSetVertex(set, v, i));
        }
    }

    CTMProjectFile project{nullptr, true, false, true};
};

TEST_F(DrawingSetsTest, SegmentsSkipRadiusPointsAndTheLastIndexGivesTheLastSegment)
{
    // Vertices 1, 2 (arc to 3), 3, 4: elements 1, 2, RP, 3, 4.
    const std::int32_t set = Set({{0, 0}, {100, 0}, {200, 0}, {300, 0}}, "L1", {0, 60, 0, 0});
    // Four vertices and one radius point make 5 elements. The radius point sits at element 3,
    // behind the vertex that carries the 60.
    ASSERT_EQ(project.GetVertexCount(set), 5);
    EXPECT_LT(project.GetSetPointNumber(set, 3), 0);

    struct Case
    {
        std::int32_t i;
        bool ok;
        double startX, endX;
        std::int32_t index;
    };
    // No segment starts at radius point 3, so that request fails, while segment 2 runs past it to
    // the vertex at element 4. Element 5 is the last vertex; asking for it gives the segment
    // before, 200 to 300, with index 4. Indexes 0 and 6 are out of range.
    const Case cases[] = {
        {1, true, 0, 100, 1}, {2, true, 100, 200, 2},                         // ends past the radius point
        {3, false, 0, 0, 0},  {4, true, 200, 300, 4}, {5, true, 200, 300, 4}, // count gives count - 1
        {0, false, 0, 0, 0},  {6, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TMSegmentRecord s{};
        EXPECT_EQ(project.GetSetSegment(set, s, c.i), c.ok) << c.i;
        if (!c.ok)
            continue;
        EXPECT_EQ(s.index, c.index) << c.i;
        EXPECT_DOUBLE_EQ(s.startX, c.startX) << c.i;
        EXPECT_DOUBLE_EQ(s.endX, c.endX) << c.i;
    }
    TMSegmentRecord arc{};
    ASSERT_TRUE(project.GetSetSegment(set, arc, 2));
    // The radius comes from the vertex at which the segment starts.
    EXPECT_DOUBLE_EQ(arc.radius, 60);
}

TEST_F(DrawingSetsTest, VertexArrayCountsTheRealRadiusPointsNotTheStoredCounter)
{
    const std::int32_t set = Set({{0, 0}, {100, 0}, {200, 0}, {300, 0}}, "L1", {0, 60, 0, 0});
    std::vector<TMSegmentRecord> segments;
    // Of the 5 elements one is a radius point, which leaves 4 vertices and so 3 segments.
    EXPECT_EQ(project.GetSetVertexArray(set, segments), 3);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_DOUBLE_EQ(segments[2].endX, 300);

    // A stale counter (an edited or imported SET) must not shrink the array.
    TMSetAttributes attributes{};
    // If the SET has no attributes to read, there is no counter to falsify and the check below
    // repeats the first one.
    if (project.GetSetAttributes(set, attributes)) {
        attributes.radiuspoints = 0;
        ASSERT_TRUE(project.PutSetAttributes(set, attributes));
    }
    EXPECT_EQ(project.GetSetVertexArray(set, segments), 3);
    EXPECT_EQ(segments.size(), 3u);

    // A SET of one point has no segments.
    const std::int32_t single = Set({{5, 5}}, "P");
    EXPECT_EQ(project.GetSetVertexArray(single, segments), 0);
    EXPECT_TRUE(segments.empty());
}

TEST_F(DrawingSetsTest, DeletingVerticesTakesTheirRadiusPointsAlong)
{
    {
        // Deleting the radius point clears the arc of the vertex before it.
        const std::int32_t set = Set({{0, 0}, {100, 0}, {200, 0}, {300, 0}}, "A", {0, 60, 0, 0});
        // Element 3 alone is removed, 5 to 4. The radius on vertex 2 has to go with it, since
        // UpdateArcs derives radius points from the stored radii and would put this one back.
        ASSERT_TRUE(project.DeleteSetVertices(set, 3, 3));
        EXPECT_EQ(project.GetVertexCount(set), 4);
        EXPECT_EQ(Vertex(set, 2).radius1, 0.0);
    }
    {
        // Deleting the vertex after the radius point deletes the radius point too.
        const std::int32_t set = Set({{0, 0}, {100, 0}, {200, 0}, {300, 0}}, "B", {0, 60, 0, 0});
        // Removing element 4 also takes radius point 3, so the count falls by two, 5 to 3. An arc
        // cannot stay without the vertex at its end; the loop checks that no negative number is
        // left.
        ASSERT_TRUE(project.DeleteSetVertices(set, 4, 4));
        EXPECT_EQ(project.GetVertexCount(set), 3);
        for (std::int32_t i = 1; i <= 3; ++i)
            EXPECT_GT(project.GetSetPointNumber(set, i), 0);
    }
    const std::int32_t two = Set({{0, 0}, {1, 0}}, "C");
    // A SET cannot be brought below two vertices this way; the call fails and both remain.
    EXPECT_FALSE(project.DeleteSetVertices(two, 1, 1));
    EXPECT_EQ(project.GetVertexCount(two), 2);
}

TEST_F(DrawingSetsTest, InsertBeforeARadiusPointIsRefused)
{
    const std::int32_t set = Set({{0, 0}, {100, 0}, {200, 0}}, "L1", {0, 60, 0});
    ASSERT_LT(project.GetSetPointNumber(set, 3), 0);
    // A vertex put in here would part the radius point from vertex 2, the start of its arc.
    // Inserting at element 2 leaves that pair together and brings the count from 4 to 5.
    EXPECT_FALSE(project.InsertSetVertex(set, 3, false));
    EXPECT_EQ(project.GetMessage(), "Can not insert a new control point just before a radius point");
    EXPECT_TRUE(project.InsertSetVertex(set, 2, false));
    EXPECT_EQ(project.GetVertexCount(set), 5);
}

TEST_F(DrawingSetsTest, CloseSetDropsEndVerticesOnTheFirst)
{
    // The last two points lie within 0.004 of the first. Closing drops both and adds one element,
    // so 5 - 2 + 1 = 4; that element repeats the number of the first point, and no new point is
    // made.
    const std::int32_t set = Set({{0, 0}, {100, 0}, {100, 100}, {0.004, 0}, {0.001, 0.002}});
    EXPECT_TRUE(project.CloseSet(set));
    EXPECT_EQ(project.GetVertexCount(set), 4); // three vertices and the closing element
    EXPECT_EQ(project.GetSetPointNumber(set, 4), project.GetSetPointNumber(set, 1));
}

TEST_F(DrawingSetsTest, ReverseMovesTheArcToItsOtherEndAndKeepsKpAscending)
{
    // The arc runs from the first vertex to the second. Reversed, it starts at the middle vertex,
    // so the radius has to move there, and it becomes -60 because the centre now lies on the other
    // side of travel.
    const std::int32_t set = Set({{0, 0}, {100, 0}, {200, 0}}, "L1", {60, 0, 0});
    SetKps(set, {0.0, 0.1, 0.2});
    ASSERT_TRUE(project.ReverseSet(set, false));
    const auto v = Vertices(set);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_DOUBLE_EQ(v[0].x, 200);
    EXPECT_EQ(v[0].radius1, 0.0);
    EXPECT_DOUBLE_EQ(v[1].radius1, -60);
    EXPECT_EQ(v[2].radius1, 0.0);
    // Kps follow the order of travel, not the points: (200, 0) had 0.2 and now, as the first
    // vertex, has 0.0.
    EXPECT_DOUBLE_EQ(v[0].kp, 0.0);
    EXPECT_DOUBLE_EQ(v[1].kp, 0.1);
    EXPECT_DOUBLE_EQ(v[2].kp, 0.2);
    // The radius point follows the arc's new start.
    ASSERT_TRUE(project.UpdateArcs(set));
    // Elements 1 and 2 are the new first vertex and the middle one, so the radius point of the
    // moved arc is element 3.
    EXPECT_LT(project.GetSetPointNumber(set, 3), 0);
}

TEST_F(DrawingSetsTest, MoveSetByNothingChangesNothing)
{
    const std::int32_t set = Set({{0, 0}, {100, 0}});
    // A move by nothing is a success, not an error.
    EXPECT_TRUE(project.MoveSet(set, 0, 0));
    EXPECT_DOUBLE_EQ(Vertex(set, 2).x, 100);
    EXPECT_TRUE(project.MoveSet(set, 5, -5));
    EXPECT_DOUBLE_EQ(Vertex(set, 2).x, 105);
    EXPECT_DOUBLE_EQ(Vertex(set, 2).y, -5);
}

TEST_F(DrawingSetsTest, AMissingPointIsReportedAsACorruptedSet)
{
    const std::int32_t set = Set({{0, 0}, {100, 0}, {200, 0}});
    const std::int32_t number = project.GetSetPointNumber(set, 2);
    std::int32_t record = 0;
    // DeleteRecs works on record numbers while a SET lists point numbers, hence the conversion.
    // After the deletion the SET still names a point that no longer exists.
    ASSERT_EQ(engine().PtNum2PtRec(number, record), 0);
    ASSERT_EQ(engine().DeleteRecs(record), 0);
    TMPointRecord v{};
    EXPECT_FALSE(project.GetSetVertex(set, v, 2));
    CString expected;
    // Cp 2/3 is the element asked for and the number of elements. Both name and wording have to
    // match, as the message is compared as a whole.
    expected.Format("Corrupted SET record (%d) on layer %s detected\nCan not find POINT (Cp 2/3)\nSET will be removed",
                    set, project.GetLayerName(0).GetString());
    EXPECT_EQ(project.GetMessage(), expected);
}

TEST_F(DrawingSetsTest, ArcsAndRadiiAreInverse)
{
    // Radii of both signs, an exact half circle and one too short for its chord.
    const std::int32_t set = Set({{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}}, "L1", {80, -70, 50, 40, 0});
    // 40 over a chord of 100: no radius point.
    EXPECT_EQ(project.GetVertexCount(set), 8);
    // UpdateRadii works the other way round from UpdateArcs: it computes each radius from the
    // radius point. The count of 8 is 5 vertices and 3 radius points; the radius 40 got none, as a
    // chord of 100 needs at least 50, so it reads back as 0 although 40 was stored.
    ASSERT_TRUE(project.UpdateRadii(set));
    const auto v = Vertices(set);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_NEAR(v[0].radius1, 80, 1e-9);
    EXPECT_NEAR(v[1].radius1, -70, 1e-9);
    EXPECT_NEAR(v[2].radius1, 50, 1e-9); // half circle: centre on the chord, positive
    EXPECT_EQ(v[3].radius1, 0.0);
}

TEST_F(DrawingSetsTest, HalfCircleOfNegativeRadiusComesBackPositive)
{
    // With a radius of half the chord the centre lies on the chord itself, on neither side of
    // travel. The sign cannot be recovered from the radius point, so -50 comes back as 50.
    const std::int32_t set = Set({{0, 0}, {100, 0}}, "L1", {-50, 0});
    ASSERT_TRUE(project.UpdateRadii(set));
    EXPECT_NEAR(Vertex(set, 1).radius1, 50, 1e-9);
}

TEST_F(DrawingSetsTest, KpComputingAndScaling)
{
    const std::int32_t set = Set({{0, 0}, {1000, 0}});
    // The -1, -1 range covers the whole SET. A length of 1000 gives a kp of 1.0.
    ASSERT_TRUE(project.ComputeKp(set, 0.0, -1, -1, false));
    EXPECT_DOUBLE_EQ(Vertex(set, 1).kp, 0.0);
    EXPECT_DOUBLE_EQ(Vertex(set, 2).kp, 1.0);
    // The new start and end are equal, which taken literally would squeeze the SET to a single kp.
    // The scale stays 1 instead, and the values just shift by 5: 0 becomes 5 and 1 becomes 6.
    ASSERT_TRUE(project.SetKpRange(set, 5.0, 5.0, -1, -1, false));
    EXPECT_DOUBLE_EQ(Vertex(set, 1).kp, 5.0);
    EXPECT_DOUBLE_EQ(Vertex(set, 2).kp, 6.0); // factor 1

    struct Ratio
    {
        double a, b, expected;
    };
    // A zero divisor gives 0 rather than a division by zero, as Ratio{5, 0, 0} shows; the other
    // cases are plain quotients with their sign.
    for (const Ratio r : {Ratio{2, -2, -1}, Ratio{2, 1, 2}, Ratio{0, 5, 0}, Ratio{5, 0, 0}, Ratio{3, 3, 1}})
        EXPECT_DOUBLE_EQ(CTMProjectFile::GetScaleRatio(r.a, r.b), r.expected) << r.a << "/" << r.b;
}

TEST_F(DrawingSetsTest, LineAtKpCrossesTheSet)
{
    const std::int32_t flat = Set({{0, 0}, {1000, 0}, {2000, 0}}, "FLAT");
    // FLAT has had no ComputeKp call, and a line at 500 is refused with 0 although the SET is 2000
    // long. ROUTE below gets its kps first.
    EXPECT_EQ(project.CreateLineAtKp(flat, 500, 10, 10, "KP", true, 0, 3), 0);

    // Along +y, kp 0 .. 2.
    const std::int32_t set = Set({{0, 0}, {0, 1000}, {0, 2000}}, "ROUTE");
    ASSERT_TRUE(project.ComputeKp(set, 0.0, -1, -1, false));
    // The position is passed in metres, 1500, while vertices store 1.5; the new name shows it as
    // 0001.500. The 20 goes to the left of travel and the 30 to the right, so the line runs from x
    // = -20 to x = 30 at y = 1500.
    const int line = project.CreateLineAtKp(set, 1500, 20, 30, "KP", true, 0, 3);
    ASSERT_GT(line, 0);
    EXPECT_EQ(project.GetRecordName(line), "KP0001.500");
    const auto v = Vertices(line);
    ASSERT_EQ(v.size(), 2u);
    // Left of northward travel is west.
    EXPECT_NEAR(v[0].x, -20, 1e-9);
    EXPECT_NEAR(v[0].y, 1500, 1e-9);
    EXPECT_NEAR(v[1].x, 30, 1e-9);
    // The new line's own kps are the signed distances from the route in thousandths: -20 / 1000 on
    // the left and 30 / 1000 on the right.
    EXPECT_NEAR(v[0].kp, -0.020, 1e-12);
    EXPECT_NEAR(v[1].kp, 0.030, 1e-12);
}

TEST_F(DrawingSetsTest, NewSetRecordBatchesAndRestoresLayerColours)
{
    std::vector<double> x(25), y(25, 0.0), z(25, 0.0);
    for (int i = 0; i < 25; ++i)
        x[i] = i;
    ASSERT_TRUE(project.SetLayerColours(0, 7, 8));
    const int plain = project.NewSetRecord(x.data(), y.data(), z.data(), 25, "S", 0, -1);
    ASSERT_GT(plain, 0);
    EXPECT_EQ(project.GetVertexCount(plain), 25);
    // Each point has to name its SET in setrec, since CleanUpSetPoints and GetPointSetRecord start
    // from the point and not from the SET.
    for (std::int32_t i = 1; i <= 25; ++i)
        EXPECT_EQ(Vertex(plain, i).setrec, plain);
    EXPECT_EQ(project.GetLayerColour(0), 7);

    // The colour 4 is meant for this SET alone, where it shows up in info3. The layer must have
    // its own pair, 7 and 8, again afterwards.
    const int red = project.NewSetRecord(x.data(), y.data(), z.data(), 25, "R", 0, 4);
    ASSERT_GT(red, 0);
    TMRecordInfo info{};
    ASSERT_TRUE(project.GetRecordInfo(red, info));
    EXPECT_EQ(info.info3, 4);
    std::int32_t colour = 0, colour2 = 0;
    bool visible = false, locked = false, isolated = false, current = false;
    ASSERT_TRUE(project.GetLayerState(0, colour, colour2, visible, locked, isolated, current, nullptr));
    EXPECT_EQ(colour, 7);
    EXPECT_EQ(colour2, 8);
}

TEST_F(DrawingSetsTest, AppendToASetOfOnePointIsRefused)
{
    const std::int32_t set = Set({{0, 0}});
    TMRecordInfo info{};
    TMSegmentRecord segment{};
    // A single point has no segment to carry on from, so 0 is returned. On success the result is
    // the SET's own record number, not that of the new point.
    EXPECT_EQ(project.AppendVertexToSet(set, info, segment), 0);
    const std::int32_t two = Set({{0, 0}, {1, 0}});
    segment.endKp = 0.5;
    EXPECT_EQ(project.AppendVertexToSet(two, info, segment), two);
    EXPECT_EQ(project.GetVertexCount(two), 3);
}

TEST_F(DrawingSetsTest, CleanUpRepairsPointsAndDropsOrphans)
{
    // A point without elevation and no SET stays with z 0.
    std::int32_t number = 0, loose = 0;
    ASSERT_EQ(engine().NewPtRec(1, 2, de::kNoElevation, 0, 0, 0, number, loose), 0);
    // A setrec of 0 says that the point belongs to no SET, which separates it from the orphan
    // below, whose setrec names a record that is gone.
    ASSERT_TRUE(project.PutPointAttributeValues(loose, 0, 0, 0, 0, 0, 0));

    // A point naming a SET that is gone is deleted.
    const std::int32_t gone = Set({{0, 0}, {1, 0}});
    // Number and record are looked up first, because GetSetPointNumber needs the SET that is
    // deleted two steps later.
    const std::int32_t orphan = project.GetSetPointNumber(gone, 1);
    std::int32_t orphanRecord = 0;
    ASSERT_EQ(engine().PtNum2PtRec(orphan, orphanRecord), 0);
    ASSERT_EQ(engine().DeleteRecs(gone), 0);

    // A SET with a missing point is removed; its other points stay.
    const std::int32_t corrupted = Set({{0, 0}, {1, 0}, {2, 0}});
    std::int32_t keptRecord = 0, missingRecord = 0;
    // Both records are fetched before the damage is done. Deleting just the second point leaves
    // the SET with an element that cannot be resolved.
    ASSERT_EQ(engine().PtNum2PtRec(project.GetSetPointNumber(corrupted, 1), keptRecord), 0);
    ASSERT_EQ(engine().PtNum2PtRec(project.GetSetPointNumber(corrupted, 2), missingRecord), 0);
    ASSERT_EQ(engine().DeleteRecs(missingRecord), 0);

    project.CleanUpSetPoints();
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(engine().GetPtXyz(number, x, y, z), 0);
    EXPECT_EQ(z, 0.0);
    // ValidRec returns 0 for a record that exists, so a nonzero result means it was deleted. The
    // orphan goes, but the point at keptRecord survives although its SET was removed in the same
    // run.
    EXPECT_NE(engine().ValidRec(orphanRecord, 0), 0);
    EXPECT_NE(engine().ValidRec(corrupted, 0), 0);
    EXPECT_EQ(engine().ValidRec(keptRecord, 0), 0);
}

TEST_F(DrawingSetsTest, CleanUpWithoutDefinitionsChangesNothing)
{
    // The second argument is what differs from the fixture's project. Without definitions the SET
    // of a point cannot be read, so the clean-up has to leave everything alone; even the elevation
    // stays kNoElevation instead of becoming 0.
    CTMProjectFile bare{nullptr, false, false, true};
    std::int32_t number = 0, record = 0;
    ASSERT_EQ(bare.Engine().NewPtRec(1, 2, de::kNoElevation, 0, 0, 0, number, record), 0);
    bare.CleanUpSetPoints();
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(bare.Engine().GetPtXyz(number, x, y, z), 0);
    EXPECT_EQ(z, de::kNoElevation);
}

TEST_F(DrawingSetsTest, ClosedSetGetsItsOwnClosingPoint)
{
    const std::int32_t set = Set({{0, 0}, {100, 0}, {100, 100}});
    ASSERT_TRUE(project.CloseSet(set));
    ASSERT_EQ(project.GetSetPointNumber(set, 4), project.GetSetPointNumber(set, 1));
    // CloseSet had element 4 reuse the first point's number. The clean-up gives it a point of its
    // own at the same position, so IsSetClosed must still answer true when the two numbers differ.
    project.CleanUpSetPoints();
    ASSERT_EQ(project.GetVertexCount(set), 4);
    EXPECT_NE(project.GetSetPointNumber(set, 4), project.GetSetPointNumber(set, 1));
    EXPECT_TRUE(project.IsSetClosed(set, false));
    EXPECT_DOUBLE_EQ(Vertex(set, 4).x, 0);
}

TEST_F(DrawingSetsTest, ClosedSetOnADtmLayerIsLeftAlone)
{
    const int dtm = project.AddLayer("DTM");
    // A provider holding a terrain model for that layer.
    struct OneModel : de::TerrainProvider
    {
        std::int32_t layer = 0;
        std::int32_t CheckDtm(const de::Context&, std::int32_t l, std::int32_t&, std::int32_t&, std::int32_t&,
                              std::int32_t& state) override
        {
            // State 1 reports a terrain model for the one chosen layer; the return value 0 means
            // that the query itself succeeded.
            state = l == layer ? 1 : 0;
            return 0;
        }
    };
    auto provider = std::make_shared<OneModel>();
    provider->layer = dtm;
    engine().SetTerrainProvider(provider);
    const double x[3] = {0, 100, 100}, y[3] = {0, 0, 100}, z[3] = {0, 0, 0};
    const int set = project.NewSetRecord(x, y, z, 3, "EDGE", dtm, -1);
    ASSERT_GT(set, 0);
    ASSERT_TRUE(project.CloseSet(set));
    project.CleanUpSetPoints();
    // Same steps as in the test before, but the layer has a terrain model, so the closing element
    // keeps sharing the first point.
    EXPECT_EQ(project.GetSetPointNumber(set, 4), project.GetSetPointNumber(set, 1));
}

// The triangle under a position names three points; their SETs come back
// only when all three belong to one.
TEST_F(DrawingSetsTest, TriangleSetsFromThePointsSetRecords)
{
    struct Triangle : de::TerrainProvider
    {
        std::int32_t points[3] = {0, 0, 0};
        std::int32_t DtmLink(de::Context&, std::int32_t, std::int32_t& dtm) override
        {
            dtm = 7;
            return 0;
        }
        // Gives the same triangle and z everywhere and reports it as found only for x below 100,
        // so x = 5 is inside and x = 500 outside.
        std::int32_t GetDtmElevation(const de::Context&, std::int32_t, double x, double, std::int32_t& t1,
                                     std::int32_t& t2, std::int32_t& t3, std::int32_t&, std::int32_t& found,
                                     double& z) override
        {
            t1 = points[0], t2 = points[1], t3 = points[2];
            found = x < 100 ? 1 : 0;
            z = 4.5;
            return 0;
        }
    };
    auto triangle = std::make_shared<Triangle>();
    engine().SetTerrainProvider(triangle);
    const std::int32_t a = Set({{0, 0}, {10, 0}}, "A");
    const std::int32_t b = Set({{0, 10}, {10, 10}}, "B");
    // Two corners come from A and one from B. The expected answer {a, a, b} shows that the corners
    // may lie in different SETs, as long as each has one, and that their order is kept.
    triangle->points[0] = project.GetSetPointNumber(a, 1);
    triangle->points[1] = project.GetSetPointNumber(a, 2);
    triangle->points[2] = project.GetSetPointNumber(b, 1);
    EXPECT_EQ(project.GetPointSetRecord(triangle->points[2]), b);

    std::int32_t sets[3] = {0, 0, 0};
    double z = 0;
    ASSERT_TRUE(project.GetDtmTriangleSets(5, 5, z, 0, sets));
    EXPECT_EQ(z, 4.5);
    EXPECT_EQ((std::array<std::int32_t, 3>{sets[0], sets[1], sets[2]}), (std::array<std::int32_t, 3>{a, a, b}));
    // Without an array to fill the position does not matter: x = 500 lies outside, yet the answer
    // is true.
    EXPECT_TRUE(project.GetDtmTriangleSets(500, 5, z, 0, nullptr)) << "true at once without an output";
    EXPECT_FALSE(project.GetDtmTriangleSets(500, 5, z, 0, sets)) << "outside the triangulation";

    // A loose point (no SET) spoils the answer and leaves the output alone.
    TMRecordInfo info{};
    info.layer = 0;
    TMPointRecord loose{};
    loose.x = 3;
    const int record = project.NewPointRecord(info, loose);
    ASSERT_GT(record, 0);
    std::int32_t looseNumber = 0;
    ASSERT_EQ(engine().PtRec2PtNum(record, looseNumber), 0);
    // -1 covers both a point without a SET and a number that no point has.
    EXPECT_EQ(project.GetPointSetRecord(looseNumber), -1);
    EXPECT_EQ(project.GetPointSetRecord(999999), -1) << "no such point";
    triangle->points[2] = looseNumber;
    // Values of -7 make an untouched array visible: the two good corners must not be written
    // before the third is found to have no SET.
    sets[0] = sets[1] = sets[2] = -7;
    EXPECT_FALSE(project.GetDtmTriangleSets(5, 5, z, 0, sets));
    EXPECT_EQ(sets[0], -7);
}

TEST_F(DrawingSetsTest, PolylineAreaOfAClosedSquare)
{
    const std::int32_t square = Set({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, "SQ");
    ASSERT_TRUE(project.CloseSet(square));
    double area = 0;
    EXPECT_TRUE(project.GetPolylineArea(square, 0, 0, &area));
    // A side of 10 gives an area of 100. The sign is left open by taking the absolute value, and
    // the output pointer may be left out, as the next call shows.
    EXPECT_NEAR(std::abs(area), 100.0, 1e-9);
    EXPECT_TRUE(project.GetPolylineArea(square, 0, 0));
    EXPECT_FALSE(project.GetPolylineArea(999999, 0, 0, &area)) << "no such record";
}

TEST_F(DrawingSetsTest, ConvertPlineToTheConvertedLayerKeepsNameAndLock)
{
    std::vector<double> pairs{0, 0, 10, 0, 10, 10};
    std::int32_t pline = 0;
    ASSERT_EQ(engine().NewPlineRec(0, 0, 3, pairs.data(), pline), 0);
    ASSERT_TRUE(project.SetRecordName(pline, "EDGE"));
    // Locked before the conversion, which has to remove the PLINE from this layer all the same and
    // leave the lock in place afterwards.
    ASSERT_TRUE(project.SetLayerLocked(0, true));
    std::int32_t set = 0;
    ASSERT_TRUE(project.ConvertPlineToSet(pline, 0, true, &set));
    ASSERT_GT(set, 0);
    TMRecordInfo info{};
    ASSERT_TRUE(project.GetRecordInfo(set, info));
    EXPECT_EQ(info.type, de::kSet);
    EXPECT_STREQ(info.name, "EDGE");
    // The SET does not stay on the PLINE's layer 0 but goes to a layer with this name, which did
    // not exist before the call.
    EXPECT_EQ(project.GetLayerName(info.layer), "CONVERTED PLINES");
    EXPECT_TRUE(project.IsLayerLocked(0));
    EXPECT_NE(engine().ValidRec(pline, 0), 0); // the PLINE is gone
}

TEST_F(DrawingSetsTest, CopyNames)
{
    struct Case
    {
        double offset;
        const char* name;
    };
    // An offset of 0 adds (COPY); any other offset used here is added rounded to a whole number,
    // so -12.6 becomes -13.
    for (const Case c : {Case{0, "L1 (COPY)"}, Case{25, "L1 (25)"}, Case{-12.6, "L1 (-13)"}}) {
        const std::int32_t set = Set({{0, 0}, {0, 100}}, "L1");
        const int copy = project.CopyRecord(set, c.offset, "", -1, -1);
        ASSERT_GT(copy, 0) << c.offset;
        EXPECT_EQ(project.GetRecordName(copy), c.name);
    }
    const std::string longName(78, 'n');
    const std::int32_t set = Set({{0, 0}, {0, 100}}, longName.c_str());
    const int copy = project.CopyRecord(set, 25, "", -1, -1);
    // 78 letters and the five characters of " (25)" make 83, which is cut to the 80 that a record
    // name can hold.
    EXPECT_EQ(project.GetRecordName(copy).GetLength(), 80);
}

TEST_F(DrawingSetsTest, StraightCopyLiesRightOfTravelWithTheSourceKps)
{
    const std::int32_t set = Set({{0, 0}, {0, 100}, {0, 250}, {0, 400}});
    ASSERT_TRUE(project.ComputeKp(set, 2.0, -1, -1, false));
    // A positive offset lies to the right of travel. The route runs north, so the copy runs along
    // x = 25 with the same y values, vertex by vertex.
    const int copy = project.CopyRecord(set, 25, "", -1, -1);
    ASSERT_GT(copy, 0);
    const auto source = Vertices(set);
    const auto v = Vertices(copy);
    ASSERT_EQ(v.size(), source.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_NEAR(v[i].x, 25, 1e-9) << i; // east of northward travel
        EXPECT_NEAR(v[i].y, source[i].y, 1e-9) << i;
        // The kps are taken over from the source and not measured again along the copy.
        EXPECT_DOUBLE_EQ(v[i].kp, source[i].kp) << i;
        EXPECT_EQ(v[i].setrec, copy);
    }
}

TEST_F(DrawingSetsTest, RightAngleCornerMeetsAtTheMitrePointBothWays)
{
    // North then east: the inside of the turn is to the right.
    struct Case
    {
        double offset;
        Xy corner;
    };
    // The corner is where the two shifted lines meet. For 10 these are x = 10 and y = 100 - 10 =
    // 90; for -10 they are x = -10 and y = 110. No extra vertex may appear on the outside of the
    // turn.
    for (const Case c : {Case{10, {10, 90}}, Case{-10, {-10, 110}}}) {
        const std::int32_t set = Set({{0, 0}, {0, 100}, {100, 100}});
        const int copy = project.CopyRecord(set, c.offset, "", -1, -1);
        ASSERT_GT(copy, 0);
        const auto v = Vertices(copy);
        ASSERT_EQ(v.size(), 3u) << c.offset;
        EXPECT_NEAR(v[0].x, c.offset, 1e-9);
        EXPECT_NEAR(v[0].y, 0, 1e-9);
        EXPECT_NEAR(v[1].x, c.corner.x, 1e-9) << c.offset;
        EXPECT_NEAR(v[1].y, c.corner.y, 1e-9) << c.offset;
        EXPECT_NEAR(v[2].x, 100, 1e-9);
        EXPECT_NEAR(v[2].y, 100 - c.offset, 1e-9);
    }
}

TEST_F(DrawingSetsTest, InsideCopyDropsAShortPieceAndCarriesKpsNearSourceVertices)
{
    // North 100, a short diagonal, east 100; the inside is to the right.
    const std::vector<Xy> route{{0, 0}, {0, 100}, {2, 102}, {102, 102}};
    const std::int32_t wide = Set(route, "W");
    // Each 45 degree turn shortens the diagonal by about 0.41 times the offset. At offset 1 both
    // turns take 0.83 of its 2.83, so it survives and the copy has 4 vertices.
    const int kept = project.CopyRecord(wide, 1, "", -1, -1);
    ASSERT_GT(kept, 0);
    EXPECT_EQ(Vertices(kept).size(), 4u);

    const std::int32_t set = Set(route, "N");
    // At offset 10 the two turns would take 8.3 of 2.83, so the diagonal disappears. Its
    // neighbours then meet directly: x = 10 and y = 102 - 10 = 92, which is v[1].
    const int copy = project.CopyRecord(set, 10, "", -1, -1);
    ASSERT_GT(copy, 0);
    const auto v = Vertices(copy);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[1].x, 10, 1e-9);
    EXPECT_NEAR(v[1].y, 92, 1e-9);
    // The repair run by the copy measured the source again.
    const auto source = Vertices(set);
    EXPECT_DOUBLE_EQ(v[0].kp, source[0].kp);
    // Its bisector passes 1.4 m from source vertex 2.
    EXPECT_DOUBLE_EQ(v[1].kp, source[1].kp);
    // The copy has one vertex fewer, so its last one corresponds to source[3] and not to
    // source[2].
    EXPECT_DOUBLE_EQ(v[2].kp, source[3].kp);
    // Were these two kps equal, the comparisons above could not tell which source vertex a kp was
    // taken from.
    EXPECT_NE(source[1].kp, source[3].kp);
}

TEST_F(DrawingSetsTest, ArcCopiesAreConcentric)
{
    // Quarter circle of radius 100 about (100, 0), centre right of travel.
    const double h = 100.0 - 100.0 / std::sqrt(2.0);
    struct Case
    {
        double offset, radius;
    };
    for (const Case c : {Case{10, 90}, Case{-10, 110}}) {
        const std::int32_t set = Set({{0, 0}, {100 - 100 / std::sqrt(2.0), 100 / std::sqrt(2.0)}}, "ARC", {100, 0});
        (void)h;
        // The centre (100, 0) is to the right, so an offset of 10 moves towards it and gives
        // radius 100 - 10 = 90, while -10 gives 110. Both ends are then measured from that centre,
        // which shows that it has not moved.
        const int copy = project.CopyRecord(set, c.offset, "", -1, -1);
        ASSERT_GT(copy, 0);
        const auto v = Vertices(copy);
        ASSERT_EQ(v.size(), 2u);
        EXPECT_NEAR(v[0].radius1, c.radius, 1e-6) << c.offset;
        EXPECT_NEAR(std::hypot(v[0].x - 100, v[0].y), c.radius, 1e-6);
        EXPECT_NEAR(std::hypot(v[1].x - 100, v[1].y), c.radius, 1e-6);
    }
}

TEST_F(DrawingSetsTest, RemoveSmallSections)
{
    struct Case
    {
        std::vector<Xy> points;
        std::vector<double> keptY;
    };
    const Case cases[] = {
        {{{0, 0}, {0, 1}, {0, 50}, {0, 100}}, {0, 50, 100}},    // only 2 within
        {{{0, 0}, {0, 1}, {0, 2}, {0, 100}}, {0, 2, 100}},      // 2 and 3 within: 3 stays
        {{{0, 0}, {0, 50}, {0, 51}, {0, 52}}, {0, 50, 51, 52}}, // close at the end of the walk stay
    };
    for (const Case& c : cases) {
        const std::int32_t set = Set(c.points);
        // The result is true even for the third case, where nothing is removed. In the second, the
        // vertices at 1 and 2 both lie within 5 of the start, and the one at 2 remains to carry
        // the line on.
        EXPECT_TRUE(project.RemoveSmallSections(set, 5.0, -1, -1));
        std::vector<double> ys;
        for (const auto& v : Vertices(set))
            ys.push_back(v.y);
        EXPECT_EQ(ys, c.keptY);
    }
    const std::int32_t set = Set({{0, 0}, {0, 1}, {0, 2}});
    // The range 2 to 2 holds a single vertex and so no section to examine, which gives false.
    EXPECT_FALSE(project.RemoveSmallSections(set, 5.0, 2, 2));
}

TEST_F(DrawingSetsTest, ClosedListingListsOnlyClosedSetsOfSeveralSegments)
{
    const std::int32_t open = Set({{0, 0}, {100, 0}, {100, 100}}, "OPEN");
    const std::int32_t closed = Set({{0, 0}, {100, 0}, {100, 100}}, "CLOSED");
    ASSERT_TRUE(project.CloseSet(closed));
    CStringArray names;
    CDWordArray records;
    // Kind -3 narrows the listing to closed SETs. OPEN has the same points and also several
    // segments, so the closing made by CloseSet is all that sets the two apart.
    EXPECT_EQ(project.CollectRecordNames(names, records, -3, false), 1);
    ASSERT_EQ(names.GetSize(), 1);
    EXPECT_EQ(names[0], "CLOSED");
    (void)open;
}

} // namespace
