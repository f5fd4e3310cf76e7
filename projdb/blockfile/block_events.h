#pragma once
// What a project database records beside its definitions: the chains of fix,
// node, observation and time events inside its event blocks, its version, its
// survey unit and its history of actions; and the texts of database kinds,
// modes and errors.
//
// An event chain is a run of fixed-size records in one block whose first
// int32 (Next) is the offset of the following record from the block's first
// data byte, -1 at the end. Records are appended in file order, so a sound
// chain always points forward; the walks stop at a link that does not, or
// whose record does not fit in its block, so none reads a record twice.
// Times are SYSTEMTIME (fix and node events) or TimeRecord {int32 day, 4
// bytes, double seconds; unset when the day is 0}, handed out as SYSTEMTIME
// (all zero when unset).
#include "platform/mfc/cfile.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <cstdint>

class CHdrList;

// Event records and the blocks that hold them and their starts.
namespace BlockEventLayout {
inline constexpr int kFixEventSize = 24;      // Next, SYSTEMTIME at 4, FixNumber at 20
inline constexpr int kNodeEventSize = 152;    // Next, SYSTEMTIME at 4
inline constexpr int kObsEventShortSize = 56; // Next, Number at 4, TimeRecord at 32
inline constexpr int kObsEventLongSize = 64;  // Next, Number at 4, TimeRecord at 48
inline constexpr int kTimeEventSize = 24;     // Next, TimeRecord at 8

inline constexpr int kFixDefinitionBlock = 9;
inline constexpr int kFixEventBlock = 13;
inline constexpr int kNodeDefinitionBlock = 12;
inline constexpr int kNodeEventBlock = 16;
inline constexpr int kObservationEventBlock = 7;
inline constexpr int kVersionBlock = 26;

inline constexpr int kShortObsEventRecId = 215;
inline constexpr int kLongObsEventRecId = 125;
inline constexpr int kTimeEventRecId = 149;
inline constexpr int kMetaDataRecId = 233; // TimeRecord at 16 and at 56
} // namespace BlockEventLayout

// ---- Event chains (the caller's open file, positioned anywhere) -----------
// None of them writes; all throw what CFile throws on a system error.

// Number and time of the first and last fix. All four are 0 (all-zero
// times) when there are no fixes; a first event without a time gives way to
// the one its Next names. A short read ends the reading: outputs not yet
// taken from a whole record stay 0.
void GetFixEventRange(CFile& file, int& firstNumber, SYSTEMTIME& firstTime, int& lastNumber, SYSTEMTIME& lastTime);
// The first set time and the last time of the node-event chain. Outputs are
// left as they are without block 12, a start, or block 16; else zeroed first.
void GetNodeEventTimes(CFile& file, SYSTEMTIME& firstTime, SYSTEMTIME& lastTime);
// The observation-event chain of the first RecId 215 entry (56-byte events),
// else of the first RecId 125 entry (64-byte events). False without such an
// entry or link, else as ReadObservationEventChain.
bool GetObservationEventRange(CFile& file, const CHdrList& header, int& firstNumber, SYSTEMTIME& firstTime,
                              int& lastNumber, SYSTEMTIME& lastTime);
// Walks a chain of 56- or 64-byte observation events in block 7 from offset
// `start`. Outputs zeroed first; true when the chain ended at a Next of -1;
// false for no start (any negative one), no block 7, another record size, a
// short read, a link that does not point forward, a Next of 0 or one beyond
// the block's Size (that record is still taken as the last). The outputs
// keep what was found.
bool ReadObservationEventChain(CFile& file, int recordSize, int start, int& firstNumber, SYSTEMTIME& firstTime,
                               int& lastNumber, SYSTEMTIME& lastTime);
// The time-event chain of the first RecId 149 entry: false, outputs
// unchanged, without that entry or link; else ReadTimeEventChain.
bool GetHeartbeatEventTimes(CFile& file, const CHdrList& header, SYSTEMTIME& firstTime, SYSTEMTIME& lastTime);
// As ReadObservationEventChain for 24-byte time events, except that a record
// whose Next lies beyond the block's Size, is 0 or is below -1 ends the walk
// with false without being taken.
bool ReadTimeEventChain(CFile& file, int start, SYSTEMTIME& firstTime, SYSTEMTIME& lastTime);

// Writes the record (its own Next already -1) at the current position and
// links it behind the chain's last record; `first` and `last` are offsets
// from `base`, the block's first data byte, -1 for an empty chain. Returns
// true; throws what CFile throws.
bool AppendLinkedRecord(CFile& file, const void* record, UINT size, int& first, int& last, ULONGLONG base);

// ---- Version -----------------------------------------------------------------

// Of the file's header records, loaded with upgrade (which also applies the
// file's units to the unit library). Throw what CHdrList::Load throws.
CString ReadVersionText(CFile& file);
int ReadVersionNumber(CFile& file);
// The int32 data of block 26; 0 without it or when it is short. Throws what
// CFile throws.
int ReadVersionBlock(CFile& file);

// Seconds from the first to the second time of the first RecId 233 record
// (negative when the second is earlier); 0 without it or when a time is
// unset. Never fails.
double GetMetaDataDuration(const CHdrList& header);

// ---- Files by path -----------------------------------------------------------
// `file` is the caller's closed CFile that the operation opens and closes.
// While one holds the file open it keeps an advisory lock on it (flock, not
// waiting: shared for reading the unit name, exclusive for the history), so
// that the two never meet on one file; a lock that cannot be had counts as
// a failed open. Programs that do not take the lock are not held off.

// The name of the survey unit (RecId 153), or the unit library's name of the
// metre without that record. Opens the file for reading only, so its
// read-only state is never touched. Empty when the file cannot be opened
// (the reason logged with a message box) or fails while loading (logged).
CString ReadProjectUnitName(CFile& file, const char* path);
// Stamps the action (1 to 19) with the current UTC time in the file's
// history and writes the history back: over block 35, or, without block 35,
// as a new block 35 behind the counted blocks (any old block 8 retired as
// unused, bytes past the counted blocks cut off, the count raised by one).
// A read-only file is made writable for the update and read-only again on
// every way out. False when the status cannot be read, the file cannot be
// opened (reason logged with a message box), the counted blocks run past the
// end of the file (nothing written) or a file error occurs (the history
// block may then be partly written); the last two log "Unable to write to
// database <path>". Throws std::bad_alloc only.
bool AddHistoryEntry(CFile& file, const char* path, int action);

// Copies the header records (loaded with `loadOption` and `upgrade`, saved
// with `resetLinks`), the system definitions and the history (reset, then
// action 2 stamped now) from `source` to the destination's current
// position. Returns 3 (blocks written; the destination's count is the
// caller's), 0 without a destination. Throws what CFile throws.
int CopyUpgradeProjectFile(CFile& source, CFile* destination, int loadOption, int upgrade, int resetLinks);

// ---- Texts and switches --------------------------------------------------------

// "Undefined", "Template Database", "Recorded Database", "Results Database",
// else "Unknown". Never fails.
CString GetDatabaseKindText(int kind);
// "Undefined", "Online", "Replay", "Process", else "Unknown". Never fails.
CString GetDatabaseModeText(int mode);
// Empty for 0, the texts of errors 1 to 5, else "Unknown error". Never fails.
CString GetDatabaseErrorText(int error);
// Sets the log's message-box switch to `on` and returns its previous state.
// Never fails.
bool ExchangeMessageBoxSwitch(bool on);
