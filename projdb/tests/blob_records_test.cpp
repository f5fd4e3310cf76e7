/*
 * Checks how a header list keeps texts and shapes as BLOBs spread over its records. A BLOB is one
 * record 269 (id, number of chunks, total length) and its chunks in records 270 (id, index, bytes
 * used, then 2048 bytes of data). The bytes across the chunks form one archive: key length, key,
 * payload length, payload. Other records refer to a BLOB by its id, so the tests write through the
 * storing calls, look at the raw records, and read back through the same list.
 */
#include "projdb/blob_records.h"

#include "projdb/header_list.h"
#include "projdb/record_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace blob_records_test {

namespace rb = Vyk::RecordBytes;

// The size given is the record's full length, so the reads are bounded by it; the values come back
// in the order of the offsets.
std::vector<int> Ints(const std::uint8_t* record, int size, std::vector<int> offsets)
{
    std::vector<int> values;
    for (const int offset : offsets)
        values.push_back(rb::ReadInt32({record, static_cast<std::size_t>(size)}, offset));
    return values;
}

// A point is a 28-byte record; its first int32 gets its index, so tests can tell which points were
// kept.
ShapePoints MakePoints(std::size_t count)
{
    ShapePoints points(count);
    for (std::size_t i = 0; i < count; ++i)
        rb::WriteInt32(points[i], 0, static_cast<std::int32_t>(i));
    return points;
}

TEST(BlobRecordsTest, ShortTextIsOneChunkOf39Bytes)
{
    CHdrList list;
    std::int32_t id = 0;
    // The id goes in as 0 and comes back as that of the new BLOB, 1 in an empty list.
    ASSERT_TRUE(list.StoreText("abc", id, -1));
    EXPECT_EQ(id, 1);
    ASSERT_EQ(list.CountRecords(269), 1);
    ASSERT_EQ(list.CountRecords(270), 1);
    // 39 is the archive length: 4 for the key length, 24 for the key, 4 for the payload length,
    // and a payload of 7 made of a 4-byte text length and 3 characters.
    EXPECT_EQ(Ints(list.GetRecord(269, 1), 12, {0, 4, 8}), (std::vector<int>{1, 1, 39}));
    const std::uint8_t* chunk = list.GetRecord(270, 1);
    EXPECT_EQ(Ints(chunk, 2060, {0, 4, 8}), (std::vector<int>{1, 0, 39}));

    std::vector<std::uint8_t> expected = {24, 0, 0, 0};
    const std::string key = "application/vnd.vyk.wkt1";
    expected.insert(expected.end(), key.begin(), key.end());
    expected.insert(expected.end(), {7, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'});
    ASSERT_EQ(expected.size(), 39u);
    EXPECT_EQ(std::vector<std::uint8_t>(chunk + 12, chunk + 12 + 39), expected);
    // The unused rest of the chunk is zero.
    EXPECT_EQ(std::vector<std::uint8_t>(chunk + 12 + 39, chunk + 2060), std::vector<std::uint8_t>(2060 - 51, 0));

    std::string text;
    EXPECT_TRUE(list.ReadText(1, text));
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(list.GetEntry(270, 1)->EventOffset, -1);
}

TEST(BlobRecordsTest, ChunksOf2048Bytes)
{
    // Archive length: key (4 + 1) + count 4 + payload.
    const struct
    {
        std::size_t length;
        int chunks;
        int lastUsed;
    } cases[] = {{2048, 1, 2048}, {2049, 2, 1}, {4096, 2, 2048}, {10, 1, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        CHdrList list;
        // The 9 bytes around the payload are taken off so that the archive has exactly the wanted
        // length: 2049 needs a payload of 2040 and leaves 1 byte for the second chunk.
        std::vector<std::uint8_t> payload(c.length - 9);
        for (std::size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<std::uint8_t>(i * 7);
        list.WriteBlob(5, "k", payload);
        EXPECT_EQ(Ints(list.GetRecord(269, 1), 12, {0, 4, 8}),
                  (std::vector<int>{5, c.chunks, static_cast<int>(c.length)}));
        ASSERT_EQ(list.CountRecords(270), c.chunks);
        // GetRecord counts records from 1 while the index stored in a chunk starts at 0, hence
        // chunks - 1 for the last one.
        EXPECT_EQ(Ints(list.GetRecord(270, c.chunks), 2060, {4, 8}), (std::vector<int>{c.chunks - 1, c.lastUsed}));
        std::string key;
        std::vector<std::uint8_t> back;
        list.ReadBlob(5, key, back);
        EXPECT_EQ(key, "k");
        EXPECT_EQ(back, payload);
    }
}

TEST(BlobRecordsTest, NextIdFillsTheFirstGap)
{
    CHdrList list;
    EXPECT_EQ(list.NextBlobId(), 1);
    // An empty payload still takes a chunk, since the key and the two lengths must be stored; the
    // counts of 269 and 270 below therefore stay equal.
    for (const int id : {1, 2, 4})
        list.WriteBlob(id, "k", {});
    EXPECT_EQ(list.NextBlobId(), 3);
    EXPECT_EQ(list.NewBlob("k", {1}), 3);
    // With 3 filled, ids 1 to 4 are taken and the next is 5; once 2 is deleted, the lowest free id
    // is 2 again.
    EXPECT_EQ(list.NextBlobId(), 5);
    list.DeleteBlob(2);
    EXPECT_EQ(list.CountRecords(269), 3);
    EXPECT_EQ(list.CountRecords(270), 3);
    EXPECT_EQ(list.NextBlobId(), 2);
}

TEST(BlobRecordsTest, MissingOrDamagedChunksGiveEmptyOutputs)
{
    CHdrList list;
    std::int32_t id = 0;
    // 3000 characters make an archive of 3036 bytes with the lengths and the 24-byte key, so 2048
    // go into the first chunk and 988 into the second.
    ASSERT_TRUE(list.StoreText(std::string(3000, 'w'), id, -1));
    ASSERT_EQ(list.CountRecords(270), 2);
    std::string text;
    EXPECT_TRUE(list.ReadText(id, text));
    EXPECT_EQ(text.size(), 3000u);

    // Used counts outside 0 to 2048: one more than a chunk holds, a negative one and the largest
    // int32. Both outputs come back empty instead of partly filled.
    for (const int used : {2049, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(used);
        // A copy for each value, so that the damage stays out of the list used further down.
        CHdrList damaged(list);
        rb::WriteInt32({damaged.GetRecord(270, 1), 2060}, 8, used);
        std::string key;
        std::vector<std::uint8_t> payload;
        damaged.ReadBlob(id, key, payload);
        EXPECT_TRUE(key.empty());
        EXPECT_TRUE(payload.empty());
    }

    CHdrList missing(list);
    ASSERT_TRUE(missing.RemoveRecord(270, 2));
    // The old content must go even when reading fails, or a caller that ignores the answer would
    // take it for the stored text.
    text = "old";
    EXPECT_FALSE(missing.ReadText(id, text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(list.ReadText(0, text));
    EXPECT_FALSE(list.ReadText(id + 1, text));
}

TEST(BlobRecordsTest, CountsBeyondTheBytesAreCut)
{
    // A payload count of four billion and a text count past its bytes.
    CHdrList list;
    // A key of one byte, then a payload count of 0xFFFFFFFF with two bytes behind it. The 11 bytes
    // agree with the record's length, so the cut happens while decoding the archive, not while
    // joining chunks.
    std::vector<std::uint8_t> bytes = {1, 0, 0, 0, 'k', 0xFF, 0xFF, 0xFF, 0xFF, 9, 8};
    std::uint8_t header[12] = {};
    rb::WriteInt32(header, 0, 3);
    rb::WriteInt32(header, 4, 1);
    rb::WriteInt32(header, 8, static_cast<int>(bytes.size()));
    list.AddRecord(269, 12, header, -1);
    std::vector<std::uint8_t> chunk(2060);
    rb::WriteInt32(chunk, 0, 3);
    rb::WriteInt32(chunk, 8, static_cast<int>(bytes.size()));
    std::memcpy(chunk.data() + 12, bytes.data(), bytes.size());
    list.AddRecord(270, 2060, chunk.data(), -1);
    std::string key;
    std::vector<std::uint8_t> payload;
    list.ReadBlob(3, key, payload);
    EXPECT_EQ(key, "k");
    EXPECT_EQ(payload, (std::vector<std::uint8_t>{9, 8}));

    std::string text = "old";
    // The count says 5 characters but 2 follow, and those 2 are the result.
    DecodeTextPayload({5, 0, 0, 0, 'a', 'b'}, text);
    EXPECT_EQ(text, "ab");
    DecodeTextPayload({}, text);
    EXPECT_EQ(text, "");
    // The output starts with two points, so the single point found afterwards shows that decoding
    // replaces what was there.
    ShapePoints points = MakePoints(2);
    std::vector<std::uint8_t> shape = {0xFF, 0xFF, 0xFF, 0xFF};
    // Behind the count lie one whole 28-byte point and 27 bytes of another; the incomplete one is
    // dropped.
    shape.resize(4 + 28 + 27);
    DecodeShapePayload(shape, points);
    EXPECT_EQ(points.size(), 1u);
    // Two bytes are too few for the 4-byte count, which gives no points.
    DecodeShapePayload({1, 0}, points);
    EXPECT_TRUE(points.empty());
}

TEST(BlobRecordsTest, WktRecordNamesTheText)
{
    CHdrList list;
    // An empty text in an empty list adds neither a BLOB nor a record 272, and the id lookup
    // answers -1.
    list.SetWkt("", -1);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetWkt(), "");
    std::string text = "x";
    EXPECT_EQ(list.GetWktId(text), -1);

    list.SetWkt("PROJCS[1]", -1);
    // The BLOB first, then the record that names it.
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(static_cast<sHdrEntry*>(list.GetTail())->RecId, 272);
    EXPECT_EQ(list.GetWkt(), "PROJCS[1]");
    EXPECT_EQ(list.GetWktId(text), 1);

    // BLOB 2 is unrelated to the WKT text: replacing the text must leave it alone, and the text
    // ends up under id 1 again, with two BLOBs in total.
    list.WriteBlob(2, "other", {});
    list.SetWkt("PROJCS[2]", -1);
    EXPECT_EQ(list.CountRecords(272), 1);
    EXPECT_EQ(list.CountRecords(269), 2);
    EXPECT_EQ(list.GetWktId(text), 1);
    EXPECT_EQ(text, "PROJCS[2]");

    // An id given by the caller is used as it is. The count stays at two because the BLOB under id
    // 1 goes when the text moves to 7.
    list.SetWkt("PROJCS[3]", 7);
    EXPECT_EQ(list.GetWktId(text), 7);
    EXPECT_EQ(list.CountRecords(269), 2);
}

TEST(BlobRecordsTest, TextsKeptInRecordFields)
{
    CHdrList list;
    // The record lies outside the list. Its int32s at 680 and 684 hold BLOB ids, which the setters
    // fill in while the texts go into the list.
    std::vector<std::uint8_t> record(688);
    EXPECT_TRUE(list.SetRecordText680(record.data(), "first"));
    EXPECT_TRUE(list.SetRecordText684(record.data(), "second"));
    EXPECT_EQ(Ints(record.data(), 688, {680, 684}), (std::vector<int>{1, 2}));
    EXPECT_EQ(list.GetRecordText680(record.data()), "first");
    std::string text;
    EXPECT_EQ(list.GetRecordTextId684(record.data(), text), 2);
    EXPECT_EQ(text, "second");
    EXPECT_FALSE(list.SetRecordText680(record.data(), ""));
    EXPECT_FALSE(list.SetRecordText680(nullptr, "x"));
    EXPECT_EQ(list.GetRecordText684(nullptr), "");
    EXPECT_EQ(list.GetRecordTextId680(nullptr, text), -1);
    // The key of another BLOB is no text.
    list.WriteBlob(9, "application/vnd.vyk.vessel_shape", {0, 0, 0, 0});
    // BLOB 9 exists and can be read, but its key is not that of a text, so the lookup answers -1
    // as if there were none.
    rb::WriteInt32(record, 680, 9);
    EXPECT_EQ(list.GetRecordTextId680(record.data(), text), -1);
}

TEST(BlobRecordsTest, ObjectShapes)
{
    CHdrList list;
    // 28080 bytes are 80 bytes of fields and 1000 points of 28 bytes. The object's id is at 40 and
    // its point count at 76.
    std::vector<std::uint8_t> object(28080);
    rb::WriteInt32(object, 40, 10);
    list.AddRecord(166, 28080, object.data(), -1);
    std::vector<std::uint8_t> header(76);
    rb::WriteInt32(header, 40, 20);
    list.AddRecord(267, 76, header.data(), -1);

    // An object record holds at most 1000 points itself.
    const ShapePoints many = MakePoints(1200);
    list.StoreObjectShape(10, many);
    const std::uint8_t* stored = list.FindObject(10);
    // Of 1200 points the first 1000 are kept: the last slot holds index 999, and no BLOB is made
    // for the surplus.
    EXPECT_EQ(Ints(stored, 28080, {76, 80, 80 + 999 * 28}), (std::vector<int>{1000, 0, 999}));
    EXPECT_EQ(list.CountRecords(269), 0);

    // An object without one gets a shape record and a BLOB of its points.
    const ShapePoints few = MakePoints(3);
    list.StoreObjectShape(20, few);
    // Object 20 is present as a record 267, which has no room for points, so they are reached
    // through a shape record 268.
    const std::uint8_t* shape = list.FindShape(20, 1);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(Ints(shape, 400, {0, 4, 8, 288, 292, 392, 396}), (std::vector<int>{20, 1, 1, 63, 0, 0, 0}));
    for (const int offset : {296, 304, 312, 320, 328, 336, 368, 376, 384})
        EXPECT_EQ(rb::ReadDouble({shape, 400}, offset), 0.0);
    for (const int offset : {344, 352, 360})
        EXPECT_EQ(rb::ReadDouble({shape, 400}, offset), 1.0);
    std::string key;
    std::vector<std::uint8_t> payload;
    list.ReadBlob(1, key, payload);
    EXPECT_EQ(key, "application/vnd.vyk.vessel_shape");
    ShapePoints back;
    DecodeShapePayload(payload, back);
    EXPECT_EQ(back, few);

    // Storing again keeps the shape and its BLOB id.
    list.WriteBlob(2, "k", {});
    list.StoreObjectShape(20, MakePoints(5));
    EXPECT_EQ(list.CountRecords(268), 1);
    EXPECT_EQ(list.CountRecords(269), 2);
    list.ReadBlob(1, key, payload);
    DecodeShapePayload(payload, back);
    EXPECT_EQ(back.size(), 5u);

    // Neither object record: dropped.
    list.StoreObjectShape(30, few);
    EXPECT_EQ(list.FindShape(30, 1), nullptr);
    EXPECT_EQ(list.CountRecords(269), 2);
}

} // namespace blob_records_test
