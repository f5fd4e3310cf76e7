/*
 * Checks the free functions that search a CHdrList for header records and those that read or write
 * times inside raw record bytes. The tests build buffers with values at chosen offsets, pass them
 * to a list or straight to a function, and compare the result with an entry pointer or with bytes
 * read back. Offsets are written as plain numbers, so a change of record layout has to be followed
 * here by hand. Each test builds its own data, so the order in which they run does not matter.
 */
#include "projdb/header_lookups.h"

#include "core/time_conversions.h"
#include "projdb/record_bytes.h"
#include "projdb/record_catalogue.h"
#include "projdb/tests/definition_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace header_lookups_test {

namespace rb = Vyk::RecordBytes;
using Bytes = std::vector<std::uint8_t>;
using projdb_test::Owned;

Bytes Record(std::size_t size, std::initializer_list<std::pair<int, std::int32_t>> fields)
{
    Bytes bytes(size, 0);
    for (const auto& [offset, value] : fields)
        rb::WriteInt32(bytes, offset, value);
    return bytes;
}

// Records are numbered from 1 within their id, so the count taken right after the append is the
// number of the new record.
sHdrEntry* Add(CHdrList& list, int recId, const Bytes& bytes)
{
    list.AddRecord(recId, static_cast<int>(bytes.size()), bytes.data(), -1);
    return list.GetEntry(recId, list.CountRecords(recId));
}

TEST(HeaderLookupsTest, ObservationHeaderRecordsByType)
{
    CHdrList header;
    Add(header, 65, Record(104, {{4, 6}}));
    // The record before this one holds 6 at offset 4 and the one after repeats the 7, so the
    // expected pointer shows both that the key is compared and that the first match wins.
    sHdrEntry* bearing = Add(header, 65, Record(104, {{4, 7}}));
    Add(header, 65, Record(104, {{4, 7}}));
    sHdrEntry* sidescan = Add(header, 173, Record(64, {{0, 3}}));
    Add(header, 134, Record(64, {{0, 0}, {8, 0}}));
    Owned<CNodeDefList> nodes;
    Owned<CSysDefList> systems;

    const auto find = [&](int type, int link, int fromNode = 0) {
        const auto obs = projdb_test::ObsRecord(1, 3, type, fromNode, 0, link);
        return FindObservationHeaderRecord(obs.data(), header, &systems, &nodes);
    };
    EXPECT_EQ(find(11, 7), bearing);
    EXPECT_EQ(find(11, -1), nullptr);
    EXPECT_EQ(find(74, 7), nullptr);
    // For type 74 the link 173 leads to the record whose id is 173, while 7, which matches a
    // record of id 65, finds nothing.
    EXPECT_EQ(find(74, 173), sidescan);
    // A differential correction needs its from-node.
    EXPECT_EQ(find(33, 0, 12), nullptr);
    // The lambda captures the node list by reference, so the same call now sees node 12; nothing
    // else differs between the two lookups.
    nodes.AppendCopy(projdb_test::NodeRecord(12, 0, 2, 1).data());
    EXPECT_NE(find(33, 0, 12), nullptr);
    EXPECT_EQ(find(0, 7), nullptr);
    EXPECT_EQ(find(200, 7), nullptr);
}

TEST(HeaderLookupsTest, DataRecordTimes)
{
    const CVYKTime time(2024, 3, 5, 10, 20, 30.5);
    // The 0xEE filling exposes stray writes: the whole buffer is compared, so bytes outside 8 to
    // 23 and 34 to 49 must come through unchanged.
    Bytes record(120, 0xEE);
    SetDataRecordTime(274, record.data(), record.size(), time);
    Bytes expected(120, 0xEE);
    TimeRecord stored;
    time.GetRecord(stored);
    rb::WriteInt32(expected, 8, stored.day);
    rb::WriteUInt32(expected, 12, stored.reserved);
    rb::WriteDouble(expected, 16, stored.seconds);
    const SYSTEMTIME st = TimeToSystemTime(time);
    const std::uint16_t words[8] = {st.wYear, st.wMonth,  st.wDayOfWeek, st.wDay,
                                    st.wHour, st.wMinute, st.wSecond,    st.wMilliseconds};
    for (int i = 0; i < 8; ++i)
        rb::WriteUInt16(expected, 34 + 2 * i, words[i]);
    EXPECT_EQ(record, expected);
    EXPECT_EQ(GetDataRecordTime(274, record.data(), record.size()) - time, 0.0);

    // 242: a SYSTEMTIME at 48 unless the int32 at 4 is 1.
    Bytes r242(64, 0);
    for (int i = 0; i < 8; ++i)
        rb::WriteUInt16(r242, 48 + 2 * i, words[i]);
    // A SYSTEMTIME holds whole milliseconds, hence the tolerance; the day and seconds form below
    // has to come back exactly.
    EXPECT_NEAR(GetDataRecordTime(242, r242.data(), r242.size()) - time, 0.0, 0.001);
    rb::WriteInt32(r242, 4, 1);
    rb::WriteInt32(r242, 48, stored.day);
    rb::WriteDouble(r242, 56, stored.seconds);
    EXPECT_EQ(GetDataRecordTime(242, r242.data(), r242.size()) - time, 0.0);

    EXPECT_FALSE(GetDataRecordTime(999, record.data(), record.size()).IsValid());
    EXPECT_TRUE(ClearDataRecordSecondTime(259, record.data(), record.size()));
    // Before the call these four bytes held the millisecond word and two 0xEE bytes, so the zero
    // comes from the clearing.
    EXPECT_EQ(rb::ReadInt32(record, 48), 0);
    EXPECT_FALSE(ClearDataRecordSecondTime(274, record.data(), record.size()));
}

TEST(HeaderLookupsTest, TimeWindowIsStrictAndNeedsAllThreeTimes)
{
    const auto window = [](int first, int middle, int last) {
        Bytes record(72, 0);
        // The middle time sits at 56, after the last one at 32. The seconds are equal throughout,
        // so the days alone decide the order.
        for (const auto& [offset, day] : {std::pair{16, first}, {56, middle}, {32, last}}) {
            rb::WriteInt32(record, offset, day);
            rb::WriteDouble(record, offset + 8, 100.0);
        }
        return IsTimeInWindow(record.data(), record.size());
    };
    EXPECT_TRUE(window(60000, 60001, 60002));
    EXPECT_FALSE(window(60000, 60000, 60002));
    EXPECT_FALSE(window(60000, 60002, 60002));
    // Day 0 counts as no time even with seconds set; by order alone 0, 60001, 60002 would pass.
    EXPECT_FALSE(window(0, 60001, 60002));
    EXPECT_FALSE(window(60000, 0, 60002));
    EXPECT_FALSE(window(60000, 60001, 0));
}

TEST(HeaderLookupsTest, LastUsedIdRecordIsAddedOnce)
{
    CHdrList header;
    Add(header, 201, Record(56, {{4, 14}}));
    Add(header, kRecIdFixedNode, Record(688, {{0, 9}}));
    Add(header, 65, Record(104, {{4, 33}}));
    Owned<CObjDefList> objects;
    for (const int id : {100, 0, 42, 250})
        objects.AppendCopy(projdb_test::ObjRecord(id, 0).data());
    Owned<CSysDefList> systems;
    systems.AppendCopy(projdb_test::SysRecord(8, 12).data());
    AddLastUsedIdRecord(header, objects, systems);
    AddLastUsedIdRecord(header, objects, systems);
    ASSERT_EQ(header.CountRecords(159), 1);
    const rb::ConstBytes r{header.GetRecord(159, 1), 20};
    // Of the object ids 100, 0, 42 and 250, this field takes 42; the 250 turns up in record 161
    // instead.
    EXPECT_EQ(rb::ReadInt32(r, 0), 42);
    // The larger of the 14 in record 201 and the 9 in the fixed node.
    EXPECT_EQ(rb::ReadInt32(r, 4), 14);
    EXPECT_EQ(rb::ReadInt32(r, 8), 33);
    EXPECT_EQ(rb::ReadInt32(r, 12), 8);
    EXPECT_EQ(rb::ReadInt32(r, 16), 0);

    AddLastUsedIdExtensionRecord(header, objects);
    EXPECT_EQ(rb::ReadInt32({header.GetRecord(161, 1), 20}, 0), 250);
    AddLastUsedIdExtension2Record(header);
    AddLastUsedIdExtension2Record(header);
    EXPECT_EQ(header.CountRecords(271), 1);
}

} // namespace header_lookups_test
