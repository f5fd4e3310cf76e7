#pragma once
// The catalogue of record identifiers (RecId) of the project database.
//
// Header records (the set-up) and the records made during acquisition (events,
// time tags, comments and the program's own "V" family) share one number
// space, 0 to 275. For each identifier the catalogue knows its code
// ("iH0001"), its long name, the stored size of a header record, its keys,
// the data record it produces and the size of that data record.
//
// Records are passed as byte spans (projdb/record_bytes.h); a span without
// data stands for "no record". Fields are read within the span, so a record
// shorter than its layout reads its missing fields as 0 or empty text.
// Everything here is stateless and may be called from any thread.
#include "projdb/record_bytes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct sHdrEntry;
class CHdrList;

// Record identifiers named by the code of this library.
inline constexpr int kRecIdUndefined = 0;
inline constexpr int kRecIdProjectName = 2;
inline constexpr int kRecIdDatumEllipsoid = 13;
inline constexpr int kRecIdDatumShiftOld = 15;
inline constexpr int kRecIdProjection = 16;
inline constexpr int kRecIdLambert = 19;
inline constexpr int kRecIdGnssSystem = 71;
inline constexpr int kRecIdDgpsStation = 72;
inline constexpr int kRecIdUtcToGps = 139;
inline constexpr int kRecIdVersion = 151;
inline constexpr int kRecIdSurveyUnit = 153;
inline constexpr int kRecIdObject = 166;
inline constexpr int kRecIdDatumShiftTotals = 188;
inline constexpr int kRecIdDgpsSource = 200;
inline constexpr int kRecIdFixedNode = 204;
inline constexpr int kRecIdDatumShift = 206;
inline constexpr int kRecIdChartDatum = 228;
inline constexpr int kRecIdDatumEpoch = 246;
inline constexpr int kRecIdDatumEpochPair = 247;
inline constexpr int kRecIdPpsTimetag = 249;
inline constexpr int kRecIdPpsPulse = 251;
inline constexpr int kRecIdGnssPosition = 258;
inline constexpr int kRecIdObjectHeader = 267;
inline constexpr int kRecIdShape = 268;
inline constexpr int kRecIdBlobHeader = 269;
inline constexpr int kRecIdBlobChunk = 270;
inline constexpr int kRecIdWkt1 = 272;
// Highest identifier of the catalogue.
inline constexpr int kMaxRecId = 275;

// The record code with `code` set, else the long name, replaced by the
// record's own name text where the identifier has one and `record` holds a
// non-empty text there (read within the record). "undef" / "Undefined" for 0;
// "Unsupported (%d)" for identifiers without an entry (263, negative, above
// 275). Never fails.
std::string GetRecordIdName(int recId, bool code, Vyk::RecordBytes::ConstBytes record = {});

// Stored size in bytes of the current layout of a header record; 0 for an
// identifier without a header layout. Never fails.
int GetRecordSize(int recId);

// The int32 keys of a header record; every output given receives a key or
// -1 (identifiers without keys, keys not defined for the identifier, fields
// outside the record read as 0 as usual). Null outputs are skipped. Never
// fails.
void GetRecordKeys(int recId, Vyk::RecordBytes::ConstBytes record, int* key1, int* key2, int* key3);

// The identifier of the data record that records of `recId` produce with the
// given variant; 0 for none. Never fails.
int GetDataRecordId(int recId, int variant);

// GetDataRecordId of the entry's RecId, with the variant read as the first
// int32 of its record for the identifiers that have variants (0 otherwise).
// 0 for a null entry. Never fails.
int GetDataRecordIdOfEntry(const sHdrEntry* entry);

// The text of a record's variant: mode 1 "%d (%s)", mode -1 "%s (%d)", any
// other mode the text alone; "%d" of the variant for an identifier without
// variant texts. Never fails.
std::string GetRecordVariantText(int recId, int variant, int mode);

// Fixed size of a data record and whether a variable part follows; size 0
// and no variable part for identifiers that are no data records. Never fails.
void GetDataRecordSizeInfo(int recId, int& size, bool& variable);
int GetDataRecordFixedSize(int recId);

// Whole size of a data record: the fixed size, plus the variable part counted
// from the record when the identifier has one and a record is given. Counts
// are taken in 64-bit arithmetic and a negative count counts as 0, so the
// result is never below the fixed size and never wraps. Never fails.
std::int64_t GetDataRecordSize(int recId, Vyk::RecordBytes::ConstBytes record = {});

// The label under which a record is listed: its stored text for identifiers
// that carry one (read within the record), a fixed text, "PPS timetag %d" /
// "PPS pulse %d" with the second int32, else the record code. Never fails.
std::string GetRecordLabel(int recId, Vyk::RecordBytes::ConstBytes record);

// Fixed sets of identifiers. Never fail.
bool IsGeodeticRecordId(int recId);
bool IsGnssPositionRecordId(int recId);
bool IsGnssSupportRecordId(int recId);
bool IsSensorDataRecordId(int recId);

// The record bytes of every entry of the list (pointers into the list, not
// owned), by identifier, each vector in list order. The second keeps only
// identifiers for which IsGeodeticRecordId holds. Throw std::bad_alloc only.
std::map<int, std::vector<std::uint8_t*>> GroupRecordsById(const CHdrList& list);
std::map<int, std::vector<std::uint8_t*>> GroupGeodeticRecordsById(const CHdrList& list);
