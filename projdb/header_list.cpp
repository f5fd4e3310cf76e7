/*
 * Keeps header records in memory as an ordered list of heap entries, each with a RecId, a size,
 * raw bytes, an event offset and a file position, and moves them to and from block files and IPC
 * buffer blocks. Load, LoadEntryImage and AddRecord create entries through AppendEntry and then
 * call RefreshCache, which keeps LeapSeconds and UnitFactor in step with the records they come
 * from. Lookups walk from the head and count the matches of a RecId from 1. The working list at
 * the end holds equal-sized plain copies of the records of one or two RecIds; ReplaceRecords
 * writes such a set back into the main list.
 */
#include "projdb/header_list.h"

#include "core/string_utils.h"
#include "core/vlog.h"
#include "ipc/named_ipc_buffer.h"
#include "platform/units/units.h"
#include "projdb/blockfile/block_file.h"
#include "projdb/record_bytes.h"
#include "projdb/record_catalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>

namespace header_list_detail {

namespace rb = Vyk::RecordBytes;

// The units record is a 40-byte name followed by an 8-byte double factor, so the factor starts at
// offset 40 and the record ends at 48.
constexpr int kUnitsRecordSize = 48;
constexpr int kUnitNameWidth = 40;
constexpr int kUnitFactorOffset = 40;
constexpr int kDredgingRecId = 210;
constexpr int kCurrentVersion = 700;
constexpr int kCurrentBuild = 22;

constexpr const char* kNoHeaderRecords = "No header records found in file %s";
constexpr const char* kUnsupportedRecord = "Unsupported header record in file %s";

// An entry without bytes gives an empty span whatever its Size says, and a negative Size counts as
// 0, so the span never claims more than the entry does.
rb::ConstBytes BytesOf(const sHdrEntry& entry)
{
    return {entry.pData, entry.pData == nullptr ? 0u : static_cast<std::size_t>(std::max(entry.Size, 0))};
}

rb::Bytes WritableBytesOf(const sHdrEntry& entry)
{
    return {entry.pData, entry.pData == nullptr ? 0u : static_cast<std::size_t>(std::max(entry.Size, 0))};
}

// Keeps the low 32 bits because entries store file positions as 32-bit integers. Position
// 0x100000010 becomes 16, and positions from 2 GB up to 4 GB come out negative.
std::int32_t Low32(ULONGLONG position)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(position & 0xFFFFFFFFu));
}

// The entry owns its byte array, so both go together. The entry must already be out of the list,
// or the list would keep a dangling pointer.
void FreeEntry(sHdrEntry* entry)
{
    delete[] entry->pData;
    delete entry;
}

// Reads exactly `count` bytes; false when the file holds fewer.
bool ReadExactly(CFile& file, void* target, std::size_t count)
{
    // A count of 0 succeeds without touching the file, so the target may be null for a record that
    // has no bytes.
    return count == 0 || file.Read(target, static_cast<UINT>(count)) == count;
}

// The bytes of the file from the current position, bounded by what is left
// of the block: no record may claim more than either holds.
std::uint64_t BytesLeft(CFile& file, ULONGLONG dataStart, std::uint64_t blockSize)
{
    const ULONGLONG position = file.GetPosition();
    // The subtraction is unsigned, so the position must not lie before dataStart. With dataStart
    // 100, a block of 50, position 130 and a file of 140 bytes, 20 bytes are left in the block and
    // 10 in the file, which gives 10. A position past either end counts as 0 instead of wrapping
    // round.
    const std::uint64_t inBlock = position - dataStart >= blockSize ? 0 : blockSize - (position - dataStart);
    const ULONGLONG length = file.GetLength();
    const std::uint64_t inFile = position >= length ? 0 : length - position;
    return std::min(inBlock, inFile);
}

// One version record: (v, b), or nothing.
struct VersionRecord
{
    bool present = false;
    std::uint32_t number = 0;
    std::uint32_t build = 0;
};

// Takes the first version record: the number is at byte 0 and the build at byte 4. `present` stays
// false when there is no such record or it has no bytes, so callers can tell that apart from a
// stored 0.
VersionRecord ReadVersion(const CHdrList& list)
{
    const sHdrEntry* entry = list.GetEntry(kRecIdVersion, 1);
    if (entry == nullptr || entry->pData == nullptr || entry->Size <= 0)
        return {};
    return {true, rb::ReadUInt32(BytesOf(*entry), 0), rb::ReadUInt32(BytesOf(*entry), 4)};
}

} // namespace header_list_detail

// ---------------------------------------------------------------------------
// Construction and release

CHdrList::CHdrList() : CPtrList(10) {}

// The base list is built empty and the entries are copied one by one. Copying the pointers would
// leave two lists that both free the same records.
CHdrList::CHdrList(const CHdrList& other) : CPtrList(10)
{
    CopyFrom(other);
}

CHdrList& CHdrList::operator=(const CHdrList& other)
{
    // Assigning a list to itself must do nothing, because DeleteAll would destroy the entries
    // before they could be copied.
    if (this != &other) {
        DeleteAll();
        CopyFrom(other);
    }
    return *this;
}

// CPtrList stores bare pointers and frees only its own nodes, so the entries have to be deleted
// here, before the base destructor runs.
CHdrList::~CHdrList()
{
    DeleteAll();
}

// Appends deep copies in the same order and does not clear first; operator= does that before the
// call. The cached values are copied directly, so RefreshCache is not needed for the entries.
void CHdrList::CopyFrom(const CHdrList& other)
{
    LeapSeconds = other.LeapSeconds;
    UnitFactor = other.UnitFactor;
    POSITION position = nullptr;
    for (const sHdrEntry* entry = other.GetFirstEntry(position); entry != nullptr;
         entry = other.GetNextEntry(position)) {
        sHdrEntry* copy = AppendEntry(entry->RecId, entry->Size, entry->pData);
        copy->EventOffset = entry->EventOffset;
        copy->AuxOffset = entry->AuxOffset;
        copy->FilePos = entry->FilePos;
        copy->Flag = entry->Flag;
    }
}

void CHdrList::DeleteAll()
{
    // RemoveHead unlinks the node before its entry is freed, so the list never holds a pointer to
    // a deleted entry.
    while (!IsEmpty())
        header_list_detail::FreeEntry(static_cast<sHdrEntry*>(RemoveHead()));
}

// ---------------------------------------------------------------------------
// Walking and lookup

sHdrEntry* CHdrList::GetFirstEntry(POSITION& position) const
{
    // An empty list has a null head position, which GetNextEntry turns into a null entry, so the
    // walking loops need no separate check for empty.
    position = GetHeadPosition();
    return GetNextEntry(position);
}

// Returns the entry at `position` and moves `position` on to the one after it. A null position
// marks the end, and it is tested first because GetNext needs a valid one.
sHdrEntry* CHdrList::GetNextEntry(POSITION& position) const
{
    if (position == nullptr)
        return nullptr;
    return static_cast<sHdrEntry*>(GetNext(position));
}

int CHdrList::CountRecords(int recId) const
{
    int count = 0;
    POSITION position = nullptr;
    for (const sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position))
        count += entry->RecId == recId ? 1 : 0;
    return count;
}

bool CHdrList::HasRecords(int recId) const
{
    return GetEntry(recId, 1) != nullptr;
}

int CHdrList::CountRecordPair(int a, int b, int& countA, int& countB) const
{
    int countC = 0;
    // An id that never occurs stands in for the third one.
    return CountRecordTriple(a, b, std::numeric_limits<int>::min(), countA, countB, countC);
}

// Each entry is counted at most once, since the ids are tested in the order a, b, c. If a and b
// are equal, the matches all go to countA and countB stays 0, so the returned sum still equals the
// number of matching entries.
int CHdrList::CountRecordTriple(int a, int b, int c, int& countA, int& countB, int& countC) const
{
    countA = countB = countC = 0;
    POSITION position = nullptr;
    for (const sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position)) {
        if (entry->RecId == a)
            ++countA;
        else if (entry->RecId == b)
            ++countB;
        else if (entry->RecId == c)
            ++countC;
    }
    return countA + countB + countC;
}

// Finds the n-th entry with this RecId, counting from 1 in list order. It returns null when n is
// below 1 or there are fewer than n matches. The entry still belongs to the list.
sHdrEntry* CHdrList::GetEntry(int recId, int n) const
{
    if (n < 1)
        return nullptr;
    POSITION position = nullptr;
    for (sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position)) {
        // The short circuit lowers n only on a matching RecId. For n = 2 the first match brings it
        // to 1 and the second to 0, which ends the search.
        if (entry->RecId == recId && --n == 0)
            return entry;
    }
    return nullptr;
}

std::uint8_t* CHdrList::GetRecord(int recId, int n) const
{
    const sHdrEntry* entry = GetEntry(recId, n);
    return entry == nullptr ? nullptr : entry->pData;
}

// Leaves eventOffset untouched when there is no such entry. It is set for an entry without bytes,
// although the returned pointer is null then too.
std::uint8_t* CHdrList::GetRecordWithEvent(int recId, int n, int& eventOffset) const
{
    const sHdrEntry* entry = GetEntry(recId, n);
    if (entry == nullptr)
        return nullptr;
    eventOffset = entry->EventOffset;
    return entry->pData;
}

// The keys already in the map choose which RecIds are counted, and no key is added. Counts are
// added to the values the caller passes in, while the returned total covers this walk alone.
int CHdrList::CountListedRecords(std::map<int, int>& counts) const
{
    int found = 0;
    POSITION position = nullptr;
    for (const sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position)) {
        if (const auto it = counts.find(entry->RecId); it != counts.end()) {
            ++it->second;
            ++found;
        }
    }
    return found;
}

sHdrEntry* CHdrList::FindEntryByKey(int recId, int offset, int key) const
{
    POSITION position = nullptr;
    for (sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position)) {
        if (entry->RecId != recId)
            continue;
        // A negative key matches the first record of the RecId without looking at its bytes.
        // Otherwise the 32-bit integer at `offset` must equal the key.
        if (key < 0 || Vyk::RecordBytes::ReadInt32(header_list_detail::BytesOf(*entry), offset) == key)
            return entry;
    }
    return nullptr;
}

sHdrEntry* CHdrList::FindShapeEntry(int a, int key) const
{
    namespace rb = Vyk::RecordBytes;
    POSITION position = nullptr;
    for (sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position)) {
        if (entry->RecId != kRecIdShape)
            continue;
        const auto bytes = header_list_detail::BytesOf(*entry);
        // A shape is identified by two integers, at bytes 0 and 4, and both must match. A negative
        // `a` takes the first shape record and ignores `key`.
        if (a < 0 || (rb::ReadInt32(bytes, 0) == a && rb::ReadInt32(bytes, 4) == key))
            return entry;
    }
    return nullptr;
}

std::uint8_t* CHdrList::FindObject(int id) const
{
    // The id is stored at byte 40 of the record. A negative id therefore returns the first object,
    // by the rule of FindEntryByKey.
    const sHdrEntry* entry = FindEntryByKey(kRecIdObject, 40, id);
    return entry == nullptr ? nullptr : entry->pData;
}

std::uint8_t* CHdrList::FindObjectHeader(int id) const
{
    const sHdrEntry* entry = FindEntryByKey(kRecIdObjectHeader, 40, id);
    return entry == nullptr ? nullptr : entry->pData;
}

std::uint8_t* CHdrList::FindShape(int a, int key) const
{
    const sHdrEntry* entry = FindShapeEntry(a, key);
    return entry == nullptr ? nullptr : entry->pData;
}

// ---------------------------------------------------------------------------
// Changing records

sHdrEntry* CHdrList::AppendEntry(int recId, int size, const void* source)
{
    auto entry = std::make_unique<sHdrEntry>();
    entry->RecId = recId;
    entry->Size = std::max(size, 0);
    if (entry->Size > 0) {
        entry->pData = new std::uint8_t[static_cast<std::size_t>(entry->Size)]();
        if (source != nullptr)
            std::memcpy(entry->pData, source, static_cast<std::size_t>(entry->Size));
    }
    AddTail(entry.get());
    // The list takes over ownership here. Releasing only after AddTail has returned keeps the
    // entry owned by the pointer until the list holds it.
    return entry.release();
}

// Call this after the bytes of an entry have been set or changed. LeapSeconds comes from the float
// at byte 0 and UnitFactor from the double at byte 40. A record too short for its field leaves the
// cached value as it was, and with several records of one kind the last one refreshed wins.
void CHdrList::RefreshCache(const sHdrEntry& entry)
{
    namespace rb = Vyk::RecordBytes;
    const auto bytes = header_list_detail::BytesOf(entry);
    if (entry.RecId == kRecIdUtcToGps && rb::FieldFits(bytes.size(), 0, 4))
        LeapSeconds = rb::ReadFloat(bytes, 0);
    else if (entry.RecId == kRecIdSurveyUnit && rb::FieldFits(bytes.size(), 40, 8))
        UnitFactor = rb::ReadDouble(bytes, header_list_detail::kUnitFactorOffset);
}

// Returns the list's own copy of the bytes, not the source, so the caller may edit it but must not
// free it. The pointer is null when size is 0 or less.
std::uint8_t* CHdrList::AddRecord(int recId, int size, const void* source, int eventOffset)
{
    sHdrEntry* entry = AppendEntry(recId, size, source);
    entry->EventOffset = eventOffset;
    RefreshCache(*entry);
    return entry->pData;
}

bool CHdrList::RemoveRecord(int recId, int n)
{
    if (n < 1)
        return false;
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        // GetNext moves `position` past this node before it may be removed, so the removal has to
        // use the saved position.
        const POSITION current = position;
        auto* entry = static_cast<sHdrEntry*>(GetNext(position));
        if (entry->RecId == recId && --n == 0) {
            RemoveAt(current);
            header_list_detail::FreeEntry(entry);
            return true;
        }
    }
    return false;
}

// Removes the matching records and returns how many went. The key matters for three kinds: RecId
// 210 compares the integer at byte 4, and blob headers and blob chunks compare the one at byte 0.
// For other RecIds the key is ignored and all of their records go.
int CHdrList::RemoveRecords(int recId, int key)
{
    namespace rb = Vyk::RecordBytes;
    int removed = 0;
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        const POSITION current = position;
        auto* entry = static_cast<sHdrEntry*>(GetNext(position));
        if (entry->RecId != recId)
            continue;
        const auto bytes = header_list_detail::BytesOf(*entry);
        if (recId == header_list_detail::kDredgingRecId && rb::ReadInt32(bytes, 4) != key)
            continue;
        if ((recId == kRecIdBlobHeader || recId == kRecIdBlobChunk) && rb::ReadInt32(bytes, 0) != key)
            continue;
        RemoveAt(current);
        header_list_detail::FreeEntry(entry);
        ++removed;
    }
    return removed;
}

// Makes the records of this RecId match the working list in number and content. Entries that are
// kept stay at their place in the list and keep their event offset and flag, because only the
// bytes and the size are written.
bool CHdrList::ReplaceRecords(const CHdrSubList& list, int recId, int size)
{
    size = std::max(size, 0);
    const int existing = CountRecords(recId);
    const int copies = static_cast<int>(list.GetCount());
    // Surplus records go from the front: with 3 records and 2 copies the first is removed, and the
    // other two are then overwritten in order. With 1 record and 3 copies, two zeroed records are
    // added at the tail.
    for (int i = copies; i < existing; ++i) {
        if (!RemoveRecord(recId, 1))
            return false;
    }
    for (int i = existing; i < copies; ++i)
        AppendEntry(recId, size, nullptr);

    for (int i = 0; i < copies; ++i) {
        sHdrEntry* entry = GetEntry(recId, i + 1);
        // An entry of another size gets a record of `size` bytes first, so
        // the copy never runs past its end.
        if (entry->Size != size) {
            delete[] entry->pData;
            entry->pData = size > 0 ? new std::uint8_t[static_cast<std::size_t>(size)]() : nullptr;
            entry->Size = size;
        }
        const std::uint8_t* copy = list.GetCopy(i);
        // Copies no more than the smaller of the two sizes. When the copies are shorter than
        // `size`, the rest of the record is left alone: zero in a new array, the earlier bytes in
        // one that already had the right size.
        const int available = std::min(size, list.GetCopySize());
        if (copy != nullptr && available > 0)
            std::memcpy(entry->pData, copy, static_cast<std::size_t>(available));
        RefreshCache(*entry);
    }
    return true;
}

// Writes under b when the list already holds a record of b, and otherwise under a, so the set
// stays under the RecId in use.
bool CHdrList::ReplaceRecordsEither(const CHdrSubList& list, int a, int b, int size)
{
    return ReplaceRecords(list, HasRecords(b) ? b : a, size);
}

// ---------------------------------------------------------------------------
// Block file

bool CHdrList::Load(CFile& file, int report, int upgrade)
{
    namespace rb = Vyk::RecordBytes;
    using header_list_detail::BytesLeft;
    using header_list_detail::ReadExactly;

    // The event block is looked up before the header block, because the reads below continue from
    // where the last successful FindBlock left the file.
    const bool hasEvents = FindBlock(file, kEventBlockId);
    const char* failure = nullptr;
    std::uint8_t header[kBlockHeaderSize];
    const bool newForm = FindBlock(file, kHeaderBlockId);
    if (newForm || FindBlock(file, kOldHeaderBlockId)) {
        if (!ReadExactly(file, header, sizeof header))
            failure = header_list_detail::kUnsupportedRecord;
        const ULONGLONG dataStart = file.GetPosition();
        // The data size is at byte 4 of the block header and limits the loop below, together with
        // the length of the file.
        const std::uint64_t blockSize = rb::ReadUInt32(header, 4);
        // Stops when fewer than 4 bytes of the block are left, 4 being the size of the old form's
        // leading RecId. In the new form, a rest of 4 to 8 bytes cannot hold the 9 leading bytes
        // and ends in the unsupported-record failure.
        while (failure == nullptr && file.GetPosition() - dataStart + 4 <= blockSize) {
            std::uint8_t fields[9] = {};
            std::int32_t size = 0;
            std::int32_t recId = 0;
            std::uint8_t flag = 0;
            // A new-form record is size (4), flag (1), RecId (4), the bytes, then the event offset
            // (4). An old-form record is RecId (4), the bytes, the event offset (4) and the second
            // offset (4).
            if (newForm) {
                if (!ReadExactly(file, fields, 9)) {
                    failure = header_list_detail::kUnsupportedRecord;
                    break;
                }
                size = rb::ReadInt32(fields, 0);
                flag = rb::ReadUInt8(fields, 4);
                recId = rb::ReadInt32(fields, 5);
                const int fixed = GetRecordSize(recId);
                // A catalogue size of 0 sets no fixed length, so the stored size stands. Any other
                // value must agree with it.
                if (fixed != 0 && fixed != size) {
                    failure = header_list_detail::kUnsupportedRecord;
                    break;
                }
            } else {
                if (!ReadExactly(file, fields, 4)) {
                    failure = header_list_detail::kUnsupportedRecord;
                    break;
                }
                recId = rb::ReadInt32(fields, 0);
                // The old form stores no size, so the catalogue must know it. Without it the start
                // of the next record cannot be found, and the load fails.
                size = GetRecordSize(recId);
            }
            // The record bytes and its trailing words must all be there.
            const std::uint64_t trailer = newForm ? 4 : 8;
            if (size <= 0 && !(newForm && size == 0)) {
                failure = header_list_detail::kUnsupportedRecord;
                break;
            }
            // Checked before the entry is created, so a damaged size does not cause a huge
            // allocation. It also guarantees the bytes for the two reads below.
            if (static_cast<std::uint64_t>(size) + trailer > BytesLeft(file, dataStart, blockSize)) {
                failure = header_list_detail::kUnsupportedRecord;
                break;
            }
            sHdrEntry* entry = AppendEntry(recId, size, nullptr);
            entry->Flag = flag;
            ReadExactly(file, entry->pData, static_cast<std::size_t>(size));
            // FilePos is the place just after the record bytes, where the event offset is stored
            // in the file.
            entry->FilePos = header_list_detail::Low32(file.GetPosition());
            std::uint8_t words[8] = {};
            ReadExactly(file, words, trailer);
            entry->EventOffset = rb::ReadInt32(words, 0);
            entry->AuxOffset = newForm ? -1 : rb::ReadInt32(words, 4);
            RefreshCache(*entry);
        }
    } else {
        failure = header_list_detail::kNoHeaderRecords;
    }

    // `report` decides only whether a message is shown; the result is false either way. Entries
    // read before the failure stay in the list.
    if (failure != nullptr) {
        if (report != 0)
            VLog::PrintEx(VLog::AllowMessageBox, VLog::Warning, failure, static_cast<const char*>(file.GetFileName()));
        return false;
    }

    // Without an event block the stored offsets point at nothing, so they are all set to -1.
    if (!hasEvents) {
        POSITION position = nullptr;
        for (sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position))
            entry->EventOffset = -1;
    }
    if (upgrade != 0) {
        ApplyUnits();
        // The argument is true when there is no event block or when the caller passes 2. A failed
        // upgrade makes the load fail although the records are already in the list.
        if (!UpgradeRecords(!hasEvents || upgrade == 2))
            return false;
    }
    return true;
}

// Writes the new form whatever form the records came from. The second offset is not part of it, so
// it comes back as -1 on the next load. Entries change while saving: FilePos is updated, and with
// reset == 1 the event offsets become -1 in memory as well as in the file.
bool CHdrList::Save(CFile& file, int reset)
{
    namespace rb = Vyk::RecordBytes;
    const ULONGLONG start = BeginBlock(file);
    POSITION position = nullptr;
    for (sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position)) {
        entry->FilePos = header_list_detail::Low32(file.GetPosition());
        std::uint8_t fields[9];
        rb::WriteInt32(fields, 0, entry->Size);
        rb::WriteUInt8(fields, 4, entry->Flag);
        rb::WriteInt32(fields, 5, entry->RecId);
        file.Write(fields, sizeof fields);
        if (entry->pData != nullptr && entry->Size > 0)
            file.Write(entry->pData, static_cast<UINT>(entry->Size));
        // The same place Load records: just after the bytes, at the event offset.
        entry->FilePos = header_list_detail::Low32(file.GetPosition());
        if (reset == 1)
            entry->EventOffset = -1;
        std::uint8_t word[4];
        rb::WriteInt32(word, 0, entry->EventOffset);
        file.Write(word, sizeof word);
    }
    EndBlock(file, start, file.GetPosition() - start, kHeaderBlockId);
    return true;
}

// ---------------------------------------------------------------------------
// Entry image

std::size_t CHdrList::GetEntryImageSize() const
{
    std::size_t total = 0;
    POSITION position = nullptr;
    for (const sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position))
        total += kHdrEntryImageSize + static_cast<std::size_t>(std::max(entry->Size, 0));
    return total;
}

// Writes the entries back to back, each as a fixed head followed by its record bytes. The whole
// size is checked first, so a target that is too small is left unchanged.
bool CHdrList::WriteEntryImage(std::uint8_t* target, std::size_t capacity) const
{
    namespace rb = Vyk::RecordBytes;
    if (GetEntryImageSize() > capacity)
        return false;
    std::size_t offset = 0;
    POSITION position = nullptr;
    for (const sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position)) {
        const std::size_t size = static_cast<std::size_t>(std::max(entry->Size, 0));
        const rb::Bytes image{target + offset, kHdrEntryImageSize + size};
        // Slot 0 held the writer's record address: written as 0, so no
        // address bits reach a peer; the padding is zero too.
        rb::FillBytes(image, 0, 0, kHdrEntryImageSize);
        rb::WriteInt32(image, 4, entry->RecId);
        rb::WriteInt32(image, 8, static_cast<std::int32_t>(size));
        rb::WriteInt32(image, 12, entry->EventOffset);
        rb::WriteInt32(image, 16, entry->AuxOffset);
        rb::WriteInt32(image, 20, entry->FilePos);
        rb::WriteUInt8(image, 24, entry->Flag);
        if (size > 0 && entry->pData != nullptr)
            rb::WriteBytes(image, kHdrEntryImageSize, entry->pData, static_cast<std::int64_t>(size));
        else
            rb::FillBytes(image, kHdrEntryImageSize, 0, static_cast<std::int64_t>(size));
        offset += kHdrEntryImageSize + size;
    }
    return true;
}

// Appends `count` entries from an image made by WriteEntryImage. It does not clear the list first,
// and entries added before a failure stay. Null data counts as size 0, which still succeeds for a
// count of 0.
bool CHdrList::LoadEntryImage(const std::uint8_t* data, std::size_t size, std::uint32_t count)
{
    namespace rb = Vyk::RecordBytes;
    if (data == nullptr)
        size = 0;
    std::size_t offset = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t left = size - offset;
        if (left < kHdrEntryImageSize) {
            VLog::Print(VLog::Warning, "Header entry image: %u entries announced, %u present", count, i);
            return false;
        }
        const rb::ConstBytes image{data + offset, left};
        const std::int32_t recId = rb::ReadInt32(image, 4);
        const std::int32_t recordSize = rb::ReadInt32(image, 8);
        const int fixed = GetRecordSize(recId);
        // The subtraction cannot wrap, because `left` was found to be at least the head size
        // above. The test also keeps `offset` from passing `size` in the next round.
        if (recordSize < 0 || static_cast<std::size_t>(recordSize) > left - kHdrEntryImageSize ||
            (fixed != 0 && fixed != recordSize)) {
            VLog::Print(VLog::Warning, "Header entry image: entry %u (RecId %d) has a bad size %d", i + 1, recId,
                        recordSize);
            return false;
        }
        sHdrEntry* entry = AppendEntry(recId, recordSize, data + offset + kHdrEntryImageSize);
        entry->EventOffset = rb::ReadInt32(image, 12);
        entry->AuxOffset = rb::ReadInt32(image, 16);
        entry->FilePos = rb::ReadInt32(image, 20);
        entry->Flag = rb::ReadUInt8(image, 24);
        RefreshCache(*entry);
        offset += kHdrEntryImageSize + static_cast<std::size_t>(recordSize);
    }
    return true;
}

// The buffer must already be locked, and blocks count from 1. Exceptions from the buffer are
// logged and turned into false, so none of the standard ones reach the caller.
bool CHdrList::SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    Vyk::MultiIPCBuffer& shared = buffer.Buffer();
    try {
        if (!shared.IsLocked() || block < 1 || static_cast<std::uint32_t>(block) > shared.GetBlockCount())
            return false;
        const std::size_t total = GetEntryImageSize();
        // Block sizes are 32-bit, so a larger total would be cut short by the cast below.
        if (total > std::numeric_limits<std::uint32_t>::max()) {
            VLog::Print(VLog::Error, "Header list of %zu bytes does not fit a buffer block", total);
            return false;
        }
        const auto index = static_cast<std::uint32_t>(block - 1);
        shared.ResizeBlock(index, static_cast<std::uint32_t>(total), true);
        // Pointer and size are fetched after the resize, so they describe the block as it now is.
        // The record count set next is the number of entries LoadFromIpcBuffer will expect.
        WriteEntryImage(shared.GetBlockData(index), shared.GetBlockSize(index));
        shared.SetRecordCount(index, static_cast<std::uint32_t>(GetCount()));
        return true;
    } catch (const std::exception& error) {
        VLog::Print(VLog::Error, "Header list not written to block %d of %s: %s", block,
                    static_cast<const char*>(buffer.GetName()), error.what());
        return false;
    }
}

bool CHdrList::LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    const Vyk::MultiIPCBuffer& shared = buffer.Buffer();
    try {
        if (!shared.IsLocked() || block < 1 || static_cast<std::uint32_t>(block) > shared.GetBlockCount())
            return false;
        const auto index = static_cast<std::uint32_t>(block - 1);
        return LoadEntryImage(shared.ReadBlockData(index), shared.GetBlockSize(index), shared.GetRecordCount(index));
    } catch (const std::exception& error) {
        VLog::Print(VLog::Error, "Header list not read from block %d of %s: %s", block,
                    static_cast<const char*>(buffer.GetName()), error.what());
        return false;
    }
}

// ---------------------------------------------------------------------------
// Units, leap seconds and version

bool CHdrList::ApplyUnits() const
{
    const sHdrEntry* entry = GetEntry(kRecIdSurveyUnit, 1);
    if (entry == nullptr || entry->pData == nullptr || entry->Size < header_list_detail::kUnitsRecordSize)
        return ApplyUnitsRecord(nullptr, 1);
    return ApplyUnitsRecord(entry->pData, 1);
}

// Reads a full 48 bytes, so the caller must make sure the record is that long. The angular unit is
// degrees in either case, since the record holds only a length unit.
bool CHdrList::ApplyUnitsRecord(const std::uint8_t* record, int mode)
{
    namespace rb = Vyk::RecordBytes;
    if (record == nullptr) {
        SetUnit(Units::kMeter);
        SetAngUnit(Units::kDegree);
        return false;
    }
    const rb::ConstBytes bytes{record, header_list_detail::kUnitsRecordSize};
    const std::string name = rb::ReadText(bytes, 0, header_list_detail::kUnitNameWidth);
    SetUnit(name.c_str(), rb::ReadDouble(bytes, header_list_detail::kUnitFactorOffset), mode);
    SetAngUnit(Units::kDegree);
    return true;
}

bool CHdrList::GetUnitsRecord(std::uint8_t* target) const
{
    const sHdrEntry* entry = GetEntry(kRecIdSurveyUnit, 1);
    // Cleared first, so a shorter record leaves zeros behind it and a missing one gives an
    // all-zero result. The target must hold 48 bytes.
    std::memset(target, 0, header_list_detail::kUnitsRecordSize);
    if (entry == nullptr || entry->pData == nullptr)
        return false;
    std::memcpy(target, entry->pData,
                static_cast<std::size_t>(std::min(entry->Size, header_list_detail::kUnitsRecordSize)));
    return true;
}

std::string CHdrList::GetSurveyUnitName() const
{
    const sHdrEntry* entry = GetEntry(kRecIdSurveyUnit, 1);
    if (entry == nullptr || entry->pData == nullptr)
        return GetUnitName(Units::kMeter);
    return Vyk::RecordBytes::ReadText(header_list_detail::BytesOf(*entry), 0, header_list_detail::kUnitNameWidth);
}

// Gives the version as major times 100 plus minor. A stored number above 99 is already in that
// form; a smaller one is joined with its build, so (6, 20) gives 620. Without a version record, an
// empty list counts as current, 700, and a filled one gives 0.
int CHdrList::GetVersionNumber() const
{
    const auto version = header_list_detail::ReadVersion(*this);
    if (!version.present)
        return IsEmpty() ? header_list_detail::kCurrentVersion : 0;
    if (version.number > 99)
        return static_cast<int>(version.number);
    return static_cast<int>(version.number * 100 + version.build);
}

int CHdrList::GetVersionBuild() const
{
    const auto version = header_list_detail::ReadVersion(*this);
    if (!version.present)
        return IsEmpty() ? header_list_detail::kCurrentBuild : 0;
    // When the number is below 100, the build field was used as the minor version, so a fixed 2 is
    // returned. A stored (6, 20) therefore reads as "6.20.0002", while (700, 22) reads as
    // "7.00.0022".
    return version.number >= 100 ? static_cast<int>(version.build) : 2;
}

std::string CHdrList::GetVersionText() const
{
    const auto version = header_list_detail::ReadVersion(*this);
    // An empty list does not get this text: it reports the current version through the two getters
    // below.
    if (!version.present && !IsEmpty())
        return "< 6.20.0000";
    return FormatString("%.2f.%04d", GetVersionNumber() / 100.0, GetVersionBuild());
}

// Returns true when something changed. An existing version record is edited in place and keeps its
// position in the list; otherwise a new 8-byte record is appended with no event offset.
bool CHdrList::SetVersion(int number, int build)
{
    namespace rb = Vyk::RecordBytes;
    sHdrEntry* entry = GetEntry(kRecIdVersion, 1);
    if (entry != nullptr && entry->pData != nullptr && entry->Size > 0) {
        const auto bytes = header_list_detail::WritableBytesOf(*entry);
        if (rb::ReadInt32(bytes, 0) == number && rb::ReadInt32(bytes, 4) == build)
            return false;
        rb::WriteInt32(bytes, 0, number);
        rb::WriteInt32(bytes, 4, build);
        return true;
    }
    std::uint8_t record[8];
    rb::WriteInt32(record, 0, number);
    rb::WriteInt32(record, 4, build);
    AddRecord(kRecIdVersion, sizeof record, record, -1);
    return true;
}

bool CHdrList::SetCurrentVersion(int force)
{
    const auto version = header_list_detail::ReadVersion(*this);
    // With force 0 an existing version record is kept, however old it is. With force set, it is
    // left alone only when it already holds the current number and build.
    if (version.present && (force == 0 || (version.number == header_list_detail::kCurrentVersion &&
                                           version.build == header_list_detail::kCurrentBuild)))
        return false;
    return SetVersion(header_list_detail::kCurrentVersion, header_list_detail::kCurrentBuild);
}

// ---------------------------------------------------------------------------
// Integrity and upgrade

bool CHdrList::CheckIntegrity(const char* path) const
{
    CFile report;
    if (!report.Open(path, CFile::modeCreate | CFile::modeWrite))
        return false;
    bool clean = true;
    POSITION position = nullptr;
    for (const sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position)) {
        if (entry->RecId > 0 && entry->Size != 0)
            continue;
        // The address of the entry as a 32-bit number, as the old report had it.
        const auto address = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(entry) & 0xFFFFFFFFu);
        const std::string line = FormatString("pHdrEntry %d Size %d RecId %d \n", address, entry->Size, entry->RecId);
        report.Write(line.data(), static_cast<UINT>(line.size()));
        clean = false;
    }
    report.Close();
    return clean;
}

// ---------------------------------------------------------------------------
// Working list

CHdrSubList::CHdrSubList() : CPtrList(10) {}

CHdrSubList::CHdrSubList(const CHdrSubList& other, int size) : CPtrList(10)
{
    m_size = std::max(size, 0);
    // Each copy is cut or padded with zeros to the new size, which may differ from the size of the
    // other list.
    for (POSITION position = other.GetHeadPosition(); position != nullptr;)
        AppendCopy(static_cast<const std::uint8_t*>(other.GetNext(position)), other.m_size);
}

CHdrSubList::CHdrSubList(int recId, const CHdrList& list, int size) : CPtrList(10)
{
    Fill(recId, list, size);
}

CHdrSubList::CHdrSubList(int a, int b, const CHdrList& list, int size) : CPtrList(10)
{
    FillEither(a, b, list, size);
}

CHdrSubList::~CHdrSubList()
{
    Clear();
}

void CHdrSubList::Clear()
{
    while (!IsEmpty())
        delete[] static_cast<std::uint8_t*>(RemoveHead());
}

// Every copy has m_size bytes, whatever the length of its source. With m_size 8, a source of 5
// bytes is followed by 3 zeros, and one of 12 is cut to its first 8. At least one byte is
// allocated, so the list holds a real pointer even at size 0.
void CHdrSubList::AppendCopy(const std::uint8_t* source, int sourceSize)
{
    auto* copy = new std::uint8_t[static_cast<std::size_t>(std::max(m_size, 1))]();
    const int count = std::min(m_size, std::max(sourceSize, 0));
    if (source != nullptr && count > 0)
        std::memcpy(copy, source, static_cast<std::size_t>(count));
    AddTail(copy);
}

void CHdrSubList::Fill(int recId, const CHdrList& list, int size)
{
    FillEither(recId, recId, list, size);
}

// Replaces the contents with the records of either RecId, in the order the list has them, so the
// two kinds may be mixed. Equal ids are fine: each entry is tested once and copied once, which is
// how Fill uses this.
void CHdrSubList::FillEither(int a, int b, const CHdrList& list, int size)
{
    Clear();
    // Must be set before the loop, because AppendCopy takes the size of each copy from it.
    m_size = std::max(size, 0);
    POSITION position = nullptr;
    for (const sHdrEntry* entry = list.GetFirstEntry(position); entry != nullptr; entry = list.GetNextEntry(position)) {
        if (entry->RecId == a || entry->RecId == b)
            AppendCopy(entry->pData, entry->Size);
    }
}

// The index counts from 0, unlike the record numbers of CHdrList, which is why ReplaceRecords
// pairs copy i with record i + 1.
std::uint8_t* CHdrSubList::GetCopy(int index) const
{
    const POSITION position = FindIndex(index);
    return position == nullptr ? nullptr : static_cast<std::uint8_t*>(GetAt(position));
}

bool CHdrSubList::WriteToIpcBuffer(CNamedIpcBuffer& buffer, int block) const
{
    int record = 0;
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        // The buffer copies its own record size: a copy smaller than that is
        // padded through a scratch record.
        const auto* copy = static_cast<const std::uint8_t*>(GetNext(position));
        try {
            // The block number counts from 1 for WriteRecord but from 0 for the calls on the inner
            // buffer, hence the - 1. Record numbers start at 1, so the counter is raised before
            // each write.
            const std::uint32_t recordSize = buffer.Buffer().GetRecordSize(static_cast<std::uint32_t>(block - 1));
            std::vector<std::uint8_t> padded(recordSize);
            std::memcpy(padded.data(), copy, std::min<std::size_t>(recordSize, static_cast<std::size_t>(m_size)));
            if (buffer.WriteRecord(block, ++record, padded.data()) == 0)
                return false;
        } catch (const std::exception& error) {
            VLog::Print(VLog::Error, "Header records not written to block %d of %s: %s", block,
                        static_cast<const char*>(buffer.GetName()), error.what());
            return false;
        }
    }
    try {
        // The count is set after the records have been written, and also for an empty list, where
        // it becomes 0. If a write fails, the block keeps the count it had.
        buffer.Buffer().SetRecordCount(static_cast<std::uint32_t>(block - 1), static_cast<std::uint32_t>(record));
    } catch (const std::exception& error) {
        VLog::Print(VLog::Error, "Header records not counted in block %d of %s: %s", block,
                    static_cast<const char*>(buffer.GetName()), error.what());
        return false;
    }
    return true;
}

bool CHdrSubList::ReadFromIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    try {
        const Vyk::MultiIPCBuffer& shared = buffer.Buffer();
        const auto index = static_cast<std::uint32_t>(block - 1);
        const std::uint32_t recordSize = shared.GetRecordSize(index);
        const std::uint32_t count = shared.GetRecordCount(index);
        // The size of the copies comes from the block, not from an earlier Fill. It must be set
        // before the loop, since AppendCopy allocates by it.
        m_size = static_cast<int>(std::min<std::uint32_t>(recordSize, std::numeric_limits<int>::max()));
        for (std::uint32_t record = 0; record < count; ++record)
            AppendCopy(shared.ReadRecord(index, record), m_size);
        return true;
    } catch (const std::exception& error) {
        VLog::Print(VLog::Error, "Header records not read from block %d of %s: %s", block,
                    static_cast<const char*>(buffer.GetName()), error.what());
        return false;
    }
}
