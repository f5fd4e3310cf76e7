#pragma once
// The WKT reader object and its PARAM_MT value lists: the records of a
// Helmert-family, time-dependent or polynomial PARAM_MT go into plain bundles
// that the transformation readers build from. The readers write only what a
// record names; the caller sets the defaults.
#include "geo2/items/area_of_use.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_support.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vyk::geo2 {

class coordinate_manager;
class datum_ellipsoid;
class datum_meridian;
class engineering_grid;
class geodetic_datum;
class map_projection;
class shift_grid;
class transform_manager;
class transformation;
class transformation_definition;
class transformation_matrix;
class transformation_matrix_epoch;
class transformation_polynomial;
class vertical_datum;
class grid_model_parameters;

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

    // Entry points. None lets an exception out but std::bad_alloc: a number
    // that a strict conversion refuses, or a build that fails, gives false
    // with a message (see read).
    bool read_text_into(const std::string& text, transform_manager& target, bool build);
    bool read_node_into(const wkt_object& root, transform_manager& target, bool build);
    bool read_text(const std::string& text, coordinate_manager& manager, bool build);
    bool read(const wkt_object& root, coordinate_manager& manager, bool build);

    // CRS nodes. The datum name is the one read shares among root children.
    bool read_fitted_cs(const wkt_object& node, std::string& datum_name, coordinate_manager& manager);
    bool read_compound_cs(const wkt_object& node, std::string& datum_name, coordinate_manager& manager);
    bool read_compound_cs(const std::string& text, std::string& datum_name, coordinate_manager& manager);
    bool read_projected_cs(const wkt_object& node, std::string& datum_name, coordinate_manager& manager);
    bool read_projected_cs(const std::string& text, std::string& datum_name, coordinate_manager& manager);
    // A GEOCCS: its datum as a GEOGCS's, its UNIT the manager's linear unit.
    bool add_geocentric_cs(const wkt_object& node, std::string& datum_name, coordinate_manager& manager);
    bool add_geographic_cs(const wkt_object& node, std::string& datum_name, coordinate_manager& manager,
                           unit_of_measure& angular_unit);
    bool add_vertical_cs(const wkt_object& node, const std::string& datum_name, coordinate_manager& manager);
    bool add_vertical_cs(const std::string& text, const std::string& datum_name, coordinate_manager& manager);
    std::unique_ptr<map_projection> read_projection(const datum_ellipsoid& ellipsoid,
                                                    const unit_of_measure& angular_unit,
                                                    const std::vector<wkt_object>& children);
    std::unique_ptr<map_projection> read_map_projection(const datum_ellipsoid& ellipsoid, const std::string& name,
                                                        const wkt_parameter_list& parameters,
                                                        const unit_of_measure& angular_unit,
                                                        const unit_of_measure& linear_unit,
                                                        const unit_of_measure& scale_unit);

    // Geographic CRS bodies.
    bool read_geographic_cs(const wkt_object& node, geodetic_datum& datum, unit_of_measure& angular_unit,
                            std::unique_ptr<transformation>& wgs84_link);
    bool read_datum(const wkt_object& node, geodetic_datum& datum, std::unique_ptr<transformation>& wgs84_link);
    bool read_ellipsoid(const wkt_object& node, datum_ellipsoid& ellipsoid);
    bool read_prime_meridian(const wkt_object& node, datum_meridian& meridian);
    bool read_towgs84(const wkt_object& node, std::unique_ptr<transformation>& matrix);
    bool read_authorized_definition(const std::string& keyword, const std::string& authority_name, std::int32_t code,
                                    const std::vector<std::string>& texts, wkt_object& found);
    bool read_ellipsoid_by_authority(const std::vector<std::string>& texts, const std::string& authority_name,
                                     std::int32_t code, datum_ellipsoid& ellipsoid);
    bool read_prime_meridian_by_authority(const std::vector<std::string>& texts, const std::string& authority_name,
                                          std::int32_t code, datum_meridian& meridian);

    // Datum transformations.
    bool read_transformation(const wkt_object& node, transformation_definition& definition,
                             coordinate_manager* manager);
    bool read_datum_transformation(const wkt_object& node, std::unique_ptr<transformation>& result,
                                   const geodetic_datum& source, const geodetic_datum& target,
                                   const authority& citation);
    std::unique_ptr<transformation_matrix> read_parameterized_transformation(const wkt_parameter_list& parameters,
                                                                             const std::string& method,
                                                                             const authority& citation);
    std::unique_ptr<transformation_matrix>
    read_parameterized_transformation(const wkt_object& node, const std::string& method, const authority& citation);
    std::unique_ptr<transformation_matrix_epoch>
    read_time_dependent_transformation(const wkt_parameter_list& parameters, const std::string& method);
    bool read_time_dependent_transformation(const wkt_object& node, const std::string& method,
                                            std::unique_ptr<transformation>& result);
    std::unique_ptr<transformation_matrix_epoch> read_time_specific_transformation(const wkt_parameter_list& parameters,
                                                                                   const std::string& method);
    bool read_time_specific_transformation(const wkt_object& node, const std::string& method,
                                           std::unique_ptr<transformation>& result);
    bool read_polynomial_transformation(const wkt_object& node, std::unique_ptr<transformation>& result,
                                        const authority& citation);

    // Vertical CRSs, transformations and models.
    bool read_vertical_cs(const wkt_object& node, vertical_datum& datum);
    bool read_vertical_transformation(const wkt_object& node, vertical_datum& datum, coordinate_manager& manager);
    bool read_vertical_transformation(const std::string& text, vertical_datum& datum, coordinate_manager& manager);
    bool read_vertical_model(const wkt_object& node, const std::string& horizontal_name, std::int32_t horizontal_index,
                             vertical_datum& datum, coordinate_manager& manager);
    // The parameters, model kind (11 or 12) and reference datum name. A
    // "data_mask" that is no number throws std::invalid_argument or
    // std::out_of_range (read catches them).
    void read_geoid_model(const wkt_object& node, grid_model_parameters& parameters, std::int32_t& model_kind,
                          std::string& datum_name);

    // Grid shifts, engineering grids, correction grids.
    bool read_nadcon_shift(const wkt_parameter_list& parameters, std::unique_ptr<transformation>& result,
                           const authority& citation);
    bool read_ntv2_shift(const wkt_parameter_list& parameters, std::unique_ptr<transformation>& result,
                         const authority& citation);
    bool read_grid_shift(const wkt_object& node, std::unique_ptr<transformation>& result);
    bool read_engineering_grid(const wkt_object& node, engineering_grid& grid);
    bool find_correction_grid(const std::vector<wkt_object>& children, shift_grid& grid, bool& present);
    bool read_correction_grid(const wkt_object& node, shift_grid& grid);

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

namespace wkt {

// The first METADATA node, depth first, into the record; false (the record
// untouched) when there is none.
bool read_metadata(const const_wkt_object_interface& node, wkt_metadata& metadata);
bool read_metadata_text(const std::string& text, wkt_metadata& metadata);

// A vertical model PARAMETER name to its grid model parameter id; -1.
std::int32_t grid_model_parameter_id(const std::string& name);

} // namespace wkt
} // namespace Vyk::geo2
