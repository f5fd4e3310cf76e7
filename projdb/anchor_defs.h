#pragma once
// Anchor definitions: 284-byte records (block 39); older files hold block 29
// of 168-byte records, converted while loading. Lookups walk from the head
// and answer the first match; the records stay the list's.
#include "projdb/definition_list.h"

#include <cstddef>
#include <cstdint>

class CNamedIpcBuffer;

namespace AnchorDefLayout {
inline constexpr std::size_t kSize = 284;
inline constexpr std::size_t kSizeOld = 168; // block 29
inline constexpr int kBlock = 39;
inline constexpr int kBlockOld = 29;

inline constexpr int kName = 0; // char[76]
inline constexpr int kNameWidth = 76;
inline constexpr int kId = 76;       // int32, 1 or more
inline constexpr int kDropped = 80;  // int32, not carried over from block 29
inline constexpr int kInts = 84;     // 8 x int32
inline constexpr int kDoubles = 116; // 6 x double, unaligned
inline constexpr int kDoublesOld = 120;
} // namespace AnchorDefLayout

class CAnchorDefList : public CDefinitionList
{
public:
    CAnchorDefList();
    // Copies of other's records (null: an empty list). Throws bad_alloc.
    explicit CAnchorDefList(const CAnchorDefList* other);
    // Frees the list nodes only (owners call DeleteAll first).
    ~CAnchorDefList() override = default;

    // Frees the records held and copies other's in order; null or the list
    // itself changes nothing. Throws std::bad_alloc.
    void CopyFrom(const CAnchorDefList* other);
    // Same count and identical records pairwise in list order. Never fail.
    bool operator==(const CAnchorDefList& other) const;
    bool operator!=(const CAnchorDefList& other) const { return !(*this == other); }

    // The first record with the id; null for an id of 0 or less. Never fail.
    std::uint8_t* FindById(int id) const;
    std::uint8_t* FindAnchor(int id) const { return FindById(id); }

    // Block 39. Returns 1; throws what CFile throws.
    int Save(CFile& file);
    // Appends the records of the block at the file position (block 29
    // converted, any other block read as 284-byte records). Returns 1; 0 for
    // a remainder shorter than a record or a short read (records appended
    // before stay). Throws what CFile throws and std::bad_alloc.
    int LoadRecords(CFile& file);
    // Block `block` (from 1) of a settings buffer whose lock the caller
    // holds; 1, or 0 as CDefinitionList::SaveRecordsToIpcBuffer and
    // LoadRecordsFromIpcBuffer say.
    int SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block);
    int LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block);
};

// A 168-byte block-29 record into a zero-filled 284-byte record: the name
// (at most 75 characters), the id, the eight int32 and the six doubles; the
// old int32 at 80 and bytes 116 to 119 are dropped. Never fails.
void ConvertAnchorDefOld(const std::uint8_t* source, std::uint8_t* target);
// True when any of the int32 at 164 to 180 or 216 to 240 is above 0. Never
// fails; false for null.
bool AnchorDefHasEntries(const std::uint8_t* record);
