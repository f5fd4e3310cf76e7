#pragma once
// The georeference object of a container (object 15000): the box of the
// data and the definition of its coordinate reference system.
#include "server_results/grid5/grid_types.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Vyk {

inline constexpr int georef_object_id = 15000;
inline constexpr int georef_record_version = 2;
inline constexpr std::size_t georef_fixed_size = 158;

class GeorefRecord
{
public:
    Grid5::grid_interval x;
    Grid5::grid_interval y;
    Grid5::grid_interval z;
    std::string crsText; // definition of the coordinate reference system
    std::string secondText; // not stored
    std::array<double, 4> four{};
    std::array<double, 3> three{};
    std::uint8_t byte1 = 0;
    std::uint8_t byte2 = 0;

    // Payload bytes of version 2 (158 + text length). Never fails.
    std::vector<std::uint8_t> Write() const;
    // Reads a payload of version 0, 1 or 2; the text is kept as stored.
    // Returns false (record unchanged) for another version, a payload
    // shorter than 158 bytes or a text length beyond the payload. Never
    // throws.
    bool Read(const std::uint8_t* payload, std::size_t size, int version);
    std::int64_t Size() const { return static_cast<std::int64_t>(georef_fixed_size + crsText.size()); }
};

} // namespace Vyk
