/*
 * Stores texts and point outlines of varying length in a list of fixed-size records. A blob is a
 * header record with id, chunk count and byte count, plus numbered chunk records that together
 * carry a key string and a counted payload. Other records refer to a blob by its id alone, so the
 * id must stay valid across a rewrite. Readers treat stored counts as claims, cut them to the
 * bytes present, and give an empty result when a piece is missing.
 */
#include "projdb/blob_records.h"

#include "core/byte_vector_archive.h"
#include "projdb/record_bytes.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace blob_records_detail {

namespace rb = Vyk::RecordBytes;

// Object records that carry an outline of their own.
constexpr int kObjectHeaderRecId = 267;
// An object record holds its point count as an int32 here, with the points directly behind it at
// 80.
constexpr int kObjectPointCountOffset = 76;
constexpr int kObjectPointsOffset = 80;
constexpr std::size_t kObjectMaxPoints = 1000;

// The count word in front of a payload, cut to the bytes behind it that hold
// whole items of `itemSize` bytes.
std::size_t CountedItems(const std::vector<std::uint8_t>& payload, std::size_t itemSize)
{
    // The payload must hold at least 4 bytes, or the subtraction below wraps; both decoders check
    // this first. With items of 8 bytes, a 20-byte payload claiming 5 items yields 2, since only
    // 16 bytes follow the count.
    const std::uint64_t count = rb::ReadUInt32(payload, 0);
    const std::size_t available = (payload.size() - 4) / itemSize;
    return static_cast<std::size_t>(std::min<std::uint64_t>(count, available));
}

rb::ConstBytes BytesOf(const sHdrEntry& entry)
{
    // A negative Size would turn into a huge length when cast, so it becomes 0, as does the length
    // for null data.
    return {entry.pData, entry.pData == nullptr ? 0u : static_cast<std::size_t>(std::max(entry.Size, 0))};
}

const sHdrEntry* FindChunk(const CHdrList& list, int id, int index)
{
    POSITION position = nullptr;
    // Searches from the head on each call, so the order of the chunk records in the list does not
    // matter; of duplicates the first one wins.
    for (const sHdrEntry* entry = list.GetFirstEntry(position); entry != nullptr; entry = list.GetNextEntry(position)) {
        // The record type is tested first, because the integers at 0 and 4 are id and index only
        // in a chunk.
        if (entry->RecId == kRecIdBlobChunk && rb::ReadInt32(BytesOf(*entry), 0) == id &&
            rb::ReadInt32(BytesOf(*entry), 4) == index)
            return entry;
    }
    return nullptr;
}

} // namespace blob_records_detail

void EncodeTextPayload(const std::string& text, std::vector<std::uint8_t>& payload)
{
    payload.clear();
    // The archive writes straight into payload, which is why earlier content is cleared first.
    Vyk::ByteVectorArchive archive(payload);
    archive.WriteString(text);
}

void EncodeShapePayload(const ShapePoints& points, std::vector<std::uint8_t>& payload)
{
    payload.clear();
    Vyk::ByteVectorArchive archive(payload);
    // The count goes first and the points follow without gaps, the layout DecodeShapePayload reads
    // back.
    archive.WriteUInt32(static_cast<std::uint32_t>(points.size()));
    for (const auto& point : points)
        archive.WriteBytes(point.data(), static_cast<std::int32_t>(point.size()));
}

void DecodeTextPayload(const std::vector<std::uint8_t>& payload, std::string& text)
{
    text.clear();
    if (payload.size() < 4)
        return;
    // The count is in bytes here: a claim of 10 with 6 bytes present gives 6 characters.
    const std::size_t length = blob_records_detail::CountedItems(payload, 1);
    text.assign(payload.begin() + 4, payload.begin() + 4 + static_cast<std::ptrdiff_t>(length));
}

void DecodeShapePayload(const std::vector<std::uint8_t>& payload, ShapePoints& points)
{
    points.clear();
    if (payload.size() < 4)
        return;
    const std::size_t count = blob_records_detail::CountedItems(payload, kShapePointSize);
    // Sized by the trimmed count, so each copy below stays inside the payload.
    points.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(points[i].data(), payload.data() + 4 + i * kShapePointSize, kShapePointSize);
}

// Does not look for an older blob with this id. The readers take the first header and chunk they
// meet, so callers delete the old blob or choose a free id beforehand.
void CHdrList::WriteBlob(int id, const std::string& key, const std::vector<std::uint8_t>& payload)
{
    namespace rb = Vyk::RecordBytes;
    std::vector<std::uint8_t> bytes;
    Vyk::ByteVectorArchive archive(bytes);
    archive.WriteString(key);
    // This length is the count ReadBlob looks for behind the key. It is written even for an empty
    // payload, so there is at least one chunk.
    archive.WriteUInt32(static_cast<std::uint32_t>(payload.size()));
    Vyk::ByteVectorAppend(bytes, payload.data(), payload.size());

    const std::size_t length = bytes.size();
    // Rounds up. If a chunk held 100 bytes, 250 bytes would need (250 + 99) / 100 = 3 chunks.
    const std::size_t chunks = (length + kBlobChunkData - 1) / kBlobChunkData;
    std::uint8_t* header = AddRecord(kRecIdBlobHeader, kBlobHeaderSize, nullptr, -1);
    rb::WriteInt32({header, kBlobHeaderSize}, 0, id);
    rb::WriteInt32({header, kBlobHeaderSize}, 4, static_cast<std::int32_t>(chunks));
    rb::WriteInt32({header, kBlobHeaderSize}, 8, static_cast<std::int32_t>(length));
    for (std::size_t i = 0; i < chunks; ++i) {
        const std::size_t start = i * kBlobChunkData;
        // Only the last chunk can be partly filled: in the same example it starts at 200 and uses
        // 50 bytes.
        const std::size_t used = std::min<std::size_t>(kBlobChunkData, length - start);
        // AddRecord zero-fills, so the bytes after the used ones are zero.
        rb::Bytes chunk{AddRecord(kRecIdBlobChunk, kBlobChunkSize, nullptr, -1), kBlobChunkSize};
        rb::WriteInt32(chunk, 0, id);
        rb::WriteInt32(chunk, 4, static_cast<std::int32_t>(i));
        rb::WriteInt32(chunk, 8, static_cast<std::int32_t>(used));
        rb::WriteBytes(chunk, 12, bytes.data() + start, static_cast<std::int64_t>(used));
    }
}

void CHdrList::ReadBlob(int id, std::string& key, std::vector<std::uint8_t>& payload) const
{
    namespace rb = Vyk::RecordBytes;
    using blob_records_detail::BytesOf;
    // Cleared first, so an early return does not leave the caller with old content.
    key.clear();
    payload.clear();
    // Spares the walk through the list when no blob can be complete.
    if (!HasRecords(kRecIdBlobHeader) || !HasRecords(kRecIdBlobChunk))
        return;

    const sHdrEntry* header = nullptr;
    POSITION position = nullptr;
    for (const sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position)) {
        if (entry->RecId == kRecIdBlobHeader && rb::ReadInt32(BytesOf(*entry), 0) == id) {
            header = entry;
            break;
        }
    }
    if (header == nullptr)
        return;

    // The chunks that exist bound the buffer, whatever the header claims.
    std::vector<std::uint8_t> bytes;
    // Only the chunk count is used; the byte count at 8 is not consulted. A count of 0 or less
    // reads no chunks.
    const std::int32_t chunks = rb::ReadInt32(BytesOf(*header), 4);
    for (std::int32_t i = 0; i < chunks; ++i) {
        const sHdrEntry* chunk = blob_records_detail::FindChunk(*this, id, i);
        // A missing chunk becomes -1, so the test below rejects it at used < 0, before chunk is
        // dereferenced.
        const std::int32_t used = chunk == nullptr ? -1 : rb::ReadInt32(BytesOf(*chunk), 8);
        // A used count outside the chunk counts as a missing chunk.
        if (used < 0 || used > kBlobChunkData || !rb::FieldFits(BytesOf(*chunk).size(), 12, used))
            return;
        // The pieces are joined before anything is decoded, because the key or the payload may run
        // across a chunk boundary.
        Vyk::ByteVectorAppend(bytes, chunk->pData + 12, static_cast<std::size_t>(used));
    }

    // The key string, then a counted payload; what runs past the end is cut.
    Vyk::ByteVectorArchive archive(bytes);
    try {
        archive.ReadString(key);
    } catch (const Vyk::IArchiveException&) {
        // A stored block too short for its key: nothing more to read.
        key.clear();
        // The payload is still empty here, so the caller sees the same result as for an unknown
        // id.
        return;
    }
    const std::uint32_t start = archive.ReadPosition();
    // Without a full count word the key is still returned, with an empty payload.
    if (bytes.size() < start + std::size_t{4})
        return;
    const std::uint64_t count = rb::ReadUInt32(bytes, start);
    const std::size_t available = bytes.size() - start - 4;
    // A stored count of 100 with 40 bytes left gives 40.
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(count, available));
    payload.assign(bytes.begin() + start + 4, bytes.begin() + static_cast<std::ptrdiff_t>(start + 4 + length));
}

int CHdrList::NextBlobId() const
{
    // Collects the ids once instead of searching the list anew for each candidate.
    std::set<std::int32_t> used;
    POSITION position = nullptr;
    for (const sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position)) {
        if (entry->RecId == kRecIdBlobHeader)
            used.insert(Vyk::RecordBytes::ReadInt32(blob_records_detail::BytesOf(*entry), 0));
    }
    int id = 1;
    // Gives the lowest free id: with 1, 2 and 4 in use the answer is 3. Ids of deleted blobs come
    // back into use, so a record must not keep the id of a blob that is gone.
    while (used.count(id) != 0)
        ++id;
    return id;
}

// Nothing refers to the new blob yet; the caller has to store the returned id to find it again.
int CHdrList::NewBlob(const std::string& key, const std::vector<std::uint8_t>& payload)
{
    const int id = NextBlobId();
    WriteBlob(id, key, payload);
    return id;
}

void CHdrList::DeleteBlob(int id)
{
    RemoveRecords(kRecIdBlobHeader, id);
    // The chunks must go with the header: a leftover chunk could be found ahead of the new one
    // once the id is used again.
    RemoveRecords(kRecIdBlobChunk, id);
}

bool CHdrList::ReadText(int id, std::string& text) const
{
    text.clear();
    if (id <= 0)
        return false;
    std::string key;
    std::vector<std::uint8_t> payload;
    ReadBlob(id, key, payload);
    // The key tells the kinds of blob apart, so an id that leads to an outline is not read as
    // text.
    if (key != kWktBlobKey || payload.empty())
        return false;
    DecodeTextPayload(payload, text);
    return !text.empty();
}

// idField is both input and output: the id of the blob to replace, then the id the text was stored
// under. A forced id must not belong to another blob, since only the blob of the old idField is
// deleted here.
bool CHdrList::StoreText(const std::string& text, std::int32_t& idField, int forcedId)
{
    // Returning before the delete leaves the stored text and its id as they were; empty text does
    // not erase.
    if (text.empty())
        return false;
    std::vector<std::uint8_t> payload;
    EncodeTextPayload(text, payload);
    // With idField 5 and no forced id, blob 5 is deleted and written again as 5, so references to
    // it stay good. With a forced id of 9, blob 5 goes and the text is stored as 9.
    if (idField > 0)
        DeleteBlob(idField);
    if (forcedId != -1)
        idField = forcedId;
    // Reached with 0 or less when there was no blob before, or when the forced id itself was not
    // positive.
    if (idField <= 0)
        idField = NextBlobId();
    WriteBlob(idField, kWktBlobKey, payload);
    return idField > 0;
}

std::string CHdrList::GetWkt() const
{
    std::string text;
    GetWktId(text);
    return text;
}

int CHdrList::GetWktId(std::string& text) const
{
    text.clear();
    // This record holds only a blob id; the text is in the blob, so reading takes two steps.
    const sHdrEntry* entry = GetEntry(kRecIdWkt1, 1);
    if (entry == nullptr)
        return -1;
    const int id = Vyk::RecordBytes::ReadInt32(blob_records_detail::BytesOf(*entry), 0);
    ReadText(id, text);
    // One answer, -1, for a missing record, a missing blob and a blob with another key.
    return text.empty() ? -1 : id;
}

void CHdrList::SetWkt(const std::string& text, int forcedId)
{
    namespace rb = Vyk::RecordBytes;
    if (text.empty())
        return;
    // The record is reused only when it has room for the 4-byte id written below; otherwise a new
    // one is added.
    if (sHdrEntry* entry = GetEntry(kRecIdWkt1, 1); entry != nullptr && entry->Size >= 4) {
        std::int32_t id = rb::ReadInt32(blob_records_detail::BytesOf(*entry), 0);
        StoreText(text, id, forcedId);
        // Storing appends records; the entry itself stays where it is.
        rb::WriteInt32({entry->pData, 4}, 0, id);
        return;
    }
    // Zero tells StoreText that there is no old blob to delete and that it should pick a free id
    // unless one is forced.
    std::int32_t id = 0;
    StoreText(text, id, forcedId);
    // Added after the blob is stored, when the id it has to hold is known.
    std::uint8_t* record = AddRecord(kRecIdWkt1, 4, nullptr, -1);
    rb::WriteInt32({record, 4}, 0, id);
}

// The record's size is not passed in, so the caller guarantees offset + 4 readable bytes. The text
// comes back both as the result and through the parameter; id stays -1 unless text was found.
std::string CHdrList::GetRecordTextAt(const std::uint8_t* record, std::size_t offset, std::string& text, int& id) const
{
    text.clear();
    id = -1;
    if (record == nullptr)
        return text;
    const int blobId = Vyk::RecordBytes::ReadInt32({record, offset + 4}, static_cast<std::int64_t>(offset));
    ReadText(blobId, text);
    if (!text.empty())
        id = blobId;
    return text;
}

bool CHdrList::SetRecordTextAt(std::uint8_t* record, std::size_t offset, const std::string& text)
{
    namespace rb = Vyk::RecordBytes;
    if (record == nullptr)
        return false;
    const rb::Bytes field{record, offset + 4};
    std::int32_t id = rb::ReadInt32(field, static_cast<std::int64_t>(offset));
    const bool stored = StoreText(text, id, -1);
    // StoreText may have changed the id, for example from 0 to a new number, and the record is the
    // only link to the blob. With empty text the old value is written back unchanged.
    rb::WriteInt32(field, static_cast<std::int64_t>(offset), id);
    return stored;
}

std::string CHdrList::GetRecordText680(const std::uint8_t* record) const
{
    std::string text;
    int id = -1;
    // The id field takes bytes 680 to 683, so the record must be at least 684 bytes long.
    return GetRecordTextAt(record, 680, text, id);
}

int CHdrList::GetRecordTextId680(const std::uint8_t* record, std::string& text) const
{
    int id = -1;
    GetRecordTextAt(record, 680, text, id);
    // -1 also when the field holds an id but no text can be read through it.
    return id;
}

bool CHdrList::SetRecordText680(std::uint8_t* record, const std::string& text)
{
    return SetRecordTextAt(record, 680, text);
}

std::string CHdrList::GetRecordText684(const std::uint8_t* record) const
{
    std::string text;
    int id = -1;
    // The neighbouring field, bytes 684 to 687, which needs a record of at least 688 bytes.
    return GetRecordTextAt(record, 684, text, id);
}

int CHdrList::GetRecordTextId684(const std::uint8_t* record, std::string& text) const
{
    int id = -1;
    GetRecordTextAt(record, 684, text, id);
    return id;
}

bool CHdrList::SetRecordText684(std::uint8_t* record, const std::string& text)
{
    return SetRecordTextAt(record, 684, text);
}

// An outline has two homes. An object record with this key keeps the points inside itself;
// otherwise, if an object header exists, they go into a blob that a shape record links to the key.
void CHdrList::StoreObjectShape(int key, const ShapePoints& points)
{
    namespace rb = Vyk::RecordBytes;
    using blob_records_detail::BytesOf;
    using blob_records_detail::kObjectMaxPoints;
    using blob_records_detail::kObjectPointCountOffset;
    using blob_records_detail::kObjectPointsOffset;
    if (sHdrEntry* object = FindEntryByKey(kRecIdObject, 40, key); object != nullptr) {
        const rb::Bytes bytes{object->pData, static_cast<std::size_t>(object->Size)};
        // Points beyond 1000 are dropped, and the stored count is the trimmed one. With fewer
        // points than before, the old ones stay in the record behind the new count.
        const std::size_t count = std::min(points.size(), kObjectMaxPoints);
        rb::WriteInt32(bytes, kObjectPointCountOffset, static_cast<std::int32_t>(count));
        for (std::size_t i = 0; i < count; ++i)
            rb::WriteBytes(bytes, kObjectPointsOffset + static_cast<std::int64_t>(i * kShapePointSize),
                           points[i].data(), kShapePointSize);
        return;
    }
    // Without a header for this key nothing is stored, so no blob is left without an owner.
    if (FindObjectHeader(key) == nullptr)
        return;

    std::vector<std::uint8_t> payload;
    EncodeShapePayload(points, payload);
    if (const sHdrEntry* shape = FindShapeEntry(key, 1); shape != nullptr) {
        // The blob is rewritten under its old id, so the shape record that points to it needs no
        // change.
        const int id = rb::ReadInt32(BytesOf(*shape), 8);
        DeleteBlob(id);
        WriteBlob(id, kVesselShapeBlobKey, payload);
        return;
    }
    // The id is chosen before writing and used twice, for the blob and for the shape record that
    // links to it.
    const int id = NextBlobId();
    WriteBlob(id, kVesselShapeBlobKey, payload);
    const rb::Bytes shape{AddRecord(kRecIdShape, kShapeRecordSize, nullptr, -1), kShapeRecordSize};
    rb::WriteInt32(shape, 0, key);
    // The same 1 that is passed to FindShapeEntry above.
    rb::WriteInt32(shape, 4, 1);
    rb::WriteInt32(shape, 8, id);
    rb::WriteInt32(shape, 288, 63);
    // AddRecord fills the record with zeros, so fields that must start at 1.0 are set one by one.
    for (const int offset : {344, 352, 360})
        rb::WriteDouble(shape, offset, 1.0);
}
