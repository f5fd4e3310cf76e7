#pragma once
// Tests on datum records and the height-model identifiers.
//
// Datum record (RecId 13, 72 bytes, little-endian):
//   0 int32 record id; 4 datum name (19 bytes, zero-terminated);
//   23 ellipsoid name (23 bytes, zero-terminated); 46 int16 code (carried);
//   48 double semi-major axis a in the record's axis unit; 56 double axis unit
//   factor (a times the factor is the axis in metres); 64 double 1/f.
// Names are read within their fields, so an unterminated name never runs
// into the next field or past the record.
//
// Records are byte spans (projdb/record_bytes.h); a span without data is "no
// record". Fields outside a short record read as 0 or empty text. All
// functions are stateless and never throw unless stated.
#include "projdb/record_bytes.h"

#include <cstdint>
#include <string>

// Datum record layout.
inline constexpr int kDatumRecordSize = 72;
inline constexpr int kDatumIdOffset = 0;
inline constexpr int kDatumNameOffset = 4;
inline constexpr int kDatumNameWidth = 19;
inline constexpr int kDatumEllipsoidNameOffset = 23;
inline constexpr int kDatumEllipsoidNameWidth = 23;
inline constexpr int kDatumCodeOffset = 46;
inline constexpr int kDatumAxisOffset = 48;
inline constexpr int kDatumAxisFactorOffset = 56;
inline constexpr int kDatumInvFlatteningOffset = 64;

// Result codes of the datum tests; callers take a result above
// kDatumNamesDiffer as a match.
inline constexpr int kDatumNoRecord = -1;
inline constexpr int kDatumParametersDiffer = 1;
inline constexpr int kDatumNamesDiffer = 3;
inline constexpr int kDatumMatches = 4;

// Parameter tolerances: axes in metres, inverse flattenings unitless.
inline constexpr double kDatumAxisTolerance = 1e-4;
inline constexpr double kDatumInvFlatteningTolerance = 1e-6;

// Field readers of a datum record (0 or empty text where the record lacks the
// field).
std::string GetDatumName(Vyk::RecordBytes::ConstBytes datum);
std::string GetDatumEllipsoidName(Vyk::RecordBytes::ConstBytes datum);
// The axis in metres: axis value times axis unit factor.
double GetDatumScaledAxis(Vyk::RecordBytes::ConstBytes datum);

// False for no record; true when the unscaled axis value lies in
// [6370000, 6380000] with `narrow`, in [6300000, 6400000] without it.
bool IsEarthSizedAxis(Vyk::RecordBytes::ConstBytes datum, bool narrow);

// False for no record, else true; a factor other than 1 on an axis value
// already in metres (6300000 to 6400000) is set to 1.
bool CheckEllipsoidAxis(Vyk::RecordBytes::Bytes datum);

// Result code against WGS 84 (a = 6378137 m, 1/f = 298.257223563) and GRS 80
// (1/f = 298.257222101). Name modes: 0 parameters and ellipsoid name only;
// 1 also the datum name; 2 the datum name of the other family accepted too;
// 3 never more than kDatumNamesDiffer.
int IsWgs84Datum(Vyk::RecordBytes::ConstBytes datum, int nameMode);
int IsGrs80Datum(Vyk::RecordBytes::ConstBytes datum, int nameMode);
// Against the GRS 80 values; with `refuseItrfAndWgs`, datum names beginning
// with "ITRF" or "WGS" give kDatumNamesDiffer.
int IsGrs80NotItrfDatum(Vyk::RecordBytes::ConstBytes datum, bool refuseItrfAndWgs);
// kDatumNoRecord for no record; kDatumParametersDiffer unless the GRS 80
// values agree and the datum name begins with "ITRF"; then kDatumMatches when
// the datum name contains the last two characters of `realisation`.
int IsItrfDatum(Vyk::RecordBytes::ConstBytes datum, const std::string& realisation);

// True when both records exist and their scaled axes and inverse
// flattenings agree within the tolerances.
bool DatumEllipsoidsMatch(Vyk::RecordBytes::ConstBytes a, Vyk::RecordBytes::ConstBytes b);
// DatumEllipsoidsMatch and DatumNamesMatch.
bool DatumRecordsMatch(Vyk::RecordBytes::ConstBytes a, Vyk::RecordBytes::ConstBytes b);
// Datum and ellipsoid names compared by their words, ignoring case, in either
// direction. False when a record is missing.
bool DatumNamesMatch(Vyk::RecordBytes::ConstBytes a, Vyk::RecordBytes::ConstBytes b);
// Two records with a name text at byte 4 (read up to the record's end): the
// words of one name are all contained in the other, ignoring case. False when
// a record is missing.
bool NameWordsMatch(Vyk::RecordBytes::ConstBytes a, Vyk::RecordBytes::ConstBytes b);
// Both exist, the datum's id equals the reference's fifth int32 (byte 16)
// and NameWordsMatch holds.
bool DatumMatchesReference(Vyk::RecordBytes::ConstBytes datum, Vyk::RecordBytes::ConstBytes reference);

// An ellipsoid by its values, as the geodesy library builds it.
struct sEllipsoidValues
{
    double Axis = 0.0; // metres
    double InvFlattening = 0.0;
    std::string Name;
    std::string Text;
};

// kDatumNoRecord when any axis or inverse flattening is 0;
// kDatumParametersDiffer outside the tolerances; kDatumNamesDiffer when a's
// name does not begin with b's name or a's text does not contain b's text;
// else kDatumMatches.
int CompareEllipsoidRecords(sEllipsoidValues a, sEllipsoidValues b);

// 13, 15, 71, 188, 200, 206, 246 and 247.
bool IsDatumRecordId(int recId);

// Height-model identifiers: geoid models 2 to 998 (GEOID_LINES, a model known
// by its file, among them), no level model 1000, level models 1001 to 1998
// (LEVEL_LINES among them); 0 or less: no height model. A packed identifier
// holds the geoid id in its low and the level id in its high 16 bits; 0 or
// less passes unchanged.
inline constexpr int GEOID_LINES = 900;
inline constexpr int LEVEL_LINES = 1900;
inline constexpr int kNoLevelModelId = 1000;

bool IsGeoidLinesId(int id);
bool IsLevelLinesId(int id);
bool IsGeoidModelId(int id);
bool IsLevelModelId(int id);
// 0, 1, 900, 1000 or 1900.
bool IsHeightModelPlaceholderId(int id);
// 0 or less: the value; else its low 16 bits.
int GeoidIdFromPacked(int packed);
// Below 1000: 1000; 1000 to 1999: the value; else its high 16 bits.
int LevelIdFromPacked(int packed);
int PackGeoidId(int geoidId);
// 1000 or less: 1000 << 16; else the id << 16.
int PackLevelId(int levelId);
// Geoid id 0 or less: the geoid id; else the level id (1000 when 1000 or
// less) in the high and the geoid id's low 16 bits in the low half.
int PackHeightModelIds(int geoidId, int levelId);
