#pragma once
// The height model reference: which geoid model and which level model turn
// ellipsoidal heights into heights of a vertical datum, each by identifier
// (projdb/datum_tests.h) and, for models that come from a file, by file name.
//
// Height model reference (576 bytes, little-endian):
//   0 int32 source code; 4 int32 geoid model code; 8 int32 geoid id;
//   12 geoid file name (261 bytes, zero-terminated); 273 padding (3);
//   276 int32 level model code; 280 int32 level id;
//   284 level file name (261 bytes, zero-terminated); 545 padding (7);
//   552 double offset value; 560 double second value; 568 reserved (8).
// It sits at byte 32 of header records 204 (Fixed Node) and 258 (GNSS
// Position); the chart datum record (RecId 228, 1192 bytes) holds two:
//   0 int32 id; 4 int32 (0); 8 int32 (-999); 12 int32 (0);
//   16 first reference; 592 second reference; 1168 int32 (0);
//   1172 reserved (16); 1188 int32 (0).
//
// References and records are byte spans (projdb/record_bytes.h). A span
// shorter than its layout is refused as stated at each function; file names
// are read within their 261-byte fields.
#include "projdb/record_bytes.h"

#include <cstdint>
#include <string>

inline constexpr int kHeightModelRefSize = 576;
inline constexpr int kHmrSourceCodeOffset = 0;
inline constexpr int kHmrGeoidCodeOffset = 4;
inline constexpr int kHmrGeoidIdOffset = 8;
inline constexpr int kHmrGeoidFileOffset = 12;
inline constexpr int kHmrFileNameWidth = 261;
inline constexpr int kHmrLevelCodeOffset = 276;
inline constexpr int kHmrLevelIdOffset = 280;
inline constexpr int kHmrLevelFileOffset = 284;
inline constexpr int kHmrOffsetValueOffset = 552;
inline constexpr int kHmrSecondValueOffset = 560;
// Where the one reference of header records 204 and 258 sits.
inline constexpr int kHmrOffsetInNodeRecords = 32;

inline constexpr int kDualHeightModelRecordSize = 1192;
inline constexpr int kDualHmrIdOffset = 0;
inline constexpr int kDualHmrFirstRefOffset = 16;
inline constexpr int kDualHmrSecondRefOffset = 592;

// Model code marking a model whose code is still to be adjusted (-2) and
// the adjusted code (-3).
inline constexpr int kModelCodeToAdjust = -2;
inline constexpr int kModelCodeAdjusted = -3;

// Source code and both model codes (0 for a negative source code) set, geoid
// id 0, level id 1000, the rest zero. False, nothing changed, when `ref` is
// shorter than 576 bytes.
bool InitHeightModelRef(Vyk::RecordBytes::Bytes ref, int sourceCode);
// The chart datum record zeroed with -999 at byte 8, both references
// initialised; returns the source code, or 0 when it is negative (also when
// the record is shorter than 1192 bytes, which is left unchanged).
int InitDualHeightModelRecord(Vyk::RecordBytes::Bytes record, int sourceCode);

// Clears file names of identifiers that are not taken from files, turns level
// id 0 into 1000 and 900 into 1900, adjusts the model codes and normalises the
// file names (NormaliseModelFileName). False, nothing changed, when `ref` is
// shorter than 576 bytes. Never throws.
bool NormaliseHeightModelRef(Vyk::RecordBytes::Bytes ref, bool fileNameOnly);
// Both references with fileNameOnly set; false when the record is short.
bool NormaliseDualHeightModelRecord(Vyk::RecordBytes::Bytes record);
// Copy, then normalise the copy. Return the destination; nothing is copied
// when either span is shorter than its layout.
Vyk::RecordBytes::Bytes CopyHeightModelRef(Vyk::RecordBytes::Bytes destination, Vyk::RecordBytes::ConstBytes source,
                                           bool fileNameOnly);
Vyk::RecordBytes::Bytes CopyDualHeightModelRecord(Vyk::RecordBytes::Bytes destination,
                                                  Vyk::RecordBytes::ConstBytes source);

// The stored file names passed through NormaliseModelFileName. Never fail.
std::string GeoidModelFileName(Vyk::RecordBytes::ConstBytes ref, bool fileNameOnly);
std::string LevelModelFileName(Vyk::RecordBytes::ConstBytes ref, bool fileNameOnly);

// An ending ".pro" (any case) becomes ".zkfvom"; every slash becomes a
// backslash; with fileNameOnly only the text after the last backslash
// remains. Never fails.
std::string NormaliseModelFileName(const std::string& fileName, bool fileNameOnly);

// -2 becomes -3 when the model id lies in 2-3, 5-13, 18-21, 26-35, 60-62,
// 69-84, 89-95 or 1001-1003; any other code is returned as it is.
int AdjustModelCode(int modelCode, int modelId);

// Equal geoid and level ids (file names compared without case and folder for
// GEOID_LINES and LEVEL_LINES) and offset values within 0.001. False when a
// reference is shorter than 576 bytes.
bool HeightModelRefsEqual(Vyk::RecordBytes::ConstBytes a, Vyk::RecordBytes::ConstBytes b);
// Equal ids at byte 0 and both pairs of references equal; false when a record
// is shorter than 1192 bytes.
bool DualHeightModelRecordsEqual(Vyk::RecordBytes::ConstBytes a, Vyk::RecordBytes::ConstBytes b);

// Where the geoid (level) ids agree, A takes B's file name (name only) when it
// differs from A's. True when A changed; false, nothing changed, when a
// reference is short.
bool AdoptModelFileNames(Vyk::RecordBytes::Bytes a, Vyk::RecordBytes::ConstBytes b);
// True when AdoptModelFileNames would change either reference of `a` from the
// same reference of `b`; neither record changes.
bool DualHeightModelFileNamesDiffer(Vyk::RecordBytes::ConstBytes a, Vyk::RecordBytes::ConstBytes b);

// Fills a reference from a packed height-model identifier (geoid in the low,
// level in the high 16 bits): source code and model codes, ids, the offset
// value and the second value; without a geoid model the level is 1000, the
// offset 0 and both codes |source code + geoid id|; a geoid model sets both
// codes to -2. False, nothing changed, when `ref` is shorter than 576 bytes.
bool InitHeightModelRefFromPacked(Vyk::RecordBytes::Bytes ref, int sourceCode, int packed, double offsetValue,
                                  double secondValue);

// Kind of a reference inside a record of `recId` (204 is the fixed node):
// offset value not 0 (NaN included) or a level model: 5 fixed, else 2; a
// geoid model: 0 fixed, else 1; otherwise 4 fixed, else 0. Fields outside a
// short reference read as 0. Never fails.
int GetHeightReferenceKind(Vyk::RecordBytes::ConstBytes ref, int recId);

// The int32, with -1 (unset) read as 0; 0 for a null pointer.
std::int32_t ValueOrZeroForUnset(const std::int32_t* value);
