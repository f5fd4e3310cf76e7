#pragma once
// Defaults per observation type (a-priori standard deviation, time-outs,
// usual unit type) and unit changes of observation and node definitions.
// Records are the stored byte arrays (observation 240, node 128 bytes).
// Nothing here fails unless said.
#include "projdb/unit_types.h"

#include <cstdint>

// Propagation velocity (m/s) assumed for ranges measured as travel times.
inline constexpr double kDefaultSoundVelocity = 1485.0;

// In the base unit of the type's kind (metres, degrees, bar); 999 for -1.
float GetDefaultStdDev(int observationType);
// The default in a unit type; velocity in survey units per second, 0 for
// none (then 1485 m/s).
float GetDefaultStdDevInUnit(int observationType, UnitType unit, double velocity);
// Seconds; 10 outside 0 to 114.
int GetDefaultObservationTimeout(int observationType);
// Always 0.
int GetDefaultSecondTimeout(int observationType);
// The usual unit type of values of the type; -1 for none.
UnitType GetObservationUnitType(int observationType);

// Fills, in place, a zero scale (the unit factor) and reference node (the
// from-node) and, with fillStdDev, a standard deviation of 0 or below. False
// only for null.
bool CompleteObservationDefaults(std::uint8_t* obs, bool fillStdDev);
// Factor from raw values to base units (with toMetres: to metres; with
// toRadians: angles to radians).
double GetObservationScale(const std::uint8_t* obs, bool toMetres, bool toRadians);
// Copies the 240 bytes, then changes the copy's unit type with every
// unit-bearing field scaled (not for types 89 and 110). Returns destination.
std::uint8_t* CopyObservationDefWithUnit(std::uint8_t* destination, const std::uint8_t* source, UnitType unit);
// Gives an older node its unit fields (byte 73 0: 1, 25, 2 at 73-75). False
// only for null.
bool UpgradeNodeUnitFields(std::uint8_t* node);
// Copies the 128 bytes, then changes the copy's unit type with the position
// (the first two only when projected) and the three floats scaled. Returns
// destination.
std::uint8_t* CopyNodeDefWithUnit(std::uint8_t* destination, const std::uint8_t* source, UnitType unit);
// The node's position in survey units, or in a given unit type.
void GetNodePositionInSurveyUnits(double* out, const std::uint8_t* node);
void GetNodePositionInUnit(double* out, const std::uint8_t* node, UnitType unit, UnitType angleType);
