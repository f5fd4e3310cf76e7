/*
 * Turns numbered unit types and prefixes into names, symbols and factors, and converts values
 * between units. Two tables indexed by those numbers hold the texts, while GetUnitTypeFactor holds
 * the factors that the general conversions multiply and divide by. Lengths, speeds and angles also
 * have direct routes through the unit library. Results for lengths and speeds depend on the
 * library's current survey unit at the time of the call, so a factor kept across a change of that
 * unit goes stale.
 */
#include "projdb/unit_types.h"

#include "core/unicode.h"
#include "platform/units/units.h"
#include "survey/navigation.h"

#include <cmath>
#include <iterator>

namespace unittype_detail {

// Names and symbols of unit types 0 to 35. Symbols outside ASCII are UTF-8
// here and reach callers through the code page.
struct UnitTypeTexts
{
    const char* name;
    const char* symbol;
};
// The position is the unit type, so entries must not be moved: the functions below test the same
// numbers literally. A symbol with a letter from a to f right after a hex escape needs a split
// literal, since the escape would swallow that letter; "rad" can follow the micro sign directly
// because r is no hex digit.
constexpr UnitTypeTexts kUnitTypes[] = {
    {"Meters", "m"},
    {"Feet", "ft"},
    {"Lanes", "ln"},
    {"Degrees", "\xC2\xB0"},
    {"Grads", "gon"},
    {"Radians", "rad"},
    {"Arc Minutes", "'"},
    {"Arc Seconds", "\""},
    {"Seconds", "s"},
    {"Milliseconds", "ms"},
    {"Cycles", " "},
    {"Hertz", "Hz"},
    {"RPM", "rpm"},
    {"Tons / Meter^3", "t/m\xC2\xB3"},
    {"Tons", "ton"},
    {"Meters^3", "m\xC2\xB3"},
    {"nanoTesla", "nT"},
    {"Degrees / Year", "\xC2\xB0/y"},
    {"Degrees / Second", "\xC2\xB0/s"},
    {"Units / Second", "su/s"},
    {"Meters / Second", "m/s"},
    {"Feet / Second", "ft/s"},
    {"Kilometers / Hour", "km/h"},
    {"Miles / Hour", "mi/h"},
    {"Knots", "kn"},
    {"Survey Unit", "su"},
    {"Other", " "},
    {"Bar", "bar"},
    {"Atm", "atm"},
    {"Psi", "psi"},
    {"Pascal", "Pa"},
    {"Meters / Second^2", "m/s\xC2\xB2"},
    {"Microradians", "\xC2\xB5rad"},
    {"Percent", "%"},
    {"Parts-Per-Million", "ppm"},
    {"Parts-Per-Billion", "ppb"},
};
// Guards the count only; a swap of two entries still compiles.
static_assert(std::size(kUnitTypes) == 36);

struct UnitPrefixEntry
{
    const char* text;
    const char* symbol;
    double factor;
};
// Indexed by prefix, 0 to 12. Entry 0 stands for no prefix, with empty texts and factor 1, unlike
// an unknown prefix, whose factor is 0.
constexpr UnitPrefixEntry kUnitPrefixes[] = {
    {"", "", 1.0},       {"Deci", "d", 0.1},   {"Centi", "c", 0.01}, {"Milli", "m", 0.001}, {"Micro", "\xC2\xB5", 1e-6},
    {"Nano", "n", 1e-9}, {"Pico", "p", 1e-12}, {"Deca", "da", 10.0}, {"Hecto", "h", 100.0}, {"Kilo", "k", 1000.0},
    {"Mega", "M", 1e6},  {"Giga", "G", 1e9},   {"Tera", "T", 1e12}};

bool KnownUnitType(UnitType type)
{
    return type >= 0 && type < static_cast<int>(std::size(kUnitTypes));
}
bool KnownPrefix(UnitPrefix prefix)
{
    return prefix >= 0 && prefix < static_cast<int>(std::size(kUnitPrefixes));
}

// The factor of a conversion: 1 for equal types, 0 when a factor is 0 or
// below.
double ConversionFactor(UnitType from, UnitType to)
{
    // Comes first, so even two equal unknown types give 1, not 0.
    if (from == to)
        return 1.0;
    const double a = GetUnitTypeFactor(from);
    const double b = GetUnitTypeFactor(to);
    if (a <= 0.0 || b <= 0.0)
        return 0.0;
    // Bar to Pascal is 1 / 0.00001, about 100000. Kinds are not compared, so the caller must pass
    // two types of the same kind.
    return a / b;
}

double Scaled(double value, double factor, int decimals)
{
    value *= factor;
    return decimals >= 0 ? RoundToDecimals(value, decimals) : value;
}

bool IsSurveyUnitType(UnitType type)
{
    // Negative types count as the survey unit here, although KnownUnitType rejects them and
    // IsLengthUnitType answers false for them.
    return type < 0 || type == 25;
}

} // namespace unittype_detail

bool IsLengthUnitType(UnitType type)
{
    return type == 0 || type == 1 || type == 25;
}
bool IsSpeedUnitType(UnitType type)
{
    return type >= 19 && type <= 24;
}
bool IsAngleUnitType(UnitType type)
{
    return (type >= 3 && type <= 7) || type == 32;
}
bool IsPressureUnitType(UnitType type)
{
    return type >= 27 && type <= 30;
}
bool IsRatioUnitType(UnitType type)
{
    return type >= 33 && type <= 35;
}

// ---- Unit library codes ---------------------------------------------------------

UnitType UnitTypeFromLibraryUnit(int code, bool angular)
{
    // The library reuses small codes across kinds: 1 is the metre or the degree, 2 the foot or the
    // grad. The flag decides which is meant.
    if (!angular) {
        if (code == Units::kMeter)
            return 0;
        if (code == Units::kFoot)
            return 1;
        return 26;
    }
    switch (code) {
    case Units::kDegree: return 3;
    case Units::kGrad: return 4;
    case Units::kRadian: return 5;
    case Units::kArcMinute: return 6;
    case Units::kArcSecond: return 7;
    default: return 26;
    }
}

int LibraryUnitFromUnitType(UnitType type)
{
    // Several types share a code, so the way back loses detail: metres per second (20) gives 1,
    // which UnitTypeFromLibraryUnit turns into 0, or into 3 when angular. Types 19 and 25 give the
    // code of the current survey unit.
    switch (type) {
    case 0:
    case 3:
    case 18:
    case 20:
    case 31: return 1;
    case 1:
    case 4:
    case 21: return 2;
    case 5: return Units::kRadian;
    case 6: return Units::kArcMinute;
    case 7: return Units::kArcSecond;
    case 19:
    case 25: return GetUnitConstant();
    case 23: return Units::kMilePerHour;
    case 24: return Units::kKnot;
    default: return Units::kUnknown;
    }
}

UnitType UnitTypeFromLibraryLengthUnit(int code)
{
    if (code == Units::kMeter)
        return 0;
    if (code == Units::kFoot)
        return 1;
    return 25;
}

UnitType UnitTypeFromMetreFactor(double metresPerUnit)
{
    // Exact comparison: a factor that differs in its last bit counts as the survey unit, 25.
    if (metresPerUnit == GetConvToMeters(Units::kMeter))
        return 0;
    if (metresPerUnit == GetConvToMeters(Units::kFoot))
        return 1;
    return 25;
}

int LibraryUnitFromMetreFactor(double metresPerUnit)
{
    return GetUnitConstant(metresPerUnit);
}
CString UnitNameFromMetreFactor(double metresPerUnit)
{
    return GetUnitName(GetUnitConstant(metresPerUnit));
}
CString UnitAbbrFromMetreFactor(double metresPerUnit)
{
    return GetUnitAbbr(GetUnitConstant(metresPerUnit));
}
bool CompareMetreFactors(double a, double b)
{
    return CompareConvToMeters(a, b);
}

// ---- Factors and conversions ------------------------------------------------------

double GetUnitTypeFactor(UnitType type)
{
    // Metres, metres per second and metres per second squared share one factor, because the second
    // is the time unit of the base as well.
    switch (type) {
    case 0:
    case 20:
    case 31: return MetersToUnits(1.0);
    case 1:
    case 21: return FeetToUnits(1.0);
    case 3:
    case 18: return AngUnitsToDegrees(1.0, Units::kDegree);
    case 4: return AngUnitsToDegrees(1.0, Units::kGrad);
    case 5: return AngUnitsToDegrees(1.0, Units::kRadian);
    case 6: return AngUnitsToDegrees(1.0, Units::kArcMinute);
    case 7: return AngUnitsToDegrees(1.0, Units::kArcSecond);
    case 9: return 0.001;
    // One turn per minute is 1/60 turn per second, which is 6 degrees per second.
    case 12: return AngUnitsToDegrees(1.0 / 60.0, Units::kRevolution);
    // A density is per volume, hence the negative power: with 10 survey units to the metre the
    // factor is 0.001, and that of cubic metres below is 1000.
    case 13: return std::pow(MetersToUnits(1.0), -3.0);
    case 15: return std::pow(MetersToUnits(1.0), 3.0);
    // One degree per year, in degrees per second.
    case 17: return AngUnitsToDegrees(3.168873850681143e-8, Units::kDegree);
    case 22: return KphToUnits(1.0);
    case 23: return MphToUnits(1.0);
    case 24: return KnotsToUnits(1.0);
    case 28: return 1.01325;
    case 29: return 0.06894757;
    case 30: return 0.00001;
    case 32: return AngUnitsToDegrees(1e-6, Units::kRadian);
    case 33: return 0.01;
    case 34: return 1e-6;
    case 35: return 1e-9;
    // Listed rather than left to the default, because 0 would mark these types as unknown and make
    // GetUnitTypeConversion answer 0 for them.
    case 2:
    case 8:
    case 10:
    case 11:
    case 14:
    case 16:
    case 19:
    case 25:
    case 26:
    case 27: return 1.0;
    default: return 0.0;
    }
}

double GetUnitPrefixFactor(UnitPrefix prefix)
{
    return unittype_detail::KnownPrefix(prefix) ? unittype_detail::kUnitPrefixes[prefix].factor : 0.0;
}

double GetUnitTypeConversion(UnitType from, UnitType to)
{
    return unittype_detail::ConversionFactor(from, to);
}

double GetFactorRatio(double a, double b)
{
    if (a <= 0.0 || b <= 0.0)
        return 0.0;
    return a / b;
}

double ConvertUnitType(double value, UnitType from, UnitType to)
{
    if (from == to)
        return value;
    const double a = GetUnitTypeFactor(from);
    const double b = GetUnitTypeFactor(to);
    // Goes through the base unit: 2 atm become 2.0265 bar, then about 29.39 psi. Each test skips
    // its own step on a zero factor, which also prevents a division by zero.
    if (a != 0.0)
        value *= a;
    if (b != 0.0)
        value /= b;
    return value;
}

double UnitTypeToBase(double value, UnitType type)
{
    const double factor = GetUnitTypeFactor(type);
    return factor == 0.0 ? value : value * factor;
}

double UnitTypeFromBase(double value, UnitType type)
{
    const double factor = GetUnitTypeFactor(type);
    return factor == 0.0 ? value : value / factor;
}

double LengthToSurveyUnits(double value, UnitType type)
{
    if (type == 0)
        return MetersToUnits(value);
    if (type == 1)
        return FeetToUnits(value);
    return value;
}

double SurveyUnitsToLength(double value, UnitType type)
{
    if (type == 0)
        return UnitsToMeters(value);
    if (type == 1)
        return UnitsToFeet(value);
    return value;
}

double SpeedToSurveyUnits(double value, UnitType type)
{
    // Metres and feet per second can use the length conversions, as the time part is the same on
    // both sides; the other speeds need functions that also convert the time.
    switch (type) {
    case 20: return MetersToUnits(value);
    case 21: return FeetToUnits(value);
    case 22: return KphToUnits(value);
    case 23: return MphToUnits(value);
    case 24: return KnotsToUnits(value);
    default: return value;
    }
}

double SurveyUnitsToSpeed(double value, UnitType type)
{
    switch (type) {
    case 20: return UnitsToMeters(value);
    case 21: return UnitsToFeet(value);
    case 22: return UnitsToKph(value);
    case 23: return UnitsToMph(value);
    case 24: return UnitsToKnots(value);
    default: return value;
    }
}

namespace unittype_detail {

// The library's angle code of unit types 3 to 7; 0 for others.
int AngleCode(UnitType type)
{
    switch (type) {
    case 3: return Units::kDegree;
    case 4: return Units::kGrad;
    case 5: return Units::kRadian;
    case 6: return Units::kArcMinute;
    case 7: return Units::kArcSecond;
    // Callers test the range first, so this 0 never reaches the library.
    default: return 0;
    }
}

constexpr UnitType kMicroradians = 32;

} // namespace unittype_detail

double AngleToDegrees(double value, UnitType type)
{
    // Converted as radians and then scaled, which works because the conversion is a plain factor:
    // 1000000 microradians give about 57.2958 degrees.
    if (type == unittype_detail::kMicroradians)
        return AngUnitsToDegrees(value, Units::kRadian) * 1e-6;
    // Starts at 4 since degrees are the target already; the radian functions below start at 3.
    if (type >= 4 && type <= 7)
        return AngUnitsToDegrees(value, unittype_detail::AngleCode(type));
    return value;
}

double DegreesToAngle(double value, UnitType type)
{
    if (type == unittype_detail::kMicroradians)
        return DegreesToAngUnits(value, Units::kRadian) * 1e6;
    if (type >= 4 && type <= 7)
        return DegreesToAngUnits(value, unittype_detail::AngleCode(type));
    return value;
}

double AngleToRadians(double value, UnitType type)
{
    if (type == unittype_detail::kMicroradians)
        return AngUnitsToRadians(value, Units::kRadian) * 1e-6;
    if (type >= 3 && type <= 7)
        return AngUnitsToRadians(value, unittype_detail::AngleCode(type));
    return value;
}

double RadiansToAngle(double value, UnitType type)
{
    if (type == unittype_detail::kMicroradians)
        return RadiansToAngUnits(value, Units::kRadian) * 1e6;
    if (type >= 3 && type <= 7)
        return RadiansToAngUnits(value, unittype_detail::AngleCode(type));
    return value;
}

void DegToRad(double& value)
{
    value *= kDegToRad;
}
void DegToRad(double& a, double& b)
{
    DegToRad(a);
    DegToRad(b);
}
// Touches two values only, so a point of three keeps its third; ConvertPositionUnits relies on
// this.
void DegToRad(double* pair)
{
    DegToRad(pair[0], pair[1]);
}
void RadToDeg(double& value)
{
    value *= kRadToDeg;
}
void RadToDeg(double& a, double& b)
{
    RadToDeg(a);
    RadToDeg(b);
}
void RadToDeg(double* pair)
{
    RadToDeg(pair[0], pair[1]);
}

void ConvertValueUnitType(double& value, UnitType from, UnitType to, int decimals)
{
    const double factor = unittype_detail::ConversionFactor(from, to);
    // Without a conversion there is no rounding either: equal types leave 1.23456 as it is even
    // with decimals of 2.
    if (factor == 0.0 || factor == 1.0)
        return;
    value = unittype_detail::Scaled(value, factor, decimals);
}

void ConvertFloatUnitType(float& value, UnitType from, UnitType to, int decimals)
{
    // Rounding is done in double; the cast back can still bring a tiny deviation, as a float
    // cannot hold most decimal fractions exactly.
    double wide = value;
    ConvertValueUnitType(wide, from, to, decimals);
    value = static_cast<float>(wide);
}

void ConvertPairUnitType(double& a, double& b, UnitType from, UnitType to, int decimals)
{
    const double factor = unittype_detail::ConversionFactor(from, to);
    if (factor == 0.0 || factor == 1.0)
        return;
    a = unittype_detail::Scaled(a, factor, decimals);
    b = unittype_detail::Scaled(b, factor, decimals);
}

void ConvertPointUnitType(double* point, UnitType from, UnitType to, int decimals)
{
    const double factor = unittype_detail::ConversionFactor(from, to);
    if (factor == 0.0 || factor == 1.0)
        return;
    for (int i = 0; i < 3; ++i)
        point[i] = unittype_detail::Scaled(point[i], factor, decimals);
}

void ConvertPositionUnits(double* point, bool projected, UnitType from, UnitType to, UnitType angleType, int decimals)
{
    if (projected) {
        ConvertPointUnitType(point, from, to, decimals);
        return;
    }
    // Decimals are not applied to the angles: two decimals of a radian would mean steps of more
    // than half a degree. Angle types other than 5 leave the degrees as they are.
    if (angleType == 5)
        DegToRad(point);
    if (from != to)
        ConvertValueUnitType(point[2], from, to, decimals);
}

// ---- Texts --------------------------------------------------------------------

CString GetUnitTypeText(UnitType type)
{
    return unittype_detail::KnownUnitType(type) ? CString(unittype_detail::kUnitTypes[type].name) : CString("???");
}

CString GetUnitTypeSymbol(UnitType type)
{
    // Symbols can hold UTF-8, so they are converted; the names are plain ASCII and are not.
    return unittype_detail::KnownUnitType(type) ? Utf8ToCString(unittype_detail::kUnitTypes[type].symbol)
                                                : CString("?");
}

CString GetUnitPrefixText(UnitPrefix prefix)
{
    return unittype_detail::KnownPrefix(prefix) ? CString(unittype_detail::kUnitPrefixes[prefix].text) : CString();
}

CString GetUnitPrefixSymbol(UnitPrefix prefix)
{
    return unittype_detail::KnownPrefix(prefix) ? Utf8ToCString(unittype_detail::kUnitPrefixes[prefix].symbol)
                                                : CString();
}

CString UnitTypeName(UnitType type, bool useSurveyUnit)
{
    if (unittype_detail::IsSurveyUnitType(type))
        return useSurveyUnit ? CString(GetUnitName()) : CString("Survey Unit");
    if (type == 19)
        return useSurveyUnit ? AppendPerSecondName(CString(GetUnitName())) : CString("Units / Second");
    // Metres and feet are named by the library, not by the table, so the result can differ from
    // GetUnitTypeText.
    if (type == 0)
        return CString(GetUnitName(Units::kMeter));
    if (type == 1)
        return CString(GetUnitName(Units::kFoot));
    if (type == 26)
        return CString("   ");
    return GetUnitTypeText(type);
}

CString UnitTypeAbbr(UnitType type, bool useSurveyUnit)
{
    if (unittype_detail::IsSurveyUnitType(type))
        return useSurveyUnit ? CString(GetUnitAbbr()) : CString("su");
    if (type == 19)
        return useSurveyUnit ? AppendPerSecondAbbr(CString(GetUnitAbbr())) : CString("su/s");
    if (type == 0)
        return CString(GetUnitAbbr(Units::kMeter));
    if (type == 1)
        return CString(GetUnitAbbr(Units::kFoot));
    if (type == 26)
        return CString(" ");
    return GetUnitTypeSymbol(type);
}

CString UnitTypeRateName(UnitType type, bool useSurveyUnit)
{
    const CString name = UnitTypeName(type, useSurveyUnit);
    // UnitTypeName has already put the suffix on type 19, which counts as a speed, so it is not
    // added twice.
    return IsSpeedUnitType(type) ? name : AppendPerSecondName(name);
}

CString UnitTypeRateAbbr(UnitType type, bool useSurveyUnit)
{
    const CString abbr = UnitTypeAbbr(type, useSurveyUnit);
    return IsSpeedUnitType(type) ? abbr : AppendPerSecondAbbr(abbr);
}

namespace unittype_detail {

CString Compacted(CString text, bool compact)
{
    if (compact) {
        text.MakeLower();
        text.Remove(' ');
    }
    return text;
}

} // namespace unittype_detail

CString PrefixedUnitName(UnitPrefix prefix, UnitType type, bool compact)
{
    // Joined without a blank: prefix 9 with type 30 gives "KiloPascal", or "kilopascal" when
    // compact. Passing false keeps the current survey unit's name out of the text.
    return unittype_detail::Compacted(GetUnitPrefixText(prefix) + UnitTypeName(type, false), compact);
}

CString PrefixedUnitAbbr(UnitPrefix prefix, UnitType type, bool compact)
{
    return unittype_detail::Compacted(GetUnitPrefixSymbol(prefix) + UnitTypeAbbr(type, false), compact);
}

CString AppendPerSecondName(const CString& text)
{
    return text + " / Second";
}
CString AppendPerSecondAbbr(const CString& text)
{
    return text + "/s";
}
CString AppendSquaredName(const CString& text)
{
    return text + " Squared";
}
CString AppendSquaredAbbr(const CString& text)
{
    // The superscript goes through the code page like the table's symbols, so that both parts of
    // the text share one encoding.
    return text + Utf8ToCString("\xC2\xB2");
}
CString AppendCubedName(const CString& text)
{
    return text + " Cubed";
}
CString AppendCubedAbbr(const CString& text)
{
    return text + Utf8ToCString("\xC2\xB3");
}

CString Utf8ToCString(const std::string& text)
{
    return Utf8ToAnsi(text);
}
