#pragma once
// Writes pieces of the geodesy library's objects as WKT nodes and text: the
// SPHEROID, PRIMEM, UNIT and AUTHORITY nodes and the numbers of PARAMETER
// values. Each build_ member fills a node and answers whether it made one
// (false leaves a partial node the caller drops); each write_ twin builds into
// a fresh node and prints it, compact or indented, or gives "" when the build
// answered false. Never throws for missing data; only a failed allocation
// escapes. One writer serves one thread at a time.
#include "geo2/wkt/wkt_object.h"

#include <cstdint>
#include <string>

namespace Vyk::geo2 {

class authority;
class datum_ellipsoid;
class datum_meridian;
class unit_of_measure;

class wkt_writer
{
public:
    // Precision 3, compact. Option 1 writes SPHEROID and PRIMEM values in
    // their own units, followed by their UNIT node.
    explicit wkt_writer(std::int32_t option = 0) : option_(option) {}

    // Extra decimals of the balanced and unit-based number policies; a
    // negative value is ignored.
    void set_precision(std::int32_t extra_decimals)
    {
        if (extra_decimals >= 0)
            precision_ = extra_decimals;
    }
    std::int32_t get_precision() const { return precision_; }
    void set_indented(bool indented) { indented_ = indented; }
    bool is_indented() const { return indented_; }
    void reset_format()
    {
        precision_ = 3;
        indented_ = false;
    }
    std::int32_t option() const { return option_; }

    // AUTHORITY["name","code"]; false for a code of 0 or less or an empty name.
    bool build_authority(const authority& citation, wkt_object& node) const;
    // SPHEROID[name,a,1/f(,UNIT)(,AUTHORITY)]: a in metres with 4 decimals (in
    // its own unit with 6 when the option is on), 1/f with 10 (0 for a
    // sphere), trailing zeros removed. Always true.
    bool build_ellipsoid(const datum_ellipsoid& ellipsoid, wkt_object& node) const;
    // PRIMEM[name,longitude(,UNIT)(,AUTHORITY)]: degrees with the balanced
    // policy (radians over its unit's factor with 8 decimals when the option
    // is on). Always true.
    bool build_prime_meridian(const datum_meridian& meridian, wkt_object& node) const;
    // UNIT[name,factor(,AUTHORITY)]: "metre" written "meter", an empty name
    // "***UNKNOWN NAME***", the factor with 16 decimals. False for an unnamed
    // unit whose factor is exactly 1.
    bool build_unit(const unit_of_measure& unit, wkt_object& node) const;

    std::string write_ellipsoid(const datum_ellipsoid& ellipsoid) const;
    std::string write_prime_meridian(const datum_meridian& meridian) const;
    std::string write_unit(const unit_of_measure& unit) const;

    // wkt::format_number(number, fixed digits, precision); -1 digits for the
    // balanced policy.
    std::string format_number(double number, std::int32_t fixed_digits = -1) const;

private:
    std::string text_of(const wkt_object& node, bool built) const;

    std::int32_t precision_ = 3;
    bool indented_ = false;
    std::int32_t option_ = 0;
};

} // namespace Vyk::geo2
