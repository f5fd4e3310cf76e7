/*
 * Keeps one entry per kind of action in a fixed array of slots and moves that array to and from a
 * block of a project file. An entry is its own stored image: the accessors encode and decode
 * fields at fixed offsets in the raw bytes, so saving needs no conversion. Entries from a file or
 * another array pass the IsAction check and then Place, while the setters edit a slot directly.
 * Both routes share the counter in slot 0's value, so code that fills or empties a slot must also
 * adjust it through AddToCount.
 */
#include "projdb/history_list.h"

#include "core/time_conversions.h"
#include "projdb/blockfile/block_file.h"
#include "projdb/record_bytes.h"

#include <vector>

namespace hislist_detail {

namespace rb = Vyk::RecordBytes;

constexpr int kVersionAt = 0;
constexpr int kActionAt = 4;
constexpr int kValueAt = 8;
constexpr int kStartTimeAt = 12;
constexpr int kEndTimeAt = 28;
constexpr int kUserAt = 44;
constexpr int kCommentAt = 304;
// The user text covers bytes 44 to 303 and the comment 304 to 563, which ends exactly at 564. The
// build stops if the last field no longer ends where the record does.
static_assert(kCommentAt + sHisEntry::kTextSize == sHisEntry::kSize);

// The entry of block 8, 104 bytes.
constexpr int kOldSize = 104;
constexpr int kOldActionAt = 0;
constexpr int kOldTimeAt = 4;
constexpr int kOldValueAt = 20;
constexpr int kOldTextAt = 24;
constexpr int kOldTextSize = 80;
constexpr std::size_t kOldCommentLength = 76;
static_assert(kOldTextAt + kOldTextSize == kOldSize);

// A SYSTEMTIME in a record: eight little-endian WORDs in field order.
SYSTEMTIME ReadSystemTime(rb::ConstBytes record, int offset)
{
    SYSTEMTIME time{};
    WORD* fields[] = {&time.wYear, &time.wMonth,  &time.wDayOfWeek, &time.wDay,
                      &time.wHour, &time.wMinute, &time.wSecond,    &time.wMilliseconds};
    for (int i = 0; i < 8; ++i)
        *fields[i] = rb::ReadUInt16(record, offset + 2 * i);
    return time;
}

void WriteSystemTime(rb::Bytes record, int offset, const SYSTEMTIME& time)
{
    const WORD fields[] = {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
                           time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
    for (int i = 0; i < 8; ++i)
        rb::WriteUInt16(record, offset + 2 * i, fields[i]);
}

// Guards the use of an action as a slot index. Zero is refused as well, because slot 0 holds the
// counter and must not be overwritten by an entry.
bool IsAction(int action)
{
    return action >= 1 && action <= CHisList::kMaxAction;
}

// An entry of block 8 in the current form. The comment keeps at most 76
// characters of the old 80-byte text, as older readers showed it.
sHisEntry ConvertOldEntry(rb::ConstBytes old)
{
    // The new entry starts as zero bytes, so the version stays 0 and the user text stays empty.
    // The old form has a single time, which becomes both start and end.
    sHisEntry entry;
    entry.SetAction(rb::ReadInt32(old, kOldActionAt));
    const SYSTEMTIME time = ReadSystemTime(old, kOldTimeAt);
    entry.SetStartTime(time);
    entry.SetEndTime(time);
    entry.SetValue(rb::ReadInt32(old, kOldValueAt));
    entry.SetComment(rb::ReadText(old, kOldTextAt, kOldTextSize).substr(0, kOldCommentLength));
    return entry;
}

} // namespace hislist_detail

std::int32_t sHisEntry::GetVersion() const
{
    return hislist_detail::rb::ReadInt32(m_bytes, hislist_detail::kVersionAt);
}

void sHisEntry::SetVersion(std::int32_t version)
{
    hislist_detail::rb::WriteInt32(m_bytes, hislist_detail::kVersionAt, version);
}

std::int32_t sHisEntry::GetAction() const
{
    return hislist_detail::rb::ReadInt32(m_bytes, hislist_detail::kActionAt);
}

void sHisEntry::SetAction(std::int32_t action)
{
    hislist_detail::rb::WriteInt32(m_bytes, hislist_detail::kActionAt, action);
}

std::int32_t sHisEntry::GetValue() const
{
    return hislist_detail::rb::ReadInt32(m_bytes, hislist_detail::kValueAt);
}

void sHisEntry::SetValue(std::int32_t value)
{
    hislist_detail::rb::WriteInt32(m_bytes, hislist_detail::kValueAt, value);
}

SYSTEMTIME sHisEntry::GetStartTime() const
{
    return hislist_detail::ReadSystemTime(m_bytes, hislist_detail::kStartTimeAt);
}

void sHisEntry::SetStartTime(const SYSTEMTIME& time)
{
    hislist_detail::WriteSystemTime(m_bytes, hislist_detail::kStartTimeAt, time);
}

SYSTEMTIME sHisEntry::GetEndTime() const
{
    return hislist_detail::ReadSystemTime(m_bytes, hislist_detail::kEndTimeAt);
}

void sHisEntry::SetEndTime(const SYSTEMTIME& time)
{
    hislist_detail::WriteSystemTime(m_bytes, hislist_detail::kEndTimeAt, time);
}

std::string sHisEntry::GetUser() const
{
    return hislist_detail::rb::ReadText(m_bytes, hislist_detail::kUserAt, kTextSize);
}

void sHisEntry::SetUser(std::string_view user)
{
    hislist_detail::rb::WriteText(m_bytes, hislist_detail::kUserAt, kTextSize, user);
}

std::string sHisEntry::GetComment() const
{
    return hislist_detail::rb::ReadText(m_bytes, hislist_detail::kCommentAt, kTextSize);
}

void sHisEntry::SetComment(std::string_view comment)
{
    hislist_detail::rb::WriteText(m_bytes, hislist_detail::kCommentAt, kTextSize, comment);
}

CHisList::CHisList()
{
    SetSize(kSlotCount);
    Reset();
}

CHisList::CHisList(const CArray<sHisEntry, sHisEntry>* other)
{
    SetSize(kSlotCount);
    CopyFrom(other);
}

void CHisList::CopyFrom(const CArray<sHisEntry, sHisEntry>* other)
{
    if (other == nullptr)
        return;
    // Taken first, so a history may be copied from itself.
    std::vector<sHisEntry> entries;
    for (INT_PTR i = 0; i < other->GetSize(); ++i)
        entries.push_back(other->GetAt(i));
    Reset();
    // Slot 0 of the other array carries action 0 and is skipped here, so the count is rebuilt from
    // the entries instead of being copied.
    for (const sHisEntry& entry : entries)
        if (hislist_detail::IsAction(entry.GetAction()))
            Place(entry);
}

void CHisList::Reset()
{
    SetSize(kSlotCount);
    for (INT_PTR slot = 1; slot < kSlotCount; ++slot)
        ElementAt(slot).Clear();
    ElementAt(0).SetValue(0);
}

int CHisList::Load(CFile& file)
{
    namespace d = hislist_detail;
    Reset();
    int blockId = BLOCK_HISTORY;
    if (!FindBlock(file, blockId)) {
        // The newer block wins when both exist; the old one is looked for only after that search
        // fails.
        blockId = BLOCK_HISTORY_OLD;
        if (!FindBlock(file, blockId))
            return 0;
    }
    sBlockHeader header;
    // The block was found but its header could not be read: the caller still gets its id, with the
    // history left empty by the Reset above.
    if (!ReadBlockHeader(file, header))
        return blockId;
    const bool old = blockId == BLOCK_HISTORY_OLD;
    const std::uint32_t entrySize = old ? d::kOldSize : sHisEntry::kSize;
    std::array<std::uint8_t, sHisEntry::kSize> bytes{};
    // Testing the remainder before each read keeps the unsigned subtraction from wrapping. An old
    // block of 250 bytes gives two entries of 104 and leaves the last 42 bytes unread.
    for (std::uint32_t left = header.Size; left >= entrySize; left -= entrySize) {
        if (file.Read(bytes.data(), entrySize) != entrySize)
            break;
        sHisEntry entry;
        if (old)
            entry = d::ConvertOldEntry(d::rb::ConstBytes(bytes.data(), entrySize));
        else
            std::copy(bytes.begin(), bytes.end(), entry.Bytes());
        if (d::IsAction(entry.GetAction()))
            Place(entry);
    }
    return blockId;
}

int CHisList::Save(CFile& file) const
{
    const ULONGLONG start = BeginBlock(file);
    for (INT_PTR slot = 0; slot < GetSize(); ++slot)
        file.Write(GetAt(slot).Bytes(), sHisEntry::kSize);
    // The length is the distance the position moved since BeginBlock, so this must follow the last
    // entry written.
    EndBlock(file, start, file.GetPosition() - start, BLOCK_HISTORY);
    return BLOCK_HISTORY;
}

void CHisList::SetEntryTime(int action, int value, const SYSTEMTIME* time, bool isEnd)
{
    if (!hislist_detail::IsAction(action))
        return;
    sHisEntry& entry = ElementAt(action);
    // The slot must be tested before SetAction below makes it look used; otherwise a first use
    // would not be counted. Later calls for the same action leave the count alone.
    if (entry.GetAction() == 0)
        AddToCount(1);
    entry.SetVersion(1);
    entry.SetAction(action);
    entry.SetValue(value);
    // Without a time isEnd has no effect. With one, only the chosen end of the interval changes
    // and the other keeps its earlier value.
    if (time == nullptr) {
        const SYSTEMTIME now = TimeToSystemTime(CurrentUtcTime());
        entry.SetStartTime(now);
        entry.SetEndTime(now);
    } else if (isEnd)
        entry.SetEndTime(*time);
    else
        entry.SetStartTime(*time);
}

void CHisList::SetEntryText(int action, const char* user, const char* comment)
{
    if (user == nullptr || !hislist_detail::IsAction(action))
        return;
    sHisEntry& entry = ElementAt(action);
    if (entry.GetAction() == 0)
        AddToCount(1);
    entry.SetVersion(1);
    entry.SetAction(action);
    entry.SetUser(user);
    if (comment != nullptr)
        entry.SetComment(comment);
}

void CHisList::ClearEntry(int action)
{
    if (!hislist_detail::IsAction(action))
        return;
    sHisEntry& entry = ElementAt(action);
    // Read before Clear wipes the action, so that clearing a free slot does not lower the count.
    if (entry.GetAction() > 0)
        AddToCount(-1);
    entry.Clear();
}

void CHisList::AddToCount(int delta)
{
    // The sum is taken modulo 2^32, which also makes a negative delta work: -1 becomes 4294967295,
    // and 5 plus that gives 4.
    sHisEntry& counter = ElementAt(0);
    // Wraps rather than overflows on a history of two billion entries.
    counter.SetValue(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(counter.GetValue()) + static_cast<std::uint32_t>(delta)));
}

// A later entry of the same action replaces an earlier one; each raises the
// count, as the stored history has always counted.
void CHisList::Place(const sHisEntry& entry)
{
    // The caller must have checked the action, since it is used directly as the slot index.
    AddToCount(1);
    ElementAt(entry.GetAction()) = entry;
}
