#pragma once
// The block file of a project's setup database: an int32 block count at
// offset 0, then blocks back to back, each an 8-byte header {int32 Id,
// uint32 Size} and Size data bytes. All little-endian, nothing padded.
//
// Every operation works on the caller's open CFile, keeps no state, walks
// from the start of the file and throws what CFile throws (CFileException*)
// on system errors; none of them catches. The count is not kept up to date by
// the block writers: whoever assembles a file calls RecountBlocks.
//
// Two kinds of walk:
// - counted walks (FindBlock, CheckBlockFile, CollectBlocksAfterObservation-
//   Events) read at most as many headers as the count says, and stop early at
//   the first header that cannot be read in full, so a damaged count never
//   walks past the end of the file;
// - walks to the end (MarkNonEventBlocksUnused, MarkBlocksUnused,
//   RecountBlocks, DumpProjectFile) start only when the count is positive and
//   the first header reads in full, and stop at the first header that does not.
// Every walk moves at least 8 bytes a step, so none runs longer than the file.
#include "platform/mfc/carray.h"
#include "platform/mfc/cfile.h"
#include "platform/mfc/cstring.h"

#include <cstdint>

struct sBlockHeader
{
    std::int32_t Id = 0;    // block type, 0 (unused) to 46
    std::uint32_t Size = 0; // data bytes that follow the header
};

inline constexpr int kBlockHeaderSize = 8;
inline constexpr int kMaxBlockCount = 10000;

// Block ids this library writes or looks for.
enum eBlockId : int {
    BLOCK_UNUSED = 0,
    BLOCK_HEADER_OLD = 1,
    BLOCK_OBSERVATION_EVENTS = 7,
    BLOCK_HISTORY_OLD = 8,
    BLOCK_ECHOSOUNDER = 23,
    BLOCK_HEADER = 33,
    BLOCK_HISTORY = 35,
};

// True when a block of this id is among the counted blocks; the file is then
// at that block's header (the first such block). Otherwise false with the
// file at position 0: no such block, a count above 10000 or a file too short
// for its count.
bool FindBlock(CFile& file, int id);
// FindBlock, then past the block's data; false (file at 0) when not found.
bool SkipBlock(CFile& file, int id);

// Writes an 8-byte placeholder header at the current position; returns the
// position of the first data byte behind it.
ULONGLONG BeginBlock(CFile& file);
// Writes the header {id, size} at start - 8 and leaves the file at
// start + size. Throws CFileException* (cause genericException, EFBIG) when
// size does not fit the 32-bit Size field, before writing anything.
void EndBlock(CFile& file, ULONGLONG start, ULONGLONG size, int id);

// Reads the header at the current position, leaving the file at the block's
// data; false when 8 bytes could not be read.
bool ReadBlockHeader(CFile& file, sBlockHeader& header);
// Reads the header at the current position and moves past its data; false,
// without moving on, when 8 bytes could not be read.
bool SkipCurrentBlock(CFile& file);
// Reads the count and, when it is positive, the first header; true when the
// count is positive and the header was read in full.
bool ReadFirstBlockHeader(CFile& file, sBlockHeader& header);
// Moves past the data of `header` (the last one read) and reads the next
// header into it; false when 8 bytes could not be read.
bool ReadNextBlockHeader(CFile& file, sBlockHeader& header);
// The int32 at offset 0; 0 when the file is shorter than 4 bytes.
int ReadBlockCount(CFile& file);

// Walks the counted blocks. True with the file just behind the last of them;
// false for a negative count, and false with the file at the end of the last
// whole block when a header cannot be read in full or a block's data runs
// past the end of the file.
bool CheckBlockFile(CFile& file);
// Empties `blocks`, then appends every counted block after the first block 7
// (header and data, unchanged). Walks at least one block. Stops at the first
// header that cannot be read or block whose data runs past the end of the
// file, which is not appended. True when a block 7 was met.
bool CollectBlocksAfterObservationEvents(CFile& file, CByteArray& blocks);
// Copies the first block of this id, header and data, to the destination's
// current position (its count is not changed). False, copying nothing, when
// the destination is null, the block is not found or its data runs past the
// end of the file.
bool CopyBlock(CFile& file, CFile* destination, int id);

// Set the Id of every block other than 7 and 15 (or of every block of `id`)
// to 0, keeping its Size; nothing on a file shorter than 5 bytes. The file
// position is restored.
void MarkNonEventBlocksUnused(CFile& file);
void MarkBlocksUnused(CFile& file, int id);
// Counts the blocks to the end of the file and writes the number at offset 0
// (0 when the walk does not start). The file position is restored.
void RecountBlocks(CFile& file);

// The block type's name; "Unknown block type" for ids outside 0 to 46.
// Never fails.
CString GetBlockTypeName(int id);

// Empties `lines` and fills it with the text dump of the file: its count,
// its blocks, its history and an end line. The file is left where the
// history load left it.
void DumpProjectFile(CFile& file, CStringArray& lines);
