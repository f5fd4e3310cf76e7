/*
 * Keeps height definitions as 16-byte records in a list and moves them to and from files and
 * settings buffers. Current blocks are copied record by record, while LoadOldBlock turns each
 * larger old record into a new 16-byte one and then hands other settings to the object that
 * carries the system. For block 30 it also repacks part of the old record into an embedded height
 * record, which CHeightDefConverter turns into an entry for the object's height list. Which old
 * offsets may be read depends on the block, because the record sizes differ.
 */
#include "projdb/height_defs.h"

#include "projdb/node_defs.h"
#include "projdb/object_defs.h"
#include "projdb/observation_defs.h"
#include "projdb/record_bytes.h"

#include <cstring>
#include <vector>

namespace height_defs_detail {

namespace rb = Vyk::RecordBytes;

// Fields of the old system height records (all old block kinds).
inline constexpr int kOldSystemId = 0;
inline constexpr int kOldValue = 4;
inline constexpr int kOldKind = 8; // block 30: 1 or 2
inline constexpr int kOldObject224 = 12;
inline constexpr int kOldSecondList3 = 16;
inline constexpr int kOldHeightInt = 20;
inline constexpr int kOldFirstList3 = 24;
inline constexpr int kOldHeightDouble = 32;
// The three flags end at byte 332, so even the smallest old record, 336 bytes, holds them.
inline constexpr int kOldUseSecond = 320;
inline constexpr int kOldKindFlag = 324;
inline constexpr int kOldUseFirst = 328;
// From here on the offsets lie past the end of a 336-byte record, and they are read for block 30
// only. The ids end at 336 + 16 = 352, where the paths start; those end at 352 + 1044 = 1396.
inline constexpr int kOldHeightIds = 336;   // 16 bytes
inline constexpr int kOldHeightPaths = 352; // 1044 bytes
inline constexpr int kOldObject212 = 1396;
inline constexpr int kOldObject216Flag = 1400;
inline constexpr int kOldObject216 = 1404;
inline constexpr int kOldObject220 = 1408;

// The object fields block 30 fills.
inline constexpr int kObject212 = 212;
inline constexpr int kObject216 = 216;
inline constexpr int kObject220 = 220;
inline constexpr int kObject224 = 224;

// A result of 0 marks a block number that is not handled; LoadOldBlock tests for it before it
// touches the file.
std::size_t OldRecordSize(int block)
{
    namespace L = HeightDefLayout;
    switch (block) {
    case L::kBlock336: return 336;
    case L::kBlock400: return 400;
    case L::kBlock2368: return 2368;
    case L::kBlock3456: return 3456;
    case L::kBlock: return L::kSize;
    default: return 0;
    }
}

// The older embedded height record the tide conversion takes.
std::vector<std::uint8_t> BuildOldHeightRecord(rb::ConstBytes old)
{
    std::vector<std::uint8_t> record(CHeightDefConverter::kRecordSize, 0);
    // The old kind counts only when its flag is set: 1 becomes -2 and 2 becomes 1. A cleared flag
    // or any other kind leaves -1.
    int kind = -1;
    if (rb::ReadInt32(old, kOldKindFlag) != 0) {
        const int oldKind = rb::ReadInt32(old, kOldKind);
        kind = oldKind == 1 ? -2 : oldKind == 2 ? 1 : -1;
    }
    rb::WriteInt32(record, 0, kind);
    rb::WriteInt32(record, 4, -1);
    rb::WriteFloat(record, 8, static_cast<float>(rb::ReadDouble(old, kOldHeightDouble)));
    rb::WriteInt32(record, 12, rb::ReadInt32(old, kOldHeightInt));
    // These copies have no bounds check: the old record must reach byte 1396, which the 3456 bytes
    // of block 30 do, and the new one byte 32 + 1044 = 1076.
    std::memcpy(record.data() + 16, old.data() + kOldHeightIds, 16);
    std::memcpy(record.data() + 32, old.data() + kOldHeightPaths, 1044);
    return record;
}

// List3's first two elements from the old record's flags.
void MoveList3(rb::Bytes object, rb::ConstBytes old)
{
    // Both elements are cleared first, then the used values are packed from the front. With only
    // the second flag set and a value of 7, the list starts 7, 0 and not 0, 7.
    const int list3 = ObjDefLayout::kList3;
    rb::WriteInt32(object, list3, 0);
    rb::WriteInt32(object, list3 + 4, 0);
    int next = list3;
    if (rb::ReadInt32(old, kOldUseFirst) != 0) {
        rb::WriteInt32(object, next, rb::ReadInt32(old, kOldFirstList3));
        next += 4;
    }
    if (rb::ReadInt32(old, kOldUseSecond) != 0)
        rb::WriteInt32(object, next, rb::ReadInt32(old, kOldSecondList3));
}

} // namespace height_defs_detail

std::uint8_t* InitHeightDef(std::uint8_t* record)
{
    // Null is handed back, so the result of an append can be passed straight in.
    if (record == nullptr)
        return record;
    std::memset(record, 0, HeightDefLayout::kSize);
    const Vyk::RecordBytes::Bytes bytes{record, HeightDefLayout::kSize};
    Vyk::RecordBytes::WriteInt32(bytes, HeightDefLayout::kRecordSize,
                                 static_cast<std::int32_t>(HeightDefLayout::kSize));
    Vyk::RecordBytes::WriteUInt8(bytes, HeightDefLayout::kVersion, HeightDefLayout::kCurrentVersion);
    return record;
}

CHeightDefList::CHeightDefList() : CDefinitionList(HeightDefLayout::kSize, HeightDefLayout::kId, HeightDefLayout::kSize)
{
}

CHeightDefList::CHeightDefList(const CHeightDefList* other) : CHeightDefList()
{
    if (other != nullptr)
        AppendCopiesOf(*other);
}

void CHeightDefList::CopyFrom(const CHeightDefList* other)
{
    CopyRecordsFrom(other);
}

int CHeightDefList::Compare(const CHeightDefList& other) const
{
    return CompareRecords(other);
}

int CHeightDefList::Save(CFile& file)
{
    // LoadRecords keeps the size and version bytes as the file had them, so they are stamped again
    // for each record on saving.
    return SaveRecords(file, HeightDefLayout::kBlock, [](std::uint8_t* record) {
        const Vyk::RecordBytes::Bytes bytes{record, HeightDefLayout::kSize};
        Vyk::RecordBytes::WriteInt32(bytes, HeightDefLayout::kRecordSize,
                                     static_cast<std::int32_t>(HeightDefLayout::kSize));
        Vyk::RecordBytes::WriteUInt8(bytes, HeightDefLayout::kVersion, HeightDefLayout::kCurrentVersion);
    });
}

int CHeightDefList::SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    return SaveRecordsToIpcBuffer(buffer, block, nullptr);
}

int CHeightDefList::LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    return LoadRecordsFromIpcBuffer(buffer, block, nullptr);
}

std::uint8_t* CHeightDefList::FindById(int id) const
{
    // Records with an id of 0 or less can be in the list, since LoadOldBlock appends them too, but
    // they cannot be looked up here.
    return id <= 0 ? nullptr : FindFirstWithInt32(HeightDefLayout::kId, id);
}

int CHeightDefList::LoadRecords(CFile& file)
{
    int blockId = 0;
    ULONGLONG end = 0;
    if (!ReadBlockStart(file, blockId, end))
        return 0;
    std::uint8_t scratch[HeightDefLayout::kSize] = {};
    // A block of 40 bytes gives two records and then fails on the remaining 8; the two stay in the
    // list although the result is 0.
    while (file.GetPosition() < end) {
        if (!ReadRecordBytes(file, end, scratch, sizeof scratch))
            return 0;
        AppendCopy(scratch);
    }
    return 1;
}

int CHeightDefList::LoadOldBlock(CFile& file, int block, CObjDefList* objects, const CObsDefList* observations,
                                 const CNodeDefList* nodes, const IComputationTimeOuts* timeOuts,
                                 TideStrategyContainer* strategies, TideSourceContainer* sources)
{
    using namespace height_defs_detail;
    namespace L = HeightDefLayout;
    const std::size_t oldSize = OldRecordSize(block);
    if (oldSize == 0)
        return 0;
    int headerId = 0;
    ULONGLONG end = 0;
    if (!ReadBlockStart(file, headerId, end))
        return 1;
    CHeightDefConverter converter(nodes, observations, timeOuts, strategies, sources);
    std::vector<std::uint8_t> old(oldSize);
    while (file.GetPosition() < end) {
        // Cleared for each record so that no bytes of the previous one can carry over.
        std::fill(old.begin(), old.end(), 0);
        // A short remainder would read into the next block.
        if (!ReadRecordBytes(file, end, old.data(), oldSize))
            break;
        // Block 31 already has the 16-byte layout, so its records are taken as they are and no
        // object is touched.
        if (block == L::kBlock) {
            AppendCopy(old.data());
            continue;
        }
        const rb::ConstBytes oldBytes{old};
        // Appended before the id and the object are checked, so an old record without a matching
        // object still yields a definition.
        std::uint8_t* record = InitHeightDef(AppendNewRecord());
        const int systemId = rb::ReadInt32(oldBytes, kOldSystemId);
        rb::WriteInt32({record, L::kSize}, L::kId, systemId);
        rb::WriteInt32({record, L::kSize}, L::kValue, rb::ReadInt32(oldBytes, kOldValue));
        if (systemId <= 0 || objects == nullptr)
            continue;
        std::uint8_t* object = objects->FindObjectOfSystem(systemId, observations, nodes);
        if (object == nullptr)
            continue;
        const rb::Bytes objectBytes{object, ObjDefLayout::kSize};
        MoveList3(objectBytes, oldBytes);
        // Blocks 24, 25 and 28 end here, with only the List3 elements moved; the fields read below
        // are block 30's.
        if (block != L::kBlock3456)
            continue;
        const std::vector<std::uint8_t> height = BuildOldHeightRecord(oldBytes);
        rb::WriteInt32(objectBytes, ObjDefLayout::kHeightList, converter.ConvertHeightDefinition(height));
        if (rb::ReadInt32(oldBytes, kOldObject212) == 0)
            rb::WriteInt32(objectBytes, kObject212, -1);
        rb::WriteInt32(objectBytes, kObject220, rb::ReadInt32(oldBytes, kOldObject220));
        // The old value counts only while its flag is set; otherwise the object gets 0, whatever
        // the old record held.
        rb::WriteInt32(objectBytes, kObject216,
                       rb::ReadInt32(oldBytes, kOldObject216Flag) == 0 ? 0 : rb::ReadInt32(oldBytes, kOldObject216));
        rb::WriteInt32(objectBytes, kObject224, rb::ReadInt32(oldBytes, kOldObject224));
    }
    return 1;
}
