#pragma once
// The unit library: the process's current length, angle and speed units and
// the conversions between them and fixed units. Unit codes are the library's
// own numbers, which callers store in records and settings:
//   lengths  1 metre, 2 international foot, 3 US survey foot, 0 a unit set by
//            name and factor that matches none of these;
//   angles   1 degree, 2 grad, 4 radian, 5 arc minute, 6 arc second, 7 revolution;
//   speeds   10 metre per second, 11 mile per hour, 12 kilometre per hour, 13 knot;
//   14 marks a unit the library does not know.
// The current units are process-wide and guarded, so any thread may ask.
#include <string>

namespace Units {
constexpr int kUser = 0;
constexpr int kMeter = 1;
constexpr int kFoot = 2;
constexpr int kUsSurveyFoot = 3;
constexpr int kDegree = 1;
constexpr int kGrad = 2;
constexpr int kRadian = 4;
constexpr int kArcMinute = 5;
constexpr int kArcSecond = 6;
constexpr int kRevolution = 7;
constexpr int kMeterPerSecond = 10;
constexpr int kMilePerHour = 11;
constexpr int kKilometerPerHour = 12;
constexpr int kKnot = 13;
constexpr int kUnknown = 14;
}  // namespace Units

// Back to metres, degrees and knots.
void ControlUnitDLL();

// Makes a known length unit current; false (and nothing changed) for any other code.
bool SetUnit(int unitConstant);
// Makes the unit of that metre factor current. A factor of a known unit
// selects it; mode 0 then keeps the library's name, any other mode the given
// one. Any other positive factor becomes a user unit with the given name.
// False for a factor of 0 or less.
bool SetUnit(const char* name, double metersPerUnit, int mode);
bool SetAngUnit(int angleUnit);
bool SetSpeedUnit(int speedUnit);

int GetUnitConstant();
// The code of the length unit of that metre factor, kUser when none matches.
int GetUnitConstant(double metersPerUnit);
int GetAngUnit();
int GetSpeedUnit();

// Names of the current length unit, or of a given unit code (length, angle
// or speed); "Unknown" and "?" for a code the library does not know.
std::string GetUnitName();
std::string GetUnitName(int unitConstant);
std::string GetUnitShort();
std::string GetUnitShort(int unitConstant);
std::string GetUnitAbbr();
std::string GetUnitAbbr(int unitConstant);
// The abbreviation of the current angle unit ("deg", "gon", ...): the codes
// of angles and lengths overlap, so GetUnitAbbr cannot name angles 1 and 2.
std::string GetAngUnitAbbr();

// Metres in one current length unit, or in one unit of a length code (0 for
// a code that is not a length).
double GetConvToMeters();
double GetConvToMeters(int unitConstant);
// Whether two metre factors denote the same unit.
bool CompareConvToMeters(double a, double b);

// Lengths between a fixed unit and the current one.
double MetersToUnits(double meters);
double UnitsToMeters(double units);
double FeetToUnits(double feet);
double UnitsToFeet(double units);
// Speeds between a fixed unit and current length units per second.
double KphToUnits(double kph);
double UnitsToKph(double units);
double MphToUnits(double mph);
double UnitsToMph(double units);
double KnotsToUnits(double knots);
double UnitsToKnots(double units);
// Speeds between current length units per second and the current speed unit.
double UnitsToSpeedUnits(double unitsPerSecond);
double SpeedUnitsToUnits(double speed);

// Angles between an angle code (or the current angle unit) and degrees or
// radians; an unknown code leaves the value unchanged.
double AngUnitsToDegrees(double value, int angleUnit);
double DegreesToAngUnits(double degrees, int angleUnit);
double AngUnitsToRadians(double value, int angleUnit);
double RadiansToAngUnits(double radians, int angleUnit);
double AngUnitsToDegrees(double value);
double DegreesToAngUnits(double degrees);
