#pragma once
// Echosounder and DTM definitions: 968-byte records in memory (the current
// layout of echosounder_layouts.h), kept in block 23 in the layout of the
// database's file version, so that an older database is written back as it
// was: 568 bytes up to version 14, 768 bytes for 15 to 21, 968 bytes from 22.
#include "projdb/definition_list.h"
#include "projdb/echosounder_layouts.h"

#include <cstddef>
#include <cstdint>

class CHdrList;
class CNamedIpcBuffer;

namespace EsDtmDefLayout {
inline constexpr std::size_t kSize = kEsDef968Size;
inline constexpr int kBlock = 23;
inline constexpr int kRecordSize = 0;   // int32
inline constexpr int kId = 8;           // int32
inline constexpr int kComponents = 408; // 3 x int32, each 0 to 255
inline constexpr int kScale = 424;      // double, above 0, at most 10000
inline constexpr int kStep = 432;       // double, above 0, at most 1000
inline constexpr int kSlotsReset = 468; // int32, 0 after a forced slot reset
inline constexpr int kSlots = 472;      // 14 x int32, -1 unset
inline constexpr int kSlotCount = 14;
inline constexpr int kOptionFlags = kEsDef968FlagsAt;
inline constexpr std::uint32_t kHeaderOption = 0x8000; // needs a RecId 193 record
inline constexpr int kHeaderOptionRecId = 193;

// The last file versions of the older layouts.
inline constexpr int kLastVersion568 = 14;
inline constexpr int kLastVersion768 = 21;
} // namespace EsDtmDefLayout

class CEsDtmDefList : public CDefinitionList
{
public:
    CEsDtmDefList();
    // Copies of other's records (null: an empty list). Throws bad_alloc.
    explicit CEsDtmDefList(const CEsDtmDefList* other);
    // Frees the list nodes only (owners call DeleteAll first).
    ~CEsDtmDefList() override = default;

    // Frees the records held and copies other's; null or the list itself
    // changes nothing. Throws std::bad_alloc.
    void CopyFrom(const CEsDtmDefList* other);
    // As CDefinitionList::CompareRecords, keyed by Id. Never fails.
    int Compare(const CEsDtmDefList& other) const;
    // Block 23 in the record layout of the database file version (the
    // records in memory keep theirs, but for RecordSize 968 from version
    // 22). Returns 1; throws what CFile throws.
    int Save(CFile& file, int fileVersion);
    // Appends the records of the block at the file position, read in the
    // layout of the file version and converted to 968 bytes. Returns 1; 0
    // for a remainder shorter than a record or a short read (records
    // appended before stay). Throws what CFile throws and std::bad_alloc.
    int LoadRecords(CFile& file, int fileVersion);
    // Block `block` (from 1) of a settings buffer whose lock the caller
    // holds; 1, or 0 as CDefinitionList::SaveRecordsToIpcBuffer and
    // LoadRecordsFromIpcBuffer say.
    int SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block);
    int LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block);

    // The first record with the Id; null for an id of 0 or less. Never fail.
    std::uint8_t* FindById(int id) const;
    std::uint8_t* FindEsDtm(int id) const { return FindById(id); }

    // Puts out-of-range values of every record back to their defaults, and
    // clears the header option bit unless `header` (may be null) holds a
    // RecId 193 record. Never fails.
    void CheckRanges(const CHdrList* header);
};

// The fixes a 568-byte record gets right after it is read (before its
// conversion): the int32 at 12 above 1000000 becomes 0, the bytes at 60 and
// 426 become 0, the int32 at 8 becomes 1 unless it is 0 or 1. Never fails.
void FixEsDtmDef568(EsDef568 record);

// With `force`: the int32 at 468 becomes 0 and the fourteen slots -1, and
// the record's address comes back. Without: when all slots are 0 they become
// -1 and the slots' address comes back; otherwise nothing changes and the
// address of the first non-zero slot comes back. Null for null; never fails.
std::uint8_t* ResetEsDtmSlots(std::uint8_t* record, bool force);
