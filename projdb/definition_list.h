#pragma once
// What the definition lists of the setup database share: a CPtrList of
// fixed-size little-endian byte records that the list allocates (new[]) and
// frees (delete[]), kept in one block of the block file and copied to and
// from numbered blocks of a named settings buffer.
//
// Ownership: DeleteAll frees the records, the destructor frees only the
// list nodes (owners call DeleteAll first). A list may also hold records it
// borrowed from another list (AppendBorrowed): DeleteAll and DeleteListItems
// drop those without freeing them. Queries that hand out records of a list
// fill a CLentRecordList, which never frees anything.
#include "platform/mfc/cfile.h"
#include "platform/mfc/clist.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_set>

class CNamedIpcBuffer;

class CDefinitionList : public CPtrList
{
public:
    CDefinitionList(const CDefinitionList&) = delete;
    CDefinitionList& operator=(const CDefinitionList&) = delete;
    ~CDefinitionList() override = default;

    // Frees every owned record and empties the list. Never fails.
    void DeleteAll();

    std::size_t GetRecordSize() const { return m_recordSize; }
    // The record at the position, which moves on (as CPtrList::GetNext).
    // Throws CInvalidArgException* for a null position.
    std::uint8_t* GetNextRecord(POSITION& position) const
    {
        return static_cast<std::uint8_t*>(const_cast<CDefinitionList*>(this)->GetNext(position));
    }
    // The record at index n from 0; null outside the list. Never fails.
    std::uint8_t* GetRecordAt(INT_PTR index) const;
    // The record's bytes as a span of the list's record size; an empty span
    // for null. Never fails.
    std::span<std::uint8_t> Bytes(std::uint8_t* record) const;
    std::span<const std::uint8_t> Bytes(const std::uint8_t* record) const;

    // The first record for which match(record) holds; null when none.
    // Never fails but for what match throws.
    template <typename Match>
    std::uint8_t* FindFirst(Match match) const
    {
        for (POSITION position = GetHeadPosition(); position != nullptr;) {
            std::uint8_t* record = GetNextRecord(position);
            if (match(static_cast<const std::uint8_t*>(record)))
                return record;
        }
        return nullptr;
    }
    // The number of records for which match(record) holds. Never fails.
    template <typename Match>
    int CountIf(Match match) const
    {
        int count = 0;
        for (POSITION position = GetHeadPosition(); position != nullptr;)
            count += match(static_cast<const std::uint8_t*>(GetNextRecord(position))) ? 1 : 0;
        return count;
    }
    // The first record whose int32 at `offset` is `value`. Never fails.
    std::uint8_t* FindFirstWithInt32(int offset, std::int32_t value) const;

    // True when the list holds the record but does not own it.
    bool IsBorrowed(const void* record) const { return m_borrowed.count(record) != 0; }

    // Appends a zero-filled record of the list's size and returns it.
    // Throws std::bad_alloc.
    std::uint8_t* AppendNewRecord();
    // Appends a copy of `source` (the list's record size); throws
    // std::bad_alloc.
    std::uint8_t* AppendCopy(const std::uint8_t* source);
    // Appends a record of another list without taking it over. Never fails
    // but for std::bad_alloc.
    void AppendBorrowed(std::uint8_t* record);

protected:
    // keyOffset: the int32 that Compare matches records by. smallestLayout:
    // the record size of the kind's smallest layout, older ones included;
    // smaller records in a settings buffer are a damaged block.
    CDefinitionList(std::size_t recordSize, int keyOffset, std::size_t smallestLayout);

    using PrepareRecord = void (*)(std::uint8_t* record);

    // Deep copy of another list's records behind those held. The list itself
    // as source copies nothing. Throws std::bad_alloc.
    void AppendCopiesOf(const CDefinitionList& other);
    // Empties this list (DeleteAll) and copies `other` in; null or the list
    // itself changes nothing. Throws std::bad_alloc.
    void CopyRecordsFrom(const CDefinitionList* other);

    // 0 when both hold the same records in any order; count(this) -
    // count(other) when the counts differ; 999 when a key of this list is
    // 0 or less or missing in other; else -1 or 1 at the first differing
    // byte (unsigned) of the two records with the same key. Never fails.
    int CompareRecords(const CDefinitionList& other) const;

    // Writes the records as block `blockId`, each first passed to `prepare`
    // (may be null). Returns 1; throws what CFile throws.
    int SaveRecords(CFile& file, int blockId, PrepareRecord prepare);

    // Reading a block: the 8-byte header; `end` is the file position behind
    // its data. False when 8 bytes could not be read. Throws what CFile
    // throws.
    static bool ReadBlockStart(CFile& file, int& blockId, ULONGLONG& end);
    // Reads `size` bytes into `target`; false when fewer than `size` bytes
    // of the block are left before `end` or the read comes back short.
    // Throws what CFile throws.
    static bool ReadRecordBytes(CFile& file, ULONGLONG end, void* target, std::size_t size);

    // Copies the records into block `block` (from 1) of a settings buffer
    // whose exclusive lock the caller holds: each record, passed to
    // `prepare` first, goes into a zero-filled record of the block's record
    // size; the block's record count becomes the records written. Returns 1;
    // 0 without writing when the block does not exist or its records are
    // smaller than the list's (they would cut every record), and 0 when a
    // record does not fit the block (the count then says how many did).
    int SaveRecordsToIpcBuffer(CNamedIpcBuffer& buffer, int block, PrepareRecord prepare);
    // Appends one record per record the block holds (records already held
    // stay): each is read at the block's record size and the first
    // min(block record size, list record size) bytes go into a zero-filled
    // record, then `finish` (may be null) runs on it. A failed read appends
    // nothing. Returns 1; 0 when the block does not exist, its records are
    // smaller than the kind's smallest layout or larger than the block
    // (said, see DefinitionRecordsFitBlock), or a read fails.
    int LoadRecordsFromIpcBuffer(CNamedIpcBuffer& buffer, int block, PrepareRecord finish);

private:
    void FreeRecord(void* record);

    std::size_t m_recordSize;
    int m_keyOffset;
    std::size_t m_smallestLayout;
    std::unordered_set<const void*> m_borrowed;
};

// True when the records of block `block` (from 1, existing) of a settings
// buffer are at least `smallest` bytes and no larger than the block. A
// damaged or foreign descriptor may give any size: one beyond the block would
// size reads from it, one below every layout of the kind would make a whole
// record of every few bytes. Otherwise one line in the program's messages
// names the block, the buffer and the sizes and ends with `refused` (what is
// not read or written), and false. Throws what the descriptor's read throws.
bool DefinitionRecordsFitBlock(CNamedIpcBuffer& buffer, int block, std::size_t smallest, const char* refused);

// Frees what the list owns and empties it; the owning result lists of the
// queries are cleared with it. Never fails.
void DeleteListItems(CDefinitionList& list);

// Records lent by a list's queries: the list that made them keeps them, so
// this one only ever forgets its pointers (RemoveAll). Its records are
// std::uint8_t* of the lending list's record size.
class CLentRecordList : public CPtrList
{
public:
    CLentRecordList() = default;
    CLentRecordList(const CLentRecordList&) = delete;
    CLentRecordList& operator=(const CLentRecordList&) = delete;

    std::uint8_t* GetNextRecord(POSITION& position) const
    {
        return static_cast<std::uint8_t*>(const_cast<CLentRecordList*>(this)->GetNext(position));
    }
};
