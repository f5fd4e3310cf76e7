#pragma once
// Sexagesimal angles of the geodesy library: the split of an angle in decimal
// degrees into whole and decimal degrees, minutes and seconds, its rounding
// with carry, the degree-minute-second texts of a position, and the packed
// notations of survey data (52 deg 30 min 15.5 s as D.MMSSsss 52.30155 or
// DDDMMSS.sss 523015.5). Not the project database's angle records
// (core/angle_text.h), which follow other rules. Nothing here fails.
#include <cstdint>
#include <string>

namespace Vyk::geo2 {

// The last field a text prints with its decimals.
inline constexpr int dms_last_degrees = 1;
inline constexpr int dms_last_minutes = 2;
inline constexpr int dms_last_seconds = 3;

struct dms_angle {
    // Splits |degrees|; degrees may exceed 359. An angle that is NaN, infinite
    // or not below 2^32 degrees (whose whole degrees do not fit the field)
    // gives all fields 0 and negative false.
    explicit dms_angle(double angle_degrees = 0.0);

    // Rounds the decimal fields to the decimals, carrying seconds into minutes
    // and minutes into degrees (360 becomes 0), and sets the whole field of the
    // last field (dms_last_degrees, _minutes, _seconds) to the rounded value.
    void round(int decimals, int last_field);
    // Lowers each decimal field above half a unit of the last decimal by that
    // half, so that printing with the decimals cuts instead of rounding up.
    void trim(int decimals);

    std::uint32_t degrees = 0;     // whole degrees of the absolute value
    double decimal_degrees = 0.0;  // the absolute value in degrees
    std::uint32_t minutes = 0;     // whole minutes
    double decimal_minutes = 0.0;  // minutes with their fraction (below 60)
    std::uint32_t seconds = 0;     // whole seconds
    double decimal_seconds = 0.0;  // seconds with their fraction (below 60)
    bool negative = false;         // the angle is below -1e-10
};

struct dms_position {
    dms_position(double longitude_degrees, double latitude_degrees)
        : longitude(longitude_degrees), latitude(latitude_degrees)
    {
    }
    // From a point whose x is the longitude and y the latitude, in degrees.
    template <class Point>
        requires requires(const Point& p) {
            double(p.x);
            double(p.y);
        }
    explicit dms_position(const Point& point) : dms_position(double(point.x), double(point.y))
    {
    }

    // Copies with both angles rounded (dms_angle::round) or trimmed (dms_angle::trim).
    dms_position rounded(int decimals, int last_field) const;
    dms_position trimmed(int decimals) const;

    // The position as text, neither rounded nor trimmed here: whole degrees
    // right-aligned in 3 characters, the degree sign, minutes in 2 digits, an
    // apostrophe, seconds with 3 decimals in 6 characters, a double quote and
    // the hemisphere letter (N/S, E/W); one space between the angles.
    // Latitude first (" 52 deg 30'00.000"N   4 deg 15'00.000"E") or longitude
    // first. Narrow texts are UTF-8, wide texts UTF-16 with the same characters.
    // Throws std::bad_alloc when memory runs out.
    std::string text_lat_lon() const;
    std::string text_lon_lat() const;
    std::u16string wtext_lat_lon() const;
    std::u16string wtext_lon_lat() const;

    dms_angle longitude;
    dms_angle latitude;
};

// Packed notations to decimal degrees; negative for negative input. The
// integer parts keep the sign (toward zero).
// D.MMSSsss. The minute digits are those the decimal notation shows: when 100x
// lies less than 1e-9 short of the next whole number away from zero (17.4 * 100
// is 1739.9999999999998), that whole number counts.
double dms_to_degrees(double packed);
// DDDMMSS.sss
double packed_dms_to_degrees(double packed);
// D.MMmmm
double dm_to_degrees(double packed);
// DDDMM.mmm
double packed_dm_to_degrees(double packed);

// Decimal degrees to the packed notations, rounded with the decimals of the
// seconds (dms) or minutes (dm), with carry (359.99999999 gives 0).
double degrees_to_dms(double degrees, int decimals);
double degrees_to_packed_dms(double degrees, int decimals);
double degrees_to_dm(double degrees, int decimals);
double degrees_to_packed_dm(double degrees, int decimals);

} // namespace Vyk::geo2
