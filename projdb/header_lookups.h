#pragma once
// Header records behind definitions, time stamps of data records, and the
// "Last ID" header records. Records are little-endian byte arrays read by
// offset; definition records are those of the definition lists.
#include "core/vyk_time.h"
#include "projdb/header_list.h"

#include <cstdint>
#include <utility>
#include <vector>

class CNodeDefList;
class CObjDefList;
class CObsDefList;
class CSysDefList;

// The header entry that carries the set-up of an observation definition
// (240 bytes); null when none, for type 0, a negative link number or a null
// observation. Lists may be null (rules that need them then match nothing).
// Never fails.
sHdrEntry* FindObservationHeaderRecord(const std::uint8_t* observation, const CHdrList& header,
                                       const CSysDefList* systems, const CNodeDefList* nodes);

// (RecId 258 owner key at 20, system id) for every RecId 258 record with a
// 0 at 680 whose type-12 system exists. Throws std::bad_alloc only.
std::vector<std::pair<std::int32_t, std::int32_t>> CollectGnssPositionSystems(const CHdrList& header,
                                                                              const CSysDefList& systems);

// The object of the first observation of the system whose from-node exists;
// -1 when an argument is missing, 0 when none. Never fails.
int GetSystemObjectId(const std::uint8_t* system, const CObsDefList* observations, const CNodeDefList* nodes);

// Stored times of data records. `size` bytes at `record`; a time place that
// does not fit reads as unset and is not written. Never fail.
CVYKTime GetDataRecordTime(int recId, const std::uint8_t* record, std::size_t size);
void SetDataRecordTime(int recId, std::uint8_t* record, std::size_t size, const CVYKTime& time);
// False, nothing changed, for identifiers without a second time.
bool ClearDataRecordSecondTime(int recId, std::uint8_t* record, std::size_t size);
// Times at 16, 32 and 56 all set and the one at 56 strictly between.
bool IsTimeInWindow(const std::uint8_t* record, std::size_t size);

// Add the RecId 159, 161 or 271 record unless one is there. Throw
// std::bad_alloc only.
void AddLastUsedIdRecord(CHdrList& header, const CObjDefList& objects, const CSysDefList& systems);
void AddLastUsedIdExtensionRecord(CHdrList& header, const CObjDefList& objects);
void AddLastUsedIdExtension2Record(CHdrList& header);
