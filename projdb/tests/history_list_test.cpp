/*
 * Exercises CHisList, which keeps one history entry per action number, through its file form and
 * its editing calls. Block images are built in memory by BlockFileBytes, written to a file by
 * OpenWith and read with Load, which returns the number of the block it used: 35 for current
 * entries, 8 for the older form, 0 when it finds neither. The editing tests call the setters on
 * the fixture's list and check slots and the used count. A test that opens a second file closes
 * the first one beforehand.
 */
#include "projdb/history_list.h"

#include "core/time_conversions.h"
#include "platform/mfc/cexception.h"
#include "projdb/blockfile/block_file.h"
#include "projdb/tests/block_file_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace hislist_test {

using projdb_test::AppendInt32;
using projdb_test::BlockFileBytes;

// Writes the eight words in the order SYSTEMTIME declares them, low byte first, which is how the
// structure lies in memory on Windows. The year 2024 is 0x07E8 and becomes E8 07.
void AppendSystemTime(std::string& bytes, const SYSTEMTIME& t)
{
    for (const WORD w : {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds}) {
        bytes.push_back(static_cast<char>(w & 0xFF));
        bytes.push_back(static_cast<char>(w >> 8));
    }
}

// An entry of block 8: action, time, value and an 80-byte text field.
std::string OldEntry(int action, const SYSTEMTIME& time, int value, const std::string& text)
{
    std::string bytes;
    AppendInt32(bytes, action);
    AppendSystemTime(bytes, time);
    AppendInt32(bytes, value);
    // Short texts are padded with zeros, so an entry always takes 4 + 16 + 4 + 80 = 104 bytes. A
    // text of 80 characters fills the field and leaves no zero at its end.
    std::string field = text.substr(0, 80);
    field.resize(80, '\0');
    return bytes + field;
}

std::string EntryBytes(const sHisEntry& entry)
{
    return std::string(reinterpret_cast<const char*>(entry.Bytes()), sHisEntry::kSize);
}

bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    // SYSTEMTIME is eight words without padding, so comparing raw bytes is exact. The day of the
    // week counts too.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Seconds between a SYSTEMTIME and a time.
double SecondsFrom(const CVYKTime& reference, const SYSTEMTIME& time)
{
    // Positive when the time is later than the reference.
    return CVYKTime(TimeFromSystemTime(time)) - reference;
}

// 5 March 2024, 06:07:08.009, with 2 for Tuesday as third value. The eight values all differ, so
// two swapped fields show up in a comparison.
const SYSTEMTIME kMarch{2024, 3, 2, 5, 6, 7, 8, 9};

class HistoryList : public projdb_test::TempFolderTest
{
protected:
    CFile file;
    CHisList history;
};

TEST_F(HistoryList, OldBlockBecomesVersionZeroEntries)
{
    const std::string text79(79, 'c');
    const std::string text80(80, 'd'); // no terminator in its field
    // Actions 4, 6 and 7 have slots; action 25 lies beyond 19, so Load skips it and leaves it out
    // of the count of 3.
    OpenWith(file,
             BlockFileBytes(1, {{8, OldEntry(4, kMarch, 11, text79) + OldEntry(6, kMarch, 12, text80) +
                                        OldEntry(7, kMarch, 14, "short") + OldEntry(25, kMarch, 13, "skipped")}}));
    EXPECT_EQ(history.Load(file), 8);
    EXPECT_EQ(history.GetUsedCount(), 3);
    const sHisEntry& entry = history.GetEntry(4);
    EXPECT_EQ(entry.GetVersion(), 0);
    EXPECT_EQ(entry.GetAction(), 4);
    EXPECT_EQ(entry.GetValue(), 11);
    EXPECT_TRUE(SameTime(entry.GetStartTime(), kMarch));
    // The old form has a single time, which serves as both start and end.
    EXPECT_TRUE(SameTime(entry.GetEndTime(), kMarch));
    EXPECT_EQ(entry.GetUser(), "");
    // At most 76 characters of the old text.
    EXPECT_EQ(entry.GetComment(), std::string(76, 'c'));
    EXPECT_EQ(history.GetEntry(6).GetComment(), std::string(76, 'd'));
    EXPECT_EQ(history.GetEntry(7).GetComment(), "short");
}

TEST_F(HistoryList, LaterEntryOfAnActionWinsAndEachIsCounted)
{
    sHisEntry first, second;
    first.SetVersion(1);
    first.SetAction(4);
    first.SetValue(1);
    // Copying first keeps version and action equal, so the two entries compete for slot 4 and
    // differ in value alone.
    second = first;
    second.SetValue(2);
    OpenWith(file, BlockFileBytes(1, {{35, EntryBytes(first) + EntryBytes(second)}}));
    EXPECT_EQ(history.Load(file), 35);
    EXPECT_EQ(history.GetEntry(4).GetValue(), 2);
    // The count follows the entries read, not the slots filled: one occupied slot still gives 2.
    EXPECT_EQ(history.GetUsedCount(), 2);
}

TEST_F(HistoryList, NewBlockIsPreferredAndNeitherGivesZero)
{
    sHisEntry entry;
    entry.SetAction(3);
    OpenWith(file, BlockFileBytes(2, {{8, OldEntry(5, kMarch, 0, "old")}, {35, EntryBytes(entry)}}));
    EXPECT_EQ(history.Load(file), 35);
    EXPECT_EQ(history.GetEntry(3).GetAction(), 3);
    // Block 8 comes first in the file, yet its action 5 does not appear: the two blocks are not
    // merged.
    EXPECT_EQ(history.GetEntry(5).GetAction(), 0);
    file.Close();

    OpenWith(file, BlockFileBytes(1, {{5, "abc"}}), "other.db");
    // This entry must be gone after the next Load, which empties the list even when the file has
    // no history block.
    history.SetEntryTime(1, 0, nullptr, false);
    EXPECT_EQ(history.Load(file), 0);
    EXPECT_EQ(history.GetUsedCount(), 0);
    EXPECT_EQ(history.GetEntry(1).GetAction(), 0);
}

// A block whose Size claims more than the file holds, or ends in part of an
// entry, gives its whole entries and ends.
TEST_F(HistoryList, OnlyWholeEntriesAreRead)
{
    sHisEntry entry;
    entry.SetAction(2);
    // The block header is written by hand, because its size of 0xFFFFFFF0 must disagree with the
    // bytes that follow: one whole entry and 100 bytes of a second.
    std::string bytes = BlockFileBytes(1, {});
    AppendInt32(bytes, 35);
    AppendInt32(bytes, 0xFFFFFFF0);
    bytes += EntryBytes(entry) + std::string(100, '\x01');
    OpenWith(file, bytes);
    EXPECT_EQ(history.Load(file), 35);
    EXPECT_EQ(history.GetUsedCount(), 1);
    EXPECT_EQ(history.GetEntry(2).GetAction(), 2);
}

TEST_F(HistoryList, SetEntryTimeWithoutTimeTakesNowInUtc)
{
    const CVYKTime before = CurrentUtcTime();
    history.SetEntryTime(3, 7, nullptr, true);
    const CVYKTime after = CurrentUtcTime();
    const sHisEntry& entry = history.GetEntry(3);
    EXPECT_EQ(entry.GetVersion(), 1);
    EXPECT_EQ(entry.GetAction(), 3);
    EXPECT_EQ(entry.GetValue(), 7);
    EXPECT_TRUE(SameTime(entry.GetStartTime(), entry.GetEndTime()));
    // The stored time keeps milliseconds: within one of the readings around it.
    EXPECT_GE(SecondsFrom(before, entry.GetStartTime()), -0.001);
    EXPECT_LE(SecondsFrom(after, entry.GetStartTime()), 0.001);
    EXPECT_EQ(history.GetUsedCount(), 1);

    // Setting an action that is already present overwrites its slot and leaves the count at 1.
    history.SetEntryTime(3, 8, nullptr, false);
    EXPECT_EQ(history.GetUsedCount(), 1);
    EXPECT_EQ(history.GetEntry(3).GetValue(), 8);
}

TEST_F(HistoryList, SetEntryTimeWithTimeSetsOneEnd)
{
    // With a time given, the flag picks the end to write: false sets the start and leaves the end
    // zero, true sets the end and keeps the start.
    history.SetEntryTime(5, 1, &kMarch, false);
    EXPECT_TRUE(SameTime(history.GetEntry(5).GetStartTime(), kMarch));
    EXPECT_EQ(history.GetEntry(5).GetEndTime().wYear, 0);
    SYSTEMTIME later = kMarch;
    later.wHour = 9;
    history.SetEntryTime(5, 1, &later, true);
    EXPECT_TRUE(SameTime(history.GetEntry(5).GetStartTime(), kMarch));
    EXPECT_TRUE(SameTime(history.GetEntry(5).GetEndTime(), later));
}

TEST_F(HistoryList, ActionsOutsideOneToNineteenChangeNothing)
{
    // A fresh list is the reference for every slot. The calls use 0 and 20, the nearest values
    // outside the range, and a null user for the valid action 4, which is ignored as well.
    const CHisList empty;
    history.SetEntryTime(20, 1, nullptr, false);
    history.SetEntryTime(0, 1, nullptr, false);
    history.SetEntryText(0, "user", "comment");
    history.SetEntryText(20, "user", "comment");
    history.SetEntryText(4, nullptr, "comment");
    history.ClearEntry(20);
    for (INT_PTR slot = 0; slot < CHisList::kSlotCount; ++slot)
        EXPECT_EQ(history.GetEntry(slot), empty.GetEntry(slot)) << slot;
}

TEST_F(HistoryList, TextsAreCutToTheirFields)
{
    const std::string longText(300, 'u');
    // A null comment is accepted and reads as empty, unlike a null user. The first text also takes
    // the slot into use, with version 1 and a count of 1.
    history.SetEntryText(7, longText.c_str(), nullptr);
    EXPECT_EQ(history.GetEntry(7).GetUser(), longText.substr(0, 259));
    EXPECT_EQ(history.GetEntry(7).GetComment(), "");
    EXPECT_EQ(history.GetEntry(7).GetVersion(), 1);
    EXPECT_EQ(history.GetUsedCount(), 1);
    history.SetEntryText(7, "me", "why");
    EXPECT_EQ(history.GetEntry(7).GetUser(), "me");
    EXPECT_EQ(history.GetEntry(7).GetComment(), "why");
    EXPECT_EQ(history.GetUsedCount(), 1);
}

TEST_F(HistoryList, ClearEntry)
{
    history.SetEntryTime(2, 0, nullptr, false);
    history.SetEntryTime(9, 0, nullptr, false);
    history.ClearEntry(9);
    EXPECT_EQ(history.GetUsedCount(), 1);
    EXPECT_EQ(history.GetEntry(9), sHisEntry{});
    history.ClearEntry(9); // a free slot: the count stays
    EXPECT_EQ(history.GetUsedCount(), 1);
}

TEST_F(HistoryList, EmptyHistorySavesZeroBytes)
{
    OpenWith(file, BlockFileBytes(1, {}));
    file.SeekToEnd();
    // Save writes every slot, used or not, so even an empty list gives a block of 11280 bytes.
    EXPECT_EQ(history.Save(file), 35);
    file.Close();
    EXPECT_EQ(Content(), BlockFileBytes(1, {{35, std::string(11280, '\0')}}));
}

TEST_F(HistoryList, SaveAndLoadKeepEveryEntry)
{
    history.SetEntryTime(1, 5, &kMarch, false);
    history.SetEntryText(1, "surveyor", "first");
    history.SetEntryTime(19, -3, nullptr, false);
    OpenWith(file, BlockFileBytes(1, {}));
    file.SeekToEnd();
    history.Save(file);

    CHisList loaded;
    // Nothing rewinds the file after Save, so Load has to find the block wherever the position
    // stands.
    EXPECT_EQ(loaded.Load(file), 35);
    for (INT_PTR slot = 0; slot < CHisList::kSlotCount; ++slot)
        EXPECT_EQ(loaded.GetEntry(slot), history.GetEntry(slot)) << slot;
}

TEST_F(HistoryList, CopyFromTakesActionsOnly)
{
    CArray<sHisEntry, sHisEntry> entries;
    sHisEntry entry;
    entry.SetAction(8);
    entry.SetValue(1);
    entries.Add(entry);
    entry.SetAction(21);
    entries.Add(entry);
    entry.SetAction(8);
    entry.SetValue(2);
    entries.Add(entry);

    // CopyFrom replaces the content, so action 1 must vanish. Of the actions 8, 21 and 8 in the
    // array, 21 has no slot and both 8s are counted, giving 2 with the later value in place.
    history.SetEntryTime(1, 0, nullptr, false);
    history.CopyFrom(&entries);
    EXPECT_EQ(history.GetUsedCount(), 2);
    EXPECT_EQ(history.GetEntry(8).GetValue(), 2);
    EXPECT_EQ(history.GetEntry(1).GetAction(), 0);

    // A null source changes nothing.
    history.CopyFrom(nullptr);
    EXPECT_EQ(history.GetUsedCount(), 2);
    // The list can be its own source. The count is then taken from its slots, and since only slot
    // 8 is occupied it drops from 2 to 1.
    history.CopyFrom(&history);
    EXPECT_EQ(history.GetUsedCount(), 1);
    EXPECT_EQ(history.GetEntry(8).GetValue(), 2);

    const CHisList copy(&history);
    EXPECT_EQ(copy.GetEntry(8), history.GetEntry(8));
}

TEST_F(HistoryList, SlotOutsideTheArrayThrows)
{
    bool thrown = false;
    try {
        history.GetEntry(CHisList::kSlotCount);
    } catch (CInvalidArgException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

} // namespace hislist_test
