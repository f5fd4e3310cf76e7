#pragma once
// Unit types of definition values: what kind of quantity a value is and in
// which unit (0 to 35), with names, symbols and factors; decimal prefixes;
// conversions between unit types; and the mapping to the unit library's own
// codes (platform/units). Lengths and speeds relate to the library's
// current survey unit, which nothing here sets.
//
// A factor is the value of one unit in the base unit of its kind: the survey
// unit (per second for speeds), degrees (per second for rates), seconds,
// bar. Unknown types give factor 0, the name "???" and the symbol "?";
// unknown prefixes factor 0 and empty texts. Conversions treat a factor of 0
// as no conversion and leave the value as it is, except GetUnitTypeConversion
// and GetFactorRatio, which answer 0. Nothing here fails.
#include "platform/mfc/cstring.h"

#include <string>

using UnitType = int;
using UnitPrefix = int;

// Kinds of unit type.
bool IsLengthUnitType(UnitType type);   // 0, 1, 25
bool IsSpeedUnitType(UnitType type);    // 19 to 24
bool IsAngleUnitType(UnitType type);    // 3 to 7, 32
bool IsPressureUnitType(UnitType type); // 27 to 30
bool IsRatioUnitType(UnitType type);    // 33 to 35

// ---- Unit library codes ----------------------------------------------------
// Library code to unit type: lengths 1, 2 give 0, 1; angles (angular) 1, 2,
// 4, 5, 6 give 3 to 7; anything else 26.
UnitType UnitTypeFromLibraryUnit(int code, bool angular);
// Unit type to library code; 14 (unknown) for a type without one.
int LibraryUnitFromUnitType(UnitType type);
// 1 gives 0, 2 gives 1, anything else 25.
UnitType UnitTypeFromLibraryLengthUnit(int code);
// 0 for the metre's factor, 1 for the foot's, else 25.
UnitType UnitTypeFromMetreFactor(double metresPerUnit);
int LibraryUnitFromMetreFactor(double metresPerUnit);
CString UnitNameFromMetreFactor(double metresPerUnit);
CString UnitAbbrFromMetreFactor(double metresPerUnit);
bool CompareMetreFactors(double a, double b);

// ---- Factors and conversions -------------------------------------------------
double GetUnitTypeFactor(UnitType type);
double GetUnitPrefixFactor(UnitPrefix prefix);
// 1 for equal types; 0 when a factor is 0 or below; else factor(from) /
// factor(to).
double GetUnitTypeConversion(UnitType from, UnitType to);
// a / b; 0 when either is 0 or below.
double GetFactorRatio(double a, double b);
double ConvertUnitType(double value, UnitType from, UnitType to);
double UnitTypeToBase(double value, UnitType type);
double UnitTypeFromBase(double value, UnitType type);
// Metres (0) and feet (1) to and from survey units; other types unchanged.
double LengthToSurveyUnits(double value, UnitType type);
double SurveyUnitsToLength(double value, UnitType type);
// Speeds 20 to 24 to and from survey units per second; others unchanged.
double SpeedToSurveyUnits(double value, UnitType type);
double SurveyUnitsToSpeed(double value, UnitType type);
// Angles of types 3 to 7 and 32 to and from degrees or radians; other types
// unchanged (AngleToDegrees leaves degrees, type 3, as they are).
double AngleToDegrees(double value, UnitType type);
double DegreesToAngle(double value, UnitType type);
double AngleToRadians(double value, UnitType type);
double RadiansToAngle(double value, UnitType type);
// In place.
void DegToRad(double& value);
void DegToRad(double& a, double& b);
void DegToRad(double* pair);
void RadToDeg(double& value);
void RadToDeg(double& a, double& b);
void RadToDeg(double* pair);
// Converts in place with one factor (1 for equal types, 0 when a factor is
// 0 or below: then nothing changes); decimals of 0 or more round half away
// from zero after a conversion.
void ConvertValueUnitType(double& value, UnitType from, UnitType to, int decimals);
void ConvertFloatUnitType(float& value, UnitType from, UnitType to, int decimals);
void ConvertPairUnitType(double& a, double& b, UnitType from, UnitType to, int decimals);
void ConvertPointUnitType(double* point, UnitType from, UnitType to, int decimals);
// A projected point: all three as ConvertPointUnitType. A geographic one:
// the first two from degrees into radians when angleType is 5, the third as
// ConvertValueUnitType.
void ConvertPositionUnits(double* point, bool projected, UnitType from, UnitType to, UnitType angleType, int decimals);

// ---- Texts ------------------------------------------------------------------
CString GetUnitTypeText(UnitType type);
CString GetUnitTypeSymbol(UnitType type);
CString GetUnitPrefixText(UnitPrefix prefix);
CString GetUnitPrefixSymbol(UnitPrefix prefix);
// Names and symbols as shown: the survey unit (negative types and 25) and
// 19 by the library's current unit with useSurveyUnit, else "Survey Unit"
// / "su"; metres and feet by the library's names; 26 blank.
CString UnitTypeName(UnitType type, bool useSurveyUnit);
CString UnitTypeAbbr(UnitType type, bool useSurveyUnit);
// Per second, unless the type is a speed already.
CString UnitTypeRateName(UnitType type, bool useSurveyUnit);
CString UnitTypeRateAbbr(UnitType type, bool useSurveyUnit);
// Prefix and unit; `compact` lower-cases and drops blanks.
CString PrefixedUnitName(UnitPrefix prefix, UnitType type, bool compact);
CString PrefixedUnitAbbr(UnitPrefix prefix, UnitType type, bool compact);
// The text with a suffix appended.
CString AppendPerSecondName(const CString& text); // " / Second"
CString AppendPerSecondAbbr(const CString& text); // "/s"
CString AppendSquaredName(const CString& text);   // " Squared"
CString AppendSquaredAbbr(const CString& text);   // superscript two
CString AppendCubedName(const CString& text);     // " Cubed"
CString AppendCubedAbbr(const CString& text);     // superscript three
// UTF-8 text in the ANSI code page (what it cannot hold is lost as the code
// page conversion decides).
CString Utf8ToCString(const std::string& text);
