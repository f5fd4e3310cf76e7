#pragma once
// Points as they travel through the operation network: a triple of doubles
// with the CRS it belongs to, a coordinate kind word saying what the numbers
// are and in which units, value flags and the closeness tolerance of the kind.
#include "geo2/operations/point3.h"

#include <cstdint>
#include <string>

namespace Vyk::geo2 {

// The coordinate kind word: low byte what the coordinates are, high byte the
// units they are written in; bits combine. 0xFFFF matches any kind.
namespace coordinate_kind {
inline constexpr std::uint16_t geocentric = 0x0001;
inline constexpr std::uint16_t geographic = 0x0002; // x longitude, y latitude
inline constexpr std::uint16_t projected = 0x0004;  // x easting, y northing
inline constexpr std::uint16_t engineering = 0x0008;
inline constexpr std::uint16_t ellipsoidal_height = 0x0010;
inline constexpr std::uint16_t gravity_height = 0x0020;
inline constexpr std::uint16_t radians = 0x0100;
inline constexpr std::uint16_t degrees = 0x0200;
inline constexpr std::uint16_t grads = 0x0400;
inline constexpr std::uint16_t crs_angle_unit = 0x0800;
inline constexpr std::uint16_t metres = 0x1000;
inline constexpr std::uint16_t international_feet = 0x2000;
inline constexpr std::uint16_t us_survey_feet = 0x4000;
inline constexpr std::uint16_t crs_length_unit = 0x8000;
inline constexpr std::uint16_t any = 0xFFFF;

inline constexpr std::uint16_t angle_unit_mask = 0x0F00;
inline constexpr std::uint16_t length_unit_mask = 0xF000;
inline constexpr std::uint16_t plane_mask = 0x000C;
inline constexpr std::uint16_t height_mask = 0x0030;
// What a conversion inside one datum may add or remove.
inline constexpr std::uint16_t conversion_mask = 0x003C;

// The kinds the operations compute in (radians and metres).
inline constexpr std::uint16_t geographic_3d = 274;    // 0x0112
inline constexpr std::uint16_t geocentric_metres = 4113; // 0x1011
inline constexpr std::uint16_t projected_3d = 4116;    // 0x1014
inline constexpr std::uint16_t engineering_3d = 4120;  // 0x1018
} // namespace coordinate_kind

// Factors from a written unit to radians or metres (multiply). The CRS's own
// units (0x0800, 0x8000) have the factors of the coordinate manager's unit.
namespace unit_factor {
inline constexpr double radian = 1.0;
inline constexpr double degree = 0.017453292519943295;
inline constexpr double grad = 0.015707963267948967;
inline constexpr double metre = 1.0;
inline constexpr double international_foot = 0.3048;
inline constexpr double us_survey_foot = 0.304800609601219;
} // namespace unit_factor

inline constexpr double degrees_per_radian = 57.29577951308232;

// 0.1 mm as a length, and on a sphere of radius 6371007 m in radians and degrees.
namespace default_tolerance {
inline constexpr double length = 0.0001;
inline constexpr double radians = 1.5696105811844188e-11;
inline constexpr double degrees = 8.993206178094346e-10;
} // namespace default_tolerance

// The tolerance of a kind word: metres first, then radians, then degrees, else
// the length tolerance. Never fails.
constexpr double kind_tolerance(std::uint16_t kind)
{
    if (kind & coordinate_kind::metres)
        return default_tolerance::length;
    if (kind & coordinate_kind::radians)
        return default_tolerance::radians;
    if (kind & coordinate_kind::degrees)
        return default_tolerance::degrees;
    return default_tolerance::length;
}

// Two kind words agree when they are equal or either is the wildcard.
constexpr bool kinds_agree(std::uint16_t a, std::uint16_t b)
{
    return a == b || a == coordinate_kind::any || b == coordinate_kind::any;
}

// A point with its CRS (name and/or id), kind word, value flags and tolerance.
// None of the members fails; none but the name copies allocate.
class position_item
{
public:
    position_item() = default;
    position_item(const std::string& name, std::uint16_t kind);
    position_item(const std::string& name, std::uint16_t kind, const point3& point);
    position_item(const std::string& name, std::int32_t id, std::uint16_t kind);
    position_item(const std::string& name, std::int32_t id, std::uint16_t kind, const point3& point);
    position_item(const std::string& name, std::int32_t id, std::uint16_t kind, const point3& point,
                  const point3& aux);
    position_item(const position_item&) = default;
    position_item(position_item&&) = default;
    position_item& operator=(const position_item&) = default;
    position_item& operator=(position_item&&) = default;
    virtual ~position_item() = default;

    // The five constructor forms on an existing record: the value is cleared
    // first; the name-and-kind form keeps crs_id.
    void assign(const std::string& name, std::uint16_t kind);
    void assign(const std::string& name, std::uint16_t kind, const point3& point);
    void assign(const std::string& name, std::uint16_t kind, std::int32_t id);
    void assign(const std::string& name, std::uint16_t kind, std::int32_t id, const point3& point);
    void assign(const std::string& name, std::uint16_t kind, std::int32_t id, const point3& point,
                const point3& aux);
    void swap(position_item& other) noexcept;

    // Every field but the name; the point's path through a route copies no text.
    void copy_coordinates(const position_item& other);
    // x, y, z = 0 and no value; the rest stays.
    void clear_value();
    // No id, kind 0, tolerance 0, no value; the name and the auxiliary triple stay.
    void clear();
    void set_kind(std::uint16_t new_kind);
    // Stores x, y, z and marks the record as holding a value (flags | 0x000F).
    void set_point(const point3& point);

    point3 point() const { return {x, y, z}; }
    // Flags 1..255; 0 and 256 and above (a failed value) hold none.
    bool has_value() const { return value_flags != 0 && value_flags < 256; }

    bool same_crs(const position_item& other) const;
    bool matches_name(const std::string& name, std::uint16_t kind) const;
    bool matches_id(std::int32_t id, std::uint16_t kind) const;
    bool same_reference(const position_item& other) const;
    bool has_name(const std::string& name) const { return crs_name == name; }
    bool has_id(std::int32_t id) const { return crs_id == id; }
    // Each coordinate strictly closer than the tolerance.
    bool same_point(const point3& point) const;
    // The same with the tolerance multiplied by factor when factor exceeds 1.
    bool same_point_scaled(const point3& point, double factor) const;

    // Between radians and degrees only; true when the unit byte afterwards
    // equals the asked one.
    bool convert_angle_unit(std::uint16_t unit);
    // "(x,y,z)" with 15 decimals each.
    std::string to_text() const;

    std::string crs_name;
    std::int32_t crs_id = -1;
    std::uint16_t kind = 0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double aux_x = 0.0;
    double aux_y = 0.0;
    double aux_z = 0.0;
    std::uint16_t value_flags = 0;
    double tolerance = 0.0;
};

// The input and output a coordinate manager is asked to join. Unit words hold
// the angle and length nibbles of a kind word; 0 means radians and metres.
struct endpoint_pair {
    position_item source;
    position_item target;
    std::uint16_t source_units = 0;
    std::uint16_t target_units = 0;

    // Both ids 0 and both unit words 0.
    bool is_identity() const
    {
        return source.crs_id == 0 && target.crs_id == 0 && source_units == 0 && target_units == 0;
    }
};

} // namespace Vyk::geo2
