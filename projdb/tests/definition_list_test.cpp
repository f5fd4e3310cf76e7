// The list pattern, shown on the observation and node lists.
#include "projdb/definition_list.h"

#include "ipc/named_ipc_buffer.h"
#include "ipc/tests/ipc_test_support.h"
#include "projdb/blockfile/block_file.h"
#include "projdb/tests/block_file_test_support.h"
#include "projdb/tests/definition_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace definition_list_test {

using projdb_test::IdsOf;
using projdb_test::ObsRecord;
using projdb_test::Owned;
namespace rb = Vyk::RecordBytes;

Owned<CObsDefList>* Fill(Owned<CObsDefList>& list, const std::vector<int>& ids)
{
    for (const int id : ids)
        list.AppendCopy(ObsRecord(id, 1, 1).data());
    return &list;
}

TEST(DefinitionListCompare, CountsKeysAndBytes)
{
    Owned<CObsDefList> empty1;
    Owned<CObsDefList> empty2;
    EXPECT_EQ(empty1.Compare(empty2), 0);

    Owned<CObsDefList> three;
    Owned<CObsDefList> two;
    Fill(three, {1, 2, 3});
    Fill(two, {1, 2});
    EXPECT_EQ(three.Compare(two), 1);
    EXPECT_EQ(two.Compare(three), -1);

    Owned<CObsDefList> reordered;
    Fill(reordered, {3, 1, 2});
    EXPECT_EQ(three.Compare(reordered), 0);

    Owned<CObsDefList> missing;
    Fill(missing, {1, 2, 4});
    EXPECT_EQ(three.Compare(missing), 999);

    // A content difference: -1 or 1 by the first differing byte.
    Owned<CObsDefList> changed;
    Fill(changed, {1, 2, 3});
    rb::WriteInt32(changed.Bytes(changed.FindObservationById(2)), ObsDefLayout::kType, 7);
    EXPECT_EQ(three.Compare(changed), -1);
    EXPECT_EQ(changed.Compare(three), 1);
}

TEST(DefinitionListCompare, KeyZeroIs999EvenAgainstKeyZero)
{
    Owned<CObsDefList> a;
    Owned<CObsDefList> b;
    Fill(a, {0});
    Fill(b, {5});
    EXPECT_EQ(a.Compare(b), 999);
    Owned<CObsDefList> c;
    Fill(c, {0});
    EXPECT_EQ(a.Compare(c), 999);
}

TEST(DefinitionListCopy, DeepCopiesAndNullOrSelfChangeNothing)
{
    Owned<CObsDefList> source;
    Fill(source, {4, 5});
    Owned<CObsDefList> copy(&source);
    EXPECT_EQ(IdsOf(copy, 0), (std::vector<int>{4, 5}));
    EXPECT_NE(copy.GetRecordAt(0), source.GetRecordAt(0));
    EXPECT_EQ(copy.Compare(source), 0);

    Owned<CObsDefList> target;
    Fill(target, {9});
    target.CopyFrom(nullptr);
    EXPECT_EQ(IdsOf(target, 0), (std::vector<int>{9}));
    target.CopyFrom(&target);
    EXPECT_EQ(IdsOf(target, 0), (std::vector<int>{9}));
    target.CopyFrom(&source);
    EXPECT_EQ(IdsOf(target, 0), (std::vector<int>{4, 5}));

    Owned<CObsDefList> fromNull(nullptr);
    EXPECT_TRUE(fromNull.IsEmpty());
}

TEST(DefinitionListLending, BorrowedRecordsAreNeverFreedByTheBorrower)
{
    Owned<CNodeDefList> source;
    source.AppendCopy(projdb_test::NodeRecord(1, 1, 3, 7).data());
    source.AppendCopy(projdb_test::NodeRecord(2, 2, 3, 8).data());
    {
        CNodeDefList borrower;
        EXPECT_TRUE(borrower.LendOfObject(7, &source, false));
        ASSERT_EQ(borrower.GetCount(), 1);
        EXPECT_EQ(borrower.GetRecordAt(0), source.GetRecordAt(0));
        EXPECT_TRUE(borrower.IsBorrowed(source.GetRecordAt(0)));
        // A copy query of the borrower empties it without freeing.
        EXPECT_TRUE(borrower.AppendOfObject(8, &source, false));
        EXPECT_NE(borrower.GetRecordAt(0), source.GetRecordAt(1));
        EXPECT_TRUE(borrower.LendOfObject(7, &source, true));
        borrower.DeleteAll();
    }
    // The source still owns both (the sanitizer would report a double free).
    EXPECT_EQ(IdsOf(source, 0), (std::vector<int>{1, 2}));

    CLentRecordList lent;
    Owned<CObsDefList> observations;
    observations.AppendCopy(ObsRecord(1, 1, 1, 5, 6).data());
    const int from = 5;
    const int to = 6;
    observations.LendByNodes(lent, &from, &to);
    ASSERT_EQ(lent.GetCount(), 1);
    EXPECT_EQ(lent.GetHead(), observations.GetRecordAt(0));
    observations.LendByNodes(lent, nullptr, &to);
    EXPECT_TRUE(lent.IsEmpty());
}

class DefinitionListFile : public projdb_test::TempFolderTest
{
};

TEST_F(DefinitionListFile, EmptyListSavesAnEmptyBlockThatLoadsNothing)
{
    CFile file;
    Create(file);
    Owned<CObsDefList> empty;
    EXPECT_EQ(empty.Save(file), 1);
    file.Close();
    const std::string bytes = Content();
    std::string header;
    projdb_test::AppendInt32(header, 40);
    projdb_test::AppendInt32(header, 0);
    EXPECT_EQ(bytes, header);

    CFile in;
    OpenWith(in, bytes);
    Owned<CObsDefList> loaded;
    EXPECT_EQ(loaded.LoadRecords(in), 1);
    EXPECT_TRUE(loaded.IsEmpty());
}

TEST_F(DefinitionListFile, SaveAndLoadKeepTheRecordsInOrder)
{
    Owned<CObsDefList> list;
    Fill(list, {3, 1, 2});
    CFile file;
    Create(file);
    list.Save(file);
    file.SeekToBegin();
    Owned<CObsDefList> loaded;
    Fill(loaded, {9});
    EXPECT_EQ(loaded.LoadRecords(file), 1);
    EXPECT_EQ(IdsOf(loaded, 0), (std::vector<int>{9, 3, 1, 2}));
}

// A remainder shorter than one record, and a block running past the end of
// the file, end the load with 0; whole records read before stay.
TEST_F(DefinitionListFile, ShortRemainderOrTruncatedFileEndsTheLoad)
{
    const std::string record(reinterpret_cast<const char*>(ObsRecord(1, 1, 1).data()), ObsDefLayout::kSize);
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    std::string cutBlock;
    projdb_test::AppendBlock(cutBlock, 40, record + record);
    cutBlock.resize(cutBlock.size() - 10);
    std::string remainder;
    projdb_test::AppendBlock(remainder, 40, record + std::string(100, 'x'));
    remainder += std::string(300, 'y'); // bytes of a next block
    const Case cases[] = {{"truncated", cutBlock}, {"short remainder", remainder}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFile file;
        OpenWith(file, c.bytes, std::string(c.what) + ".db");
        Owned<CObsDefList> loaded;
        EXPECT_EQ(loaded.LoadRecords(file), 0);
        EXPECT_EQ(IdsOf(loaded, 0), (std::vector<int>{1}));
    }
}

TEST_F(DefinitionListFile, UnknownBlockNumberEndsTheLoad)
{
    std::string bytes;
    projdb_test::AppendBlock(bytes, 41, std::string(ObsDefLayout::kSize, '\0'));
    CFile file;
    OpenWith(file, bytes);
    Owned<CObsDefList> loaded;
    EXPECT_EQ(loaded.LoadRecords(file), 0);
    EXPECT_TRUE(loaded.IsEmpty());
}

class DefinitionListBuffer : public Vyk::testing::FreshNamespace
{
protected:
    // One block of `recordSize`-byte records, room for `records`.
    static void AddBlock(CNamedIpcBuffer& buffer, UINT recordSize, UINT records)
    {
        const int ids[] = {7};
        const UINT sizes[] = {recordSize * records};
        const UINT recordSizes[] = {recordSize};
        ASSERT_EQ(buffer.AddBlocks(1, ids, sizes, recordSizes), 1);
    }
};

TEST_F(DefinitionListBuffer, LoadAppendsBehindTheRecordsHeld)
{
    CNamedIpcBuffer buffer("DEFS", 1);
    ASSERT_TRUE(buffer.Lock());
    AddBlock(buffer, ObsDefLayout::kSize, 4);
    Owned<CObsDefList> list;
    Fill(list, {1, 2});
    EXPECT_EQ(list.SaveToIpcBuffer(buffer, 1), 1);
    EXPECT_EQ(buffer.Buffer().GetRecordCount(0), 2u);

    Owned<CObsDefList> loaded;
    Fill(loaded, {8});
    EXPECT_EQ(loaded.LoadFromIpcBuffer(buffer, 1), 1);
    EXPECT_EQ(IdsOf(loaded, 0), (std::vector<int>{8, 1, 2}));
    EXPECT_EQ(loaded.LoadFromIpcBuffer(buffer, 2), 0); // no block 2
    buffer.Unlock();
}

TEST_F(DefinitionListBuffer, LargerBufferRecordsLoadWithoutOverflow)
{
    const UINT wide = ObsDefLayout::kSize + 60;
    CNamedIpcBuffer buffer("WIDE", 1);
    ASSERT_TRUE(buffer.Lock());
    AddBlock(buffer, wide, 2);
    std::vector<std::uint8_t> record(wide, 0xEE);
    const auto obs = ObsRecord(5, 1, 1);
    std::memcpy(record.data(), obs.data(), obs.size());
    ASSERT_EQ(buffer.WriteRecord(1, 1, record.data()), 1);
    buffer.Buffer().SetRecordCount(0, 1);

    Owned<CObsDefList> loaded;
    EXPECT_EQ(loaded.LoadFromIpcBuffer(buffer, 1), 1);
    ASSERT_EQ(loaded.GetCount(), 1);
    EXPECT_EQ(std::memcmp(loaded.GetRecordAt(0), obs.data(), obs.size()), 0);

    // Written back, the bytes past the list's record size are zero.
    EXPECT_EQ(loaded.SaveToIpcBuffer(buffer, 1), 1);
    std::vector<std::uint8_t> back(wide, 0x11);
    ASSERT_EQ(buffer.ReadRecord(1, 1, back.data()), 1);
    EXPECT_EQ(back[ObsDefLayout::kSize], 0);
    EXPECT_EQ(back[wide - 1], 0);
    buffer.Unlock();
}

// A count beyond the block's room (another writer's damage): the records
// that can be read are appended, the failed read appends nothing.
TEST_F(DefinitionListBuffer, FailedReadAppendsNothing)
{
    CNamedIpcBuffer buffer("OVER", 1);
    ASSERT_TRUE(buffer.Lock());
    AddBlock(buffer, ObsDefLayout::kSize, 2);
    Owned<CObsDefList> list;
    Fill(list, {1, 2});
    ASSERT_EQ(list.SaveToIpcBuffer(buffer, 1), 1);
    buffer.Buffer().SetRecordCount(0, 5);
    Owned<CObsDefList> loaded;
    EXPECT_EQ(loaded.LoadFromIpcBuffer(buffer, 1), 0);
    EXPECT_EQ(IdsOf(loaded, 0), (std::vector<int>{1, 2}));
    buffer.Unlock();
}

TEST_F(DefinitionListBuffer, SmallerBufferRecordsAreNotWritten)
{
    CNamedIpcBuffer buffer("NARROW", 1);
    ASSERT_TRUE(buffer.Lock());
    AddBlock(buffer, 100, 4);
    Owned<CObsDefList> list;
    Fill(list, {1});
    EXPECT_EQ(list.SaveToIpcBuffer(buffer, 1), 0);
    EXPECT_EQ(buffer.Buffer().GetRecordCount(0), 0u);
    std::vector<std::uint8_t> back(100, 0x11);
    ASSERT_EQ(buffer.ReadRecord(1, 1, back.data()), 1);
    EXPECT_EQ(back, std::vector<std::uint8_t>(100, 0));

    // A record that does not fit the block is not written either.
    Owned<CObsDefList> many;
    Fill(many, {1, 2, 3});
    CNamedIpcBuffer second("ROOM", 1);
    ASSERT_TRUE(second.Lock());
    AddBlock(second, ObsDefLayout::kSize, 2);
    EXPECT_EQ(many.SaveToIpcBuffer(second, 1), 0);
    EXPECT_EQ(second.Buffer().GetRecordCount(0), 2u);
    second.Unlock();
    buffer.Unlock();
}

} // namespace definition_list_test
