/*
 * Checks the anchor record list: conversion of old-size records, the round trip through block 39,
 * a load cut short, comparison and lookups. Anchor builds a record in memory with a name, an id
 * and a first double. The file tests put such bytes into a temporary file and load them from the
 * head of the block. AnchorList frees its records when it goes out of scope.
 */
#include "projdb/anchor_defs.h"
#include "projdb/blockfile/block_file.h"
#include "projdb/record_bytes.h"
#include "projdb/tests/block_file_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace anchor_defs_test {

namespace rb = Vyk::RecordBytes;
namespace L = AnchorDefLayout;

std::vector<std::uint8_t> Anchor(int id, const std::string& name)
{
    std::vector<std::uint8_t> r(L::kSize, 0);
    rb::WriteText(r, L::kName, L::kNameWidth, name);
    rb::WriteInt32(r, L::kId, id);
    // The first double follows the id (id 3 gives 4.5), so records of different ids differ in more
    // than one field.
    rb::WriteDouble(r, L::kDoubles, id * 1.5);
    return r;
}

// Owns what it loads.
struct AnchorList : CAnchorDefList
{
    ~AnchorList() override { DeleteAll(); }
};

class AnchorDefFile : public projdb_test::TempFolderTest
{
};

TEST_F(AnchorDefFile, OldRecordsConvertDroppingTheValueAt80)
{
    std::string old(L::kSizeOld, '\0');
    std::vector<std::uint8_t> bytes(old.begin(), old.end());
    // A name filling its whole field: 75 characters are kept.
    std::fill(bytes.begin(), bytes.begin() + 76, 'A');
    // The fields from here on get values that differ from one another, so a field copied to a
    // wrong offset shows in the checks below.
    rb::WriteInt32(bytes, 76, 12);
    rb::WriteInt32(bytes, 80, 5);
    for (int i = 0; i < 8; ++i)
        rb::WriteInt32(bytes, 84 + 4 * i, 100 + i);
    rb::WriteInt32(bytes, 116, 77);
    for (int i = 0; i < 6; ++i)
        rb::WriteDouble(bytes, 120 + 8 * i, 0.25 * (i + 1));
    CFile file;
    OpenWith(file, projdb_test::BlockFileBytes(1, {{L::kBlockOld, std::string(bytes.begin(), bytes.end())}}));
    ASSERT_TRUE(FindBlock(file, L::kBlockOld));
    AnchorList list;
    EXPECT_EQ(list.LoadRecords(file), 1);
    ASSERT_EQ(list.GetCount(), 1);
    const std::uint8_t* record = list.GetRecordAt(0);
    const rb::ConstBytes r{record, L::kSize};
    EXPECT_EQ(rb::ReadText(r, L::kName, L::kNameWidth), std::string(75, 'A'));
    EXPECT_EQ(rb::ReadInt32(r, L::kId), 12);
    EXPECT_EQ(rb::ReadInt32(r, L::kDropped), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rb::ReadInt32(r, 84 + 4 * i), 100 + i);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rb::ReadDouble(r, L::kDoubles + 8 * i), 0.25 * (i + 1));
    for (std::size_t i = 164; i < L::kSize; ++i)
        ASSERT_EQ(record[i], 0) << i;
    // The lookup answers the stored record itself, not a copy, so the pointers are equal.
    EXPECT_EQ(list.FindById(12), record);
}

TEST_F(AnchorDefFile, SaveWritesBlock39ThatLoadsBack)
{
    CFile file;
    Create(file);
    AnchorList empty;
    EXPECT_EQ(empty.Save(file), 1);
    EXPECT_EQ(Content(), std::string("\x27\0\0\0\0\0\0\0", 8));

    AnchorList list;
    list.AppendCopy(Anchor(3, "Bow").data());
    list.AppendCopy(Anchor(1, "Stern").data());
    file.SeekToBegin();
    // Drops the 8-byte empty block written above; otherwise the length check below would rest on
    // what the first Save left.
    file.SetLength(0);
    list.Save(file);
    EXPECT_EQ(file.GetLength(), 8u + 2u * L::kSize);
    // LoadRecords starts at the block's 8-byte head, which Save wrote at offset 0 here.
    file.SeekToBegin();
    AnchorList read;
    EXPECT_EQ(read.LoadRecords(file), 1);
    EXPECT_TRUE(read == list);
}

TEST_F(AnchorDefFile, ShortRecordEndsTheLoad)
{
    CFile file;
    // One whole record and 10 bytes of a second: the load answers 0 but keeps the record it had
    // already appended.
    OpenWith(file, projdb_test::BlockFileBytes(1, {{L::kBlock, std::string(L::kSize + 10, '\0')}}));
    ASSERT_TRUE(FindBlock(file, L::kBlock));
    AnchorList list;
    EXPECT_EQ(list.LoadRecords(file), 0);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(AnchorDefList, EqualityFollowsTheOrder)
{
    AnchorList a;
    AnchorList b;
    AnchorList c;
    for (int id : {1, 2})
        a.AppendCopy(Anchor(id, "A").data());
    for (int id : {2, 1})
        b.AppendCopy(Anchor(id, "A").data());
    c.CopyFrom(&a);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a == c);
    c.AppendCopy(Anchor(3, "A").data());
    EXPECT_FALSE(a == c);
    CAnchorDefList copy(&a);
    EXPECT_TRUE(copy == a);
    // The base class is used directly here, so its records are freed by hand, which AnchorList
    // does in its destructor.
    copy.DeleteAll();
}

TEST(AnchorDefList, LookupsNeedAPositiveId)
{
    AnchorList list;
    list.AppendCopy(Anchor(0, "Zero").data());
    list.AppendCopy(Anchor(4, "Four").data());
    // A record with id 0 is in the list, yet 0 finds nothing: the id is refused before any
    // comparison counts.
    EXPECT_EQ(list.FindById(0), nullptr);
    EXPECT_EQ(list.FindById(-1), nullptr);
    EXPECT_EQ(list.FindAnchor(4), list.GetRecordAt(1));
    EXPECT_EQ(list.FindById(5), nullptr);
}

TEST(AnchorDefList, HasEntriesLooksAtTheTwelveFields)
{
    EXPECT_FALSE(AnchorDefHasEntries(nullptr));
    std::vector<std::uint8_t> record = Anchor(1, "A");
    EXPECT_FALSE(AnchorDefHasEntries(record.data()));
    // These are the ends of two runs of int32 fields: 164 to 180 holds five and 216 to 240 seven,
    // twelve together. A field counts when it is above zero, so -3 does not.
    for (int offset : {164, 180, 216, 240}) {
        std::vector<std::uint8_t> r = Anchor(1, "A");
        rb::WriteInt32(r, offset, -3);
        EXPECT_FALSE(AnchorDefHasEntries(r.data())) << offset;
        rb::WriteInt32(r, offset, 1);
        EXPECT_TRUE(AnchorDefHasEntries(r.data())) << offset;
    }
    rb::WriteInt32(record, 184, 9); // between the two runs
    EXPECT_FALSE(AnchorDefHasEntries(record.data()));
}

} // namespace anchor_defs_test
