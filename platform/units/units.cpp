/*
 * Holds the process's current units in one mutex-guarded record and converts values with factors
 * from three constant tables. The setters validate their input first and then change the record
 * under the lock, so a refused call leaves it as it was. The getters copy the record under the
 * lock and work on the copy. Lengths and speeds are converted by way of metres, angles by way of
 * degrees, so one factor per unit is enough. The tables never change, so searching them needs no
 * lock.
 */
#include "platform/units/units.h"

#include <cmath>
#include <mutex>

namespace {

// One row of a unit table. Multiplying by the factor goes to the table's base unit and dividing
// comes back: 100 grads * 0.9 = 90 degrees, and 90 / 0.9 = 100.
struct UnitEntry {
    int code;
    const char* name;
    const char* shortName;
    const char* abbr;
    double factor;  // metres, degrees or metres per second in one unit
};

constexpr double kFootMeters = 0.3048;
// Kept as the defining ratio, so no digits are lost to a rounded literal.
constexpr double kUsFootMeters = 1200.0 / 3937.0;
constexpr double kKnotMetersPerSecond = 1852.0 / 3600.0;
constexpr double kKphMetersPerSecond = 1000.0 / 3600.0;
constexpr double kMphMetersPerSecond = 1609.344 / 3600.0;
// 180 / pi.
constexpr double kRadianDegrees = 57.29577951308232;

const UnitEntry kLengths[] = {
    {Units::kMeter, "Meters", "Meter", "m", 1.0},
    {Units::kFoot, "Feet", "Foot", "ft", kFootMeters},
    {Units::kUsSurveyFoot, "US Survey Feet", "US Foot", "ftUS", kUsFootMeters},
};

const UnitEntry kAngles[] = {
    {Units::kDegree, "Degrees", "Degree", "deg", 1.0},
    {Units::kGrad, "Grads", "Grad", "gon", 0.9},
    {Units::kRadian, "Radians", "Radian", "rad", kRadianDegrees},
    {Units::kArcMinute, "Arc Minutes", "Minute", "'", 1.0 / 60.0},
    {Units::kArcSecond, "Arc Seconds", "Second", "\"", 1.0 / 3600.0},
    {Units::kRevolution, "Revolutions", "Revolution", "rev", 360.0},
};

const UnitEntry kSpeeds[] = {
    {Units::kMeterPerSecond, "Meters per Second", "m/s", "m/s", 1.0},
    {Units::kMilePerHour, "Miles per Hour", "mph", "mph", kMphMetersPerSecond},
    {Units::kKilometerPerHour, "Kilometers per Hour", "km/h", "km/h", kKphMetersPerSecond},
    {Units::kKnot, "Knots", "Knot", "kn", kKnotMetersPerSecond},
};

// Taking the array by reference lets the compiler deduce each table's size. The result points into
// a static table, so it stays valid after the call; it is null when that table lacks the code.
template <std::size_t N>
const UnitEntry* Find(const UnitEntry (&table)[N], int code)
{
    for (const auto& entry : table)
        if (entry.code == code) return &entry;
    return nullptr;
}

// The search order matters: lengths come first, so the shared codes 1 and 2 give metre and foot,
// while 4 to 7 are found only among the angles.
const UnitEntry* FindAny(int code)
{
    if (const auto* e = Find(kLengths, code)) return e;
    if (const auto* e = Find(kAngles, code)) return e;
    return Find(kSpeeds, code);
}

// The initial values are also what ControlUnitDLL restores. The three names, the code and the
// factor describe one length unit and must change together.
struct CurrentUnits {
    int length = Units::kMeter;
    std::string name = "Meters";
    std::string shortName = "Meter";
    std::string abbr = "m";
    double metersPerUnit = 1.0;
    int angle = Units::kDegree;
    int speed = Units::kKnot;
};

std::mutex g_mutex;
CurrentUnits g_units;

// Copies the whole record, so the caller sees fields of one moment and computes without the lock.
// Don't call it, or a getter built on it, while holding g_mutex: std::mutex is not recursive.
CurrentUnits Snapshot()
{
    std::lock_guard lock(g_mutex);
    return g_units;
}

// The caller must hold g_mutex. Angle and speed stay as they are.
void SelectLength(const UnitEntry& entry)
{
    g_units.length = entry.code;
    g_units.name = entry.name;
    g_units.shortName = entry.shortName;
    g_units.abbr = entry.abbr;
    g_units.metersPerUnit = entry.factor;
}

double MetersPerUnit() { return Snapshot().metersPerUnit; }

}  // namespace

void ControlUnitDLL()
{
    std::lock_guard lock(g_mutex);
    g_units = CurrentUnits{};
}

bool SetUnit(int unitConstant)
{
    const auto* entry = Find(kLengths, unitConstant);
    if (!entry) return false;
    std::lock_guard lock(g_mutex);
    SelectLength(*entry);
    return true;
}

bool SetUnit(const char* name, double metersPerUnit, int mode)
{
    // The negated test also refuses NaN, for which "greater than" is false; a plain "<= 0.0" would
    // let it through.
    if (!(metersPerUnit > 0.0)) return false;
    const std::string given = name ? name : "";
    // This overload of GetUnitConstant reads only the tables, so it may run before the lock is
    // taken. An unmatched factor gives kUser, which has no row in kLengths, so entry is then null.
    const auto* entry = Find(kLengths, GetUnitConstant(metersPerUnit));
    std::lock_guard lock(g_mutex);
    if (entry) {
        SelectLength(*entry);
        // Only the names are replaced: the abbreviation and the factor stay those of the table,
        // even if the caller's factor differs in its last digits.
        if (mode != 0 && !given.empty()) g_units.name = g_units.shortName = given;
        return true;
    }
    g_units.length = Units::kUser;
    // A null or empty name gets a stock one, so a user unit always has something to show.
    g_units.name = g_units.shortName = given.empty() ? std::string("User Unit") : given;
    g_units.abbr = "su";
    g_units.metersPerUnit = metersPerUnit;
    return true;
}

bool SetAngUnit(int angleUnit)
{
    if (!Find(kAngles, angleUnit)) return false;
    std::lock_guard lock(g_mutex);
    g_units.angle = angleUnit;
    return true;
}

bool SetSpeedUnit(int speedUnit)
{
    if (!Find(kSpeeds, speedUnit)) return false;
    std::lock_guard lock(g_mutex);
    g_units.speed = speedUnit;
    return true;
}

int GetUnitConstant() { return Snapshot().length; }

int GetUnitConstant(double metersPerUnit)
{
    for (const auto& entry : kLengths)
        if (CompareConvToMeters(entry.factor, metersPerUnit)) return entry.code;
    return Units::kUser;
}

int GetAngUnit() { return Snapshot().angle; }
int GetSpeedUnit() { return Snapshot().speed; }

std::string GetUnitName() { return Snapshot().name; }
std::string GetUnitShort() { return Snapshot().shortName; }
std::string GetUnitAbbr() { return Snapshot().abbr; }

std::string GetUnitName(int unitConstant)
{
    const auto* entry = FindAny(unitConstant);
    return entry ? entry->name : "Unknown";
}

std::string GetUnitShort(int unitConstant)
{
    const auto* entry = FindAny(unitConstant);
    return entry ? entry->shortName : "Unknown";
}

std::string GetUnitAbbr(int unitConstant)
{
    const auto* entry = FindAny(unitConstant);
    return entry ? entry->abbr : "?";
}

std::string GetAngUnitAbbr()
{
    const auto* entry = Find(kAngles, GetAngUnit());
    return entry ? entry->abbr : "?";
}

double GetConvToMeters() { return MetersPerUnit(); }

double GetConvToMeters(int unitConstant)
{
    // Only lengths are searched, so a speed code such as 13 gives 0; check for that before
    // dividing by the result.
    const auto* entry = Find(kLengths, unitConstant);
    return entry ? entry->factor : 0.0;
}

// Relative: the international and the US survey foot differ by 2 ppm and must stay apart.
bool CompareConvToMeters(double a, double b)
{
    // The tolerance scales with the larger factor: for the two feet it is about 3e-13, while they
    // differ by about 6e-7. Two zeros compare equal.
    return std::fabs(a - b) <= 1e-12 * std::fmax(std::fabs(a), std::fabs(b));
}

double MetersToUnits(double meters) { return meters / MetersPerUnit(); }
double UnitsToMeters(double units) { return units * MetersPerUnit(); }
double FeetToUnits(double feet) { return MetersToUnits(feet * kFootMeters); }
double UnitsToFeet(double units) { return UnitsToMeters(units) / kFootMeters; }
// The factor already turns hours into seconds, so the length conversion finishes the job: with
// feet current, 3.6 km/h becomes 1 m/s and then about 3.28 feet per second.
double KphToUnits(double kph) { return MetersToUnits(kph * kKphMetersPerSecond); }
double UnitsToKph(double units) { return UnitsToMeters(units) / kKphMetersPerSecond; }
double MphToUnits(double mph) { return MetersToUnits(mph * kMphMetersPerSecond); }
double UnitsToMph(double units) { return UnitsToMeters(units) / kMphMetersPerSecond; }
double KnotsToUnits(double knots) { return MetersToUnits(knots * kKnotMetersPerSecond); }
double UnitsToKnots(double units) { return UnitsToMeters(units) / kKnotMetersPerSecond; }

double UnitsToSpeedUnits(double unitsPerSecond)
{
    // Find cannot return null here: the speed code starts as kKnot, and SetSpeedUnit stores only
    // codes found in kSpeeds.
    return UnitsToMeters(unitsPerSecond) / Find(kSpeeds, GetSpeedUnit())->factor;
}

double SpeedUnitsToUnits(double speed) { return MetersToUnits(speed * Find(kSpeeds, GetSpeedUnit())->factor); }

double AngUnitsToDegrees(double value, int angleUnit)
{
    const auto* entry = Find(kAngles, angleUnit);
    return entry ? value * entry->factor : value;
}

double DegreesToAngUnits(double degrees, int angleUnit)
{
    const auto* entry = Find(kAngles, angleUnit);
    return entry ? degrees / entry->factor : degrees;
}

double AngUnitsToRadians(double value, int angleUnit)
{
    // Radians return at once, which spares them the rounding of a trip through degrees.
    if (angleUnit == Units::kRadian) return value;
    // AngUnitsToDegrees hands an unknown code's value back unchanged, and the division below would
    // then alter it, so such codes must leave here.
    if (!Find(kAngles, angleUnit)) return value;
    return AngUnitsToDegrees(value, angleUnit) / kRadianDegrees;
}

double RadiansToAngUnits(double radians, int angleUnit)
{
    if (angleUnit == Units::kRadian) return radians;
    // The same guard in the other direction: without it an unknown code would get the value in
    // degrees.
    if (!Find(kAngles, angleUnit)) return radians;
    return DegreesToAngUnits(radians * kRadianDegrees, angleUnit);
}

double AngUnitsToDegrees(double value) { return AngUnitsToDegrees(value, GetAngUnit()); }
double DegreesToAngUnits(double degrees) { return DegreesToAngUnits(degrees, GetAngUnit()); }
