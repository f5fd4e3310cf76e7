/*
 * Reads, writes, checks and edits a file made of a block count followed by typed blocks, moving
 * from header to header by the Size in them. The helpers in blockfile_detail convert the 8-byte
 * header and skip data; the public functions build their walks on them and share no state but the
 * position of the caller's CFile, so a step relies on where the previous one left it. A writer
 * calls BeginBlock, writes its data and passes the returned position to EndBlock, which fills in
 * the real header. The stored count changes only in RecountBlocks.
 */
#include "projdb/blockfile/block_file.h"

#include "core/time_text.h"
#include "core/vlog.h"
#include "platform/mfc/cexception.h"
#include "projdb/history_list.h"
#include "projdb/record_bytes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace blockfile_detail {

namespace rb = Vyk::RecordBytes;

using HeaderBytes = std::array<std::uint8_t, kBlockHeaderSize>;

// Reads a header at the current position; false when 8 bytes were not there.
bool ReadHeader(CFile& file, sBlockHeader& header)
{
    HeaderBytes bytes{};
    // Read returns fewer bytes at the end of the file instead of throwing, so a short read is how
    // a walk learns that it is finished. The caller's header keeps its old values then.
    if (file.Read(bytes.data(), kBlockHeaderSize) != kBlockHeaderSize)
        return false;
    header.Id = rb::ReadInt32(bytes, 0);
    header.Size = rb::ReadUInt32(bytes, 4);
    return true;
}

// Goes field by field through RecordBytes, so the bytes in the file do not depend on how
// sBlockHeader lies in memory.
void WriteHeader(CFile& file, const sBlockHeader& header)
{
    HeaderBytes bytes{};
    rb::WriteInt32(bytes, 0, header.Id);
    rb::WriteUInt32(bytes, 4, header.Size);
    file.Write(bytes.data(), kBlockHeaderSize);
}

// Size is unsigned: a block may be up to 4 GiB - 1 long.
void SkipData(CFile& file, const sBlockHeader& header)
{
    // Widened to 64 bits first, so a Size above 2 GiB does not become a backward move. Nothing is
    // checked here: after a Size that runs past the end, the next header read comes up short.
    file.Seek(static_cast<LONGLONG>(header.Size), CFile::current);
}

// The count at offset 0; 0 when it cannot be read. Leaves the file behind it.
int ReadCountAtStart(CFile& file)
{
    file.SeekToBegin();
    std::array<std::uint8_t, 4> bytes{};
    if (file.Read(bytes.data(), 4) != 4)
        return 0;
    return rb::ReadInt32(bytes, 0);
}

// True when the data of the block whose header ended at `dataStart` lies
// within the file.
bool DataIsWhole(const CFile& file, ULONGLONG dataStart, const sBlockHeader& header)
{
    // The sum is 64-bit, so a Size near 4 GiB cannot wrap it. A block may end exactly at the end
    // of the file: dataStart 12 and Size 20 fit a file of 32 bytes.
    return dataStart + header.Size <= file.GetLength();
}

// Puts the file back where the caller had it, whatever the walk threw.
class PositionRestorer
{
public:
    explicit PositionRestorer(CFile& file) : m_file(file), m_position(file.GetPosition()) {}
    // A destructor is noexcept by default, so a CException leaving it would end the program. It is
    // caught by pointer and therefore has to be released with Delete.
    ~PositionRestorer()
    {
        try {
            m_file.Seek(static_cast<LONGLONG>(m_position), CFile::begin);
        } catch (CException* e) {
            // Thrown while the walk's own exception is on its way, or after
            // the walk ended: either way the caller keeps the file.
            VLog::Print(VLog::Warning, "Block file: cannot restore the position of %s",
                        static_cast<const char*>(m_file.GetFilePath()));
            e->Delete();
        }
    }
    // A copy would move the file a second time when it is destroyed.
    PositionRestorer(const PositionRestorer&) = delete;
    PositionRestorer& operator=(const PositionRestorer&) = delete;

private:
    CFile& m_file;
    ULONGLONG m_position;
};

// Walks to the end of the file and clears the id of every block `clear`
// selects.
template <class Predicate>
void MarkUnused(CFile& file, Predicate clear)
{
    if (file.GetLength() < 5)
        return;
    PositionRestorer restore(file);
    sBlockHeader header;
    if (!ReadFirstBlockHeader(file, header))
        return;
    do {
        if (clear(header.Id)) {
            // ReadHeader left the file at the data, so the header starts 8 bytes back. Rewriting
            // all 8 bytes brings the file to the data again, which is where ReadNextBlockHeader
            // expects it, and header.Size is still the one to skip.
            file.Seek(-kBlockHeaderSize, CFile::current);
            header.Id = BLOCK_UNUSED;
            WriteHeader(file, header);
        }
    } while (ReadNextBlockHeader(file, header));
}

// Indexed by block id, so the order is fixed and a new type goes at the end. Several ids share a
// name, for example 7 and 15.
constexpr std::array<const char*, 47> kBlockTypeNames = {
    "Unused block type",
    "Header Definitions (old)",
    "System Definitions (old)",
    "Adjustment Definitions (old)",
    "Observation Definitions (old)",
    "Object Definitions",
    "Node Definitions (old)",
    "Observation Events",
    "History Information (old)",
    "Fix Definition",
    "Adjustment Definitions",
    "Observation Definitions",
    "Node Definitions",
    "Fix Events",
    "Adjustment Events",
    "Observation Events",
    "Node Events",
    "Filter Definitions (old)",
    "Filter Definitions (old)",
    "Observation Filter Definitions",
    "Position Filter Definitions (old)",
    "Echosounder Adjustment id (old)",
    "Echosounder Definitions (old)",
    "Echosounder Definitions",
    "Height Definitions (old)",
    "Height Definitions (old)",
    "Version Information",
    "System Definitions (old)",
    "Height Definitions (old)",
    "Anchor Definitions (old)",
    "Height Definitions (old)",
    "Height Definitions",
    "Position Filter Definitions",
    "Header Definitions",
    "Adjustment Definitions",
    "History Information",
    "Snippet Definitions",
    "Observation Definitions (old)",
    "Node Definitions",
    "Anchor Definitions",
    "Observation Definitions",
    "ADCP Definitions",
    "Monitor Definitions",
    "System Definitions",
    "Tide Definitions",
    "FLS Definitions",
    "Shared Display Files Definitions",
};

constexpr std::size_t kCopyChunk = 64 * 1024;

} // namespace blockfile_detail

bool FindBlock(CFile& file, int id)
{
    namespace d = blockfile_detail;
    const int count = d::ReadCountAtStart(file);
    // The upper limit bounds the walk for a damaged count. A negative count passes this test but
    // runs no step, so it ends as not found too.
    if (count <= kMaxBlockCount) {
        sBlockHeader header;
        for (int i = 0; i < count; ++i) {
            const ULONGLONG start = file.GetPosition();
            if (!d::ReadHeader(file, header))
                break;
            if (header.Id == id) {
                // ReadHeader has moved 8 bytes on, while SkipCurrentBlock and CopyBlock read the
                // header again after this call.
                file.Seek(static_cast<LONGLONG>(start), CFile::begin);
                return true;
            }
            d::SkipData(file, header);
        }
    }
    file.SeekToBegin();
    return false;
}

bool SkipBlock(CFile& file, int id)
{
    return FindBlock(file, id) && SkipCurrentBlock(file);
}

ULONGLONG BeginBlock(CFile& file)
{
    // Reserves the 8 bytes that EndBlock overwrites once the size of the data is known.
    blockfile_detail::WriteHeader(file, sBlockHeader{});
    return file.GetPosition();
}

void EndBlock(CFile& file, ULONGLONG start, ULONGLONG size, int id)
{
    // A larger block cannot be framed: its Size would wrap and the next walk
    // would land inside its data.
    if (size > UINT32_MAX)
        AfxThrowFileException(CFileException::genericException, EFBIG, file.GetFilePath());
    // With start 108 and size 50 the header goes to offset 100 and the file is left at 158, ready
    // for the next block.
    file.Seek(static_cast<LONGLONG>(start) - kBlockHeaderSize, CFile::begin);
    blockfile_detail::WriteHeader(file, sBlockHeader{id, static_cast<std::uint32_t>(size)});
    file.Seek(static_cast<LONGLONG>(start + size), CFile::begin);
}

bool ReadBlockHeader(CFile& file, sBlockHeader& header)
{
    return blockfile_detail::ReadHeader(file, header);
}

bool SkipCurrentBlock(CFile& file)
{
    sBlockHeader header;
    if (!blockfile_detail::ReadHeader(file, header))
        return false;
    blockfile_detail::SkipData(file, header);
    return true;
}

bool ReadFirstBlockHeader(CFile& file, sBlockHeader& header)
{
    // The order matters: reading the count leaves the file at offset 4, where the first header
    // begins.
    return blockfile_detail::ReadCountAtStart(file) > 0 && blockfile_detail::ReadHeader(file, header);
}

bool ReadNextBlockHeader(CFile& file, sBlockHeader& header)
{
    // The file must still be at the data of the header passed in. A caller that has read some of
    // the data has to seek back first, or the skip lands inside a later block.
    blockfile_detail::SkipData(file, header);
    return blockfile_detail::ReadHeader(file, header);
}

int ReadBlockCount(CFile& file)
{
    return blockfile_detail::ReadCountAtStart(file);
}

bool CheckBlockFile(CFile& file)
{
    namespace d = blockfile_detail;
    const int count = d::ReadCountAtStart(file);
    if (count < 0)
        return false;
    sBlockHeader header;
    for (int i = 0; i < count; ++i) {
        const ULONGLONG start = file.GetPosition();
        // The header is tested before its Size is used. Going back to start leaves a failed check
        // at the end of the last whole block.
        if (!d::ReadHeader(file, header) || !d::DataIsWhole(file, start + kBlockHeaderSize, header)) {
            file.Seek(static_cast<LONGLONG>(start), CFile::begin);
            return false;
        }
        d::SkipData(file, header);
    }
    return true;
}

bool CollectBlocksAfterObservationEvents(CFile& file, CByteArray& blocks)
{
    namespace d = blockfile_detail;
    blocks.RemoveAll();
    const int steps = std::max(d::ReadCountAtStart(file), 1);
    bool collecting = false;
    sBlockHeader header;
    for (int i = 0; i < steps; ++i) {
        const ULONGLONG dataStart = file.GetPosition() + kBlockHeaderSize;
        if (!d::ReadHeader(file, header))
            break;
        if (!collecting) {
            // The block that switches collecting on is itself skipped. A second block 7 further on
            // is appended like the others.
            collecting = header.Id == BLOCK_OBSERVATION_EVENTS;
            d::SkipData(file, header);
            continue;
        }
        // The data is read only once the file is known to hold it, so a
        // damaged Size never sizes the array beyond the file.
        if (!d::DataIsWhole(file, dataStart, header))
            break;
        const INT_PTR at = blocks.GetSize();
        // Grows the array by header and data in one step; at keeps the old length, so a short read
        // can cut the whole block off again.
        blocks.SetSize(at + kBlockHeaderSize + static_cast<INT_PTR>(header.Size));
        BYTE* out = blocks.GetData() + at;
        d::rb::WriteInt32({out, kBlockHeaderSize}, 0, header.Id);
        d::rb::WriteUInt32({out, kBlockHeaderSize}, 4, header.Size);
        const UINT read = file.Read(out + kBlockHeaderSize, header.Size);
        if (read != header.Size) {
            blocks.SetSize(at); // the file shrank under us
            break;
        }
    }
    return collecting;
}

bool CopyBlock(CFile& file, CFile* destination, int id)
{
    namespace d = blockfile_detail;
    if (destination == nullptr || !FindBlock(file, id))
        return false;
    sBlockHeader header;
    if (!d::ReadHeader(file, header) || !d::DataIsWhole(file, file.GetPosition(), header))
        return false;
    // From here on the destination has been written to, so a false returned further down leaves
    // part of a block there.
    d::WriteHeader(*destination, header);
    // A block of 150000 bytes goes over in pieces of 65536, 65536 and 18928. With Size 0 the
    // buffer is empty and the loop does not run, leaving just the header.
    std::vector<std::uint8_t> chunk(std::min<std::size_t>(header.Size, d::kCopyChunk));
    for (std::uint32_t left = header.Size; left > 0;) {
        const UINT want = static_cast<UINT>(std::min<std::size_t>(left, chunk.size()));
        const UINT read = file.Read(chunk.data(), want);
        destination->Write(chunk.data(), read);
        if (read != want)
            return false; // the file shrank under us
        left -= read;
    }
    return true;
}

void MarkNonEventBlocksUnused(CFile& file)
{
    // Both ids that the name table lists as Observation Events are kept, not just the one with an
    // enum name.
    blockfile_detail::MarkUnused(file,
                                 [](int blockId) { return blockId != BLOCK_OBSERVATION_EVENTS && blockId != 15; });
}

void MarkBlocksUnused(CFile& file, int id)
{
    blockfile_detail::MarkUnused(file, [id](int blockId) { return blockId == id; });
}

void RecountBlocks(CFile& file)
{
    namespace d = blockfile_detail;
    d::PositionRestorer restore(file);
    std::int32_t found = 0;
    sBlockHeader header;
    if (ReadFirstBlockHeader(file, header)) {
        found = 1;
        while (ReadNextBlockHeader(file, header))
            ++found;
    }
    std::array<std::uint8_t, 4> bytes{};
    d::rb::WriteInt32(bytes, 0, found);
    file.SeekToBegin();
    file.Write(bytes.data(), 4);
}

CString GetBlockTypeName(int id)
{
    namespace d = blockfile_detail;
    if (id < 0 || id >= static_cast<int>(d::kBlockTypeNames.size()))
        return "Unknown block type";
    return d::kBlockTypeNames[static_cast<std::size_t>(id)];
}

void DumpProjectFile(CFile& file, CStringArray& lines)
{
    lines.RemoveAll();
    CString line;
    line.Format("---------- Vyk File contains %d blocks ----------", ReadBlockCount(file));
    lines.Add(line);
    sBlockHeader header;
    // The header has been read by the time a line is made, so the offset shown is that of the
    // data: 12 for the first block, after 4 bytes of count and 8 of header.
    for (bool more = ReadFirstBlockHeader(file, header); more; more = ReadNextBlockHeader(file, header)) {
        line.Format(" Block Id %d '%s' Offset %llu Size %d", header.Id,
                    static_cast<const char*>(GetBlockTypeName(header.Id)),
                    static_cast<unsigned long long>(file.GetPosition()), static_cast<int>(header.Size));
        lines.Add(line);
    }
    lines.Add("---------- History list -------------------------");
    CHisList history;
    history.Load(file);
    for (INT_PTR slot = 0; slot < history.GetSize(); ++slot) {
        const sHisEntry& entry = history.GetEntry(slot);
        // Slots with version 0 are left out but still counted: entries in slots 0 and 2 appear as
        // [1] and [3].
        if (entry.GetVersion() == 0)
            continue;
        // The temporary strings live until the Format call ends, which is long enough for the
        // pointers taken from them.
        line.Format("[%d]: version %d, action %d, start time %s", static_cast<int>(slot) + 1, entry.GetVersion(),
                    entry.GetAction(), static_cast<const char*>(FormatTimeOfDay(entry.GetStartTime())));
        lines.Add(line);
        line.Format("       end time %s, user %s, comment %s",
                    static_cast<const char*>(FormatTimeOfDay(entry.GetEndTime())), entry.GetUser().c_str(),
                    entry.GetComment().c_str());
        lines.Add(line);
    }
    lines.Add("---------- Vyk File end -------------------------");
}
