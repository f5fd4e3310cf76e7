/*
 * Keeps fixed-size byte records in an MFC pointer list and moves them to and from block files and
 * shared memory buffers. The list frees its records with delete[], except for those noted in
 * m_borrowed, which belong to someone else. Appending goes through AppendNewRecord or
 * AppendBorrowed, so the ownership of a pointer is settled when it enters. For files,
 * ReadBlockStart has to come first, because the end it returns limits the later ReadRecordBytes
 * calls. A buffer transfer reports a refused layout or a standard exception as a program message
 * and returns 0.
 */
#include "projdb/definition_list.h"

#include "core/program_messages.h"
#include "core/string_utils.h"
#include "ipc/named_ipc_buffer.h"
#include "platform/win/codepage.h"
#include "projdb/blockfile/block_file.h"
#include "projdb/record_bytes.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

CDefinitionList::CDefinitionList(std::size_t recordSize, int keyOffset, std::size_t smallestLayout)
    : CPtrList(10), m_recordSize(recordSize), m_keyOffset(keyOffset), m_smallestLayout(smallestLayout)
{
}

// Does not unlink the record, so the caller must have taken it out of the list. Erasing also
// forgets the borrowing, so a borrowed pointer may stand in the list only once: a second pass
// would treat it as owned and delete it.
void CDefinitionList::FreeRecord(void* record)
{
    if (m_borrowed.erase(record) == 0)
        delete[] static_cast<std::uint8_t*>(record);
}

void CDefinitionList::DeleteAll()
{
    while (!IsEmpty())
        FreeRecord(RemoveHead());
    m_borrowed.clear();
}

void DeleteListItems(CDefinitionList& list)
{
    list.DeleteAll();
}

// Walks the list from its start, so a loop over indexes costs quadratic time. An index out of
// range gives null.
std::uint8_t* CDefinitionList::GetRecordAt(INT_PTR index) const
{
    const POSITION position = FindIndex(index);
    // The cast selects the GetAt overload that returns a modifiable pointer; a const list
    // therefore still hands out records that can be changed.
    return position == nullptr ? nullptr
                               : static_cast<std::uint8_t*>(const_cast<CDefinitionList*>(this)->GetAt(position));
}

std::uint8_t* CDefinitionList::FindFirstWithInt32(int offset, std::int32_t value) const
{
    return FindFirst(
        [&](const std::uint8_t* record) { return Vyk::RecordBytes::ReadInt32(Bytes(record), offset) == value; });
}

// The length is taken from the list, not measured, so the pointer must lead to at least
// m_recordSize bytes. Null becomes an empty span, whose fields read as 0.
std::span<std::uint8_t> CDefinitionList::Bytes(std::uint8_t* record) const
{
    return record == nullptr ? std::span<std::uint8_t>{} : std::span<std::uint8_t>{record, m_recordSize};
}

std::span<const std::uint8_t> CDefinitionList::Bytes(const std::uint8_t* record) const
{
    return record == nullptr ? std::span<const std::uint8_t>{} : std::span<const std::uint8_t>{record, m_recordSize};
}

std::uint8_t* CDefinitionList::AppendNewRecord()
{
    // The trailing parentheses zero the bytes, so fields that a caller does not fill read as 0.
    auto* record = new std::uint8_t[m_recordSize]();
    try {
        AddTail(record);
    } catch (const std::bad_alloc&) {
        // The list does not hold the record yet, so without this it would leak.
        delete[] record;
        throw;
    }
    return record;
}

// The source must have at least m_recordSize bytes. The copy belongs to this list, even when the
// source was borrowed.
std::uint8_t* CDefinitionList::AppendCopy(const std::uint8_t* source)
{
    std::uint8_t* record = AppendNewRecord();
    std::memcpy(record, source, m_recordSize);
    return record;
}

void CDefinitionList::AppendBorrowed(std::uint8_t* record)
{
    // Noted before it is linked: if this insertion fails, the list does not hold a foreign record
    // that DeleteAll would later delete.
    m_borrowed.insert(record);
    AddTail(record);
}

void CDefinitionList::AppendCopiesOf(const CDefinitionList& other)
{
    // Appending a list of two or more records to itself would never end, because the walk would go
    // on into the fresh copies.
    if (&other == this)
        return;
    for (POSITION position = other.GetHeadPosition(); position != nullptr;)
        AppendCopy(other.GetNextRecord(position));
}

void CDefinitionList::CopyRecordsFrom(const CDefinitionList* other)
{
    // Copying from itself would delete the source first. A null source leaves the present records
    // in place instead of emptying the list.
    if (other == nullptr || other == this)
        return;
    DeleteAll();
    AppendCopiesOf(*other);
}

// Pairs records by key, so their order in the two lists does not matter. Unequal counts return the
// difference, for example 2 for 5 records against 3; a key of 0 or less or one without a partner
// returns 999.
int CDefinitionList::CompareRecords(const CDefinitionList& other) const
{
    namespace rb = Vyk::RecordBytes;
    if (GetCount() != other.GetCount())
        return static_cast<int>(GetCount() - other.GetCount());
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        const std::uint8_t* a = GetNextRecord(position);
        const std::int32_t key = rb::ReadInt32(Bytes(a), m_keyOffset);
        if (key <= 0)
            return 999;
        const std::uint8_t* b = nullptr;
        for (POSITION search = other.GetHeadPosition(); search != nullptr && b == nullptr;) {
            const std::uint8_t* candidate = other.GetNextRecord(search);
            // Uses this list's key offset on the other list's records too, so both must keep the
            // key at the same place. Among duplicate keys the first one is taken.
            if (rb::ReadInt32(other.Bytes(candidate), m_keyOffset) == key)
                b = candidate;
        }
        if (b == nullptr)
            return 999;
        const std::size_t size = std::min(m_recordSize, other.m_recordSize);
        for (std::size_t i = 0; i < size; ++i) {
            // The sign shows the first differing byte, not which number is larger: a little-endian
            // 256 (00 01) compares below 1 (01 00).
            if (a[i] != b[i])
                return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

int CDefinitionList::SaveRecords(CFile& file, int blockId, PrepareRecord prepare)
{
    const ULONGLONG start = BeginBlock(file);
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        std::uint8_t* record = GetNextRecord(position);
        // Changes the record in the list itself, not a copy, so the change remains after saving.
        if (prepare != nullptr)
            prepare(record);
        file.Write(record, static_cast<UINT>(m_recordSize));
    }
    // The block's length is known only once the records are out, so it is handed over at the end.
    EndBlock(file, start, file.GetPosition() - start, blockId);
    return 1;
}

bool CDefinitionList::ReadBlockStart(CFile& file, int& blockId, ULONGLONG& end)
{
    sBlockHeader header;
    if (!ReadBlockHeader(file, header))
        return false;
    blockId = header.Id;
    // The size counts from behind the header. On failure neither output is touched.
    end = file.GetPosition() + header.Size;
    return true;
}

bool CDefinitionList::ReadRecordBytes(CFile& file, ULONGLONG end, void* target, std::size_t size)
{
    const ULONGLONG position = file.GetPosition();
    // A remainder shorter than one record would read into the next block.
    if (position >= end || end - position < size)
        return false;
    return file.Read(target, static_cast<UINT>(size)) == size;
}

namespace definition_list_detail {

// One line in the program's messages about block `block` of the buffer.
void SayAboutBlock(CNamedIpcBuffer& buffer, int block, const std::string& text)
{
    Vyk::AddProgramMessage(FormatString("[E] Block %d of %s %s", block,
                                        win::AnsiToUtf8(buffer.GetName().GetString()).c_str(), text.c_str()));
}

} // namespace definition_list_detail

bool DefinitionRecordsFitBlock(CNamedIpcBuffer& buffer, int block, std::size_t smallest, const char* refused)
{
    const Vyk::MultiIPCBuffer& shared = buffer.Buffer();
    // Blocks are numbered from 1 but indexed from 0. The caller must have refused block 0, which
    // would wrap to a huge index.
    const auto index = static_cast<std::uint32_t>(block - 1);
    const std::uint32_t recordSize = shared.GetRecordSize(index);
    const std::uint32_t blockSize = shared.GetBlockSize(index);
    if (recordSize >= smallest && recordSize <= blockSize)
        return true;
    definition_list_detail::SayAboutBlock(
        buffer, block, FormatString("gives records of %u bytes in %u bytes; %s", recordSize, blockSize, refused));
    return false;
}

int CDefinitionList::SaveRecordsToIpcBuffer(CNamedIpcBuffer& buffer, int block, PrepareRecord prepare)
{
    try {
        Vyk::MultiIPCBuffer& shared = buffer.Buffer();
        if (block < 1 || static_cast<std::uint32_t>(block) > shared.GetBlockCount())
            return 0;
        const auto index = static_cast<std::uint32_t>(block - 1);
        // Asks for no minimum size here, because too small a record gets its own message below.
        if (!DefinitionRecordsFitBlock(buffer, block, 0, "definitions not written"))
            return 0;
        const std::uint32_t blockRecordSize = shared.GetRecordSize(index);
        if (blockRecordSize < m_recordSize) {
            definition_list_detail::SayAboutBlock(
                buffer, block,
                FormatString("holds records of %u bytes, too small for %zu-byte definitions; definitions not written",
                             blockRecordSize, m_recordSize));
            return 0;
        }
        // As long as a record of the block, which may exceed ours; the extra bytes go out as
        // zeros.
        std::vector<std::uint8_t> scratch(blockRecordSize);
        int written = 0;
        int result = 1;
        for (POSITION position = GetHeadPosition(); position != nullptr;) {
            std::uint8_t* record = GetNextRecord(position);
            if (prepare != nullptr)
                prepare(record);
            std::fill(scratch.begin(), scratch.end(), std::uint8_t{0});
            std::memcpy(scratch.data(), record, m_recordSize);
            if (buffer.WriteRecord(block, written + 1, scratch.data()) == 0) {
                result = 0;
                // The failed record is not counted, so the count set below covers just those
                // written in full.
                break;
            }
            ++written;
        }
        // Set after the records, so an exception on the way leaves the block's old count standing.
        // An empty list sets 0 and counts as success.
        shared.SetRecordCount(index, static_cast<std::uint32_t>(written));
        return result;
    } catch (const std::exception& error) {
        definition_list_detail::SayAboutBlock(
            buffer, block, std::string("could not be written: ") + error.what() + "; definitions not written");
        return 0;
    }
}

int CDefinitionList::LoadRecordsFromIpcBuffer(CNamedIpcBuffer& buffer, int block, PrepareRecord finish)
{
    try {
        const Vyk::MultiIPCBuffer& shared = buffer.Buffer();
        if (block < 1 || static_cast<std::uint32_t>(block) > shared.GetBlockCount())
            return 0;
        const auto index = static_cast<std::uint32_t>(block - 1);
        // Records shorter than ours are accepted down to m_smallestLayout.
        if (!DefinitionRecordsFitBlock(buffer, block, m_smallestLayout, "definitions not read"))
            return 0;
        const std::uint32_t count = shared.GetRecordCount(index);
        std::vector<std::uint8_t> scratch(m_recordSize);
        for (std::uint32_t record = 1; record <= count; ++record) {
            // The buffer's records may be larger or smaller than ours: no
            // more than ours is copied, the rest is zero.
            if (buffer.ReadRecord(block, static_cast<int>(record), scratch.data(), static_cast<UINT>(m_recordSize)) ==
                0)
                return 0;
            std::uint8_t* target = AppendNewRecord();
            std::memcpy(target, scratch.data(), m_recordSize);
            if (finish != nullptr)
                finish(target);
        }
        return 1;
    } catch (const std::exception& error) {
        definition_list_detail::SayAboutBlock(
            buffer, block, std::string("could not be read: ") + error.what() + "; definitions not read");
        return 0;
    }
}
