/*
 * Keeps a list of system definitions as fixed-size byte records, addressed through the offsets in
 * SysDefLayout, with storage left to the CDefinitionList base. Load turns the current and two
 * older block layouts into current records, and Save stamps size and version. Lookups go through
 * FindFirst and answer with a record pointer or with an id, where -1 means none.
 * GetSystemIdOfRecord uses RecId to choose the field or lookup that ties a data record to a
 * system. GetSystemChanges and CopySystemFields share one bit mask: the first reports which field
 * groups differ, the second copies the groups selected.
 */
#include "projdb/system_defs.h"

#include "projdb/blockfile/block_file.h"
#include "projdb/definition_records.h"
#include "projdb/definition_upkeep.h"
#include "projdb/header_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace system_defs_detail {

namespace rb = Vyk::RecordBytes;
namespace L = SysDefLayout;

// The span claims kSize bytes whatever the pointer refers to, so callers must pass a non-null
// record of the full current layout; a shorter buffer would be read past its end.
rb::ConstBytes SysBytes(const std::uint8_t* record)
{
    return {record, L::kSize};
}
std::int32_t SysInt(const std::uint8_t* record, int offset)
{
    return rb::ReadInt32(SysBytes(record), offset);
}

// Save hands this to SaveRecords; the IPC buffer route passes null in its place. The version takes
// two bytes, of which the second is set to zero.
void StampSystem(std::uint8_t* record)
{
    rb::WriteInt32({record, L::kSize}, L::kRecordSize, static_cast<std::int32_t>(L::kSize));
    record[L::kVersionAt] = L::kVersion;
    record[L::kVersionAt + 1] = 0;
}

// NaN on either side counts as a difference, so a record holding NaN at the offset differs even
// from itself.
bool FloatsDiffer(const std::uint8_t* a, const std::uint8_t* b, int offset)
{
    const float x = rb::ReadFloat(SysBytes(a), offset);
    const float y = rb::ReadFloat(SysBytes(b), offset);
    return std::isnan(x) || std::isnan(y) || x != y;
}

// Source and destination use the same offset, so both records must have the current layout. The
// ranges must not overlap, which CopySystemFields ensures for a record passed twice by returning
// early.
void CopyField(std::uint8_t* destination, const std::uint8_t* source, int offset, int width)
{
    std::memcpy(destination + offset, source + offset, static_cast<std::size_t>(width));
}

} // namespace system_defs_detail

CSysDefList::CSysDefList() : CDefinitionList(SysDefLayout::kSize, SysDefLayout::kId, SysDefLayout::kSize148) {}

// Delegates to the default constructor first, so a null source leaves a valid empty list.
CSysDefList::CSysDefList(const CSysDefList* other) : CSysDefList()
{
    if (other != nullptr)
        AppendCopiesOf(*other);
}

void CSysDefList::CopyFrom(const CSysDefList* other)
{
    CopyRecordsFrom(other);
}

// Overwrites the existing records instead of rebuilding the list, so pointers to the records that
// remain stay usable but show the new contents. Going from 5 records to 3 drops two at the tail
// and overwrites three; going from 3 to 5 overwrites three and appends two copies. A null source
// leaves the list unchanged.
void CSysDefList::AssignInPlace(const CSysDefList* other)
{
    if (other == nullptr || other == this)
        return;
    while (GetCount() > other->GetCount()) {
        void* record = RemoveTail();
        // A borrowed record belongs to someone else, so it leaves the list without being freed.
        if (!IsBorrowed(record))
            delete[] static_cast<std::uint8_t*>(record);
    }
    POSITION source = other->GetHeadPosition();
    for (POSITION target = GetHeadPosition(); target != nullptr && source != nullptr;)
        std::memcpy(GetNextRecord(target), other->GetNextRecord(source), SysDefLayout::kSize);
    // The loop above stopped at the end of this list, so source now stands at the first record
    // without a counterpart here.
    while (source != nullptr)
        AppendCopy(other->GetNextRecord(source));
}

int CSysDefList::Compare(const CSysDefList& other) const
{
    return CompareRecords(other);
}

int CSysDefList::Save(CFile& file)
{
    return SaveRecords(file, SysDefLayout::kBlock, &system_defs_detail::StampSystem);
}

int CSysDefList::SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    return SaveRecordsToIpcBuffer(buffer, block, nullptr);
}

int CSysDefList::LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    return LoadRecordsFromIpcBuffer(buffer, block, nullptr);
}

// Appends to whatever the list already holds. Returns 1 on success, which includes a file with
// none of the three blocks, and 0 when a block start or a record cannot be read. Records read
// before a failure stay in the list.
int CSysDefList::Load(CFile& file)
{
    using namespace system_defs_detail;
    int blockId = 0;
    std::size_t readSize = 0;
    // The newest layout is tried first and the search stops at the first block found, so older
    // blocks beside it are not read. The size chosen here also selects the conversion below.
    if (FindBlock(file, L::kBlock))
        readSize = L::kSize;
    else if (FindBlock(file, L::kBlock512))
        readSize = L::kSize512;
    else if (FindBlock(file, L::kBlock148))
        readSize = L::kSize148;
    int result = 1;
    ULONGLONG end = 0;
    if (readSize != 0 && ReadBlockStart(file, blockId, end)) {
        std::uint8_t scratch[L::kSize] = {};
        while (file.GetPosition() < end) {
            // Clearing the buffer on each pass keeps bytes of the previous record from showing
            // through.
            std::memset(scratch, 0, sizeof scratch);
            if (!ReadRecordBytes(file, end, scratch, readSize)) {
                result = 0;
                break;
            }
            // The record is appended after its bytes have been read, so a failed read adds no
            // empty entry.
            std::uint8_t* record = AppendNewRecord();
            if (readSize == L::kSize)
                std::memcpy(record, scratch, L::kSize);
            else if (readSize == L::kSize512)
                std::memcpy(record, ConvertSystemDefinitionFrom512(ConstSysDef512{scratch, L::kSize512}).data(),
                            L::kSize);
            else
                std::memcpy(record, ConvertSystemDefinitionFrom148(ConstSysDef148{scratch, L::kSize148}).data(),
                            L::kSize);
            // Runs for records of the current layout too, after any conversion, because it works
            // on the current layout.
            UpgradeSystemDefinition(record);
        }
    } else if (readSize != 0) {
        result = 0;
    }
    // Covers the whole list, including records present before the call, and runs even when loading
    // failed part way.
    ReplaceRetiredDriverCodes(*this);
    return result;
}

// ---- Lookups ---------------------------------------------------------------

namespace system_defs_detail {

// Keys of zero or below are refused, so a system whose first key is unset cannot be matched by an
// unset key.
std::uint8_t* FindOfTypeByKey1(const CSysDefList& list, int type, int key)
{
    if (key <= 0)
        return nullptr;
    return list.FindFirst(
        [&](const std::uint8_t* r) { return SysInt(r, L::kType) == type && SysInt(r, L::kKey1) == key; });
}

// Id of the first system of one of two types whose keys equal the record's
// int32s at the offsets (keyCount of them); -1 when none.
int FindByKeys(const CSysDefList& list, rb::ConstBytes record, int type, int otherType, int firstOffset, int keyCount)
{
    // Without this test the fields of an empty record would read as 0 and could match a system
    // whose keys are 0.
    if (record.empty())
        return -1;
    static constexpr int kKeys[3] = {L::kKey1, L::kKey2, L::kKey3};
    const std::uint8_t* found = list.FindFirst([&](const std::uint8_t* r) {
        const int systemType = SysInt(r, L::kType);
        if (systemType != type && systemType != otherType)
            return false;
        for (int k = 0; k < keyCount; ++k) {
            // Key k is compared with the int32 at firstOffset + 4 * k. With firstOffset 8 and
            // keyCount 3, the record's values at 8, 12 and 16 must equal the system's three keys.
            if (SysInt(r, kKeys[k]) != rb::ReadInt32(record, firstOffset + 4 * k))
                return false;
        }
        return true;
    });
    return found == nullptr ? -1 : SysInt(found, L::kId);
}

} // namespace system_defs_detail

std::uint8_t* CSysDefList::FindSystem(int id) const
{
    using namespace system_defs_detail;
    if (id <= 0)
        return nullptr;
    return FindFirst([&](const std::uint8_t* r) { return SysInt(r, L::kId) == id; });
}

// Returns 0 when no system has the id, which includes ids of zero or below.
int CSysDefList::GetSystemType(int id) const
{
    const std::uint8_t* system = FindSystem(id);
    return system == nullptr ? 0 : system_defs_detail::SysInt(system, SysDefLayout::kType);
}

std::uint8_t* CSysDefList::FindFirstOfType(int type) const
{
    using namespace system_defs_detail;
    if (type <= 0)
        return nullptr;
    return FindFirst([&](const std::uint8_t* r) { return SysInt(r, L::kType) == type; });
}

// Unlike FindFirstOfType, this does not refuse types of zero or below, so the two can disagree for
// type 0. GetFirstIdOfType accepts them as well.
int CSysDefList::HasSystemOfType(int type) const
{
    using namespace system_defs_detail;
    return FindFirst([&](const std::uint8_t* r) { return SysInt(r, L::kType) == type; }) != nullptr ? 1 : 0;
}

int CSysDefList::HasSystemOfType11() const
{
    return HasSystemOfType(11);
}

std::uint8_t* CSysDefList::FindOffsetSystem(int key) const
{
    return system_defs_detail::FindOfTypeByKey1(*this, 16, key);
}

std::uint8_t* CSysDefList::FindComputedAttitude(int key) const
{
    return system_defs_detail::FindOfTypeByKey1(*this, 41, key);
}

std::uint8_t* CSysDefList::FindComputedHeight(int key) const
{
    return system_defs_detail::FindOfTypeByKey1(*this, 46, key);
}

// Changes every type 12 system whose first key matches and leaves the other two keys alone.
// FindPositionSystem compares this key, so records carrying the old key no longer match those
// systems.
void CSysDefList::ReplacePositionKey(int oldKey, int newKey)
{
    using namespace system_defs_detail;
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        std::uint8_t* record = GetNextRecord(position);
        if (SysInt(record, L::kType) == 12 && SysInt(record, L::kKey1) == oldKey)
            rb::WriteInt32({record, L::kSize}, L::kKey1, newKey);
    }
}

// Null is treated as empty text and so finds the first system without a name. The comparison is
// exact, including case.
int CSysDefList::FindIdByName(const char* text) const
{
    using namespace system_defs_detail;
    const std::string name = text == nullptr ? std::string() : std::string(text);
    const std::uint8_t* found =
        FindFirst([&](const std::uint8_t* r) { return rb::ReadText(SysBytes(r), L::kName, L::kNameWidth) == name; });
    return found == nullptr ? -1 : SysInt(found, L::kId);
}

int CSysDefList::GetFirstIdOfType(int type) const
{
    using namespace system_defs_detail;
    const std::uint8_t* found = FindFirst([&](const std::uint8_t* r) { return SysInt(r, L::kType) == type; });
    return found == nullptr ? -1 : SysInt(found, L::kId);
}

int CSysDefList::FindPositionSystem(Record record) const
{
    return system_defs_detail::FindByKeys(*this, record, 12, 12, 0, 3);
}

int CSysDefList::FindPositionSystemAt8(Record record) const
{
    return system_defs_detail::FindByKeys(*this, record, 12, 12, 8, 3);
}

int CSysDefList::FindUsblSystem(Record record) const
{
    return system_defs_detail::FindByKeys(*this, record, 2, 2, 0, 2);
}

int CSysDefList::FindUsblSystemAt4(Record record) const
{
    return system_defs_detail::FindByKeys(*this, record, 2, 2, 4, 2);
}

int CSysDefList::FindAttitudeSystem(Record record) const
{
    return system_defs_detail::FindByKeys(*this, record, 3, 3, 4, 2);
}

// Accepts either type 1 or type 35; the neighbouring lookups for a single type pass the same type
// twice.
int CSysDefList::FindSinglebeamOrMagnetometer(Record record) const
{
    return system_defs_detail::FindByKeys(*this, record, 1, 35, 4, 2);
}

int CSysDefList::FindSinglebeamSystem(Record record) const
{
    return system_defs_detail::FindByKeys(*this, record, 1, 1, 4, 2);
}

// Confirms that the id stored in the record belongs to a listed system of a permitted type, and
// returns that id or -1. Type 0 permits any type, and otherType counts only when above zero.
int CSysDefList::CheckSystemOfRecord(Record record, int offset, int type, int otherType) const
{
    using namespace system_defs_detail;
    if (!rb::FieldFits(record.size(), offset, 4))
        return -1;
    const int id = rb::ReadInt32(record, offset);
    if (id <= 0)
        return -1;
    const std::uint8_t* system = FindFirst([&](const std::uint8_t* r) {
        const int systemType = SysInt(r, L::kType);
        return SysInt(r, L::kId) == id &&
               (type == 0 || systemType == type || (otherType > 0 && systemType == otherType));
    });
    return system == nullptr ? -1 : id;
}

// Three kinds of answer meet here: an id read straight from the record, an id found by matching
// keys, and an id checked against the list. For example, RecId 65 needs at least 48 bytes to
// supply its int32 at offset 44, while RecId 262 must name a listed system of type 45.
int CSysDefList::GetSystemIdOfRecord(const sHdrEntry* entry) const
{
    namespace rb = Vyk::RecordBytes;
    if (entry == nullptr || entry->pData == nullptr)
        return -1;
    // A negative Size becomes 0 rather than wrapping to a huge length, so each route then answers
    // -1.
    const Record record{entry->pData, static_cast<std::size_t>(std::max(entry->Size, 0))};
    // The rows that read an offset answer it whether such a system exists or
    // not; a record too short for it has none.
    auto at = [&](int offset) { return rb::FieldFits(record.size(), offset, 4) ? rb::ReadInt32(record, offset) : -1; };
    switch (entry->RecId) {
    case 65: return at(44);
    case 69:
    case 77:
    case 126:
    case 138:
    case 140:
    case 141:
    case 143:
    case 147:
    case 155:
    case 157:
    case 171:
    case 173:
    case 177:
    case 185:
    case 187:
    case 189:
    case 200:
    case 207:
    case 248:
    case 253:
    case 256: return at(0);
    case 70:
    case 217:
    case 244:
    case 245: return at(8);
    case 78: return at(12);
    case 174:
    case 208:
    case 209:
    case 210:
    case 212:
    case 220:
    case 221:
    case 225:
    case 231:
    case 238:
    case 240:
    case 241:
    case 243:
    case 249:
    case 251:
    case 254:
    case 257:
    case 265:
    case 266: return at(4);
    case 73:
    case 205: return FindPositionSystem(record);
    case 258: return FindPositionSystemAt8(record);
    case 128:
    case 195:
    case 202: return FindUsblSystem(record);
    case 260: return FindUsblSystemAt4(record);
    case 219: return FindSinglebeamOrMagnetometer(record);
    case 226: return FindAttitudeSystem(record);
    case 234: return FindSinglebeamSystem(record);
    case 262: return CheckSystemOfRecord(record, 4, 45);
    case 273: return CheckSystemOfRecord(record, 4, 47);
    default: return -1;
    }
}

// ---- Change mask -------------------------------------------------------------------

int GetSystemChanges(const std::uint8_t* a, const std::uint8_t* b)
{
    using namespace system_defs_detail;
    // Two null records count as equal; one null against a real record reports all ten bits.
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : 0x3FF;
    auto differs = [&](int offset) { return SysInt(a, offset) != SysInt(b, offset); };
    int mask = 0;
    if (differs(L::kType) || differs(L::kId) || differs(L::kKey1) || differs(L::kKey2) || differs(L::kKey3))
        mask |= 0x001;
    if (differs(L::kDriverCode))
        mask |= 0x002;
    // Offset 24 is also tested for 0x008, so a difference there sets both bits.
    if (differs(24))
        mask |= 0x004;
    // A value of -1 on either side suppresses the difference: 3 against 5 sets 0x008, but -1
    // against 5 does not.
    const bool setting20 = differs(20) && SysInt(a, 20) != -1 && SysInt(b, 20) != -1;
    if (differs(8) || differs(12) || differs(16) || differs(24) || setting20)
        mask |= 0x008;
    if (differs(684) || differs(688))
        mask |= 0x010;
    if (FloatsDiffer(a, b, 44))
        mask |= 0x020;
    if (FloatsDiffer(a, b, 40))
        mask |= 0x040;
    // Compared as text, not as raw bytes of the field.
    if (rb::ReadText(SysBytes(a), L::kName, L::kNameWidth) != rb::ReadText(SysBytes(b), L::kName, L::kNameWidth))
        mask |= 0x080;
    if (differs(692))
        mask |= 0x100;
    if (a[696] != b[696])
        mask |= 0x200;
    return mask;
}

// Expects the bits of GetSystemChanges. Groups not selected keep the destination's values, and a
// null pointer or copying a record onto itself does nothing.
void CopySystemFields(std::uint8_t* destination, const std::uint8_t* source, int mask)
{
    using namespace system_defs_detail;
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    if ((mask & 0x001) != 0) {
        CopyField(destination, source, L::kId, 16); // Id and the three keys
        CopyField(destination, source, L::kType, 4);
    }
    if ((mask & 0x002) != 0)
        CopyField(destination, source, L::kDriverCode, 4);
    if ((mask & 0x004) != 0)
        CopyField(destination, source, 24, 4);
    // The 20 bytes cover offsets 8, 12, 16, 20 and 24. Offset 20 is therefore copied even when -1
    // kept it from setting the bit, for example when only offset 12 raised 0x008.
    if ((mask & 0x008) != 0)
        CopyField(destination, source, 8, 20);
    // Takes 684 and 688 together, although a difference in one of them is enough to set the bit.
    if ((mask & 0x010) != 0)
        CopyField(destination, source, 684, 8);
    if ((mask & 0x020) != 0)
        CopyField(destination, source, 44, 4);
    if ((mask & 0x040) != 0)
        CopyField(destination, source, 40, 4);
    // Reading one byte less than the field width leaves room for a closing zero in the
    // destination.
    if ((mask & 0x080) != 0)
        rb::WriteText({destination, L::kSize}, L::kName, L::kNameWidth,
                      rb::ReadText(SysBytes(source), L::kName, L::kNameWidth - 1));
    if ((mask & 0x100) != 0)
        CopyField(destination, source, 692, 4);
    if ((mask & 0x200) != 0)
        destination[696] = source[696];
}
