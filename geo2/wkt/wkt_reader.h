#pragma once
// The WKT reader object and its PARAM_MT value lists: the records of a
// Helmert-family, time-dependent or polynomial PARAM_MT go into plain bundles
// that the transformation readers build from. The readers write only what a
// record names; the caller sets the defaults.
#include "geo2/items/area_of_use.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/wkt/wkt_support.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Vyk::geo2 {

enum class wkt_metadata_type : std::int32_t { project = 0, positioning_system = 1, fixed_node = 2 };

struct wkt_metadata
{
    std::string name;
    std::string source;
    std::int32_t code = 0;
    std::string timestamp;
    degree_area_of_use area;
    double version = 2.0;
    double epoch = 0.0;
    std::string comment;
    wkt_metadata_type type = wkt_metadata_type::project;
};

// Values of the Helmert family.
struct matrix_values
{
    std::array<double, 3> translation{};
    unit_of_measure linear_unit;
    std::array<double, 3> rotation{};
    unit_of_measure angular_unit;
    std::array<double, 3> pivot{};
    double scale_difference = 0.0;
    unit_of_measure scale_unit;
    // Highest group seen: 0 none, 1 translations, 2 rotations or scale, 3 pivot.
    std::uint32_t parameter_level = 0;
    // 0 exact, 1 small angles with a full scale factor, 2 linearised.
    std::int32_t rotation_form = 0;
};

struct matrix_rates
{
    std::array<double, 3> translation_rate{};
    unit_of_measure rate_linear_unit;
    std::array<double, 3> rotation_rate{};
    unit_of_measure rate_angular_unit;
    double scale_rate = 0.0;
    unit_of_measure rate_scale_unit;
};

struct poly_values
{
    std::array<double, 3> offset{};
    unit_of_measure offset_unit;
    std::int32_t dimension = 0;
    // n x n each; element [i * n + j] is the coefficient of u^i v^j.
    std::vector<double> a_coefficients;
    std::vector<double> b_coefficients;
    double source_factor = 0.0;
    double target_factor = 0.0;
};

class wkt_reader
{
public:
    // The largest "dim" accepted; larger sizes come only from damaged or
    // hostile texts and would ask for gigabytes.
    static constexpr std::int32_t max_poly_dimension = 64;

    wkt_reader() = default;

    // True when the record was a Helmert value and was stored; false for
    // "matrix" (which sets the rotation form) and for other names.
    bool read_matrix_values(const wkt_parameter& record, matrix_values& values);
    bool read_matrix_rates(const wkt_parameter& record, matrix_rates& rates);
    bool read_matrix_epochs(const wkt_parameter& record, double& reference_epoch, double& transformation_epoch);
    void read_poly_values(const wkt_parameter& record, poly_values& values);
    // One coefficient named by the record, into an n x n array. False when the
    // name gives a place outside the array (the caller warns).
    bool read_poly_coefficient(const wkt_parameter& record, std::int32_t n, std::vector<double>& coefficients);

    std::string messages;
    wkt_metadata metadata;
    bool skip_metadata = false;
    std::int32_t item_units_seen = 0;
    std::int32_t towgs84_position_vector = 1;
};

} // namespace Vyk::geo2
