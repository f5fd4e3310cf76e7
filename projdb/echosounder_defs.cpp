/*
 * Holds echosounder definitions in memory in the current record layout only and translates to and
 * from two shorter file layouts when saving and loading. The file version selects the layout
 * through one function that both directions share, so a file is read with the record size it was
 * written with. Loading does not check field ranges; that is a separate call on the filled list,
 * which needs the header to decide about one option flag.
 */
#include "projdb/echosounder_defs.h"

#include "projdb/blockfile/block_file.h"
#include "projdb/definition_records.h"
#include "projdb/header_list.h"
#include "projdb/record_bytes.h"

#include <array>
#include <cstring>

namespace echosounder_defs_detail {

namespace rb = Vyk::RecordBytes;
namespace L = EsDtmDefLayout;

rb::Bytes EsBytes(std::uint8_t* record)
{
    return {record, L::kSize};
}

// Both limits are inclusive, and any version above the second gets the current layout.
std::size_t FileRecordSize(int fileVersion)
{
    if (fileVersion <= L::kLastVersion568)
        return kEsDef568Size;
    if (fileVersion <= L::kLastVersion768)
        return kEsDef768Size;
    return kEsDef968Size;
}

// Handed to SaveRecords for the current layout; the older layouts get their own size written in
// Save.
void StampCurrentSize(std::uint8_t* record)
{
    rb::WriteInt32(EsBytes(record), L::kRecordSize, static_cast<std::int32_t>(L::kSize));
}

void CheckRecordRanges(std::uint8_t* record, bool keepHeaderOption)
{
    const rb::Bytes bytes = EsBytes(record);
    // Clears just the header option bit and leaves the other flags alone.
    if (!keepHeaderOption)
        rb::WriteUInt32(bytes, L::kOptionFlags, rb::ReadUInt32(bytes, L::kOptionFlags) & ~L::kHeaderOption);
    // One component over the limit clears all three, so 10, 300, 20 becomes 0, 0, 0 and not 10, 0,
    // 20.
    if (rb::ReadUInt32(bytes, L::kComponents) > 255 || rb::ReadInt32(bytes, L::kComponents + 4) > 255 ||
        rb::ReadInt32(bytes, L::kComponents + 8) > 255) {
        for (int i = 0; i < 3; ++i)
            rb::WriteInt32(bytes, L::kComponents + 4 * i, 0);
    }
    const double scale = rb::ReadDouble(bytes, L::kScale);
    // The upper limit is itself allowed: 10000 stays, while 10001, 0 and negative scales become 1.
    if (scale <= 0.0 || scale > 10000.0)
        rb::WriteDouble(bytes, L::kScale, 1.0);
    const double step = rb::ReadDouble(bytes, L::kStep);
    if (step <= 0.0 || step > 1000.0)
        rb::WriteDouble(bytes, L::kStep, 0.5);
}

} // namespace echosounder_defs_detail

CEsDtmDefList::CEsDtmDefList() : CDefinitionList(EsDtmDefLayout::kSize, EsDtmDefLayout::kId, kEsDef568Size) {}

// The default constructor runs first and sets the record layout, so copying starts from a valid
// empty list; a null source leaves it empty.
CEsDtmDefList::CEsDtmDefList(const CEsDtmDefList* other) : CEsDtmDefList()
{
    if (other != nullptr)
        AppendCopiesOf(*other);
}

void CEsDtmDefList::CopyFrom(const CEsDtmDefList* other)
{
    CopyRecordsFrom(other);
}

int CEsDtmDefList::Compare(const CEsDtmDefList& other) const
{
    return CompareRecords(other);
}

int CEsDtmDefList::SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    return SaveRecordsToIpcBuffer(buffer, block, nullptr);
}

int CEsDtmDefList::LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    return LoadRecordsFromIpcBuffer(buffer, block, nullptr);
}

std::uint8_t* CEsDtmDefList::FindById(int id) const
{
    // Ids of 0 or less are never searched for, so a record that still has id 0 cannot be found
    // this way.
    return id <= 0 ? nullptr : FindFirstWithInt32(EsDtmDefLayout::kId, id);
}

int CEsDtmDefList::Save(CFile& file, int fileVersion)
{
    using namespace echosounder_defs_detail;
    const std::size_t size = FileRecordSize(fileVersion);
    if (size == kEsDef968Size)
        return SaveRecords(file, L::kBlock, &StampCurrentSize);
    const ULONGLONG start = BeginBlock(file);
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        const ConstEsDef968 record(GetNextRecord(position), kEsDef968Size);
        if (size == kEsDef568Size) {
            // Converting into a separate buffer leaves the records in the list in the current
            // layout.
            std::array<std::uint8_t, kEsDef568Size> old{};
            ConvertEsDefV2ToV0(EsDef568(old), record);
            // Written after the conversion, so the size of the old layout is what ends up in the
            // first field.
            rb::WriteInt32(old, 0, static_cast<std::int32_t>(kEsDef568Size));
            file.Write(old.data(), static_cast<UINT>(old.size()));
        } else {
            std::array<std::uint8_t, kEsDef768Size> old{};
            // Initialized before the conversion, so fields that the conversion does not set keep
            // their initial values.
            InitEsDef768(EsDef768(old));
            ConvertEsDefV2ToV1(EsDef768(old), record);
            rb::WriteInt32(old, 0, static_cast<std::int32_t>(kEsDef768Size));
            file.Write(old.data(), static_cast<UINT>(old.size()));
        }
    }
    // The length is the distance from the start to the present position, so it must be taken right
    // after the last record.
    EndBlock(file, start, file.GetPosition() - start, L::kBlock);
    return 1;
}

void FixEsDtmDef568(EsDef568 record)
{
    namespace rb = Vyk::RecordBytes;
    if (rb::ReadInt32(record, 12) > 1000000)
        rb::WriteInt32(record, 12, 0);
    rb::WriteUInt8(record, 60, 0);
    rb::WriteUInt8(record, 426, 0);
    // Any value other than 0 or 1 becomes 1: 7 and -1 both do, while 0 stays.
    const std::int32_t flag = rb::ReadInt32(record, 8);
    if (flag != 0 && flag != 1)
        rb::WriteInt32(record, 8, 1);
}

int CEsDtmDefList::LoadRecords(CFile& file, int fileVersion)
{
    using namespace echosounder_defs_detail;
    int blockId = 0;
    ULONGLONG end = 0;
    if (!ReadBlockStart(file, blockId, end))
        return 0;
    const std::size_t size = FileRecordSize(fileVersion);
    std::array<std::uint8_t, kEsDef968Size> scratch{};
    while (file.GetPosition() < end) {
        scratch.fill(0);
        // Reading into the scratch buffer first means that a failed read appends nothing, though
        // records loaded before it remain in the list.
        if (!ReadRecordBytes(file, end, scratch.data(), size))
            return 0;
        std::uint8_t* record = AppendNewRecord();
        const EsDef968 target(record, kEsDef968Size);
        if (size == kEsDef568Size) {
            const EsDef568 old(scratch.data(), kEsDef568Size);
            // The fix uses offsets of the 568-byte layout, so it has to come before the
            // conversion.
            FixEsDtmDef568(old);
            ConvertEsDef568(target, old);
        } else if (size == kEsDef768Size) {
            ConvertEsDef768(target, ConstEsDef768(scratch.data(), kEsDef768Size));
        } else {
            std::memcpy(record, scratch.data(), kEsDef968Size);
        }
    }
    return 1;
}

void CEsDtmDefList::CheckRanges(const CHdrList* header)
{
    // Without a header the option counts as unsupported, and its flag is cleared in each record.
    const bool keepHeaderOption = header != nullptr && header->HasRecords(EsDtmDefLayout::kHeaderOptionRecId);
    for (POSITION position = GetHeadPosition(); position != nullptr;)
        echosounder_defs_detail::CheckRecordRanges(GetNextRecord(position), keepHeaderOption);
}

// The result points into the given record: to its start when forced, otherwise to a slot. Slots 0,
// 0, 5 give the address of the third and change nothing. If all are 0 they become -1 and the first
// is returned; as -1 is not 0, a second call then finds that first slot in use.
std::uint8_t* ResetEsDtmSlots(std::uint8_t* record, bool force)
{
    namespace rb = Vyk::RecordBytes;
    namespace L = EsDtmDefLayout;
    if (record == nullptr)
        return nullptr;
    const rb::Bytes bytes{record, L::kSize};
    if (force) {
        rb::WriteInt32(bytes, L::kSlotsReset, 0);
        for (int i = 0; i < L::kSlotCount; ++i)
            rb::WriteInt32(bytes, L::kSlots + 4 * i, -1);
        return record;
    }
    for (int i = 0; i < L::kSlotCount; ++i) {
        if (rb::ReadInt32(bytes, L::kSlots + 4 * i) != 0)
            return record + L::kSlots + 4 * i;
    }
    for (int i = 0; i < L::kSlotCount; ++i)
        rb::WriteInt32(bytes, L::kSlots + 4 * i, -1);
    return record + L::kSlots;
}
