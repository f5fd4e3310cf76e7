#pragma once
// Writes the geodesy library's objects as WKT nodes and text: a whole
// coordinate manager (its geodetic CRSs, datum transformations, vertical
// models and a METADATA node) or any piece of it. The dialect is WKT1 with
// the library's extension nodes, the one wkt_reader reads back.
//
// Each build_ member fills a node and answers whether it made one (false
// leaves a partial node the caller drops); each write_ twin builds into a
// fresh node and prints it, compact or indented, or gives "" when the build
// answered false. Builders never throw for missing data; the only exception
// of their own is the std::runtime_error of a METADATA time stamp whose local
// time cannot be had. One writer serves one thread at a time.
//
// Writing a manager may change it: references are resolved, and generated
// names of projected, compound and fitted CRSs are stored in it.
#include "geo2/items/item_mixins.h"
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_number.h"
#include "geo2/wkt/wkt_reader.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Vyk::geo2 {

class authority;
class coordinate_manager;
class datum_ellipsoid;
class datum_meridian;
class engineering_datum;
class engineering_grid;
class fixed_vertical_offset;
class geodetic_datum;
class geoid_model;
class grid_model_item;
class map_projection;
class norway_offshore_transformation;
class projection;
class shift_grid;
class transform_manager;
class transformation;
class transformation_definition;
class transformation_geographic;
class transformation_grid;
class transformation_matrix;
class transformation_matrix_epoch;
class transformation_polynomial;
class unit_of_measure;
class vertical_datum;

class wkt_writer
{
public:
    // (parameter id, value) pairs of a map projection.
    using parameter_list = std::vector<std::pair<std::int32_t, double>>;

    // Precision 3, compact, an empty metadata record. Option 1 writes the
    // extended forms: SPHEROID and PRIMEM values in their own units followed
    // by their UNIT node, PROJECTION_NAME and a UNIT in every projection
    // PARAMETER, a DATUM node in FITTED_CS.
    explicit wkt_writer(std::int32_t option = 0) : option_(option) {}
    ~wkt_writer() = default;
    wkt_writer(const wkt_writer&) = default;
    wkt_writer& operator=(const wkt_writer&) = default;
    wkt_writer(wkt_writer&&) noexcept = default;
    wkt_writer& operator=(wkt_writer&&) noexcept = default;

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

    // The record written as METADATA by a whole-manager build. The build may
    // replace its name (type Project), and a time-dependent Helmert sets its
    // epoch and, when empty, its name; nothing resets it between builds.
    wkt_metadata& metadata() { return metadata_; }
    const wkt_metadata& metadata() const { return metadata_; }

    // ------------------------------------------------------- whole manager

    // The top-level nodes of the manager, appended to the node: the current
    // CRS, the other geodetic CRSs, the datum TRANSFORMs, the vertical
    // TRANSFORM, METADATA. Single mode writes one CRS carrying the WGS 84
    // shift in its DATUM when the shift fits there (a plain Helmert without
    // pivot or fixed heights); otherwise it writes as the full mode. False
    // when references cannot be resolved or there is no current datum.
    bool build(coordinate_manager& manager, wkt_object& node, bool single);
    std::string write(coordinate_manager& manager, bool single);
    // The same for the first manager of a transform manager, not single.
    bool build_transform_manager(transform_manager& managers, wkt_object& node);
    std::string write_transform_manager(transform_manager& managers);

    // The CRS of one geodetic datum of the manager: PROJCS, GEOGCS or a
    // COMPD_CS, wrapped in FITTED_CS for the current datum of a local grid.
    bool build_crs(coordinate_manager& manager, const geodetic_datum& datum, const transformation* wgs84_shift,
                   wkt_object& node, bool not_current);
    std::string write_crs(coordinate_manager& manager, const geodetic_datum& datum,
                          const transformation* wgs84_shift, bool not_current);
    // The CRS named so, or its geographic part, by coordinate kind flags.
    bool build_crs_by_name(coordinate_manager& manager, const std::string& crs_name, wkt_object& node,
                           std::uint16_t kind_flags);
    std::string write_crs_by_name(coordinate_manager& manager, const std::string& crs_name,
                                  std::uint16_t kind_flags);

    // METADATA[name,PARAMETER...]; false for a version of exactly 0.
    // Throws std::runtime_error when the time stamp must be made and the
    // local time cannot be had.
    bool build_metadata(const wkt_metadata& record, wkt_object& node) const;
    std::string write_metadata(const wkt_metadata& record) const;
    // AREA[name or "Area",BBOX[west,east,south,north](,AUTHORITY)]; false,
    // the node untouched, unless east >= west and north >= south.
    bool build_area(const degree_area_of_use& area, wkt_object& node) const;
    bool build_area(const area_of_use<double>& area, wkt_object& node) const;
    std::string write_area(const degree_area_of_use& area) const;
    // AUTHORITY["name","code"]; false for a code of 0 or less or an empty name.
    bool build_authority(const authority& citation, wkt_object& node) const;
    std::string write_authority(const authority& citation) const;

    // ------------------------------------- geographic and projected CRSs

    // GEOGCS[name,DATUM,PRIMEM,UNIT(,AUTHORITY)]; not full: the name and the
    // authority only. False for an empty CRS name.
    bool build_geogcs(const geodetic_datum& datum, const transformation* wgs84_shift, wkt_object& node,
                      bool full);
    std::string write_geogcs(const geodetic_datum& datum, const transformation* wgs84_shift, bool full);
    // DATUM[name,SPHEROID(,TOWGS84 or PARAM_MT)(,AUTHORITY)].
    bool build_datum(const geodetic_datum& datum, const transformation* wgs84_shift, wkt_object& node);
    std::string write_datum(const geodetic_datum& datum, const transformation* wgs84_shift);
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

    // PROJCS[name,GEOGCS,(PROJECTION_NAME,)PROJECTION,PARAMETER...,
    // (PARAM_MT["grid_shift"],)UNIT(,AUTHORITY)]. A manager without projected
    // CRS name gets "<geographic CRS> / <projection>". False without a map
    // projection.
    bool build_projcs(coordinate_manager& manager, const projection& crs_projection, const geodetic_datum& datum,
                      const transformation* wgs84_shift, wkt_object& node, bool full);
    std::string write_projcs(coordinate_manager& manager, const projection& crs_projection,
                             const geodetic_datum& datum, const transformation* wgs84_shift, bool full);
    // PROJECTION_NAME (option 1) and PROJECTION when asked, then the
    // PARAMETER nodes, appended to the node. Always true.
    bool build_projection(const map_projection& map, wkt_object& node, bool with_projection) const;
    std::string write_projection(const map_projection& map, bool with_projection) const;
    // The set parameters that have a unit kind, ascending ids, values in
    // radians, metres or as stored; true when there is one.
    bool projection_parameters(const map_projection& map, parameter_list& list) const;
    // Appends one PARAMETER node; false (nothing appended) for an id without
    // keyword or one this projection leaves out.
    bool build_projection_parameter(const map_projection& map, const std::pair<std::int32_t, double>& parameter,
                                    wkt_object& node) const;
    std::string write_projection_parameter(const map_projection& map,
                                           const std::pair<std::int32_t, double>& parameter) const;

    // ------------------------------------- compound, vertical, fitted CRSs

    // COMPD_CS[name,PROJCS,VERT_CS(,AUTHORITY)].
    bool build_compound_cs(coordinate_manager& manager, const vertical_datum& vertical,
                           const projection& crs_projection, const geodetic_datum& datum,
                           const transformation* wgs84_shift, wkt_object& node);
    std::string write_compound_cs(coordinate_manager& manager, const vertical_datum& vertical,
                                  const projection& crs_projection, const geodetic_datum& datum,
                                  const transformation* wgs84_shift);
    // COMPD_CS[name,GEOGCS,VERT_CS(,AUTHORITY)]; false when either part fails.
    bool build_geographic_compound_cs(coordinate_manager& manager, const vertical_datum& vertical,
                                      const geodetic_datum& datum, const transformation* wgs84_shift,
                                      wkt_object& node);
    std::string write_geographic_compound_cs(coordinate_manager& manager, const vertical_datum& vertical,
                                             const geodetic_datum& datum, const transformation* wgs84_shift);
    // VERT_CS[name,VERT_DATUM[name,type],AXIS,UNIT(,AUTHORITY)].
    bool build_vert_cs(const vertical_datum& vertical, wkt_object& node, bool full) const;
    std::string write_vert_cs(const vertical_datum& vertical, bool full) const;
    // FITTED_CS[name,(DATUM,)PARAM_MT["engineering"],base]; the generated
    // name "Local Grid <hash>" is stored in the manager even on failure.
    bool build_fitted_cs(coordinate_manager& manager, const engineering_datum& datum, const wkt_object& base,
                         wkt_object& node);
    // PARAM_MT["engineering",...] of a one-point or two-point local grid.
    bool build_engineering_grid(const engineering_grid& grid, wkt_object& node) const;
    std::string write_engineering_grid(const engineering_grid& grid) const;
    // The FNV-1a hash of the grid's written text, 8 lower-case hex digits;
    // empty without a local grid.
    std::string local_grid_name(const engineering_datum& datum) const;

    // ------------------------------------------------ datum transformations

    // TRANSFORM[name,GEOGCS,GEOGCS,PARAM_MT or CONCAT_MT(,AUTHORITY)]; false
    // when the transformation cannot be written or a datum is missing.
    bool build_transform(coordinate_manager& manager, const transformation_definition& definition,
                         wkt_object& node);
    std::string write_transform(coordinate_manager& manager, const transformation_definition& definition);
    // The node of a transformation by its kind; TOWGS84 for a plain matrix
    // when allowed. False for none.
    bool build_datum_shift(const transformation* shift, bool towgs84_allowed, wkt_object& node);
    std::string write_datum_shift(const transformation* shift, bool towgs84_allowed);
    // TOWGS84[dx,dy,dz,rx,ry,rz,ds]: metres, arc-seconds of the position
    // vector convention, parts per million.
    bool build_towgs84(const transformation_matrix& matrix, wkt_object& node) const;
    // PARAM_MT of a Helmert family method; inner writes the parameters only
    // (into the owner's PARAM_MT). False for none or an unknown method code.
    bool build_helmert(const transformation_matrix* matrix, wkt_object& node, bool inner, bool geocentric) const;
    std::string write_helmert(const transformation_matrix* matrix, bool inner, bool geocentric) const;
    // PARAM_MT["position_vector"] or ["coordinate_frame"] of the seven
    // parameters as they stand.
    bool static_helmert_param_mt(const transformation_matrix* matrix, wkt_object& node) const;
    // PARAM_MT["time_dependent_..."]; sets the metadata epoch (and name).
    bool build_time_dependent_transformation(const transformation_matrix_epoch* matrix, wkt_object& node);
    bool build_grid_transformation(const transformation_grid& grid, wkt_object& node) const;
    bool build_nadcon(const transformation_grid& grid, wkt_object& node) const;
    bool build_ntv2(const transformation_grid& grid, wkt_object& node) const;
    // PARAM_MT["grid_shift",...] of a geographic or topocentric grid.
    bool build_grid_shift(const shift_grid& grid, wkt_object& node) const;
    std::string write_grid_shift(const shift_grid& grid) const;
    // Appends the polynomial parameters (offsets, factors, dim, A and B).
    bool build_polynomial(const transformation_polynomial& polynomial, wkt_object& node) const;
    std::string write_polynomial(const transformation_polynomial& polynomial) const;
    bool build_geographic_transformation(const transformation_geographic& shift, wkt_object& node) const;
    bool build_offshore_transformation(const norway_offshore_transformation& shift, wkt_object& node) const;

    // ------------------------------------------------------ vertical models

    // TRANSFORM[name,PARAM_MT or CONCAT_MT,horizontal CRS,VERT_CS(,AUTHORITY)].
    bool build_vertical_transform(const vertical_datum& vertical, coordinate_manager& manager, wkt_object& node);
    std::string write_vertical_transform(const vertical_datum& vertical, coordinate_manager& manager);
    // PARAM_MT["Geoid_Height_Model"] or ["Height_Correction_Model"].
    bool build_geoid_model(const geoid_model& model, wkt_object& node) const;
    std::string write_geoid_model(const geoid_model& model) const;
    // PARAM_MT["Vertical_Offset",...].
    bool build_vertical_offset(const fixed_vertical_offset& offset, wkt_object& node) const;
    std::string write_vertical_offset(const fixed_vertical_offset& offset) const;

    // ------------------------------------------------ numbers and PARAMETERs

    // wkt::format_number(number, fixed digits, precision); -1 digits for the
    // balanced policy.
    std::string format_number(double number, std::int32_t fixed_digits = -1) const;
    // The text read as a number (0 when it is none), balanced policy.
    std::string format_number_text(const std::string& text) const;

    // PARAMETER[name,"text"].
    void add_text_parameter(const std::string& name, const std::string& text, wkt_object& parent) const;
    // PARAMETER[name,value], balanced policy.
    void add_number_parameter(const std::string& name, double value, wkt_object& parent) const;
    // PARAMETER[name,value,UNIT], unit-based policy.
    void add_unit_parameter(const std::string& name, double value, const unit_of_measure& unit,
                            wkt_object& parent) const;
    // As add_unit_parameter with three more decimals.
    void add_rate_parameter(const std::string& name, double value, const unit_of_measure& unit,
                            wkt_object& parent) const;
    // PARAMETER["transformation_accuracy",value,UNIT]; nothing for value < 0.
    void add_accuracy(double value, const unit_of_measure& unit, wkt_object& parent) const;
    // The transformation's accuracy over the unit's factor.
    void add_transformation_accuracy(const transformation& shift, const unit_of_measure& unit,
                                     wkt_object& parent) const;
    void add_unit(const unit_of_measure& unit, wkt_object& parent) const;
    void add_authority(const authority& citation, wkt_object& parent) const;
    // As add_unit_parameter, the UNIT node only with option 1.
    void add_parameter_with_optional_unit(const std::string& name, double value, const unit_of_measure& unit,
                                          wkt_object& parent) const;
    // PARAMETER[name,UNIT[...]]: no value.
    void add_unit_only_parameter(const std::string& name, const unit_of_measure& unit, wkt_object& parent) const;
    // add_accuracy of the model's accuracy over the unit's factor.
    void add_model_accuracy(const grid_model_item& model, const unit_of_measure& unit, wkt_object& parent) const;
    // AXIS[name,DIRECTION]: the direction unquoted.
    void add_axis(const std::string& name, const std::string& direction, wkt_object& parent) const;

    // The (id, text) pairs of the set parameters of any parameter block in
    // ascending ids, id 0 left out when asked; true when there is one.
    template <class Id>
    bool parameter_texts(const parameter_item<Id>& block, std::vector<std::pair<Id, std::string>>& list,
                         bool drop_first) const
    {
        list.clear();
        for (std::int32_t i = drop_first ? 1 : 0; i < block.parameter_count(); ++i) {
            const auto id = static_cast<Id>(i);
            if (block.is_parameter_set(id))
                list.emplace_back(id, block.parameter_text(id));
        }
        return !list.empty();
    }

private:
    // While build_crs writes a datum, its GEOGCS takes the manager's angular
    // unit instead of the datum's own (the datum itself is not copied).
    class geographic_unit_scope
    {
    public:
        geographic_unit_scope(wkt_writer& writer, const geodetic_datum& datum, const unit_of_measure& unit);
        ~geographic_unit_scope();
        geographic_unit_scope(const geographic_unit_scope&) = delete;
        geographic_unit_scope& operator=(const geographic_unit_scope&) = delete;

    private:
        wkt_writer& writer_;
        const geodetic_datum* datum_;
        const unit_of_measure* unit_;
    };
    // The unit a scope set for this datum, or null.
    const unit_of_measure* geographic_unit_of(const geodetic_datum& datum) const;

    std::string text_of(const wkt_object& node, bool built) const;
    // Every geodetic CRS, the datum TRANSFORMs and the vertical TRANSFORM.
    void build_full(coordinate_manager& manager, wkt_object& node);

    std::int32_t precision_ = 3;
    bool indented_ = false;
    std::int32_t option_ = 0;
    wkt_metadata metadata_;
    const geodetic_datum* unit_datum_ = nullptr;
    const unit_of_measure* unit_override_ = nullptr;
};

namespace wkt {

// PARAMETER[name,value] with the number written by the policy.
wkt_object make_parameter(const std::string& name, double value, const precision& policy);
// The same into a node (an empty one, built in place).
void fill_parameter(wkt_object& node, const std::string& name, double value, const precision& policy);
// A copy of the unit when its factor exceeds 1.5696105811844188e-11 and it
// has a name, else a copy of the fallback.
unit_of_measure unit_or_default(const unit_of_measure& unit, const unit_of_measure& fallback);
// unit_of_measure::combine of the unit for that kind.
unit_of_measure combine_unit(const unit_of_measure& unit, std::int32_t kind);
// The manager's linear unit taken as a length.
unit_of_measure manager_linear_unit(const coordinate_manager& manager);

} // namespace wkt
} // namespace Vyk::geo2
