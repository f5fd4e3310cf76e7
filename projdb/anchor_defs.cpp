/*
 * Keeps anchor records as raw bytes in the base list and adds comparison, lookup by id, and
 * transfer to and from file blocks and shared buffers. Loading fills a scratch buffer first and
 * appends a record only when its bytes are complete, converting the older layout on the way.
 * Fields are reached through the layout offsets and copied bytewise, as the doubles are not
 * aligned.
 */
#include "projdb/anchor_defs.h"

#include "projdb/record_bytes.h"

#include <cstring>

CAnchorDefList::CAnchorDefList()
    : CDefinitionList(AnchorDefLayout::kSize, AnchorDefLayout::kId, AnchorDefLayout::kSizeOld)
{
}

CAnchorDefList::CAnchorDefList(const CAnchorDefList* other) : CAnchorDefList()
{
    if (other != nullptr)
        AppendCopiesOf(*other);
}

void CAnchorDefList::CopyFrom(const CAnchorDefList* other)
{
    CopyRecordsFrom(other);
}

bool CAnchorDefList::operator==(const CAnchorDefList& other) const
{
    if (GetCount() != other.GetCount())
        return false;
    POSITION mine = GetHeadPosition();
    POSITION theirs = other.GetHeadPosition();
    while (mine != nullptr && theirs != nullptr) {
        // Each call also advances its position, so the two lists move in step. The comparison is
        // bitwise over all 284 bytes: doubles of 0.0 and -0.0 count as different.
        const std::uint8_t* a = GetNextRecord(mine);
        const std::uint8_t* b = other.GetNextRecord(theirs);
        if (a == nullptr || b == nullptr || std::memcmp(a, b, AnchorDefLayout::kSize) != 0)
            return false;
    }
    return mine == nullptr && theirs == nullptr;
}

std::uint8_t* CAnchorDefList::FindById(int id) const
{
    // A zero-filled record has id 0; without this test a search for 0 would return it.
    return id <= 0 ? nullptr : FindFirstWithInt32(AnchorDefLayout::kId, id);
}

int CAnchorDefList::Save(CFile& file)
{
    // The block written is the current one, so records loaded from block 29 are saved in the new
    // form.
    return SaveRecords(file, AnchorDefLayout::kBlock, nullptr);
}

int CAnchorDefList::SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    return SaveRecordsToIpcBuffer(buffer, block, nullptr);
}

int CAnchorDefList::LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    return LoadRecordsFromIpcBuffer(buffer, block, nullptr);
}

void ConvertAnchorDefOld(const std::uint8_t* source, std::uint8_t* target)
{
    namespace rb = Vyk::RecordBytes;
    namespace L = AnchorDefLayout;
    // Clears what the old layout cannot supply: the int32 at 80 and the bytes from 164 (116 + 48)
    // to the end.
    std::memset(target, 0, L::kSize);
    const rb::ConstBytes old{source, L::kSizeOld};
    // 75 characters and the terminator fill the 76-byte field.
    rb::WriteText({target, L::kSize}, L::kName, L::kNameWidth, rb::ReadText(old, L::kName, L::kNameWidth));
    std::memcpy(target + L::kId, source + L::kId, 4);
    std::memcpy(target + L::kInts, source + L::kInts, 8 * 4);
    // The six doubles move from 120 to 116; in the old record they end at 168, exactly its size.
    std::memcpy(target + L::kDoubles, source + L::kDoublesOld, 6 * 8);
}

int CAnchorDefList::LoadRecords(CFile& file)
{
    namespace L = AnchorDefLayout;
    int blockId = 0;
    ULONGLONG end = 0;
    if (!ReadBlockStart(file, blockId, end))
        return 0;
    const bool old = blockId == L::kBlockOld;
    const std::size_t readSize = old ? L::kSizeOld : L::kSize;
    std::uint8_t scratch[L::kSize] = {};
    while (file.GetPosition() < end) {
        std::memset(scratch, 0, sizeof scratch);
        // Reading before appending keeps a half-filled record out of the list when the block ends
        // early.
        if (!ReadRecordBytes(file, end, scratch, readSize))
            return 0;
        std::uint8_t* record = AppendNewRecord();
        if (old)
            ConvertAnchorDefOld(scratch, record);
        else
            std::memcpy(record, scratch, L::kSize);
    }
    return 1;
}

bool AnchorDefHasEntries(const std::uint8_t* record)
{
    if (record == nullptr)
        return false;
    const Vyk::RecordBytes::ConstBytes bytes{record, AnchorDefLayout::kSize};
    // Conversion writes nothing at 164 or beyond, so a record from block 29 has no entries here.
    // Negative values count as empty too.
    for (const int offset : {164, 168, 172, 176, 180, 216, 220, 224, 228, 232, 236, 240}) {
        if (Vyk::RecordBytes::ReadInt32(bytes, offset) > 0)
            return true;
    }
    return false;
}
