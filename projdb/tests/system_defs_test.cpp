/*
 * System definitions are loaded from block files, saved, looked up, compared and copied, mostly
 * with records made by SysRecord. The list works on raw bytes: a test fetches a record by id or
 * index and reads or writes its fields at the SysDefLayout offsets. Load prefers the newer block
 * when both kinds are present and also replaces some old driver codes, so a loaded code can differ
 * from the stored one. The tests after the file tests work on lists and buffers in memory.
 */
#include "projdb/system_defs.h"

#include "projdb/blockfile/block_file.h"
#include "projdb/definition_records.h"
#include "projdb/header_list.h"
#include "projdb/tests/block_file_test_support.h"
#include "projdb/tests/definition_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace system_defs_test {

using projdb_test::IdsOf;
using projdb_test::Owned;
using projdb_test::SysRecord;
namespace rb = Vyk::RecordBytes;
namespace L = SysDefLayout;

std::string AsText(const projdb_test::Record& record)
{
    return std::string(reinterpret_cast<const char*>(record.data()), record.size());
}

class SystemFile : public projdb_test::TempFolderTest
{
};

TEST_F(SystemFile, Block43WinsOverBlock27AndNoBlockGivesAnEmptyList)
{
    const auto current = SysRecord(43, 11, 110001);
    const auto older = SysRecord(27, 12, 120001);
    // The older block has a record form of its own, so an ordinary record is converted to it
    // first.
    const auto old512 = ConvertSystemDefinitionTo512(ConstSysDef{older.data(), kSysDefSize});
    // The older block is listed first, so the result shows that the kind of block decides and not
    // its place. The two are not merged: the list ends up with id 43 alone.
    const std::string bytes = projdb_test::BlockFileBytes(
        2, {{L::kBlock512, std::string(reinterpret_cast<const char*>(old512.data()), old512.size())},
            {L::kBlock, AsText(current)}});
    CFile file;
    OpenWith(file, bytes);
    Owned<CSysDefList> list;
    EXPECT_EQ(list.Load(file), 1);
    EXPECT_EQ(IdsOf(list, L::kId), (std::vector<int>{43}));
    EXPECT_EQ(list.HasSystemOfType11(), 1);

    CFile none;
    OpenWith(none, projdb_test::BlockFileBytes(1, {{9, "abcd"}}), "none.db");
    Owned<CSysDefList> empty;
    // A file with neither block still gives 1. A caller learns that there are no systems from the
    // list, not from the result.
    EXPECT_EQ(empty.Load(none), 1);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST_F(SystemFile, OldDriverCodesUpgradeOnlyInVersion0Records)
{
    auto version0 = SysRecord(1, 10, 1010);
    // Both records have type 10 and code 1010. With version 0 Load turns them into type 31 and
    // code 310001; the other record keeps its code.
    version0[L::kVersionAt] = 0;
    const auto version2 = SysRecord(2, 10, 1010);
    CFile file;
    OpenWith(file, projdb_test::BlockFileBytes(1, {{L::kBlock, AsText(version0) + AsText(version2)}}));
    Owned<CSysDefList> list;
    ASSERT_EQ(list.Load(file), 1);
    const auto upgraded = list.Bytes(list.FindSystem(1));
    EXPECT_EQ(rb::ReadInt32(upgraded, L::kType), 31);
    EXPECT_EQ(rb::ReadInt32(upgraded, L::kDriverCode), 310001);
    EXPECT_EQ(rb::ReadInt32(list.Bytes(list.FindSystem(2)), L::kDriverCode), 1010);
}

TEST_F(SystemFile, ShortBlockEndsTheLoadButStillRenumbers)
{
    // The four bytes behind the first record are too few for a second one. Load returns 0 for
    // that, yet it keeps the complete record and still changes its code from 180083 to 180076. A
    // result of 0 therefore does not mean an empty list.
    const std::string bytes = projdb_test::BlockFileBytes(1, {{L::kBlock, AsText(SysRecord(1, 18, 180083)) + "tail"}});
    CFile file;
    OpenWith(file, bytes);
    Owned<CSysDefList> list;
    EXPECT_EQ(list.Load(file), 0);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(rb::ReadInt32(list.Bytes(list.GetRecordAt(0)), L::kDriverCode), 180076);
}

TEST_F(SystemFile, SaveStampsSizeAndVersion)
{
    Owned<CSysDefList> list;
    auto record = SysRecord(1, 1);
    // Size and version are cleared first, so the 776 and 2 checked below cannot simply be what
    // SysRecord put there.
    rb::WriteInt32(record, L::kRecordSize, 0);
    record[L::kVersionAt] = 0;
    list.AppendCopy(record.data());
    CFile file;
    Create(file);
    // The test itself puts the number 1, as four little-endian bytes, at the start of the file
    // before Save runs.
    file.Write("\x01\0\0\0", 4);
    list.Save(file);
    file.SeekToBegin();
    Owned<CSysDefList> loaded;
    ASSERT_EQ(loaded.Load(file), 1);
    const auto saved = loaded.Bytes(loaded.GetRecordAt(0));
    EXPECT_EQ(rb::ReadInt32(saved, L::kRecordSize), 776);
    EXPECT_EQ(saved[L::kVersionAt], 2);
}

TEST(SystemOfRecord, OffsetRowsAnswerWithoutTheSystemAndTypedRowsNeedIt)
{
    Owned<CSysDefList> list;
    // The record from SysRecord is gone at the end of the statement, so the list has to keep bytes
    // of its own.
    list.AppendCopy(SysRecord(5, 45).data());
    list.AppendCopy(SysRecord(6, 12).data());
    rb::WriteInt32(list.Bytes(list.FindSystem(6)), L::kKey1, 100);
    rb::WriteInt32(list.Bytes(list.FindSystem(6)), L::kKey2, 200);
    rb::WriteInt32(list.Bytes(list.FindSystem(6)), L::kKey3, 300);

    std::uint8_t data[64] = {};
    sHdrEntry entry;
    // The entry points at the local buffer, so each later write to data changes what the lookup
    // reads.
    entry.pData = data;
    entry.Size = sizeof data;
    entry.RecId = 69;
    rb::WriteInt32(rb::Bytes{data}, 0, 42);
    // For 69 the number at offset 0 is returned as it stands, although the list has no system 42.
    EXPECT_EQ(list.GetSystemIdOfRecord(&entry), 42);

    entry.RecId = 262;
    rb::WriteInt32(rb::Bytes{data}, 4, 42);
    // For 262 the number at offset 4 has to be the id of a listed system with a fitting type. 42
    // is not listed and 6 has type 12, so both give -1, while 5, with type 45, is accepted.
    EXPECT_EQ(list.GetSystemIdOfRecord(&entry), -1);
    rb::WriteInt32(rb::Bytes{data}, 4, 5);
    EXPECT_EQ(list.GetSystemIdOfRecord(&entry), 5);
    rb::WriteInt32(rb::Bytes{data}, 4, 6); // a system, but of type 12
    EXPECT_EQ(list.GetSystemIdOfRecord(&entry), -1);

    entry.RecId = 258;
    // 258 finds its system by keys: the numbers at 8, 12 and 16 are matched with the three keys
    // given to system 6 above.
    rb::WriteInt32(rb::Bytes{data}, 8, 100);
    rb::WriteInt32(rb::Bytes{data}, 12, 200);
    rb::WriteInt32(rb::Bytes{data}, 16, 300);
    EXPECT_EQ(list.GetSystemIdOfRecord(&entry), 6);

    entry.RecId = 65; // reads at 44: outside a 40-byte record
    // The buffer is 64 bytes long and could be read at 44, but the limit is the entry's Size.
    entry.Size = 40;
    EXPECT_EQ(list.GetSystemIdOfRecord(&entry), -1);
    entry.RecId = 999;
    EXPECT_EQ(list.GetSystemIdOfRecord(&entry), -1);
    EXPECT_EQ(list.GetSystemIdOfRecord(nullptr), -1);
}

TEST(SystemChanges, MaskBitsAndMaskedCopy)
{
    auto a = SysRecord(1, 1);
    auto b = SysRecord(1, 1);
    // A -1 on one side hides the difference from 9, so the mask stays 0. With 3 against 4 at the
    // same offset the bit 0x008 is set.
    rb::WriteInt32(a, 20, -1);
    rb::WriteInt32(b, 20, 9);
    EXPECT_EQ(GetSystemChanges(a.data(), b.data()), 0);
    rb::WriteInt32(a, 20, 3);
    rb::WriteInt32(b, 20, 4);
    EXPECT_EQ(GetSystemChanges(a.data(), b.data()), 0x008);
    // Offset 24 has a bit of its own, 0x004, next to 0x008 for offset 20: together 0x00C.
    rb::WriteInt32(b, 24, 4);
    EXPECT_EQ(GetSystemChanges(a.data(), b.data()), 0x00C);
    rb::WriteText(b, L::kName, L::kNameWidth, "SYSTEM 1");
    // NaN compares unequal to every number. This and the new name together add 0x0A0 to 0x00C,
    // giving 0x0AC.
    rb::WriteFloat(b, 44, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(GetSystemChanges(a.data(), b.data()), 0x0AC);

    auto source = SysRecord(2, 2);
    // Each number equals its own offset, so a value in the target tells which field it came from.
    for (int offset = 8; offset <= 24; offset += 4)
        rb::WriteInt32(source, offset, offset);
    auto target = SysRecord(1, 1);
    CopySystemFields(target.data(), source.data(), 0x004);
    EXPECT_EQ(rb::ReadInt32(target, 24), 24);
    EXPECT_EQ(rb::ReadInt32(target, 8), 0);
    EXPECT_EQ(rb::ReadInt32(target, L::kId), 1);
    // 0x008 brings over offsets 8 to 20; 24 already has its value from the copy with 0x004. The
    // type stays 1 until mask 0x001 copies id and type together.
    CopySystemFields(target.data(), source.data(), 0x008);
    for (int offset = 8; offset <= 24; offset += 4)
        EXPECT_EQ(rb::ReadInt32(target, offset), offset);
    EXPECT_EQ(rb::ReadInt32(target, L::kType), 1);
    CopySystemFields(target.data(), source.data(), 0x001);
    EXPECT_EQ(rb::ReadInt32(target, L::kId), 2);
    EXPECT_EQ(rb::ReadInt32(target, L::kType), 2);
}

TEST(SystemLookups, NamesCompareWithCase)
{
    Owned<CSysDefList> list;
    list.AppendCopy(SysRecord(3, 15, 150133, "ASCII Logger").data());
    EXPECT_EQ(list.FindIdByName("ASCII Logger"), 3);
    EXPECT_EQ(list.FindIdByName("ascii logger"), -1);
    EXPECT_EQ(list.GetFirstIdOfType(15), 3);
    EXPECT_EQ(list.GetFirstIdOfType(16), -1);
    EXPECT_EQ(list.GetSystemType(3), 15);
    // A missing system has type 0, whereas the lookups that return an id answer -1.
    EXPECT_EQ(list.GetSystemType(4), 0);
}

TEST(SystemCopies, AssignInPlaceKeepsTheAllocations)
{
    Owned<CSysDefList> target;
    target.AppendCopy(SysRecord(1, 1).data());
    target.AppendCopy(SysRecord(2, 1).data());
    target.AppendCopy(SysRecord(3, 1).data());
    const std::uint8_t* first = target.GetRecordAt(0);
    Owned<CSysDefList> source;
    source.AppendCopy(SysRecord(7, 2).data());
    source.AppendCopy(SysRecord(8, 2).data());
    target.AssignInPlace(&source);
    // The same address means that the record was overwritten where it lies. A pointer taken before
    // the call still works for it but now shows the source's data.
    EXPECT_EQ(target.GetRecordAt(0), first);
    // The target had three records and the source two, so the surplus one must be gone for the
    // lists to compare equal.
    EXPECT_EQ(target.Compare(source), 0);
    Owned<CSysDefList> longer;
    for (int id = 1; id <= 4; ++id)
        longer.AppendCopy(SysRecord(id, 3).data());
    // Now the source is longer, four records against two, and the target has to grow.
    target.AssignInPlace(&longer);
    EXPECT_EQ(IdsOf(target, L::kId), (std::vector<int>{1, 2, 3, 4}));
}

} // namespace system_defs_test
