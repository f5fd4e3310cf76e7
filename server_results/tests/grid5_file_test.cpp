/*
 * Checks opening, reading and rewriting of ".statgrid" surface files, both plain ones and
 * containers made of numbered objects. The writer helpers lay out a small file in a fresh folder,
 * a test may then damage or patch its bytes, and grid, grid_file or grid_partition works on the
 * result. In a container, object 1501 holds the metadata and 15000 the georeference; Objects and
 * ReadMetadata walk the file on their own, so what was written is not judged by the grid alone. A
 * file of the wrong structure makes Open return false, while properties that are not JSON raise a
 * parse error. The last tests cover load_statgrid, which looks for the grid beside an old ".grd"
 * surface.
 */
#include "server_results/grid5/grid.h"
#include "server_results/tests/statgrid_test_writer.h"

#include "core/json_wrapper.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <map>

namespace grid5_file_test {

namespace sw = statgrid_test_writer;
using Vyk::Grid5::grid;

// Gives each test a folder of its own, so file names may repeat between tests. The locals of a
// test body, open grids among them, are destroyed before TearDown removes the folder.
class Grid5Files : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // unique_path replaces each percent sign with a random hexadecimal digit, which keeps test
        // runs at the same time apart.
        m_dir = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-grid5-%%%%-%%%%");
        boost::filesystem::create_directories(m_dir);
    }
    void TearDown() override { boost::filesystem::remove_all(m_dir); }

    boost::filesystem::path Path(const char* name) const { return m_dir / name; }
    static std::u16string Wide(const boost::filesystem::path& p)
    {
        const std::string s = p.string();
        // Each byte becomes one char16_t, which gives the same name for ASCII paths.
        return std::u16string(s.begin(), s.end());
    }

    boost::filesystem::path m_dir;
};

// A properties text of exactly size bytes.
std::string PaddedProperties(std::size_t size)
{
    const std::string head = R"({"Version":20230101,"Layers":{"1":{"type":0}},"pad":")";
    // The 2 stands for the closing quote and brace. The head has 53 characters, so size 100 gets
    // 45 fill characters; size must be at least 55, as the subtraction is unsigned and would wrap.
    return head + std::string(size - head.size() - 2, 'x') + "\"}";
}

struct object_seen
{
    int id;
    std::int64_t size;
    // Position of the payload, just behind the object's 32-byte header; tests subtract 32 to get
    // back to the header.
    std::int64_t start;
};

// The top-level objects of a container file (wrapper payloads skipped whole).
std::vector<object_seen> Objects(const boost::filesystem::path& path)
{
    Vyk::XbcContainer x;
    std::vector<object_seen> seen;
    // A file that does not open or has no valid header gives an empty list, so callers check the
    // list's size before they index it.
    if (x.OpenWithFlags(path, std::ios_base::in | std::ios_base::binary) != 0 || x.ReadHeader() != 0)
        return seen;
    for (;;) {
        std::int64_t size = 0;
        const int id = x.ReadObjectHeader(&size);
        if (id == -1)
            break;
        // The end record is added before the loop stops, so it counts as an object: four objects
        // and the end make five.
        seen.push_back({id, size, x.Tell()});
        if (id == Vyk::xbc_end_record_id)
            break;
        // The position is just behind the header here, so adding the payload size leads to the
        // next header.
        x.Seek(x.Tell() + size);
    }
    return seen;
}

TEST_F(Grid5Files, PlainFileGetsDefaultPropertiesAndItsGeometry)
{
    sw::grid_layout layout;
    layout.x0 = 5.5;
    layout.y0 = -7.25;
    layout.cellSize = 0.5;
    sw::WritePlain(Path("plain.statgrid"), layout);
    grid g;
    ASSERT_TRUE(g.Open(Wide(Path("plain.statgrid")), true));
    EXPECT_FALSE(g.File()->IsContainer());
    EXPECT_EQ(g.File()->RegionStart(), 0);
    EXPECT_EQ(g.Geometry().x0, 5.5);
    EXPECT_EQ(g.Geometry().y0, -7.25);
    EXPECT_EQ(g.Geometry().cellSize, 0.5);
    // Through a const reference, a missing member reads as null; on a non-const value, operator[]
    // would add it to the properties.
    const ::Json::Value& p = g.Properties();
    EXPECT_EQ(p["Version"].asInt(), 20230101);
    const ::Json::Value& il = p["Layers"]["1"]["IlluminationV5"];
    EXPECT_EQ(il["type"].asString(), "Precomputed");
    // This is 0.2 as a float widened to double, so the default is compared exactly and not as 0.2.
    EXPECT_EQ(il["ambient"].asDouble(), 0.20000000298023224);
    EXPECT_TRUE(il["isIllumDirty"].asBool());
    EXPECT_EQ(p["PopulatedArea"]["rows"].asInt(), -1);
    EXPECT_TRUE(g.HasLayer(1));
    EXPECT_TRUE(g.HasCellConfiguration(1));
    EXPECT_FALSE(g.IsEmpty());
    EXPECT_TRUE(g.GetGeorefText().empty());
}

TEST_F(Grid5Files, ContainersWithAndWithoutWrapperOpen)
{
    // The first order has no wrapper; the others put one of three wrapper ids in front. The rest
    // of the sequence is the same, and so are the results expected of the grid.
    const std::vector<std::vector<int>> orders = {{1500, 1501, 15000, 999999999},
                                                  {10635, 1500, 1501, 15000, 999999999},
                                                  {10645, 1500, 1501, 15000, 999999999},
                                                  {10650, 1500, 1501, 15000, 999999999}};
    for (const std::vector<int>& order : orders) {
        SCOPED_TRACE(order.front());
        sw::container_layout c;
        c.objects = order;
        sw::WriteContainer(Path("c.statgrid"), sw::grid_layout{}, c);
        grid g;
        ASSERT_TRUE(g.Open(Wide(Path("c.statgrid")), true));
        EXPECT_TRUE(g.File()->IsContainer());
        // The end record directly follows the georeference, so there is nothing to remember and
        // the position is -1.
        EXPECT_EQ(g.TrailingDataPosition(), -1);
        EXPECT_EQ(g.GetGeorefText(), c.georefText);
        // The georeference payload has 158 bytes besides its text.
        EXPECT_EQ(g.GeorefPayloadLength(), 158 + static_cast<std::int64_t>(c.georefText.size()));
        EXPECT_EQ(g.MetadataAreaLength(), 4096);
        EXPECT_TRUE(g.HasLayer(1));
        EXPECT_EQ(g.PartitionContainers().size(), 1u);
    }
}

TEST_F(Grid5Files, TrailingObjectsAreRemembered)
{
    sw::container_layout c;
    c.objects = {1500, 1501, 15000, 4242, 999999999};
    sw::WriteContainer(Path("t.statgrid"), sw::grid_layout{}, c);
    grid g;
    ASSERT_TRUE(g.Open(Wide(Path("t.statgrid")), true));
    const auto objects = Objects(Path("t.statgrid"));
    ASSERT_EQ(objects.size(), 5u);
    // The position is that of the unknown object's header, not of its payload, so everything from
    // there on can be moved as one piece.
    EXPECT_EQ(g.TrailingDataPosition(), objects[3].start - 32);
}

TEST_F(Grid5Files, OutOfOrderObjectsAndMissingLayersDoNotOpen)
{
    struct bad_case
    {
        const char* what;
        std::vector<int> objects;
        bool noLayers;
    };
    const bad_case cases[] = {
        {"wrapper then metadata", {10635, 1501, 15000, 999999999}, false},
        {"no metadata", {1500, 15000, 999999999}, false},
        {"no georeference", {1500, 1501, 999999999}, false},
        {"metadata first", {1501, 1500, 15000, 999999999}, false},
        {"no layer", {1500, 1501, 15000, 999999999}, true},
    };
    for (const bad_case& b : cases) {
        SCOPED_TRACE(b.what);
        sw::grid_layout layout;
        // The objects are in good order in this case; the open fails for lack of a layer.
        if (b.noLayers)
            layout.layers.clear();
        sw::container_layout c;
        c.objects = b.objects;
        sw::WriteContainer(Path("bad.statgrid"), layout, c);
        grid g;
        EXPECT_FALSE(g.Open(Wide(Path("bad.statgrid")), true));
    }
    grid g;
    EXPECT_FALSE(g.Open(Wide(Path("missing.statgrid")), true));
    EXPECT_FALSE(g.Open(u"", true));
}

TEST_F(Grid5Files, MetadataTextEndsAtItsFirstZeroOrWithTheArea)
{
    // With 4096 the 100 characters are followed by zeros and the text ends at the first. With 100
    // the text fills the area, so the reader has to stop at the area's end.
    for (std::int32_t area : {4096, 100}) {
        SCOPED_TRACE(area);
        sw::container_layout c;
        c.properties = PaddedProperties(100);
        c.area = area; // 100: the area holds no zero byte at all
        sw::WriteContainer(Path("m.statgrid"), sw::grid_layout{}, c);
        grid g;
        ASSERT_TRUE(g.Open(Wide(Path("m.statgrid")), true));
        EXPECT_EQ(g.Properties(), Vyk::Json::Parse(c.properties));
        EXPECT_EQ(g.MetadataAreaLength(), area);
    }
}

TEST_F(Grid5Files, BigEndianMetadataLengthsAreSwapped)
{
    sw::container_layout c;
    c.bigEndianMetadata = true;
    c.properties = R"({"Version":20230101,"Layers":{"1":{"type":3}}})";
    sw::WriteContainer(Path("be.statgrid"), sw::grid_layout{}, c);
    grid g;
    ASSERT_TRUE(g.Open(Wide(Path("be.statgrid")), true));
    // 4096 read without swapping would be 1048576, so the right number shows that the byte order
    // was recognised.
    EXPECT_EQ(g.MetadataAreaLength(), 4096);
    EXPECT_EQ(g.GetLayerType(1), 3);
    // The type 3 from the properties must also reach the layer list, not just the lookup by id.
    EXPECT_EQ(g.Layers().layers.at(0).type, 3);
}

TEST_F(Grid5Files, MetadataAreaLargerThanItsObjectFailsTheOpen)
{
    sw::container_layout c;
    c.area = 64;
    sw::WriteContainer(Path("area.statgrid"), sw::grid_layout{}, c);
    // Claim an area far beyond the object (and the file).
    std::vector<std::uint8_t> bytes = sw::ReadFileBytes(Path("area.statgrid"));
    const auto objects = Objects(Path("area.statgrid"));
    // Makes sure the patch below hits the metadata object, whose payload starts with the area
    // length.
    ASSERT_EQ(objects[1].id, 1501);
    // The claimed length is still a positive 32-bit number, so a test for negative lengths would
    // let it pass; it has to be compared with what the object can hold.
    sw::Put<std::int32_t>(bytes, static_cast<std::size_t>(objects[1].start), 0x7FFFFFF0);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the grid opens the file.
    std::ofstream(Path("area.statgrid").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    grid g;
    EXPECT_FALSE(g.Open(Wide(Path("area.statgrid")), true));
}

TEST_F(Grid5Files, PropertiesOfTheCurrentLayoutStayAndOlderOnesAreConverted)
{
    sw::container_layout current;
    current.properties = R"({"Version":20230101,"Extra":{"a":1},"Layers":{"1":{"type":0}}})";
    sw::WriteContainer(Path("p.statgrid"), sw::grid_layout{}, current);
    grid g;
    ASSERT_TRUE(g.Open(Wide(Path("p.statgrid")), true));
    EXPECT_EQ(g.Properties(), Vyk::Json::Parse(current.properties));

    sw::container_layout old;
    // No Version member, which makes this an older layout. The spelling "varianceMaz" is the key
    // the conversion reads; it comes out as "varianceMax".
    old.properties = R"({"RangeData":{"zMin":-3.0,"varianceMaz":7.5},"Other":1})";
    sw::WriteContainer(Path("p.statgrid"), sw::grid_layout{}, old);
    // The grid is still open from the first half; opening it again must replace the properties
    // kept from there.
    ASSERT_TRUE(g.Open(Wide(Path("p.statgrid")), true));
    const ::Json::Value& p = g.Properties();
    EXPECT_EQ(p["Version"].asInt(), 20230101);
    EXPECT_FALSE(p.isMember("Other"));
    EXPECT_FALSE(p.isMember("RangeData"));
    const ::Json::Value& layer = p["Layers"]["1"];
    EXPECT_EQ(layer["varianceMax"].asDouble(), 7.5);
    EXPECT_EQ(layer["valueMin"].asDouble(), -3.0);
    // The old text has no upper bound, so it becomes 0, while zMin is carried over as valueMin.
    EXPECT_EQ(layer["valueMax"].asDouble(), 0.0);
    EXPECT_EQ(layer["SurfProperties"]["illuminationMode"].asString(), "Precomputed");
    EXPECT_EQ(layer["IlluminationV5"]["type"].asString(), "Precomputed");
    EXPECT_FALSE(layer["IlluminationV5"]["isIllumDirty"].asBool());
    EXPECT_EQ(layer["IlluminationV5"]["sunAzimuth"].asDouble(), 315.0);
    EXPECT_TRUE(p["PopulatedArea"]["isDirty"].asBool());
}

TEST(Grid5Properties, UpgradeCarriesAreaAndIllumination)
{
    const ::Json::Value old = Vyk::Json::Parse(
        R"({"PopulatedArea":{"originRow":4,"rows":9,"isDirty":false},)"
        R"("IlluminationV5":{"type":"Dynamic","red":10,"sunAzimuth":90.5,"isIllumDirty":true}})");
    const ::Json::Value n = grid::UpgradeProperties(old);
    EXPECT_EQ(n["PopulatedArea"]["originRow"].asInt(), 4);
    EXPECT_EQ(n["PopulatedArea"]["cols"].asInt(), 0);
    // Json::Value compares types as well, so this asks for the integer 0: the old false is
    // converted to a number.
    EXPECT_EQ(n["PopulatedArea"]["isDirty"], ::Json::Value(0));
    const ::Json::Value& il = n["Layers"]["1"]["IlluminationV5"];
    EXPECT_EQ(il["type"].asString(), "Dynamic");
    EXPECT_EQ(il["red"].asInt(), 10);
    // Members missing from an old illumination block become 0 or false, while those present, such
    // as red and sunAzimuth, are kept.
    EXPECT_EQ(il["green"].asInt(), 0);
    EXPECT_EQ(il["sunAzimuth"].asDouble(), 90.5);
    EXPECT_TRUE(il["isIllumDirty"].asBool());
    EXPECT_FALSE(il["dynamicIllumination"].asBool());
    // A document that is no object converts as an empty one.
    EXPECT_EQ(grid::UpgradeProperties(::Json::Value(5))["Layers"]["1"]["type"].asInt(), 0);
}

TEST_F(Grid5Files, PropertiesThatAreNotJsonRaiseTheParseError)
{
    for (std::int32_t area : {4096, 0}) {
        SCOPED_TRACE(area); // 0: an empty text
        sw::container_layout c;
        c.properties = "{not json";
        c.area = area;
        sw::WriteContainer(Path("nj.statgrid"), sw::grid_layout{}, c);
        grid g;
        // Open lets the parse error through and does not turn it into false, so callers of Open
        // have to handle both outcomes.
        EXPECT_THROW(g.Open(Wide(Path("nj.statgrid")), true), Vyk::Json::Parse_error);
    }
}

TEST_F(Grid5Files, IndexEntriesEndAtAZeroOffsetAndSkipUnknownConfigurations)
{
    sw::grid_layout layout;
    sw::entry_layout a, b, end, after;
    b.column = 32769;
    end.dataOffset = 0;
    after.column = 32770;
    // The entry with offset 0 ends the list: a and b are taken, and the entry after it is not read
    // although it is complete.
    layout.indexBlocks = {{a, b, end, after}};
    sw::WritePlain(Path("i.statgrid"), layout);
    grid g;
    ASSERT_TRUE(g.Open(Wide(Path("i.statgrid")), true));
    ASSERT_EQ(g.PartitionContainers().count(1), 1u);
    EXPECT_EQ(g.PartitionContainers().at(1).Partitions().size(), 2u);

    sw::entry_layout unknown;
    unknown.configuration = 77;
    sw::entry_layout second;
    second.column = 32771;
    second.layer = 2;
    second.level = 1;
    second.keptDouble = 2.5;
    // An unknown configuration skips just its own entry: a, which follows it, is still read, and
    // so is the second block.
    layout.indexBlocks = {{unknown, a}, {second}};
    sw::WritePlain(Path("i.statgrid"), layout);
    ASSERT_TRUE(g.Open(Wide(Path("i.statgrid")), true));
    EXPECT_EQ(g.PartitionContainers().at(1).Partitions().size(), 1u);
    const auto& level1 = g.PartitionContainers().at(2).Partitions();
    ASSERT_EQ(level1.size(), 1u);
    EXPECT_EQ(level1[0]->level, 1);
    EXPECT_EQ(level1[0]->keptDouble, 2.5);
    // A level 0 tile is 128 wide, a level 1 tile 256. Column 32771 is three past 32768, which is
    // 384 to 512 at level 0; the level 1 tile that covers it runs from 256 to 512.
    EXPECT_EQ(level1[0]->area.x.min, 2 * 128.0);
    EXPECT_EQ(level1[0]->area.x.max, 4 * 128.0);
}

TEST_F(Grid5Files, TwoEntriesOfOneTileAreChained)
{
    sw::grid_layout layout;
    layout.configurations.push_back(sw::configuration_layout{2, 0, "second", {{1, "z", 11}}});
    sw::entry_layout a, b;
    // Same layer, column and row as a, but another configuration, so both entries fall on one
    // tile.
    b.configuration = 2;
    layout.indexBlocks = {{a, b}};
    sw::WritePlain(Path("chain.statgrid"), layout);
    grid g;
    ASSERT_TRUE(g.Open(Wide(Path("chain.statgrid")), true));
    const auto& parts = g.PartitionContainers().at(1).Partitions();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->next, parts[1].get());
    // The matrix holds one index for a tile, that of the first partition; the second is reached
    // through next.
    EXPECT_EQ(g.PartitionContainers().at(1).Matrix(0).Get(32768, 32768), 0);
}

TEST_F(Grid5Files, RecordCountsAndChainsAreCheckedAgainstTheFile)
{
    sw::grid_layout layout;
    std::vector<std::uint8_t> bytes = sw::DataRegion(layout);
    const auto save = [&](const std::vector<std::uint8_t>& b) {
        std::ofstream(Path("r.statgrid").string(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    };
    grid g;
    // Layer count far beyond the file.
    std::vector<std::uint8_t> many = bytes;
    // The counts sit 24 bytes apart: configurations at 16, layers at 40, index blocks at 64. An
    // eight-byte file offset follows the count.
    sw::Put<std::int32_t>(many, 16 + 24, 0x7FFFFFFF);
    save(many);
    EXPECT_FALSE(g.Open(Wide(Path("r.statgrid")), true));
    // Two layers whose chain points back at the first.
    std::vector<std::uint8_t> loop = bytes;
    const std::int64_t firstLayer = sw::ValueAt<std::int64_t>(loop, 20 + 24);
    sw::Put<std::int32_t>(loop, 16 + 24, 2);
    // The link to the next layer is eight bytes into a layer record. Pointing it at the record
    // itself, with a count of 2, stays inside the file, so bounds checks alone do not find it.
    sw::Put<std::int64_t>(loop, static_cast<std::size_t>(firstLayer) + 8, firstLayer);
    save(loop);
    EXPECT_FALSE(g.Open(Wide(Path("r.statgrid")), true));
    // An index block count beyond the file.
    std::vector<std::uint8_t> blocks = bytes;
    sw::Put<std::int32_t>(blocks, 16 + 48, 1000);
    save(blocks);
    EXPECT_FALSE(g.Open(Wide(Path("r.statgrid")), true));
    // Configurations beyond the file are ignored, the rest opens.
    std::vector<std::uint8_t> configs = bytes;
    // Unlike layers and index blocks, a bad configuration count does not fail the open; the list
    // just stays empty.
    sw::Put<std::int32_t>(configs, 16, 5000);
    save(configs);
    EXPECT_TRUE(g.Open(Wide(Path("r.statgrid")), true));
    EXPECT_TRUE(g.Configurations().configurations.empty());
    EXPECT_TRUE(g.IsEmpty()); // every entry's configuration is unknown
}

TEST_F(Grid5Files, ExtentOfAnOpenGridWithPartitions)
{
    sw::grid_layout layout;
    layout.x0 = 1000.0;
    layout.y0 = 2000.0;
    layout.cellSize = 0.25;
    sw::WritePlain(Path("e.statgrid"), layout);
    grid g;
    ASSERT_TRUE(g.Open(Wide(Path("e.statgrid")), true));
    Vyk::Grid5::grid_box box = g.GetExtent();
    EXPECT_EQ(box.x.min, 1000.0);
    // One tile of 128 cells at 0.25 reaches 32 units, so x runs from 1000 to 1032 and y from 2000
    // to 2032.
    EXPECT_EQ(box.x.max, 1000.0 + 128 * 0.25);
    EXPECT_EQ(box.y.min, 2000.0);
    EXPECT_EQ(box.y.max, 2000.0 + 128 * 0.25);
    g.Close();
    EXPECT_TRUE(g.GetExtent().x.IsEmpty());
    // With the flag cleared the extent is empty although the file still has its partition.
    layout.extentValid = 0;
    sw::WritePlain(Path("e.statgrid"), layout);
    ASSERT_TRUE(g.Open(Wide(Path("e.statgrid")), true));
    EXPECT_TRUE(g.GetExtent().x.IsEmpty());
    layout.extentValid = 1;
    // No index entries: the file opens, but without partitions there is no extent either, even
    // with the flag set.
    layout.indexBlocks = {{}};
    sw::WritePlain(Path("e.statgrid"), layout);
    ASSERT_TRUE(g.Open(Wide(Path("e.statgrid")), true));
    EXPECT_TRUE(g.IsEmpty());
    EXPECT_TRUE(g.GetExtent().y.IsEmpty());
}

TEST_F(Grid5Files, ReadOnlyFilesRefuseWrites)
{
    sw::WritePlain(Path("ro.statgrid"), sw::grid_layout{});
    Vyk::Grid5::grid_file f;
    ASSERT_TRUE(f.Open(Wide(Path("ro.statgrid")), true));
    EXPECT_TRUE(f.IsReadOnly());
    EXPECT_FALSE(f.Write("x", 1));
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.Write("x", 1));
    // A closed file reports false here, so false alone does not mean that writing is possible; the
    // Write above still fails.
    EXPECT_FALSE(f.IsReadOnly());
}

TEST_F(Grid5Files, WritesRaiseTheRegionEnd)
{
    sw::WritePlain(Path("rw.statgrid"), sw::grid_layout{});
    const std::int64_t size = static_cast<std::int64_t>(boost::filesystem::file_size(Path("rw.statgrid")));
    Vyk::Grid5::grid_file f;
    ASSERT_TRUE(f.Open(Wide(Path("rw.statgrid")), false));
    EXPECT_FALSE(f.IsReadOnly());
    EXPECT_EQ(f.SeekEnd(), 0); // a plain file's region is 0..0 until written
    // The second argument works like fseek's origin: 2 counts from the end of the file, 1 from the
    // current position, 0 from the start. SeekEnd goes to the end of the region instead.
    EXPECT_EQ(f.Seek(0, 2), size);
    EXPECT_EQ(f.Seek(-8, 1), size - 8);
    EXPECT_EQ(f.Seek(100, 0), 100);
    ASSERT_TRUE(f.Write("abcd", 4));
    // Four bytes from position 100 end at 104. The region end follows the write, not the size of
    // the file, which is larger.
    EXPECT_EQ(f.RegionEnd(), 104);
    EXPECT_EQ(f.SeekEnd(), 104);
    char back[4] = {};
    // The write left the position behind the four bytes, so it has to be set back before they can
    // be read.
    f.Seek(100, 0);
    ASSERT_TRUE(f.Read(back, 4));
    EXPECT_EQ(std::string(back, 4), "abcd");
    f.Seek(0, 2);
    EXPECT_FALSE(f.Read(back, 1)); // nothing behind the end
}

TEST_F(Grid5Files, PartitionFlushWritesItsHeaderOnce)
{
    sw::WritePlain(Path("f.statgrid"), sw::grid_layout{});
    Vyk::Grid5::grid_partition p;
    p.file = std::make_unique<Vyk::Grid5::grid_file>();
    ASSERT_TRUE(p.file->Open(Wide(Path("f.statgrid")), false));
    // An offset inside the file; the block written there overwrites what the plain grid had in
    // that place, which does not matter to this test.
    p.dataOffset = 200;
    p.data = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
    p.dataLength = 3;
    p.Flush(); // not dirty: nothing
    EXPECT_EQ(p.headerWritten, 0);
    p.dirty = true;
    p.Flush();
    EXPECT_FALSE(p.dirty);
    (*p.data)[0] = 9;
    p.dirty = true;
    p.Flush();
    // Closed before the bytes are read, so that the flushed data is in the file.
    p.file->Close();
    const std::vector<std::uint8_t> bytes = sw::ReadFileBytes(Path("f.statgrid"));
    EXPECT_EQ(sw::ValueAt<std::int32_t>(bytes, 200), 3);
    // The header is 28 bytes long and says so itself: data length at 200, header length at 204,
    // and the data from 228 on.
    EXPECT_EQ(sw::ValueAt<std::int32_t>(bytes, 204), 28);
    EXPECT_EQ(sw::ValueAt<std::int32_t>(bytes, 224), 1);
    EXPECT_EQ(bytes[228], 9);
    EXPECT_EQ(bytes[230], 3);

    Vyk::Grid5::grid_partition atZero;
    atZero.file = std::make_unique<Vyk::Grid5::grid_file>();
    ASSERT_TRUE(atZero.file->Open(Wide(Path("f.statgrid")), false));
    atZero.data = p.data;
    atZero.dataLength = 3;
    atZero.dirty = true;
    atZero.Flush(); // data offset 0 is no block
    EXPECT_EQ(atZero.headerWritten, 0);
    // Still dirty, because nothing was saved.
    EXPECT_TRUE(atZero.dirty);
}

// Sets the "pad" member so that the compact text has exactly size bytes.
void PadProperties(grid& g, std::size_t size)
{
    // Setting an empty pad first measures the text with the key and quotes already in it, and
    // drops padding from an earlier call. The fill character needs no escaping, so each one adds
    // one byte; size must not be below the measured length.
    g.Properties()["pad"] = "";
    const std::size_t base = Vyk::Json::Write(g.Properties()).size();
    g.Properties()["pad"] = std::string(size - base, 'y');
}

struct metadata_seen
{
    std::int32_t area;
    std::int32_t textLength;
    // Size of the georeference payload, its fixed 158 bytes included.
    std::int64_t georefSize;
};

metadata_seen ReadMetadata(const boost::filesystem::path& path)
{
    // Objects that are not found leave their fields at 0.
    metadata_seen m{0, 0, 0};
    const std::vector<std::uint8_t> bytes = sw::ReadFileBytes(path);
    for (const object_seen& o : Objects(path)) {
        if (o.id == 1501) {
            // The metadata payload starts with the area length, followed by the text length, four
            // bytes each.
            m.area = sw::ValueAt<std::int32_t>(bytes, static_cast<std::size_t>(o.start));
            m.textLength = sw::ValueAt<std::int32_t>(bytes, static_cast<std::size_t>(o.start) + 4);
        } else if (o.id == 15000) {
            m.georefSize = o.size;
        }
    }
    return m;
}

TEST_F(Grid5Files, WriteMetadataKeepsTheAreaWhileTheTextFitsAndGrowsItByHalf)
{
    struct write_case
    {
        std::size_t textLength;
        std::int32_t area;
    };
    // 300 fits the existing 4096 bytes and leaves the area alone. 5000 does not, and the new area
    // is one and a half times the text, 7500, not one and a half times the old area, which would
    // be 6144.
    for (const write_case& w : {write_case{300, 4096}, write_case{5000, 7500}}) {
        SCOPED_TRACE(w.textLength);
        // Written anew in each round, so that the second case starts from an area of 4096 again.
        sw::WriteContainer(Path("w.statgrid"), sw::grid_layout{});
        grid g;
        ASSERT_TRUE(g.Open(Wide(Path("w.statgrid")), false));
        PadProperties(g, w.textLength);
        g.SetGeorefText("0123456789");
        g.WriteMetadata(true);
        // A copy, taken before Close, to compare with what the reopened grid reads.
        const ::Json::Value written = g.Properties();
        g.Close();
        const metadata_seen m = ReadMetadata(Path("w.statgrid"));
        EXPECT_EQ(m.area, w.area);
        EXPECT_EQ(m.textLength, static_cast<std::int32_t>(w.textLength));
        EXPECT_EQ(m.georefSize, 168);
        ASSERT_TRUE(g.Open(Wide(Path("w.statgrid")), true));
        EXPECT_EQ(g.Properties(), written);
        EXPECT_EQ(g.MetadataAreaLength(), w.area);
        EXPECT_EQ(g.GetGeorefText(), "0123456789");
        EXPECT_EQ(g.TrailingDataPosition(), -1);
        EXPECT_TRUE(g.HasLayer(1));
    }
}

TEST_F(Grid5Files, GrownMetadataMovesTrailingObjectsBehindIt)
{
    sw::container_layout c;
    c.objects = {1500, 1501, 15000, 4242, 999999999};
    sw::WriteContainer(Path("g.statgrid"), sw::grid_layout{}, c);
    grid g;
    ASSERT_TRUE(g.Open(Wide(Path("g.statgrid")), false));
    // 6000 characters need an area of 9000, which is 4904 bytes more than before, so the
    // georeference and the 4242 object can no longer stay where they were.
    PadProperties(g, 6000);
    g.WriteMetadata(true);
    g.Close();
    const auto objects = Objects(Path("g.statgrid"));
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(objects[3].id, 4242);
    EXPECT_EQ(objects[4].id, Vyk::xbc_end_record_id);
    EXPECT_EQ(ReadMetadata(Path("g.statgrid")).area, 9000);
    ASSERT_TRUE(g.Open(Wide(Path("g.statgrid")), true));
    // The reopened grid must find the unknown object at its new place, again by its header.
    EXPECT_EQ(g.TrailingDataPosition(), objects[3].start - 32);
}

TEST_F(Grid5Files, ClosingAnUnchangedGridWritesNothing)
{
    sw::WriteContainer(Path("u.statgrid"), sw::grid_layout{});
    const std::vector<std::uint8_t> before = sw::ReadFileBytes(Path("u.statgrid"));
    {
        grid g;
        ASSERT_TRUE(g.Open(Wide(Path("u.statgrid")), false));
        // Changes the properties in memory without calling WriteMetadata. The grid is destroyed at
        // the end of the block, and the file must still match byte for byte.
        g.Properties()["changed"] = true;
    }
    EXPECT_EQ(sw::ReadFileBytes(Path("u.statgrid")), before);
}

class LoadStatgrid : public Grid5Files
{
protected:
    // A plain string, so that tests can join the file name with either kind of slash;
    // load_statgrid takes the path as text.
    std::string Folder() const { return m_dir.string(); }
};

TEST_F(LoadStatgrid, FindsTheGridBesideTheOldSurface)
{
    sw::WriteContainer(Path("old.statgrid"), sw::grid_layout{});
    std::string newPath;
    std::int32_t newLayer = 0;
    const std::string old = Folder() + "\\old.grd";
    // The layer passed in counts from 0 and the one given back from 1: 0 becomes layer 1, while 1
    // asks for layer 2, which the file does not have.
    Vyk::Grid5::load_statgrid(old, 0, newPath, newLayer);
    EXPECT_EQ(newPath, Folder() + "\\old.statgrid");
    EXPECT_EQ(newLayer, 1);
    Vyk::Grid5::load_statgrid(old, 1, newPath, newLayer); // no layer 2
    // The path is given even when the layer is missing; -1 is the sign that the grid cannot be
    // used for it.
    EXPECT_EQ(newPath, Folder() + "\\old.statgrid");
    EXPECT_EQ(newLayer, -1);
    // The extension is matched in upper case as well, and the separator of the path passed in is
    // kept.
    Vyk::Grid5::load_statgrid(Folder() + "/old.GRD", 0, newPath, newLayer);
    EXPECT_EQ(newPath, Folder() + "/old.statgrid");
    EXPECT_EQ(newLayer, 1);
}

TEST_F(LoadStatgrid, GridThatDoesNotOpenGivesThePathOnly)
{
    struct case_
    {
        const char* what;
        std::string properties;
        std::vector<int> objects;
    };
    const case_ cases[] = {
        {"no georeference", sw::kLayerOneProperties, {1500, 1501, 999999999}},
        {"properties not JSON", "{\"Version\":", {1500, 1501, 15000, 999999999}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.what);
        sw::container_layout layout;
        layout.properties = c.properties;
        layout.objects = c.objects;
        sw::WriteContainer(Path("old.statgrid"), sw::grid_layout{}, layout);
        std::string newPath;
        std::int32_t newLayer = 0;
        Vyk::Grid5::load_statgrid(Folder() + "\\old.grd", 0, newPath, newLayer);
        EXPECT_EQ(newPath, Folder() + "\\old.statgrid");
        // Both kinds of failure look alike to the caller: load_statgrid does not pass the parse
        // error on.
        EXPECT_EQ(newLayer, -1);
    }
    // The file left from the last case is the one with broken JSON, so this relies on the order of
    // the cases. Open itself throws where load_statgrid gave -1.
    grid g;
    EXPECT_THROW(g.Open(Wide(Path("old.statgrid")), true), Vyk::Json::Parse_error);
}

TEST_F(LoadStatgrid, NothingBesideGivesNothing)
{
    // Filled with values that are not expected, to show that both outputs are overwritten when
    // nothing is found.
    std::string newPath = "x";
    std::int32_t newLayer = 5;
    Vyk::Grid5::load_statgrid(Folder() + "\\old.grd", 0, newPath, newLayer);
    EXPECT_EQ(newPath, "");
    EXPECT_EQ(newLayer, -1);
    Vyk::Grid5::load_statgrid("", 0, newPath, newLayer);
    EXPECT_EQ(newPath, "");
}

} // namespace grid5_file_test
