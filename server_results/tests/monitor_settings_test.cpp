/*
 * Checks how monitor settings records are stored, read back, compared, named and filled from files
 * on disk. Most tests turn a record or collection into bytes with BytesOf, sometimes patch or
 * shorten them, and load them into another object through ReadFrom or ExpectReadFails, so the
 * offsets used here double as a description of the byte format. Reading does more than decode: a
 * seabed record that names an old .grd surface may be redirected to a .statgrid file in the same
 * folder. The tests of that step use the folder fixture, because the outcome depends on which
 * files exist at the moment of reading.
 */
#include "server_results/monitor_settings.h"
#include "server_results/tests/record_test_support.h"
#include "server_results/tests/statgrid_test_writer.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace monitor_settings_test {

namespace mon = Vyk::Monitor;
namespace fs = boost::filesystem;
using Bytes = std::vector<std::uint8_t>;
using namespace record_test_support;

// gtest builds a new fixture object for each TEST_F, so every test starts with an empty folder of
// its own. That matters because two tests write an old.statgrid while OldSurfaceReferences relies
// on there being none.
class MonitorSettingsFolder : public ::testing::Test
{
protected:
    // The random part of the name keeps test processes that run at the same time out of each
    // other's files.
    MonitorSettingsFolder() : m_folder(fs::temp_directory_path() / fs::unique_path("vyk-monset-%%%%-%%%%"))
    {
        fs::create_directories(m_folder);
    }
    ~MonitorSettingsFolder() override
    {
        boost::system::error_code ignored;
        // The overload with an error code reports a failed removal there instead of throwing
        // filesystem_error, which would end the program if it left a destructor.
        fs::remove_all(m_folder, ignored);
    }

    // The folder as the survey computer would name a file in it.
    std::string WindowsPath(const std::string& name) const { return m_folder.string() + "\\" + name; }
    std::string Save(const std::string& name, const std::string& bytes) const
    {
        // Binary mode keeps the line ends exactly as the test wrote them on every platform. The
        // stream closes when Save returns, so the content is on disk before the caller reads the
        // file.
        std::ofstream out((m_folder / name).string(), std::ios::binary);
        out << bytes;
        return (m_folder / name).string();
    }

    fs::path m_folder;
};

// The caller owns the record and can move it into Add. An id of 0 leaves the choice of a number to
// Add.
std::unique_ptr<mon::CSeabedCollisionSettings> Seabed(const std::string& name, std::uint32_t id)
{
    auto record = std::make_unique<mon::CSeabedCollisionSettings>();
    record->SetName(name);
    record->SetId(id);
    return record;
}

TEST(MonitorSettings, EmptyCollectionIsEightBytes)
{
    mon::CMonitorSettingsCollection collection;
    // An int32 version of 1 followed by a uint32 record count of 0, low byte first.
    EXPECT_EQ(BytesOf(collection), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(MonitorSettings, DefaultSeabedRecordLayout)
{
    const auto record = Seabed("A", 3);
    const Bytes bytes = BytesOf(*record);
    // The common part takes 13 bytes: version 4, name length 4, one letter, id 4. The seabed part
    // adds 4 + 4 + 8 + 4 + 4 + 2 + 4 = 30. A longer name would shift every offset after 8.
    ASSERT_EQ(bytes.size(), 43u);
    EXPECT_EQ(ValueAt<std::int32_t>(bytes, 0), 1);
    EXPECT_EQ(ValueAt<std::uint32_t>(bytes, 4), 1u);
    EXPECT_EQ(bytes[8], 'A');
    EXPECT_EQ(ValueAt<std::uint32_t>(bytes, 9), 3u);
    EXPECT_EQ(ValueAt<std::int32_t>(bytes, 13), 1);
    EXPECT_EQ(ValueAt<std::int32_t>(bytes, 17), -1);
    EXPECT_EQ(ValueAt<double>(bytes, 21), 60.0);
    EXPECT_EQ(ValueAt<std::uint32_t>(bytes, 29), 0u);
    EXPECT_EQ(ValueAt<std::int32_t>(bytes, 33), -1);
    EXPECT_EQ(ValueAt<std::uint16_t>(bytes, 37), 2u);
    EXPECT_EQ(ValueAt<std::int32_t>(bytes, 39), -1);
}

TEST(MonitorSettings, AllKindsRoundTrip)
{
    mon::CMonitorSettingsCollection collection;
    auto pool = std::make_unique<mon::CDynamicMoonPoolSettings>();
    pool->SetName("Pool");
    pool->SetFilePath("C:\\dir\\moon.pool.txt");
    // The larger key goes in first on purpose: GetEntry counts in key order, so index 0 must later
    // give key 1.0 and not the entry added first.
    pool->SetEntry(2.0, 20.0);
    pool->SetEntry(1.0, 10.0);
    collection.Add(std::move(pool));
    auto seabed = Seabed("Seabed", 0);
    // This file does not exist, but only the old extension is looked up on reading. A .grd path
    // here would be changed by the read and the collections would no longer be equal.
    seabed->SetSurfacePath("C:\\data\\new.statgrid");
    seabed->SetSurfaceLayer(4);
    seabed->SetSurfaceKind(3);
    collection.Add(std::move(seabed));
    auto layback = std::make_unique<mon::CLaybackToleranceSettings>();
    layback->SetName("Layback");
    layback->SetParameter(1.5);
    layback->SetFirstFile(100.0, "a.txt");
    layback->SetTolerancePoints(100.0, {{1.0, {2.0, 3.0}}, {4.0, {5.0, 6.0}}});
    layback->SetFirstNumber(7);
    layback->SetSecondId(8);
    layback->SetSecondNumber(9);
    layback->SetText("text");
    collection.Add(std::move(layback));

    const Bytes bytes = BytesOf(collection);
    mon::CMonitorSettingsCollection read;
    EXPECT_EQ(ReadFrom(read, bytes), bytes.size());
    EXPECT_TRUE(read.IsEqual(collection));
    // Comparing bytes also covers what IsEqual passes over, such as the file names of the
    // tolerance tables.
    EXPECT_EQ(BytesOf(read), bytes);
    const auto* layback2 = dynamic_cast<const mon::CLaybackToleranceSettings*>(read.At(2));
    ASSERT_NE(layback2, nullptr);
    EXPECT_EQ(layback2->GetToleranceTables().at(100.0).FirstFile, "a.txt");
    EXPECT_EQ(layback2->GetSecondNumber(), 9);
    double key = 0.0;
    double value = 0.0;
    const auto* pool2 = dynamic_cast<const mon::CDynamicMoonPoolSettings*>(read.At(0));
    ASSERT_NE(pool2, nullptr);
    ASSERT_TRUE(pool2->GetEntry(0, key, value));
    EXPECT_EQ(key, 1.0);
    EXPECT_EQ(value, 10.0);
    // Two entries were set, so 1 is the last valid index and 2 is refused.
    EXPECT_FALSE(pool2->GetEntry(2, key, value));

    // The copy of the records is equal, a changed record makes it different.
    mon::CMonitorSettingsCollection copy;
    copy.CopyFrom(collection.GetRecords());
    EXPECT_TRUE(copy.IsEqual(collection));
    // The copy must hold records of its own. If it shared them, 61.0 would appear in both
    // collections and they would still compare equal.
    dynamic_cast<mon::CSeabedCollisionSettings*>(copy.At(1))->SetParameter(61.0);
    EXPECT_TRUE(copy.IsDifferent(collection));
}

TEST(MonitorSettings, ReadErrors)
{
    mon::CMonitorSettingsCollection collection;
    // Version 1, a count of 1, then 9 as the type of the first record, which matches none of the
    // three kinds.
    ExpectReadFails(collection, Bytes{1, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0}, 7,
                    "Unsupported object type in Vyk::Monitor::CMonitorSettingsCollection::serialize_from");
    ExpectReadFails(collection, Bytes{2, 0, 0, 0, 0, 0, 0, 0}, 7,
                    "Unsupported version in Vyk::Monitor::CMonitorSettingsCollection::serialize_from");

    // Kind part versions other than 1.
    Bytes seabed = BytesOf(*Seabed("A", 3));
    // Offset 13 holds the kind version only because the name is one letter long.
    PutAt<std::int32_t>(seabed, 13, 2);
    mon::CSeabedCollisionSettings record;
    ExpectReadFails(record, seabed, 7, "Unsupported version in Vyk::Monitor::CSeabedCollisionSettings::serialize_from");
    // The kind version is still 2 here, yet the error names the base class: the common part is
    // read first, so its version is the one that fails.
    PutAt<std::int32_t>(seabed, 0, 0);
    ExpectReadFails(record, seabed, 7, "Unsupported version in Vyk::Monitor::CMonitorSettings::serialize_from");
    Bytes pool = BytesOf(mon::CDynamicMoonPoolSettings());
    // With an empty name the common part is 4 + 4 + 0 + 4 = 12 bytes, one less than for the seabed
    // record above.
    PutAt<std::int32_t>(pool, 12, 0);
    mon::CDynamicMoonPoolSettings poolRecord;
    ExpectReadFails(poolRecord, pool, 7,
                    "Unsupported version in Vyk::Monitor::CDynamicMoonPoolSettings::serialize_from");

    // A count beyond what the payload holds fails before anything is read.
    ExpectReadFails(collection, Bytes{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0}, 7, kOutsideBlock);
    Bytes bigPool = BytesOf(mon::CDynamicMoonPoolSettings());
    // A pool without entries ends with its entry count. At sixteen bytes for a key and value pair
    // of doubles, 0x10000000 entries make 2^32 bytes, which is 0 in 32-bit arithmetic, so a size
    // check done in 32 bits would let this count through.
    PutAt<std::uint32_t>(bigPool, bigPool.size() - 4, 0x10000000u);
    ExpectReadFails(poolRecord, bigPool, 7, kOutsideBlock);
}

TEST(MonitorSettings, RecordsBeforeAFailureStay)
{
    mon::CMonitorSettingsCollection collection;
    collection.Add(Seabed("first", 1));
    collection.Add(Seabed("second", 2));
    Bytes bytes = BytesOf(collection);
    // The last field of a seabed record is an int32, so one of its four bytes is left. The count
    // at the start still says 2.
    bytes.resize(bytes.size() - 3); // the second record ends early
    mon::CMonitorSettingsCollection read;
    ExpectReadFails(read, bytes, 7, kOutsideBlock);
    // A failed read does not roll back: complete records stay in the collection, and the one that
    // broke off is not added. A caller that catches the error has to expect a partly filled
    // collection.
    ASSERT_EQ(read.GetCount(), 1u);
    EXPECT_EQ(read.At(0)->GetName(), "first");
}

TEST(MonitorSettings, NamesAndIds)
{
    mon::CMonitorSettingsCollection collection;
    EXPECT_EQ(collection.MakeNewMonitorName(), "New Monitor");
    // Add answers the id the record ended up with, here the first free one.
    EXPECT_EQ(collection.Add(Seabed("New Monitor", 0)), 1u);
    EXPECT_EQ(collection.Add(Seabed("New Monitor 1", 0)), 2u);
    // The plain name and the one with 1 are both taken, so the number goes up until a name is
    // free.
    EXPECT_EQ(collection.MakeNewMonitorName(), "New Monitor 2");
    // Remove takes an id, not an index, so the second call finds nothing although a record is
    // still at index 0.
    EXPECT_TRUE(collection.Remove(1));
    EXPECT_FALSE(collection.Remove(1));
    // The id of a removed record is given out again: 2 is in use, 1 is free.
    EXPECT_EQ(collection.NextFreeId(), 1u);
    EXPECT_EQ(collection.At(0)->GetName(), "New Monitor 1");
    EXPECT_EQ(collection.At(1), nullptr);
    // A nonzero id is kept, even when taken.
    EXPECT_EQ(collection.Add(Seabed("twin", 2)), 2u);
    // Two records now carry id 2, and the search stops at the one that comes first in the
    // collection.
    EXPECT_EQ(collection.Find(2)->GetName(), "New Monitor 1");
    EXPECT_EQ(collection.Find(9), nullptr);
}

TEST(MonitorSettings, LaybackOfANewerKindVersionKeepsDefaults)
{
    mon::CLaybackToleranceSettings written;
    written.SetName("L");
    written.SetParameter(5.0);
    written.SetText("kept back");
    Bytes bytes = BytesOf(written);
    // After the common part (4 + 4 + 1 + 4 bytes) comes the kind version.
    PutAt<std::int32_t>(bytes, 13, 2);
    mon::CLaybackToleranceSettings read;
    // 13 common bytes plus the 4 of the kind version. Unlike the seabed and moon pool kinds, this
    // one does not throw on version 2; it stops there, so the reader of a whole collection would
    // continue in the middle of this record.
    EXPECT_EQ(ReadFrom(read, bytes), 17u); // the rest is left to the next reader
    EXPECT_EQ(read.GetName(), "L");
    EXPECT_EQ(read.GetParameter(), 0.0);
    EXPECT_EQ(read.GetText(), "");
    EXPECT_EQ(read.GetFirstId(), -1);
}

TEST(MonitorSettings, EqualityAndCopies)
{
    mon::CLaybackToleranceSettings a;
    mon::CLaybackToleranceSettings b;
    a.SetTolerancePoints(1.0, {{0.5, {1.0, 2.0}}});
    b.SetTolerancePoints(1.0, {{0.5, {1.0, 2.0}}});
    a.SetFirstFile(1.0, "one.txt");
    b.SetFirstFile(1.0, "other.txt");
    // The tables hold the same points but name different files. File names tell where the points
    // came from and do not count in the comparison.
    EXPECT_TRUE(a.IsEqual(b));
    b.SetTolerancePoints(1.0, {{0.5, {1.0, 2.5}}});
    EXPECT_TRUE(a.IsDifferent(b));

    mon::CLaybackToleranceSettings layback;
    layback.SetName("L");
    layback.SetId(4);
    auto seabed = Seabed("S", 9);
    seabed->SetParameter(1.0);
    // False says that the kinds differ, but the seabed record has changed all the same: it takes
    // over name and id, and its own parameter goes from 1.0 back to the default 60.0.
    EXPECT_FALSE(seabed->CopyFrom(layback));
    EXPECT_EQ(seabed->GetName(), "L");
    EXPECT_EQ(seabed->GetId(), 4u);
    EXPECT_EQ(seabed->GetParameter(), 60.0);
    // The other way nothing changes.
    EXPECT_FALSE(layback.CopyFrom(*Seabed("S", 9)));
    EXPECT_EQ(layback.GetName(), "L");
    // Both records are now named L with id 4, so the difference in kind alone makes them unequal.
    EXPECT_FALSE(layback.IsEqual(*seabed));
}

TEST(MonitorSettings, PathTexts)
{
    struct Case
    {
        const char* path;
        const char* baseName;
        const char* surfaceFileName;
    };
    // The base name runs from the last separator, backslash or slash, to the first dot after it:
    // moon.pool.txt gives moon. Without a dot there it is empty, and the dot in dir.x does not
    // count. A path without any separator gives two empty texts, even for moon.txt.
    const Case cases[] = {
        {"C:\\dir\\moon.pool.txt", "moon", "moon.pool.txt"}, {"moon.txt", "", ""}, {"C:\\dir.x\\moon", "", "moon"},
        {"/srv/data/moon.txt", "moon", "moon.txt"},          {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        mon::CDynamicMoonPoolSettings pool;
        pool.SetFilePath(c.path);
        EXPECT_EQ(pool.GetFileBaseName(), c.baseName);
        mon::CSeabedCollisionSettings seabed;
        seabed.SetSurfacePath(c.path);
        EXPECT_EQ(seabed.GetSurfaceFileName(), c.surfaceFileName);
    }
}

TEST(MonitorSettings, SurfaceNames)
{
    EXPECT_EQ(mon::SurfaceNames::Suffixes().at(2), " (Average)");
    EXPECT_EQ(mon::SurfaceNames::Names().at(0), "Shallow");
    EXPECT_EQ(mon::SurfaceNames::Names().at(4), "");
    // The order lists positions, using each of 0 to 4 once.
    EXPECT_EQ(mon::SurfaceNames::Order(), (std::array<std::uint16_t, 5>{4, 0, 2, 1, 3}));
}

TEST_F(MonitorSettingsFolder, ToleranceFiles)
{
    // Only lines with three leading numbers give a point. The header and the text line have none,
    // "4,5" is one short, and the text after 8 is ignored, which leaves the keys 1 and 6.
    const std::string path = Save("tol.txt", "x,a,b\n1,2,3\n4,5\nnot a number\n6,7,8 trailing\n");
    mon::CLaybackToleranceSettings record;
    // With 0 as the second argument one file supplies both tolerance columns, so its path is
    // stored as first and second file.
    ASSERT_TRUE(record.ReadToleranceFile(path, 0, 10.0));
    const auto points = record.GetTolerancePoints(10.0);
    using Points = std::map<double, std::pair<double, double>>;
    EXPECT_EQ(points, (Points{{1.0, {2.0, 3.0}}, {6.0, {7.0, 8.0}}}));
    EXPECT_EQ(record.GetFirstFile(10.0), path);
    EXPECT_EQ(record.GetSecondFile(10.0), path);

    const std::string first = Save("first.txt", "header\n1,2\n");
    const std::string second = Save("second.txt", "header\n1,9\n3,4\n");
    mon::CLaybackToleranceSettings split;
    ASSERT_TRUE(split.ReadToleranceFile(first, 1, 0.0));
    ASSERT_TRUE(split.ReadToleranceFile(second, 2, 0.0));
    // Argument 1 fills the first value and 2 the second, joined by key in the table for 0.0. Key 1
    // has both, 2 and 9; key 3 occurs only in the second file, so its first value is 0.
    EXPECT_EQ(split.GetTolerancePoints(0.0), (Points{{1.0, {2.0, 9.0}}, {3.0, {0.0, 4.0}}}));
    EXPECT_EQ(split.GetFirstFile(0.0), first);
    EXPECT_EQ(split.GetSecondFile(0.0), second);

    EXPECT_FALSE(split.ReadToleranceFile(WindowsPath("missing.txt"), 0, 5.0));
    // A file that cannot be opened must not leave an empty table behind.
    EXPECT_EQ(split.GetToleranceTables().count(5.0), 0u);
}

// Reads a seabed record written with the path and layer.
std::unique_ptr<mon::CSeabedCollisionSettings> ReadSeabed(const std::string& path, std::int32_t layer)
{
    auto written = Seabed("S", 1);
    written->SetSurfacePath(path);
    written->SetSurfaceLayer(layer);
    auto read = std::make_unique<mon::CSeabedCollisionSettings>();
    // The path is adjusted while reading, so the files a test needs must be saved before this
    // call.
    ReadFrom(*read, BytesOf(*written));
    return read;
}

TEST_F(MonitorSettingsFolder, OldSurfaceReferences)
{
    // Neither the old surface nor a successor: the reference is dropped.
    auto read = ReadSeabed(WindowsPath("old.GRD"), 0);
    // The extension is recognised in any case, here GRD. The layer goes with the path, since it
    // means nothing without a surface.
    EXPECT_EQ(read->GetSurfacePath(), "");
    EXPECT_EQ(read->GetSurfaceLayer(), -1);

    // An old surface that is still there stays, as do other extensions.
    Save("kept.grd", "old surface");
    read = ReadSeabed(WindowsPath("kept.grd"), 3);
    // The file was saved with the separator of the host, while the record names it with a
    // backslash; the existence check has to find it anyway and leave the stored text as it was.
    EXPECT_EQ(read->GetSurfacePath(), WindowsPath("kept.grd"));
    EXPECT_EQ(read->GetSurfaceLayer(), 3);
    read = ReadSeabed(WindowsPath("missing.xyz"), 3);
    EXPECT_EQ(read->GetSurfacePath(), WindowsPath("missing.xyz"));
    EXPECT_EQ(read->GetSurfaceLayer(), 3);

    // A successor that does not open: its path, no layer.
    Save("broken.statgrid", "not a grid");
    read = ReadSeabed(WindowsPath("broken.Grd"), 0);
    // The existence of the successor is enough to change the path. The layer can only be
    // translated with an open grid, so it becomes -1.
    EXPECT_EQ(read->GetSurfacePath(), WindowsPath("broken.statgrid"));
    EXPECT_EQ(read->GetSurfaceLayer(), -1);
}

TEST_F(MonitorSettingsFolder, OldSurfaceMovesToTheGridBesideIt)
{
    // Layer 0 of the old surface is layer 1 of the grid.
    statgrid_test_writer::WriteContainer(m_folder / "old.statgrid", statgrid_test_writer::grid_layout{});
    auto read = ReadSeabed(WindowsPath("old.GRD"), 0);
    EXPECT_EQ(read->GetSurfacePath(), WindowsPath("old.statgrid"));
    EXPECT_EQ(read->GetSurfaceLayer(), 1);
    read = ReadSeabed(WindowsPath("old.grd"), 4);
    EXPECT_EQ(read->GetSurfacePath(), WindowsPath("old.statgrid"));
    // Old layer 4 has no counterpart in the grid, so the path moves but no layer is selected.
    EXPECT_EQ(read->GetSurfaceLayer(), -1);
}

TEST_F(MonitorSettingsFolder, DamagedGridPropertiesDoNotStopTheOtherMonitors)
{
    statgrid_test_writer::container_layout damaged;
    damaged.properties = "{ this is not JSON";
    // The container is written as usual except for its properties text, so the failure comes from
    // parsing and not from a missing file.
    statgrid_test_writer::WriteContainer(m_folder / "old.statgrid", statgrid_test_writer::grid_layout{}, damaged);
    mon::CMonitorSettingsCollection collection;
    auto seabed = Seabed("S", 1);
    seabed->SetSurfacePath(WindowsPath("old.grd"));
    seabed->SetSurfaceLayer(0);
    collection.Add(std::move(seabed));
    collection.Add(Seabed("after", 2));
    mon::CMonitorSettingsCollection read;
    const Bytes bytes = BytesOf(collection);
    // The parse error must stay inside the seabed record. If it escaped, the read would stop and
    // the monitor after it would be lost.
    EXPECT_EQ(ReadFrom(read, bytes), bytes.size());
    ASSERT_EQ(read.GetCount(), 2u);
    const auto* first = dynamic_cast<const mon::CSeabedCollisionSettings*>(read.At(0));
    EXPECT_EQ(first->GetSurfacePath(), WindowsPath("old.statgrid"));
    EXPECT_EQ(first->GetSurfaceLayer(), -1);
    EXPECT_EQ(read.At(1)->GetName(), "after");
}

} // namespace monitor_settings_test
