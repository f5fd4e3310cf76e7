/*
 * Checks the grid5 model from the bottom up: type widths, boxes, record layouts, the sparse
 * matrix, partitions, the cache and the georeference record. The parts build on each other: the
 * container keeps one matrix per level and divides tile numbers by that level's scale, and the
 * extent functions turn the same tile numbers into coordinates. Tile 32768 lies at the origin on
 * both axes, and a level 0 tile is 128 cells wide. Each test builds its own objects, so the tests
 * do not depend on their order.
 */
#include "server_results/grid5/georef_record.h"
#include "server_results/grid5/grid.h"
#include "server_results/grid5/grid_partition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

namespace grid5_model_test {

using namespace Vyk::Grid5;

constexpr double kBig = std::numeric_limits<double>::max();

TEST(Grid5Types, TypeWidthsAndLevelScales)
{
    // Indexed by code - 1: code 10 must give widths[9] = 4 and code 11 widths[10] = 8.
    const int widths[] = {1, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8};
    for (int code = 1; code <= 11; ++code)
        EXPECT_EQ(TypeWidth(code), widths[code - 1]) << code;
    for (int code : {0, 12, -1, 1000})
        EXPECT_EQ(TypeWidth(code), -1) << code;
    EXPECT_EQ(LevelScale(0), 1);
    EXPECT_EQ(LevelScale(7), 128);
    // Levels outside 0 to 7 fall back to 1, so dividing by the scale stays defined.
    EXPECT_EQ(LevelScale(8), 1);
    EXPECT_EQ(LevelScale(-1), 1);
}

TEST(Grid5Types, MakeBoxOrdersAndEmptiesOnNaN)
{
    const grid_box box = MakeBox(3.0, 1.0, -2.0, 5.0);
    EXPECT_EQ(box.x.min, 1.0);
    EXPECT_EQ(box.x.max, 3.0);
    EXPECT_EQ(box.y.min, -2.0);
    EXPECT_EQ(box.y.max, 5.0);
    // A NaN empties just its own axis: min becomes the largest double and max its negative, so min
    // > max.
    const grid_box withNaN = MakeBox(std::nan(""), 1.0, 0.0, 1.0);
    EXPECT_EQ(withNaN.x.min, 1.7976931348623157e308);
    EXPECT_EQ(withNaN.x.max, -1.7976931348623157e308);
    EXPECT_TRUE(withNaN.x.IsEmpty());
    EXPECT_FALSE(withNaN.y.IsEmpty());
}

TEST(Grid5Types, GridExtentOfBoundsAndOfZeroCellSize)
{
    grid_geometry g;
    g.x0 = 100.0;
    g.y0 = 200.0;
    g.cellSize = 0.5;
    grid_box box = GridExtent(g);
    EXPECT_EQ(box.x.min, 100.0);
    EXPECT_EQ(box.x.max, 100.0 + 128 * 0.5);
    EXPECT_EQ(box.y.min, 200.0);
    EXPECT_EQ(box.y.max, 200.0 + 128 * 0.5);
    // Column 32766 lies two tiles left of 32768, so the minimum moves by 2 * 128 = 256 cells, from
    // 100 to -28.
    g.minColumn = 32766;
    box = GridExtent(g);
    EXPECT_EQ(box.x.min, 100.0 - 256 * 0.5);
    // A zero cell size collapses the box to a point one unit below the origin on both axes.
    g.cellSize = 0.0;
    box = GridExtent(g);
    EXPECT_EQ(box.x.min, 99.0);
    EXPECT_EQ(box.x.max, 99.0);
    EXPECT_EQ(box.y.min, 199.0);
    EXPECT_EQ(box.y.max, 199.0);
}

TEST(Grid5Configuration, OffsetsFollowThePropertyOrder)
{
    grid_cell_configuration c(1, 0, "c");
    const int types[] = {1, 4, 10, 11};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(c.AddProperty(i + 1, "p", types[i]));
    // Running sums of the widths 1, 2, 4 and 8 without alignment padding: 1 + 2 = 3, 3 + 4 = 7,
    // and the record ends at 7 + 8 = 15.
    const int offsets[] = {0, 1, 3, 7};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.Properties()[static_cast<std::size_t>(i)].offset, offsets[i]);
    EXPECT_EQ(c.RecordSize(), 15);
    EXPECT_EQ(c.PropertyCount(), 4);
    EXPECT_EQ(c.OffsetOf(3), 3);
    EXPECT_EQ(c.OffsetOf(99), -1);
}

TEST(Grid5Configuration, SameIdWithAnotherTypeIsAcceptedButNotTwice)
{
    grid_cell_configuration c(1, 0, "c");
    EXPECT_TRUE(c.AddProperty(5, "a", 10));
    // A duplicate is the pair of id and type, not the id alone. This entry takes bytes 4 to 11,
    // and OffsetOf(5) returns the later entry's offset.
    EXPECT_TRUE(c.AddProperty(5, "b", 11));
    EXPECT_EQ(c.RecordSize(), 12);
    EXPECT_EQ(c.OffsetOf(5), 4);
    EXPECT_FALSE(c.AddProperty(5, "c", 10));
    EXPECT_EQ(c.PropertyCount(), 2);
    EXPECT_EQ(c.RecordSize(), 12);
}

TEST(Grid5Configuration, ThirtyThirdPropertyAndWidthlessTypesAreRefused)
{
    grid_cell_configuration c(1, 0, "c");
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(c.AddProperty(i, "p", 1));
    EXPECT_FALSE(c.AddProperty(32, "p", 1));
    EXPECT_EQ(c.PropertyCount(), 32);

    grid_cell_configuration d(2, 0, "d");
    ASSERT_TRUE(d.AddProperty(1, "p", 6));
    for (int code : {0, 12, -3}) {
        // A refusal must leave count and size alone, or the offsets of later properties would
        // shift.
        EXPECT_FALSE(d.AddProperty(2, "bad", code)) << code;
        EXPECT_EQ(d.PropertyCount(), 1);
        EXPECT_EQ(d.RecordSize(), 4);
    }
}

TEST(Grid5SparseMatrix, InitGivesTheLevelShapes)
{
    struct shape
    {
        std::int32_t size;
        std::int32_t fanout;
        std::int32_t leaf;
    };
    // Depth 4 means three fan-out levels and a leaf, which multiply back to the size: 16 * 16 * 16
    // * 8 = 32768 and 4 * 4 * 4 * 8 = 512.
    for (const shape& s : {shape{65536, 16, 16}, shape{32768, 16, 8}, shape{512, 4, 8}}) {
        grid_sparse_matrix m;
        ASSERT_TRUE(m.Init(s.size, s.size, 4, -1)) << s.size;
        EXPECT_EQ(m.FanoutColumns(), s.fanout) << s.size;
        EXPECT_EQ(m.FanoutRows(), s.fanout) << s.size;
        EXPECT_EQ(m.LeafWidth(), s.leaf) << s.size;
        EXPECT_EQ(m.LeafHeight(), s.leaf) << s.size;
        // Init allocates just the root, one pointer per child; Set adds the lower nodes.
        EXPECT_EQ(m.BytesAllocated(), static_cast<std::int64_t>(sizeof(void*)) * s.fanout * s.fanout);
    }
    grid_sparse_matrix m;
    EXPECT_FALSE(m.Init(65536, 65536, 1, -1));
    EXPECT_FALSE(m.Init(1, 65536, 4, -1));
    EXPECT_FALSE(m.Init(8, 8, 4, -1)); // log2(8) = 3 < depth
}

TEST(Grid5SparseMatrix, GetSetAndCount)
{
    grid_sparse_matrix m;
    ASSERT_TRUE(m.Init(65536, 65536, 4, -1));
    // Reading outside the matrix gives the same -1 as an empty cell, so Get cannot tell them
    // apart; Set returns false instead.
    EXPECT_EQ(m.Get(65536, 0), -1);
    EXPECT_EQ(m.Get(0, 65536), -1);
    EXPECT_EQ(m.Get(-1, 0), -1);
    EXPECT_EQ(m.Get(1234, 4321), -1);
    EXPECT_FALSE(m.Set(65536, 0, 5));
    ASSERT_TRUE(m.Set(1234, 4321, 7));
    EXPECT_EQ(m.Get(1234, 4321), 7);
    EXPECT_EQ(m.Get(1235, 4321), -1);
    EXPECT_EQ(m.Count(), 1);
    const std::int64_t bytes = m.BytesAllocated();
    EXPECT_GT(bytes, static_cast<std::int64_t>(sizeof(void*)) * 256);
    ASSERT_TRUE(m.Set(1234, 4321, 8));
    EXPECT_EQ(m.Count(), 1);
    // Storing the empty value removes the entry but keeps its nodes allocated. Clear releases
    // them, root included, and Get must still answer -1.
    ASSERT_TRUE(m.Set(1234, 4321, -1));
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.BytesAllocated(), bytes);
    m.Clear();
    EXPECT_EQ(m.Get(1234, 4321), -1);
    EXPECT_EQ(m.BytesAllocated(), 0);
}

TEST(Grid5SparseMatrix, RandomUseAgreesWithAMap)
{
    grid_sparse_matrix m;
    ASSERT_TRUE(m.Init(65536, 65536, 4, -1));
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> reference;
    std::mt19937 random(23);
    // Clustered coordinates so that values are overwritten and read back.
    std::uniform_int_distribution<std::int32_t> coordinate(30000, 30300);
    std::uniform_int_distribution<std::int32_t> value(-1, 50);
    std::uniform_int_distribution<int> action(0, 1);
    for (int i = 0; i < 100000; ++i) {
        const std::int32_t c = coordinate(random);
        const std::int32_t r = coordinate(random);
        if (action(random) == 0) {
            const std::int32_t v = value(random);
            ASSERT_TRUE(m.Set(c, r, v));
            // The map holds just the non-empty cells, so -1 erases the key; otherwise its size
            // could not match Count.
            if (v == -1)
                reference.erase({c, r});
            else
                reference[{c, r}] = v;
        } else {
            const auto found = reference.find({c, r});
            ASSERT_EQ(m.Get(c, r), found == reference.end() ? -1 : found->second);
        }
    }
    EXPECT_EQ(m.Count(), static_cast<std::int32_t>(reference.size()));
}

std::unique_ptr<grid_partition> Partition(std::int32_t column, std::int32_t row, int level)
{
    auto p = std::make_unique<grid_partition>();
    p->column = column;
    p->row = row;
    p->level = level;
    return p;
}

TEST(Grid5PartitionContainer, SecondPartitionOfATileIsChained)
{
    grid_partition_container c;
    ASSERT_TRUE(c.Insert(Partition(40000, 41000, 2)));
    ASSERT_TRUE(c.Insert(Partition(40001, 41002, 2))); // the same tile at level 2
    ASSERT_EQ(c.Partitions().size(), 2u);
    // Level 2 divides by 4, so 40000 and 40001 both give 10000, and 41000 and 41002 both give
    // 10250. The matrix keeps the first partition's index; the second is reached through next.
    EXPECT_EQ(c.Matrix(2).Get(10000, 10250), 0);
    EXPECT_EQ(c.Partitions()[0]->next, c.Partitions()[1].get());
    EXPECT_EQ(c.Partitions()[1]->previous, c.Partitions()[0].get());
    ASSERT_TRUE(c.Insert(Partition(40000, 41000, 0)));
    EXPECT_EQ(c.Matrix(0).Get(40000, 41000), 2);
    EXPECT_EQ(c.Partitions()[2]->previous, nullptr);
}

TEST(Grid5PartitionContainer, RefusesNullAndLevelsOutsideTheIndex)
{
    grid_partition_container c;
    EXPECT_FALSE(c.Insert(nullptr));
    EXPECT_FALSE(c.Insert(Partition(100, 100, 8)));
    EXPECT_FALSE(c.Insert(Partition(100, 100, -1)));
    EXPECT_FALSE(c.Insert(Partition(-5, 100, 0)));
    EXPECT_TRUE(c.Partitions().empty());
}

TEST(Grid5Partition, ChainedPartitionCannotChainOthers)
{
    grid_partition a, b, c;
    ASSERT_TRUE(a.Chain(&b));
    // b is already in a's chain and may not head another. Chaining c to a appends it at the tail,
    // behind b.
    EXPECT_FALSE(b.Chain(&c));
    ASSERT_TRUE(a.Chain(&c));
    EXPECT_EQ(b.next, &c);
    EXPECT_EQ(c.previous, &b);
}

TEST(Grid5Partition, ExtentSnapsToTheLevel)
{
    // Level 1 tiles span 2 * 128 cells. Column 32767 snaps down to 32766, two below 32768, so the
    // box starts 256 cells left of 10, at -502.
    grid_box box = PartitionExtent(1, 32767, 32768, 10.0, 20.0, 2.0);
    EXPECT_EQ(box.x.min, 10.0 - 256 * 2.0);
    EXPECT_EQ(box.x.max - box.x.min, 256 * 2.0);
    EXPECT_EQ(box.y.min, 20.0);
    box = PartitionExtent(0, 32770, 32768, 0.0, 0.0, 1.0);
    EXPECT_EQ(box.x.min, 256.0);
    EXPECT_EQ(box.x.max, 384.0);
    box = PartitionExtent(3, 32770, 32768, 0.0, 0.0, 0.0);
    EXPECT_EQ(box.x.min, -1.0);
    EXPECT_EQ(box.y.min, -1.0);
    // Level 9 is out of range, so column 40000 has no effect: the box starts one unit below the
    // origin and is 128 cells wide.
    box = PartitionExtent(9, 40000, 40000, 0.0, 0.0, 1.0);
    EXPECT_EQ(box.x.min, -1.0);
    EXPECT_EQ(box.x.max, 127.0);
}

TEST(Grid5Cache, FlushAllAndClearOnEmptyLevels)
{
    grid_cache cache;
    // Set by hand, so that the 0 after Clear shows a reset and not just the initial state.
    cache.counters[3] = 5;
    cache.FlushAll();
    EXPECT_EQ(cache.levels.size(), 8u);
    cache.Clear();
    EXPECT_EQ(cache.counters[3], 0);
    EXPECT_EQ(cache.limits[0], 128);
    EXPECT_EQ(cache.limits[7], 1);
}

TEST(GeorefRecord, VersionTwoRoundTrips)
{
    Vyk::GeorefRecord r;
    r.x = {1.0, 2.0};
    r.y = {3.0, 4.0};
    r.z = {-5.0, 6.0};
    r.crsText = "0123456789";
    const std::vector<std::uint8_t> bytes = r.Write();
    ASSERT_EQ(bytes.size(), 168u);
    EXPECT_EQ(r.Size(), 168);
    double again = 0;
    // z.min is the fifth double of a box, 4 * 8 = 32 bytes in. memcpy avoids reading a double
    // through a byte pointer.
    std::memcpy(&again, bytes.data() + 80 + 32, 8);
    EXPECT_EQ(again, -5.0); // the box is written twice
    Vyk::GeorefRecord back;
    ASSERT_TRUE(back.Read(bytes.data(), bytes.size(), 2));
    EXPECT_EQ(back.x.min, 1.0);
    EXPECT_EQ(back.y.max, 4.0);
    EXPECT_EQ(back.z.min, -5.0);
    EXPECT_EQ(back.crsText, "0123456789");
}

TEST(GeorefRecord, ReadsOlderVersionsAndRefusesDamage)
{
    Vyk::GeorefRecord r;
    r.crsText = "PROJCS";
    std::vector<std::uint8_t> bytes = r.Write();
    for (int version : {0, 1}) {
        Vyk::GeorefRecord back;
        EXPECT_TRUE(back.Read(bytes.data(), bytes.size(), version)) << version;
        EXPECT_EQ(back.crsText, "PROJCS");
    }
    Vyk::GeorefRecord back;
    EXPECT_FALSE(back.Read(bytes.data(), bytes.size(), 3));
    // A record is 158 bytes plus its text (168 with ten characters above), so 157 bytes cannot
    // hold even the fixed part.
    EXPECT_FALSE(back.Read(bytes.data(), 157, 2));
    bytes[154] = 7; // text length beyond the payload
    EXPECT_FALSE(back.Read(bytes.data(), bytes.size(), 2));
    EXPECT_TRUE(back.crsText.empty());
}

} // namespace grid5_model_test
