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
    std::set<std::int32_t> linked;
    int linkCalls = 0;
    int checkCalls = 0;
    int run = 0;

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
            const double pairs[4] = {0, double(run), 1, double(run)};
            std::int32_t record = 0;
            c.NewPlineRec(layer, 0, 2, pairs, record);
        }
        return 0;
    }
};

class DrawingTerrainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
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
    EXPECT_FALSE(project.GetDtmElevation(101, 20, 3, z, nullptr, nullptr, nullptr));
    EXPECT_EQ(z, 0.0) << "no elevation comes back as 0";
}

TEST_F(DrawingTerrainTest, ValidityIsCachedByTheLayerArgument)
{
    UseFake();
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
    double z = 1;
    EXPECT_FALSE(project.GetDtmElevation(0, 1, 1, z, nullptr, nullptr, nullptr));
    EXPECT_EQ(z, 0.0);
}

} // namespace
