#pragma once
// Display names of sonar manufacturers, models and data formats, and the few
// properties the suite derives from a format number. Constant tables; every
// name function gives "Unknown" for id 0 and "??" for an id it does not know.
#include <cstdint>
#include <string>
#include <vector>

// Never fail (beyond std::bad_alloc for the returned text).
std::string sonar_manufacturer_name(std::uint32_t manufacturer);
std::string sonar_model_name(std::uint32_t model);
std::string sonar_format_name(std::uint32_t format);

// 0 to 27, every number of the manufacturer range, named or not.
std::vector<std::int32_t> sonar_manufacturer_ids();
// The manufacturer's models in table order; empty for one without models.
std::vector<std::int32_t> sonar_models_of_manufacturer(std::int32_t manufacturer);

// The kind of data a format carries, 0 to 12: 1 bathymetry, 2 snippets and
// seabed images, 3 water column, 4 sidescan, 5 ping header, clock, runtime,
// 6 attitude, 7 position, 8 sub-bottom profiling, 9 current profiler and
// velocity log, 10 tracker and solution outputs, 11 KMALL MRZ, 12 Gemini and
// BlueView; 0 for unknown formats. Never fails.
std::int32_t sonar_format_category(std::uint32_t format);
// 2 for 10211 and 10215, 1 for 10303, 0 for every other format. Never fails.
std::int32_t sonar_format_water_column_kind(std::uint32_t format);
// Four flags; all false for formats without flags. Never fails.
void sonar_format_flags(std::uint32_t format, bool& first, bool& second, bool& third, bool& fourth);
