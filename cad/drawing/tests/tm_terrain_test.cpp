/*
 * Tests how CTMProjectFile links terrain layers, draws contours, reads heights and edges, gathers
 * profiles and stores grid settings. FakeTerrain answers from a set of linked layers and draws its
 * contours and profiles as PLINE records, which the tests then look for in the engine's model. The
 * project starts without a provider, so a test that wants terrain calls UseFake first; the others
 * check the failure path or need no terrain. A test steers the fake through its public fields and
 * reads its counters to see whether the project asked it at all.
 */
#include "cad/drawing/drawing_messages.h"
#include "cad/drawing/tm_project_file.h"
#include "core/vlog.h"

#include <gtest/gtest.h>

namespace {

namespace de = Vyk::drawing_engine;

// A terrain model of one triangle (0,0)-(10,0)-(0,10) on the layers it links,
// with z = x + y; contours are two PLINEs per run on the contour layer.
struct FakeTerrain : de::TerrainProvider
{
    // Layers that count as having a terrain model. DtmLink adds to the set, and tests also insert
    // into it directly to get a linked layer without raising linkCalls.
    std::set<std::int32_t> linked;
    int linkCalls = 0;
    int checkCalls = 0;
    // Counts contour runs from 1, because GenerateContours raises it before drawing; it becomes
    // the y of that run's lines.
    int run = 0;

    // The answer travels in state while the return value stays 0, so an unlinked layer is an
    // ordinary result here and not an error.
    std::int32_t CheckDtm(const de::Context&, std::int32_t layer, std::int32_t&, std::int32_t&, std::int32_t&,
                          std::int32_t& state) override
    {
        ++checkCalls;
        state = linked.count(layer) ? 1 : 0;
        return 0;
    }
    std::int32_t DtmLink(de::Context&, std::int32_t layer, std::int32_t& dtm) override
    {
        ++linkCalls;
        linked.insert(layer);
        dtm = 100 + layer;
        return 0;
    }
    // The layer or model argument is ignored, so heights work with nothing linked. The triangle's
    // edges count as inside: (10, 0) gives 10, while (20, 3) fails x + y <= 10 and gives
    // kNoElevation. The return value is 0 in both cases; only found and z tell them apart.
    std::int32_t GetDtmElevation(const de::Context&, std::int32_t, double x, double y, std::int32_t& t1,
                                 std::int32_t& t2, std::int32_t& t3, std::int32_t&, std::int32_t& found,
                                 double& z) override
    {
        found = x >= 0 && y >= 0 && x + y <= 10 ? 1 : 0;
        z = found ? x + y : de::kNoElevation;
        t1 = 1, t2 = 2, t3 = 3;
        return 0;
    }
    std::int32_t GenerateContours(de::Context& c, std::int32_t, std::int32_t, std::int32_t layer, std::int32_t) override
    {
        ++run;
        for (int i = 0; i < 2; ++i) {
            // Both lines of a run get the same points, (0, run) and (1, run), so the second
            // coordinate of a record tells which run drew it.
            const double pairs[4] = {0, double(run), 1, double(run)};
            std::int32_t record = 0;
            c.NewPlineRec(layer, 0, 2, pairs, record);
        }
        return 0;
    }
    // Writes result even for an unlinked layer; only the return value reports the failure. The sum
    // keeps the arguments apart: layer 1 with value 5 gives 15, while swapped arguments would give
    // 51.
    std::int32_t DtmEdge(de::Context&, std::int32_t layer, std::int32_t value, std::int32_t& result) override
    {
        result = layer * 10 + value;
        return linked.count(layer) ? 0 : de::kNoTerrainModels;
    }
    // Draws profileLines PLINEs of three points along the line, selected;
    // failProfile answers -1 and draws nothing.
    std::int32_t QuickProfile(de::Context& c, std::int32_t, std::string_view, double x1, double y1, double x2,
                              double y2, std::int32_t&, std::int32_t& n, double&) override
    {
        if (failProfile)
            return -1;
        for (int i = 0; i < profileLines; ++i) {
            const double pairs[6] = {x1, y1 + i, (x1 + x2) / 2, (y1 + y2) / 2 + i, x2, y2 + i};
            std::int32_t record = 0;
            c.NewPlineRec(0, 0, 3, pairs, record);
            c.SetRecInfo(record, 0x80, 1);
        }
        n = profileLines;
        return 0;
    }
    // Zero is a valid setting: the profile then succeeds with n = 0 and draws nothing, which is a
    // different case from failProfile.
    int profileLines = 2;
    bool failProfile = false;
};

class DrawingTerrainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Message texts are collected in boxes for the tests to read. The handler captures this,
        // so TearDown has to remove it before the fixture is destroyed.
        VLog::SetMessageBoxHandler(
            [this](const std::string&, const std::string& text, unsigned) { boxes.push_back(text); });
        VLog::EnableMessageBoxes(true);
    }
    void TearDown() override
    {
        VLog::EnableMessageBoxes(false);
        VLog::SetMessageBoxHandler(nullptr);
    }
    void UseFake() { project.Engine().SetTerrainProvider(fake); }

    CTMProjectFile project{nullptr, false, false, true};
    std::shared_ptr<FakeTerrain> fake = std::make_shared<FakeTerrain>();
    std::vector<std::string> boxes;
};

// The project checks a layer before linking it, so linkCalls rises only for layer 0, which was not
// in the fake's set.
TEST_F(DrawingTerrainTest, LinkingALayerAlreadyValidMakesNoLinkCall)
{
    UseFake();
    fake->linked.insert(1);
    EXPECT_TRUE(project.LinkDtmLayer(1));
    EXPECT_EQ(fake->linkCalls, 0);
    EXPECT_TRUE(project.LinkDtmLayer(0));
    EXPECT_EQ(fake->linkCalls, 1);
    EXPECT_TRUE(project.IsDtmLayerLinked(0));
}

TEST_F(DrawingTerrainTest, ContoursTwiceLeaveOneContourLayerWithTheSecondRun)
{
    UseFake();
    ASSERT_TRUE(project.GenerateContours(0, 1, 2, 0.5, 5));
    ASSERT_TRUE(project.GenerateContours(0, 1, 2, 0.5, 5));
    int contourLayers = 0;
    for (int l = 0; l < project.GetLayerCount(); ++l)
        contourLayers += project.GetLayerName(l) == "CONT";
    EXPECT_EQ(contourLayers, 1);
    const int cont = project.GetLayerIndex("CONT");
    int onCont = 0;
    // Deleted records stay in the model's list with kind kDeleted, so they must be skipped for the
    // count to cover live contours only. Two runs draw four lines, and the two from run 1, with y
    // = 1, must be gone.
    for (const de::Record& r : project.Engine().Model().records) {
        if (r.kind != de::kDeleted && r.layer == cont) {
            ++onCont;
            EXPECT_EQ(r.coords[1], 2.0) << "only the second run's contours";
        }
    }
    EXPECT_EQ(onCont, 2);
    double first = 0, third = 0;
    EXPECT_EQ(project.GetContourValues(first, third), 0);
    EXPECT_EQ(first, 0.5);
    EXPECT_EQ(third, 5.0);
}

TEST_F(DrawingTerrainTest, HeightsInsideAndOutsideTheTriangulation)
{
    UseFake();
    double z = -1;
    std::int32_t p1 = 0, p2 = 0, p3 = 0;
    EXPECT_TRUE(project.GetDtmElevation(101, 2, 3, z, &p1, &p2, &p3));
    EXPECT_EQ(z, 5.0);
    EXPECT_EQ(p3, 3);
    // The null pointers show that the three point numbers are optional outputs.
    EXPECT_FALSE(project.GetDtmElevation(101, 20, 3, z, nullptr, nullptr, nullptr));
    EXPECT_EQ(z, 0.0) << "no elevation comes back as 0";
}

TEST_F(DrawingTerrainTest, ValidityIsCachedByTheLayerArgument)
{
    UseFake();
    // The starting current layer has to be other than 0, or the last check would find layer 0
    // linked. The cache is keyed by the argument as passed, so -1 keeps the old layer's answer
    // after the current layer changes.
    fake->linked.insert(project.GetCurrentLayerIndex());
    EXPECT_TRUE(project.IsDtmLayerValid(-1));
    const int calls = fake->checkCalls;
    project.SetCurrentLayerIndex(0);
    EXPECT_TRUE(project.IsDtmLayerValid(-1)) << "from the cache entry -1";
    EXPECT_EQ(fake->checkCalls, calls);
    EXPECT_FALSE(project.IsDtmLayerValid(0));
}

TEST_F(DrawingTerrainTest, WithoutAProviderThereAreNoTerrainModels)
{
    for (int l = 0; l < project.GetLayerCount(); ++l)
        EXPECT_FALSE(project.IsDtmLayerValid(l));
    EXPECT_FALSE(project.LinkDtmLayer(1));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "Could not link DTM layer " + std::string(project.GetLayerName(1).GetString()));
    EXPECT_FALSE(project.GenerateContours(0, 1, 2, 0.5, 5));
    EXPECT_EQ(project.GetLastStatus(), de::kNoTerrainModels);
    // Starts at 1 so that the 0 checked below must have been written by the failed call.
    double z = 1;
    EXPECT_FALSE(project.GetDtmElevation(0, 1, 1, z, nullptr, nullptr, nullptr));
    EXPECT_EQ(z, 0.0);
}

TEST_F(DrawingTerrainTest, EdgeOfALinkedLayerAndOfNone)
{
    UseFake();
    fake->linked.insert(1);
    std::int32_t result = 0;
    EXPECT_TRUE(project.ComputeDtmEdge(1, 5, &result));
    EXPECT_EQ(result, 15);
    EXPECT_TRUE(project.ComputeDtmEdge(1, 5, nullptr)) << "the result may be left out";
    EXPECT_FALSE(project.ComputeDtmEdge(0, 5, &result));
    EXPECT_EQ(project.GetLastStatus(), de::kNoTerrainModels);
}

// The profile methods over one drawing that already holds a selected PLINE of
// its own, which no profile may read or delete.
TEST_F(DrawingTerrainTest, ProfilesReadAndDeleteOnlyTheirOwnLines)
{
    UseFake();
    const double own[4] = {50, 50, 60, 60};
    std::int32_t mine = 0;
    ASSERT_EQ(project.Engine().NewPlineRec(0, 0, 2, own, mine), 0);
    ASSERT_EQ(project.Engine().SetRecInfo(mine, 0x80, 1), 0);
    // Counts live records numbered after the test's own PLINE. The upper bound is inclusive, and
    // ValidRec answers 0 for a record that still exists.
    const auto liveProfileLines = [&] {
        int n = 0;
        for (std::int32_t r = mine + 1; r <= project.GetObjectCount(); ++r)
            n += project.Engine().ValidRec(r, 0) == 0;
        return n;
    };

    // One row per method and line count, so that the methods pass through the same checks. Two
    // lines of three points give 6 entries; with no lines the expected 1 is the size of the list
    // the request starts with. Only the return value differs then: true for
    // GetQuickProfileSelected, false for GetQuickProfilePoints.
    struct Case
    {
        const char* name;
        bool (CTMProjectFile::*method)(TMProfileRequest&);
        int lines;
        bool expected;
        std::size_t points; // entries after the call
    };
    const Case cases[] = {
        {"GetQuickProfile", &CTMProjectFile::GetQuickProfile, 2, true, 6},
        {"GetQuickProfileSelected", &CTMProjectFile::GetQuickProfileSelected, 2, true, 6},
        {"GetQuickProfileSelected none", &CTMProjectFile::GetQuickProfileSelected, 0, true, 1},
        {"GetQuickProfilePoints", &CTMProjectFile::GetQuickProfilePoints, 2, true, 6},
        {"GetQuickProfilePoints none", &CTMProjectFile::GetQuickProfilePoints, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake->profileLines = c.lines;
        // Starts with one marker entry for record 99, so the checks can tell whether the call
        // replaced the list.
        TMProfileRequest request{0, 0, 10, 0, {{99, 1, -1, -1}}};
        EXPECT_EQ((project.*c.method)(request), c.expected);
        EXPECT_EQ(request.points.size(), c.points);
        if (c.lines > 0) {
            EXPECT_NE(request.points.front().record, 99) << "the old entries were cleared";
            // Point indexes count from 1 within each line, so the last entry of a three-point line
            // has index 3.
            EXPECT_EQ(request.points.back().index, 3);
            EXPECT_DOUBLE_EQ(request.points.back().x, 10.0);
        }
        EXPECT_EQ(liveProfileLines(), 0) << "the profile lines are gone";
        EXPECT_EQ(project.Engine().ValidRec(mine, 0), 0) << "the drawing's own PLINE stays";
    }

    fake->profileLines = 2;
    fake->failProfile = true;
    TMProfileRequest untouched{0, 0, 10, 0, {{99, 1, -1, -1}}};
    EXPECT_FALSE(project.GetQuickProfile(untouched));
    EXPECT_FALSE(project.GetQuickProfileSelected(untouched));
    EXPECT_FALSE(project.GetQuickProfilePoints(untouched));
    EXPECT_EQ(untouched.points.size(), 1u) << "a failed profile leaves the entries";
    EXPECT_TRUE(project.GetQuickProfiles(0, 0, 10, 0).empty());

    fake->failProfile = false;
    fake->profileLines = 3;
    const std::vector<TMProfileRequest> profiles = project.GetQuickProfiles(0, 0, 10, 4);
    ASSERT_EQ(profiles.size(), 3u);
    // Each drawn line becomes a request of its own, with all its points from one record. The
    // fake's lines end at y = 4, 5 and 6, yet endY is 4 in each request, so it holds the requested
    // end and not the drawn one.
    for (const TMProfileRequest& p : profiles) {
        EXPECT_EQ(p.endY, 4.0);
        ASSERT_EQ(p.points.size(), 3u);
        EXPECT_EQ(p.points[0].record, p.points[2].record);
    }
    EXPECT_EQ(liveProfileLines(), 0);
    EXPECT_EQ(project.Engine().ValidRec(mine, 0), 0);
}

TEST_F(DrawingTerrainTest, ProfilesWithoutTerrainModelsFail)
{
    TMProfileRequest request{0, 0, 10, 0, {}};
    EXPECT_FALSE(project.GetQuickProfile(request));
    EXPECT_FALSE(project.GetQuickProfilePoints(request));
    EXPECT_TRUE(project.GetQuickProfiles(0, 0, 1, 1).empty());
    EXPECT_TRUE(request.points.empty());
}

TEST_F(DrawingTerrainTest, GridSettingsKeepTheValuesTheyDoNotName)
{
    de::GridSettings stored{};
    // Six distinct values show which slots the project's calls reach: the four doubles map to
    // slots 0, 1, 4 and 5. Slots 2 and 3 can only be seen through the engine, and must still hold
    // 3 and 4 after the project writes 10, 20, 50 and 60.
    stored.values = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(project.Engine().SetGridSettings(project.GetViewIndex(), stored), 0);
    bool on = true;
    double a = 0, b = 0, c = 0, d = 0;
    project.GetGridSettings(on, a, b, c, d);
    EXPECT_FALSE(on);
    EXPECT_EQ((std::array<double, 4>{a, b, c, d}), (std::array<double, 4>{1, 2, 5, 6}));
    EXPECT_EQ(project.SetGridSettings(true, 10, 20, 50, 60), 0);
    de::GridSettings now{};
    ASSERT_EQ(project.Engine().GetGridSettings(project.GetViewIndex(), now), 0);
    EXPECT_EQ(now.values, (std::array<double, 6>{10, 20, 3, 4, 50, 60}));
    EXPECT_EQ(now.state, 1);
    project.GetGridSettings(on, a, b, c, d);
    EXPECT_TRUE(on);
}

} // namespace
