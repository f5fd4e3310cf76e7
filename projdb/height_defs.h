#pragma once
// Height definitions: 16-byte records (block 31) naming the systems whose
// height the survey computation uses. Older files keep larger records of
// system height settings in blocks 24, 25, 28 and 30; loading one of those
// makes the 16-byte records and moves the rest into the object definitions
// of the objects that carry the systems (block 30 also into a tide strategy).
#include "projdb/definition_list.h"
#include "projdb/definition_upkeep.h"

#include <cstddef>
#include <cstdint>

class CNamedIpcBuffer;
class CNodeDefList;
class CObjDefList;
class CObsDefList;

namespace HeightDefLayout {
inline constexpr std::size_t kSize = 16;
inline constexpr int kBlock = 31;
inline constexpr int kRecordSize = 0; // int32, 16
inline constexpr int kVersion = 4;    // uint8, 1
inline constexpr int kId = 8;         // int32, the system's id
inline constexpr int kValue = 12;     // int32, taken over from older records

inline constexpr std::uint8_t kCurrentVersion = 1;
// Old blocks and the sizes of their records.
inline constexpr int kBlock336 = 24;
inline constexpr int kBlock400 = 25;
inline constexpr int kBlock2368 = 28;
inline constexpr int kBlock3456 = 30;
} // namespace HeightDefLayout

class CHeightDefList : public CDefinitionList
{
public:
    CHeightDefList();
    // Copies of other's records (null: an empty list). Throws bad_alloc.
    explicit CHeightDefList(const CHeightDefList* other);
    // Frees the list nodes only (owners call DeleteAll first).
    ~CHeightDefList() override = default;

    // Frees the records held and copies other's; null or the list itself
    // changes nothing. Throws std::bad_alloc.
    void CopyFrom(const CHeightDefList* other);
    // As CDefinitionList::CompareRecords, keyed by Id. Never fails.
    int Compare(const CHeightDefList& other) const;
    // Block 31, every record stamped 16 and version 1. Returns 1; throws
    // what CFile throws.
    int Save(CFile& file);
    // Appends the 16-byte records of the block at the file position
    // whatever its number. Returns 1; 0 for a remainder shorter than a record
    // or a short read (records appended before stay). Throws what CFile
    // throws and std::bad_alloc.
    int LoadRecords(CFile& file);
    // Block `block` (from 1) of a settings buffer whose lock the caller
    // holds; 1, or 0 as CDefinitionList::SaveRecordsToIpcBuffer and
    // LoadRecordsFromIpcBuffer say.
    int SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block);
    int LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block);

    // The first record with the Id; null for an id of 0 or less. Never fails.
    std::uint8_t* FindById(int id) const;

    // Reads the block at the file position as the old block `block` (24,
    // 25, 28, 30 or 31, whatever the header says) and appends one record per
    // old record; the old settings go to the objects that carry the systems
    // (found through the observations and nodes; any list may be null, then
    // no object changes). Block 30 settings become a tide strategy in
    // `strategies` and `sources` (the time-outs from `timeOuts`), its id the
    // first element of the object's height list. Returns 1 for those blocks,
    // 0 without reading for any other; a short record ends the block (the
    // records before stay). Throws what CFile throws and std::bad_alloc.
    int LoadOldBlock(CFile& file, int block, CObjDefList* objects, const CObsDefList* observations,
                     const CNodeDefList* nodes, const IComputationTimeOuts* timeOuts, TideStrategyContainer* strategies,
                     TideSourceContainer* sources);
};

// Zero, then RecordSize 16 and Version 1; returns the record. Never fails.
std::uint8_t* InitHeightDef(std::uint8_t* record);
