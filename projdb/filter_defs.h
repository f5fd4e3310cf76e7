#pragma once
// Position filter definitions (264-byte records, one per computation and
// object, block 32) and observation filter definitions (72-byte records,
// block 19): lists that own their records, their block-file and
// settings-buffer copies, and the record rules of the position filters.
//
// Lengths of a position filter are in the current survey unit; defaults
// given in metres go through MetersToUnits.
#include "projdb/definition_list.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CNodeDefList;

namespace FiltDefLayout {
inline constexpr std::size_t kSize = 264;
inline constexpr int kBlock = 32;
inline constexpr int kRecordSize = 0;   // int32
inline constexpr int kMajor = 4;        // uint8
inline constexpr int kMinor = 5;        // uint8
inline constexpr int kDefinitionId = 8; // int32, key
inline constexpr int kObjectId = 12;    // int32, key
inline constexpr int kType = 16;        // int32, 0 to 15
inline constexpr int kOptions = 20;     // int32 bits
inline constexpr int kReference1 = 120; // int32, -2 none
inline constexpr int kReference2 = 124;
inline constexpr int kReference3 = 128;
inline constexpr int kSecondType = 132; // int32
inline constexpr int kNode1 = 184;      // int32
inline constexpr int kNode2 = 188;
inline constexpr int kNode3 = 192;
inline constexpr int kModeWord = 220; // int32 bits
inline constexpr int kWindow1 = 224;  // double, seconds
inline constexpr int kWindow2 = 232;  // double, seconds
inline constexpr int kRevision = 260; // int32
} // namespace FiltDefLayout

namespace ObsFiltDefLayout {
inline constexpr std::size_t kSize = 72;
inline constexpr int kBlock = 19;
inline constexpr int kKey = 0;            // int32
inline constexpr int kObservationKey = 4; // int32
inline constexpr int kFlags = 12;         // int32, bit 0 by SetFlag
} // namespace ObsFiltDefLayout

class CFiltDefList : public CDefinitionList
{
public:
    // Empty, or a deep copy of `other`. Throws std::bad_alloc.
    explicit CFiltDefList(const CFiltDefList* other = nullptr);

    // Replaces the records by copies of other's; null changes nothing.
    // Throws std::bad_alloc.
    void CopyFrom(const CFiltDefList* other);

    // The first record with both keys; null when a key is 0 or less.
    // Never fails.
    std::uint8_t* FindFilter(int definitionId, int objectId) const;
    // The record of the object of the node; null for unknown nodes or keys
    // of 0 or less. Never fails.
    std::uint8_t* FindFilterForNode(int definitionId, int nodeId, const CNodeDefList* nodes) const;
    // Removes and frees the record (by address); nothing for one not held.
    // Never fails.
    void DeleteFilter(std::uint8_t* record);

    // Count difference; 999 for a record of this list with a key of 0 or
    // less or without a partner in other; else -1 or 1 at the first record
    // differing from its partner. Never fails.
    int Compare(const CFiltDefList& other) const;

    // Writes block 32, stamping each record's size and version. Returns
    // true; throws what CFile throws.
    bool Save(CFile& file);
    // Reads a block from its header, upgrading older layouts. False on an
    // unknown version, a remainder shorter than its record or a short read:
    // what was appended before stays. Throws what CFile throws.
    bool LoadRecords(CFile& file, bool versioned);

    // Copies into / appends from block `block` (from 1) of a settings buffer
    // whose lock the caller holds. False when the block is missing or a
    // write or read fails. Never throws.
    bool SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block);
    bool LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block);
};

class CObsFiltDefList : public CDefinitionList
{
public:
    explicit CObsFiltDefList(const CObsFiltDefList* other = nullptr);
    void CopyFrom(const CObsFiltDefList* other);

    // The first record with both keys / the observation key; null for keys
    // of 0 or less. Never fail.
    std::uint8_t* FindFilter(int key, int observationKey) const;
    std::uint8_t* FindByObservation(int observationKey) const;
    // Sets or clears bit 0 of the flags of every record of the observation.
    // Never fails.
    void SetFlag(int observationKey, bool on);

    // As CFiltDefList::Compare, keys at 0 and 4. Never fails.
    int Compare(const CObsFiltDefList& other) const;

    // Block 19, records as stored. Save returns true; LoadRecords false on a
    // remainder shorter than a record or a short read (records read before
    // stay). Both throw what CFile throws.
    bool Save(CFile& file);
    bool LoadRecords(CFile& file);

    bool SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block);
    bool LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block);
};

// Record rules of a position filter (264 bytes); all never fail and do
// nothing for null.
void InitPositionFilterRecord(std::uint8_t* record); // keys kept
void CheckPositionFilterRecord(std::uint8_t* record);
void ClearFilterReferences(std::uint8_t* record, int typeBits); // 2, 4, 8 or 14
void ClearFilterNodeIds(std::uint8_t* record, int typeBits);
bool IsCurrentPositionFilterRecord(const std::uint8_t* record);

// Filter type classes (false for null).
bool FilterTypeIs1To15(const std::uint8_t* record);
bool FilterTypeIs2To15(const std::uint8_t* record);
bool FilterTypeIs4To7Or12To15(const std::uint8_t* record);
bool FilterTypeIs2Or3Or8To11(const std::uint8_t* record);
bool SecondFilterTypeIs1To15(const std::uint8_t* record);
bool FilterTypeIs13To15OrSecondIs2To15(const std::uint8_t* record);
bool FilterTypeOrSecondIs2To15(const std::uint8_t* record);
bool FilterTypeAccepts(unsigned type, unsigned a, unsigned b);

// Texts and value classes. Never fail but for std::bad_alloc.
std::string GetPositionFilterTypeText(int type);
double LevelValueA(int level);
int LevelOfValueA(double value);
double LevelValueB(int level);
int LevelOfValueB(double value);
std::string LevelTextA(double value);
std::string DescribePositionFilter(int type, double value);
