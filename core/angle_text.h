#pragma once
// Geographic angles as text in the fifteen numbered angle formats (0 to 14)
// and back, conversions between decimal degrees, degree-minute-second records
// and radians, fixed-layout position texts and range checks.
#include "platform/mfc/cstring.h"

namespace Vyk {
class IListSink;
}

#include <cstdint>

// Degrees, minutes and seconds of a magnitude; the sign lives in the letter
// ("S", "W", "s" and "w" are negative).
struct DmsAngle {
    std::int32_t degrees;
    std::int32_t minutes;
    float seconds;
    char hemisphere;
};

inline constexpr double kDegreesToRadians = 0.017453292519943295;
// The largest magnitude an angle text may hold. Parsers refuse more (and NaN);
// formatters of a double give an empty text for it, and the splits into
// degrees, minutes and seconds give a zero record with the letter.
inline constexpr double kMaxAngleDegrees = 360.0;
bool IsAngleInTextRange(double degrees);
// The float nearest 59.999995: the carry threshold of five decimals of seconds.
inline constexpr float kDefaultCarryThreshold = 59.999995f;

// The pattern name, input mask and printf format of a format type; empty above 14.
CString GetAngleFormatName(int type, bool latitude, bool precise);
// Empties the list and adds the longitude pattern names of the format types
// 5, 0, 6, 1, 7, 2, each with its type as item data; 5, 6 and 7 only from
// level 1, the precise names from level 2. A null list: nothing.
void FillPositionFormatCombo(Vyk::IListSink* list, int level);
CString GetAngleFormatMask(int type, bool latitude, bool precise);
CString GetAngleFormatString(int type, bool latitude, bool precise);

// Signed degrees in a format type; seconds that would show as 60 carry.
CString FormatAngle(int type, double degrees, bool latitude, bool precise);
CString FormatDms(int type, const DmsAngle& angle, bool latitude, bool precise);
// FormatDms with the latitude taken from the record's letter (N or S).
CString FormatDmsAuto(int type, const DmsAngle& angle, bool precise);

// Splits |degrees| into the record, carrying seconds at or above the threshold;
// returns the letter ("S"/"W" for negative values and NaN).
char DegreesToDms(double degrees, bool latitude, DmsAngle& angle, float threshold);
// The twin with the flag the other way round and NaN counting as positive.
DmsAngle DegreesToDmsRecord(double degrees, bool longitude, DmsAngle& angle);
// The split without any carry.
char DegreesToDmsParts(double degrees, bool latitude, int& d, int& m, float& s, char& letter);
double DmsToDegrees(const DmsAngle& angle);
double DmsRecordToDegrees(const DmsAngle& angle);
double DmsPartsToDegrees(int degrees, int minutes, float seconds, char letter);
double DmsToRadians(const DmsAngle& angle);
// sign "-", "S", "W", "s" or "w" makes the result negative.
double DmsPartsToRadians(double degrees, double minutes, double seconds, char sign);

// "d", "d;m.m" or "d;m;s.s", an optional leading "-" and trailing N/S/E/W;
// false beyond kMaxAngleDegrees.
bool ParseAngle(const CString& text, double& degrees);
bool ParseAngleToDms(const CString& text, DmsAngle& angle, bool latitude);
// Up to three numbers anywhere in the text and the first sign or hemisphere
// letter; NaN beyond kMaxAngleDegrees.
double DmsTextToDegrees(const char* text);
double DmsTextToRadians(const char* text);
// "deg[ min]" with a hemisphere letter or "-"; range-checked.
bool ParseLatitudeText(const CString& text, double& degrees);
bool ParseLongitudeText(const CString& text, double& degrees);

// "dd mm.mmmm N" and "ddd mm.mmmm E": no carry, minutes may show as 60.
CString FormatLatitudeDm(double degrees, int decimals);
CString FormatLongitudeDm(double degrees, int decimals);
CString FormatPositionDm(double latitude, double longitude, int decimals);
// "dd;mm;ss.sssN" with carry.
CString FormatDmsText(double degrees, int decimals, bool latitude);

bool IsValidLatitudeDms(const DmsAngle& angle);
bool IsValidLongitudeDms(const DmsAngle& angle);
// Bounds tests only: a NaN passes.
bool IsValidLatitude(double degrees);
bool IsValidLongitude(double degrees);
