/*
 * Checks the three kinds of monitoring result, their collection and the byte format they share. A
 * record writes a 37-byte common part, then a kind version and its own fields. The collection
 * writes a version and a count, then a kind number before each record, which decides the type
 * created on reading: 6 is the moon pool, 7 the seabed and 8 the layback record. The getters tried
 * here fill an output argument and return false while the record is not valid, so tests that need
 * values call SetValid first.
 */
#include "server_results/monitor_results.h"

#include "server_results/tests/record_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace monitor_results_test {

namespace rts = record_test_support;
using Bytes = std::vector<std::uint8_t>;
using Vyk::Monitor::CDynamicMoonPoolResults;
using Vyk::Monitor::CLaybackToleranceResults;
using Vyk::Monitor::CMonitorResultsCollection;
using Vyk::Monitor::CSeabedCollisionResults;
using Vyk::Monitor::CreateMonitorResults;
using Vyk::Monitor::Point2D;

void ExpectColour(const Vyk::color& colour, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(colour.r, r);
    EXPECT_FLOAT_EQ(colour.g, g);
    EXPECT_FLOAT_EQ(colour.b, b);
    EXPECT_FLOAT_EQ(colour.a, a);
}

// A collection of one record of each kind, with messages and values.
void FillCollection(CMonitorResultsCollection& collection)
{
    auto pool = std::make_unique<CDynamicMoonPoolResults>();
    pool->SetId(1);
    pool->SetValid(true);
    // SYSTEMTIME puts the day of the week before the day of the month, so 2 is Tuesday and 5 the
    // day. The last field is the 250 milliseconds checked after the round trip.
    pool->SetTimeStamp(SYSTEMTIME{2024, 3, 2, 5, 12, 30, 15, 250});
    pool->AddLevel1Message("first");
    pool->AddLevel3Message("urgent");
    pool->SetSecondPoint({3.0, 4.0});
    pool->SetPoints({{1.0, 2.0}, {-3.5, 4.25}});
    collection.Add(std::move(pool));

    // This record is left without SetValid, so the round trip covers that state as well.
    auto seabed = std::make_unique<CSeabedCollisionResults>();
    seabed->SetId(2);
    seabed->SetThirdPoint({1.0, 2.0, 3.0});
    seabed->SetSecondValue(-7.5);
    collection.Add(std::move(seabed));

    auto layback = std::make_unique<CLaybackToleranceResults>();
    layback->SetId(3);
    layback->SetValid(true);
    layback->SetFirstValue(11.0);
    layback->SetSecondPoint({4.0, 5.0, 6.0});
    layback->SetFourthValue(0.125);
    layback->AddLevel2Message("late");
    collection.Add(std::move(layback));
}

TEST(MonitorResults, EmptyCollectionAndCommonPartBytes)
{
    CMonitorResultsCollection empty;
    EXPECT_EQ(rts::BytesOf(empty), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));

    CSeabedCollisionResults record;
    record.SetId(5);
    record.SetValid(true);
    const Bytes bytes = rts::BytesOf(record);
    Bytes common{1, 0, 0, 0, 5, 0, 0, 0, 1};
    // The first nine bytes are version, id and valid flag. The 28 zeros added here are the 16-byte
    // time stamp and three message counts.
    common.resize(37);
    ASSERT_GE(bytes.size(), 37u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 37), common);
    // Kind part: version, three points of 24 bytes and three doubles.
    EXPECT_EQ(bytes.size(), 37u + 4 + 72 + 24);
    EXPECT_EQ(rts::ValueAt<std::int32_t>(bytes, 37), 1);
}

TEST(MonitorResults, MoonPoolWithoutPointsEndsAtItsCount)
{
    CDynamicMoonPoolResults written;
    written.SetValid(true);
    written.SetThirdPoint({1.0, 2.0});
    const Bytes bytes = rts::BytesOf(written);
    // Three 2D points of 16 bytes and a point count follow the kind version: 37 + 4 + 48 + 4 = 93
    // bytes in total.
    EXPECT_EQ(bytes.size(), 37u + 4 + 3 * 16 + 4);
    EXPECT_EQ(rts::ValueAt<std::uint32_t>(bytes, bytes.size() - 4), 0u);

    CDynamicMoonPoolResults read;
    // Points set beforehand, here and in the output vector, show that a count of 0 replaces old
    // content instead of leaving it.
    read.SetPoints({{5.0, 6.0}});
    EXPECT_EQ(rts::ReadFrom(read, bytes), bytes.size());
    std::vector<Point2D> points{{9.0, 9.0}};
    ASSERT_TRUE(read.GetPoints(points));
    EXPECT_TRUE(points.empty());
}

TEST(MonitorResults, CollectionRoundTrip)
{
    CMonitorResultsCollection collection;
    FillCollection(collection);
    const Bytes bytes = rts::BytesOf(collection);

    CMonitorResultsCollection read;
    read.Add(std::make_unique<CSeabedCollisionResults>()); // destroyed by reading
    EXPECT_EQ(rts::ReadFrom(read, bytes), bytes.size());
    ASSERT_EQ(read.GetCount(), 3u);
    // Writing the result again compares the stored fields in one step, including those without a
    // check of their own below.
    EXPECT_EQ(rts::BytesOf(read), bytes);

    const auto* pool = dynamic_cast<CDynamicMoonPoolResults*>(read.At(0));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetTimeStamp().wMilliseconds, 250);
    EXPECT_EQ(pool->GetLevel3Messages(), std::vector<std::string>{"urgent"});
    std::vector<Point2D> points;
    ASSERT_TRUE(pool->GetPoints(points));
    EXPECT_EQ(points, (std::vector<Point2D>{{1.0, 2.0}, {-3.5, 4.25}}));
    EXPECT_EQ(read.At(1)->GetType(), 7);
    // Find searches by id and At by position, so Find(3) is the layback record while At(3) is past
    // the end.
    EXPECT_EQ(read.Find(3)->GetType(), 8);
    EXPECT_EQ(read.At(3), nullptr);
}

TEST(MonitorResults, StatusLevelAndColour)
{
    CSeabedCollisionResults record;
    EXPECT_EQ(record.GetStatusLevel(), 0);
    ExpectColour(record.GetStatusColour(), 0.0f, 0.5f, 0.0f, 1.0f);

    record.AddLevel2Message("two");
    EXPECT_EQ(record.GetStatusLevel(), 2);
    ExpectColour(record.GetStatusColour(), 1.0f, 0.0f, 0.0f, 1.0f);

    // The colour tests level 1 before level 2.
    EXPECT_EQ(record.AddLevel1Message("one"), 1u);
    // The level is the highest one holding a message, so it stays 2 while the colour changes to
    // that of level 1.
    EXPECT_EQ(record.GetStatusLevel(), 2);
    ExpectColour(record.GetStatusColour(), 1.0f, 0.647f, 0.0f, 1.0f);

    record.AddLevel3Message("three");
    EXPECT_EQ(record.GetStatusLevel(), 3);
    ExpectColour(record.GetStatusColour(), 0.5f, 0.0f, 0.5f, 1.0f);
}

TEST(MonitorResults, DistanceAndGettersOfInvalidRecords)
{
    CDynamicMoonPoolResults record;
    record.SetSecondPoint({3.0, 4.0});
    record.SetThirdPoint({0.0, 1.0});
    double distance = 99.0;
    // A failed getter must leave its argument untouched; 99 and the point (7, 8) are markers that
    // would reveal a write.
    EXPECT_FALSE(record.GetDistance(distance)); // not valid
    Point2D point{7.0, 8.0};
    EXPECT_FALSE(record.GetSecondPoint(point));
    EXPECT_EQ(point, (Point2D{7.0, 8.0}));
    EXPECT_EQ(distance, 99.0);

    record.SetValid(true);
    ASSERT_TRUE(record.GetDistance(distance));
    // The points differ by 3 on both axes, so the distance is sqrt(9 + 9) = 4.2426. A level 2
    // message makes the same distance negative.
    EXPECT_NEAR(distance, std::sqrt(18.0), 1e-12);
    EXPECT_NEAR(distance, 4.2426, 1e-4);
    record.AddLevel2Message("too close");
    ASSERT_TRUE(record.GetDistance(distance));
    EXPECT_NEAR(distance, -4.2426, 1e-4);

    record.SetThirdPoint({0.0, 0.0});
    // A third point of exactly (0, 0) counts as not set, so even a valid record has no distance.
    EXPECT_FALSE(record.GetDistance(distance));
    record.SetThirdPoint({std::nan(""), 0.0}); // NaN is not zero
    EXPECT_TRUE(record.GetDistance(distance));

    CLaybackToleranceResults layback;
    double value = 3.0;
    EXPECT_FALSE(layback.GetFourthValue(value));
    EXPECT_EQ(value, 3.0);
}

TEST(MonitorResults, LaybackResetKeepsFirstValue)
{
    CLaybackToleranceResults record;
    record.SetValid(true);
    record.SetId(4);
    record.SetFirstValue(1.5);
    record.SetSecondValue(2.5);
    record.SetFirstPoint({1.0, 1.0, 1.0});
    record.Reset();
    // The getters refuse a record that is not valid, so the flag must be set before the values
    // left by Reset can be read.
    record.SetValid(true);
    double value = 0.0;
    ASSERT_TRUE(record.GetFirstValue(value));
    EXPECT_EQ(value, 1.5);
    ASSERT_TRUE(record.GetSecondValue(value));
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(record.GetId(), 0u);
}

TEST(MonitorResults, RemoveHandsOverTheFirstRecordOfAnId)
{
    CMonitorResultsCollection collection;
    for (const std::int32_t kind : {6, 7, 8}) {
        auto record = CreateMonitorResults(kind);
        // Kinds 6 and 7 share id 9, so Remove(9) has to choose: it takes the earlier one and
        // passes its ownership to the caller.
        record->SetId(kind == 8 ? 1 : 9);
        collection.Add(std::move(record));
    }
    EXPECT_EQ(CreateMonitorResults(5), nullptr);

    auto removed = collection.Remove(9);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->GetType(), 6);
    ASSERT_EQ(collection.GetCount(), 2u);
    EXPECT_EQ(collection.At(0)->GetType(), 7); // later records move up
    EXPECT_EQ(collection.Find(9)->GetType(), 7);
    EXPECT_EQ(collection.Remove(42), nullptr);
    EXPECT_EQ(collection.GetCount(), 2u);
}

TEST(MonitorResults, ReadErrors)
{
    const std::string collectionReader = "Vyk::Monitor::CMonitorResultsCollection::serialize_from";
    struct Case
    {
        const char* name;
        bool record; // the moon pool record alone, else the collection
        Bytes bytes;
        std::string text;
    };
    CDynamicMoonPoolResults pool;
    pool.SetValid(true);
    Bytes poolBytes = rts::BytesOf(pool);
    Bytes poolKindVersion2 = poolBytes;
    // Offset 37 is the kind version, right after the common part; offset 0 below is the common
    // version.
    rts::PutAt<std::int32_t>(poolKindVersion2, 37, 2);
    Bytes commonVersion0 = poolBytes;
    rts::PutAt<std::int32_t>(commonVersion0, 0, 0);
    Bytes hugePointCount = poolBytes; // point count 4,000,000,000 with 10 bytes behind it
    rts::PutAt<std::uint32_t>(hugePointCount, hugePointCount.size() - 4, 4000000000u);
    // Ten bytes are less than one 16-byte point, so the count cannot be met.
    hugePointCount.resize(hugePointCount.size() + 10);
    Bytes hugeMessageCount = poolBytes;
    // Byte 25 is the first message count: version, id, flag and time stamp take 4 + 4 + 1 + 16
    // bytes before it.
    rts::PutAt<std::uint32_t>(hugeMessageCount, 25, 0xFFFFFFFFu);

    Bytes kind5{1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0};
    // With enough bytes behind the kind number, the read must fail on the kind and not for lack of
    // data.
    kind5.resize(kind5.size() + 37 + 56); // as long as a kind-6 record
    const Case cases[] = {
        {"collection version", false, {2, 0, 0, 0, 0, 0, 0, 0},
         "Unsupported version in " + collectionReader},
        {"kind 5", false, kind5,
         "Unsupported object type in " + collectionReader},
        {"record count", false, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 6, 0, 0, 0},
         rts::kOutsideBlock},
        {"common version", true, commonVersion0,
         "Unsupported version in Vyk::Monitor::CMonitorResults::serialize_from"},
        {"kind version", true, poolKindVersion2,
         "Unsupported version in Vyk::Monitor::CDynamicMoonPoolResults::serialize_from"},
        {"point count", true, hugePointCount, rts::kOutsideBlock},
        {"message count", true, hugeMessageCount, rts::kOutsideBlock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDynamicMoonPoolResults record;
        CMonitorResultsCollection collection;
        if (c.record)
            rts::ExpectReadFails(record, c.bytes, 7, c.text);
        else
            rts::ExpectReadFails(collection, c.bytes, 7, c.text);
    }
}

TEST(MonitorResults, RecordsBeforeAFailureStay)
{
    CMonitorResultsCollection collection;
    FillCollection(collection);
    Bytes bytes = rts::BytesOf(collection);
    bytes.resize(bytes.size() - 1); // the last record ends early

    CMonitorResultsCollection read;
    rts::ExpectReadFails(read, bytes, 7, rts::kOutsideBlock);
    // A failed read is not undone: the first two records were complete and stay, while the cut
    // third one is not added.
    ASSERT_EQ(read.GetCount(), 2u);
    EXPECT_EQ(read.At(1)->GetId(), 2u);
}

} // namespace monitor_results_test
