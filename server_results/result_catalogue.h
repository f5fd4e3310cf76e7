#pragma once
// The vocabulary of the result buffers that the relay server forwards: which
// buffers it broadcasts, their descriptions, and the lookups over the kinds
// of data record the acquisition program writes into its data blocks.
//
// Records are passed as byte spans; a field the span does not hold counts as
// missing (size 0, unset time, owner key 0). Everything here is stateless.
#include "core/vyk_time.h"

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

class CSysDefList;

// What a record's time tag refers to: the start, middle or end of the
// interval the record covers.
enum TimeReference : std::uint16_t
{
    TIME_REFERENCE_START = 0,
    TIME_REFERENCE_MIDDLE = 1,
    TIME_REFERENCE_END = 2,
};

using RecordSpan = std::span<const std::uint8_t>;

// The result buffers to broadcast, in their fixed order; with a system list
// "FLS_RESULTS", "ADCP_RESULTS" and "VEvt_Fired_Events" stay only when a
// system of type 47, 45, respectively 28 is defined. Null: all eight. Throws
// std::bad_alloc only.
std::vector<std::string> GetResultBufferNames(const CSysDefList* systems);

// The description of a buffer name (exact, case-sensitive), "Unknown" when it
// has none. Never fails but for std::bad_alloc.
std::string ipc_buffer_catalogue(const std::string& name);

// The data record kind that carries an observation type's data; 0 for a type
// without a record and for numbers outside 1-114. Never fails.
std::int32_t RecordKindOfObservationType(std::int32_t observationType);

// Byte size of a record of the kind, count fields included; 0 for an unknown
// kind, a count field the record does not hold, or a size beyond INT32_MAX.
// Never fails.
std::int32_t RecordSize(std::int32_t kind, RecordSpan record);

// The record's time stamp; the unset time for kinds without one, a stamp the
// record does not hold, or a SYSTEMTIME whose year, month and day are all 0.
// Never fails.
CVYKTime RecordTime(std::int32_t kind, RecordSpan record);

// The owner key of the record; n is used by kind 6 only. 0 for unknown kinds
// and keys the record does not hold. Never fails.
std::int32_t RecordOwnerKey(std::int32_t kind, RecordSpan record, std::int32_t n);

// Inserts the record's owner keys into keys (three for kinds 35, 39, 40 and
// 49). Throws std::bad_alloc only.
void CollectRecordOwnerKeys(std::set<std::int32_t>& keys, std::int32_t kind, RecordSpan record,
                            std::int32_t n);

// The key of kinds whose owner does not appear in the record; 0 for the
// others. Never fails.
std::int32_t FixedOwnerKey(std::int32_t kind, std::int32_t a, std::int32_t b);

// The count field of the kinds that have one, else 0. Never fails.
std::uint32_t RecordCountField(std::int32_t kind, RecordSpan record);

// 1 for the kinds that are always flagged, bit 5 of u32 at 20 for kind 73,
// else 0. Never fails.
std::int32_t RecordIsFlagged(std::int32_t kind, RecordSpan record);
// Bit 5, respectively 8, of u32 at 20 for kind 73, else 0. Never fails.
std::int32_t RecordFlagBit5(std::int32_t kind, RecordSpan record);
std::int32_t RecordFlagBit8(std::int32_t kind, RecordSpan record);

// out = base plus the seconds that put it at the start, end or middle of the
// interval of halfLength seconds either side, offset by offset seconds, as
// seen from the reference; an unknown reference gives the base time. The
// seconds are added to the seconds of day without carrying into the day.
// Never fail.
void IntervalStartTime(CVYKTime& out, std::uint16_t reference, const CVYKTime& base,
                       double offset, double halfLength);
void IntervalEndTime(CVYKTime& out, std::uint16_t reference, const CVYKTime& base, double offset,
                     double halfLength);
void IntervalMidTime(CVYKTime& out, std::uint16_t reference, const CVYKTime& base, double offset,
                     double halfLength);
