// The writer's datum transformation nodes: TRANSFORM, the PARAM_MT forms of
// every transformation kind, CONCAT_MT around a projected grid, TOWGS84.
#include "geo2/wkt/wkt_writer.h"

#include "core/string_utils.h"
#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/shift_model.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/transforms/norway_offshore.h"
#include "geo2/transforms/projections/map_projection.h"
#include "geo2/transforms/transformation.h"
#include "geo2/transforms/transformation_geographic.h"
#include "geo2/transforms/transformation_grid.h"
#include "geo2/transforms/transformation_matrix.h"
#include "geo2/transforms/transformation_matrix_epoch.h"
#include "geo2/transforms/transformation_polynomial.h"
#include "geo2/wkt/wkt_number.h"

#include <cmath>
#include <string>
#include <typeinfo>

namespace Vyk::geo2 {

namespace wkt_writer_transformations_detail {

// Limit below which a value counts as 0, or a factor as 1. method_of_values also compares squared
// lengths with it.
constexpr double epsilon = 2.220446049250313e-16;

// The accuracy is written only when it was set, so an unset one does not appear as a number in the
// text.
bool is_accuracy_set(const transformation& shift)
{
    return shift.is_parameter_set(transformation_parameter_id_t::accuracy);
}

// The method authority a builder may write: a name and a code of 0 or more.
bool usable_authority(const authority& citation)
{
    return citation.code() >= 0 && !citation.name().empty();
}

// Result of the two lookups below: the method name written as the first value of PARAM_MT, and the
// code cited for it. The names are string literals, so copies of this struct stay valid.
struct helmert_method
{
    const char* name;
    std::int32_t code;
};

// The method of a matrix's own authority code; a null name for a code the
// writer does not know.
helmert_method method_of_code(std::int32_t code)
{
    // Several codes share one name, and the code passed in is returned unchanged: 9606, 1033 and
    // 1037 all give position_vector.
    switch (code) {
    case 9603: case 1031: case 1035: return {"geocentric_translation", code};
    case 9606: case 1033: case 1037: return {"position_vector", code};
    case 9607: case 1032: case 1038: return {"coordinate_frame", code};
    case 9636: case 1034: case 1039: return {"molodensky_badekas_coordinate_frame", code};
    case 1061: case 1062: case 1063: return {"molodensky_badekas_position_vector", code};
    default: return {nullptr, code};
    }
}

// Chooses the method from the numbers when the matrix cites no usable method. `geocentric` does
// not affect the name, only which of the two codes goes with it.
helmert_method method_of_values(const transformation_matrix& matrix, bool geocentric)
{
    const point3& c = matrix.pivot;
    const point3& r = matrix.rotation;
    const bool position_vector = matrix.rotation_convention == position_vector_convention;
    // The pivot is tested first, so a matrix with a pivot is a Molodensky-Badekas one even when
    // its rotation and scale are 0. The squared length is compared, so a pivot longer than about
    // 1.5e-8 counts.
    if (c.x * c.x + c.y * c.y + c.z * c.z > epsilon) {
        if (position_vector)
            return {"molodensky_badekas_position_vector", geocentric ? 1061 : 1063};
        return {"molodensky_badekas_coordinate_frame", geocentric ? 1034 : 9636};
    }
    // Without rotation and scale the rotation convention makes no difference, so this test comes
    // before the one on the convention. The code is 1031 when `geocentric` is true and 9603
    // otherwise.
    if (r.x * r.x + r.y * r.y + r.z * r.z <= epsilon && std::fabs(matrix.scale_difference) <= epsilon)
        return {"geocentric_translation", geocentric ? 1031 : 9603};
    if (position_vector)
        return {"position_vector", geocentric ? 1033 : 9606};
    return {"coordinate_frame", geocentric ? 1032 : 9607};
}

void add_epsg_authority(const wkt_writer& writer, std::int32_t code, wkt_object& node)
{
    writer.add_authority(authority("EPSG", code), node);
}

} // namespace wkt_writer_transformations_detail

// ------------------------------------------------------------- TRANSFORM

bool wkt_writer::build_transform(coordinate_manager& manager, const transformation_definition& definition,
                                 wkt_object& node)
{
    // The finished node has the name, the source GEOGCS, the target GEOGCS, the shift and the
    // authority, in that order.
    node.clear();
    node.keyword = "TRANSFORM";
    node.add_value(definition.name());
    // The shift is built first but added after both CRS nodes. If it cannot be built, the method
    // ends before the manager is searched for the two datums.
    wkt_object shift;
    // TOWGS84 is not allowed here, so a plain matrix is written as a PARAM_MT that names its
    // method.
    if (!build_datum_shift(definition.held_transformation(), false, shift))
        return false;
    // Source and target are known to the definition by name only, and a null pointer here means
    // the manager did not find the name.
    const geodetic_datum* source = manager.find_geodetic_datum(definition.source_name());
    const geodetic_datum* target = manager.find_geodetic_datum(definition.target_name());
    node.reserve_children(4);
    bool source_built = false;
    bool target_built = false;
    if (source != nullptr) {
        wkt_object& part = node.append_child();
        // No shift is passed for either datum: the transformation is the subject of this node and
        // is written beside them.
        source_built = build_geogcs(*source, nullptr, part, true);
        node.settle_last_child(source_built);
    }
    if (target != nullptr) {
        wkt_object& part = node.append_child();
        target_built = build_geogcs(*target, nullptr, part, true);
        node.settle_last_child(target_built);
    }
    // The test comes after both builds, so on failure the node may already hold the one CRS that
    // was found.
    if (source == nullptr || target == nullptr)
        return false;
    node.add_child(std::move(shift));
    add_authority(definition.authority(), node);
    // A datum without a name makes its GEOGCS fail, and with it the result, although shift and
    // authority are in the node by then.
    return source_built && target_built;
}

std::string wkt_writer::write_transform(coordinate_manager& manager, const transformation_definition& definition)
{
    wkt_object node;
    const bool built = build_transform(manager, definition, node);
    return text_of(node, built);
}

// Chooses the builder by the kind code and then by the exact class. Null, and a class that is
// merely derived from a known one, give false.
bool wkt_writer::build_datum_shift(const transformation* shift, bool towgs84_allowed, wkt_object& node)
{
    node.clear();
    if (shift == nullptr)
        return false;
    // The typeid tests below are what makes each static_cast valid: the kind code alone does not
    // prove the class.
    switch (shift->transformation_kind()) {
    case transformation_kind_code::null_transformation:
        node.keyword = "PARAM_MT";
        node.add_value("null");
        return true;
    case transformation_kind_code::matrix:
        // The epoch matrix shares the kind code of the plain matrix and is sorted out first. It is
        // written with its rates whether or not TOWGS84 is allowed.
        if (typeid(*shift) == typeid(transformation_matrix_epoch))
            return build_time_dependent_transformation(static_cast<const transformation_matrix_epoch*>(shift), node);
        if (typeid(*shift) != typeid(transformation_matrix))
            return false;
        // A plain matrix has two forms: the seven bare values for a DATUM, or a PARAM_MT with
        // named parameters, units and authority.
        if (towgs84_allowed)
            return build_towgs84(static_cast<const transformation_matrix&>(*shift), node);
        return build_helmert(static_cast<const transformation_matrix*>(shift), node, false, false);
    case transformation_kind_code::grid: {
        if (typeid(*shift) != typeid(transformation_grid))
            return false;
        const auto& grid = static_cast<const transformation_grid&>(*shift);
        // Tested before the file format is read through the same pointer.
        if (grid.held_shift() == nullptr)
            return false;
        // NADCON and NTv2 have node forms of their own; other formats take the general grid_shift
        // form, which names the format as a parameter.
        const std::string format = grid_format_name(grid.held_shift()->file_format);
        if (format == "nadcon")
            return build_nadcon(grid, node);
        if (format == "ntv2")
            return build_ntv2(grid, node);
        return build_grid_transformation(grid, node);
    }
    case transformation_kind_code::polynomial: {
        if (typeid(*shift) != typeid(transformation_polynomial))
            return false;
        // Keyword and name are set here because build_polynomial just appends to the node it is
        // given. Clearing there would lose them and the seven Helmert parameters added in between.
        node.keyword = "PARAM_MT";
        node.add_value("polynomial_transformation");
        const auto& polynomial = static_cast<const transformation_polynomial&>(*shift);
        // The result is ignored: a polynomial without a Helmert part adds nothing here and goes on
        // with its coefficients.
        build_helmert(polynomial.helmert(), node, true, false);
        return build_polynomial(polynomial, node);
    }
    case transformation_kind_code::geographic:
        if (typeid(*shift) != typeid(transformation_geographic))
            return false;
        return build_geographic_transformation(static_cast<const transformation_geographic&>(*shift), node);
    // The offshore transformation has no case of its own and is recognised by its class alone.
    default:
        if (typeid(*shift) != typeid(norway_offshore_transformation))
            return false;
        return build_offshore_transformation(static_cast<const norway_offshore_transformation&>(*shift), node);
    }
}

std::string wkt_writer::write_datum_shift(const transformation* shift, bool towgs84_allowed)
{
    wkt_object node;
    const bool built = build_datum_shift(shift, towgs84_allowed, node);
    return text_of(node, built);
}

// Writes seven bare numbers whose meaning lies in their order: three translations, three rotations
// and the scale. There are no slots for units, pivot or accuracy, so the values must be converted
// to fixed units first.
bool wkt_writer::build_towgs84(const transformation_matrix& matrix, wkt_object& node) const
{
    namespace detail = wkt_writer_transformations_detail;
    node.clear();
    node.keyword = "TOWGS84";
    // A ratio of two factors converts from the matrix's unit to the fixed one. With a linear
    // factor of 0.3048, a translation of 10 becomes 3.048 metres; rotations go to arc seconds and
    // the scale to parts per million.
    const double to_metres = matrix.linear_unit().factor() / unit_of_measure::meter().factor();
    const double to_seconds = matrix.angular_unit().factor() / unit_of_measure::arcsecond().factor();
    const double to_ppm = matrix.scale_unit().factor() / unit_of_measure::part_per_million().factor();
    // Rotations are written in the position vector sense. A matrix held as a coordinate frame
    // describes the same rotation with the opposite sign, so its 0.5 is written as -0.5.
    const double sign = matrix.rotation_convention == position_vector_convention ? 1.0 : -1.0;
    double scale = matrix.scale_difference * to_ppm;
    // A scale that is practically 0, also a negative zero, is written as a plain 0.
    if (std::fabs(scale) <= detail::epsilon)
        scale = 0.0;
    for (const double value :
         {matrix.translation.x * to_metres, matrix.translation.y * to_metres, matrix.translation.z * to_metres,
          sign * matrix.rotation.x * to_seconds, sign * matrix.rotation.y * to_seconds,
          sign * matrix.rotation.z * to_seconds, scale})
        node.add_unquoted_value(format_number(value, -1));
    return true;
}

// Has two forms. The inner one appends seven parameters to a node that another builder has begun;
// the other writes a complete PARAM_MT with method and authority. The node is not cleared in
// either, so the second form needs an empty one.
bool wkt_writer::build_helmert(const transformation_matrix* matrix, wkt_object& node, bool inner,
                               bool geocentric) const
{
    namespace detail = wkt_writer_transformations_detail;
    if (matrix == nullptr)
        return false;
    const unit_of_measure linear = matrix->linear_unit();
    const unit_of_measure angular = matrix->angular_unit();
    const unit_of_measure scale = matrix->scale_unit();
    if (inner) {
        // The inner form names no rotation convention, so the rotations are brought to the
        // position vector sense. The complete form below names its method and writes the signs as
        // held.
        const double sign = matrix->rotation_convention == position_vector_convention ? 1.0 : -1.0;
        add_unit_parameter("dx", matrix->translation.x, linear, node);
        add_unit_parameter("dy", matrix->translation.y, linear, node);
        add_unit_parameter("dz", matrix->translation.z, linear, node);
        add_unit_parameter("ex", sign * matrix->rotation.x, angular, node);
        add_unit_parameter("ey", sign * matrix->rotation.y, angular, node);
        add_unit_parameter("ez", sign * matrix->rotation.z, angular, node);
        add_unit_parameter("ppm", matrix->scale_difference, scale, node);
        return true;
    }

    const authority& own = matrix->method().authority();
    // A usable authority of the matrix decides the method by its code. Only without one are the
    // values examined, and `geocentric` matters in that case alone.
    const bool by_authority = detail::usable_authority(own);
    const detail::helmert_method method =
        by_authority ? detail::method_of_code(own.code()) : detail::method_of_values(*matrix, geocentric);
    // An authority code that method_of_code does not list ends here with the node still untouched.
    // The values are not tried as a substitute.
    if (method.name == nullptr)
        return false;
    const std::string name = method.name;
    node.keyword = "PARAM_MT";
    node.add_value(name);
    // The form of the rotation matrix is named for the values 1 and 2; with other values no such
    // parameter is written.
    if (matrix->rotation_form == 1)
        add_text_parameter("matrix", "helmert_ra", node);
    else if (matrix->rotation_form == 2)
        add_text_parameter("matrix", "variant_rc", node);
    // A prefix test: rfind from position 0 can match at the start only, so this holds for both
    // Molodensky-Badekas names. Their pivot goes ahead of the translation.
    if (name.rfind("molodensky_badekas", 0) == 0) {
        add_unit_parameter("cx", matrix->pivot.x, linear, node);
        add_unit_parameter("cy", matrix->pivot.y, linear, node);
        add_unit_parameter("cz", matrix->pivot.z, linear, node);
    }
    add_unit_parameter("dx", matrix->translation.x, linear, node);
    add_unit_parameter("dy", matrix->translation.y, linear, node);
    add_unit_parameter("dz", matrix->translation.z, linear, node);
    // The name promises a pure translation, so rotations and scale are left out for it. The other
    // methods write all four even when they are 0.
    if (name != "geocentric_translation") {
        add_unit_parameter("ex", matrix->rotation.x, angular, node);
        add_unit_parameter("ey", matrix->rotation.y, angular, node);
        add_unit_parameter("ez", matrix->rotation.z, angular, node);
        add_unit_parameter("ppm", matrix->scale_difference, scale, node);
    }
    // The two fixed heights are written as a pair, in the same linear unit as the translation.
    if (matrix->has_fixed_heights) {
        add_unit_parameter("src_height", matrix->source_height, linear, node);
        add_unit_parameter("tgt_height", matrix->target_height, linear, node);
    }
    if (detail::is_accuracy_set(*matrix))
        add_transformation_accuracy(*matrix, linear, node);
    // The authority follows the way the method was found: the matrix's own one if it decided,
    // otherwise EPSG with the code chosen from the values.
    if (by_authority)
        add_authority(own, node);
    else
        detail::add_epsg_authority(*this, method.code, node);
    return true;
}

std::string wkt_writer::write_helmert(const transformation_matrix* matrix, bool inner, bool geocentric) const
{
    // With `inner` set, this node has no keyword and holds the seven parameters alone.
    wkt_object node;
    const bool built = build_helmert(matrix, node, inner, geocentric);
    return text_of(node, built);
}

// Writes the seven parameters by rotation convention alone. Unlike build_helmert it ignores the
// matrix's own method authority and does not reduce a pure translation to fewer parameters.
bool wkt_writer::static_helmert_param_mt(const transformation_matrix* matrix, wkt_object& node) const
{
    namespace detail = wkt_writer_transformations_detail;
    node.clear();
    if (matrix == nullptr)
        return false;
    const bool position_vector = matrix->rotation_convention == position_vector_convention;
    node.keyword = "PARAM_MT";
    node.add_value(position_vector ? "position_vector" : "coordinate_frame");
    const unit_of_measure linear = matrix->linear_unit();
    const unit_of_measure angular = matrix->angular_unit();
    const unit_of_measure scale = matrix->scale_unit();
    add_unit_parameter("dx", matrix->translation.x, linear, node);
    add_unit_parameter("dy", matrix->translation.y, linear, node);
    add_unit_parameter("dz", matrix->translation.z, linear, node);
    // The rotations keep their sign because the name written above follows the matrix's
    // convention.
    add_unit_parameter("ex", matrix->rotation.x, angular, node);
    add_unit_parameter("ey", matrix->rotation.y, angular, node);
    add_unit_parameter("ez", matrix->rotation.z, angular, node);
    add_unit_parameter("ppm", matrix->scale_difference, scale, node);
    if (detail::is_accuracy_set(*matrix))
        add_transformation_accuracy(*matrix, linear, node);
    // The code must match the name chosen above: 1033 goes with position_vector and 1032 with
    // coordinate_frame.
    detail::add_epsg_authority(*this, position_vector ? 1033 : 1032, node);
    return true;
}

// Writes the seven values at the reference epoch, their seven rates and then the epochs. It also
// sets metadata_.epoch, so it changes the writer as well as the node; a null matrix leaves that
// epoch as it was.
bool wkt_writer::build_time_dependent_transformation(const transformation_matrix_epoch* matrix, wkt_object& node)
{
    namespace detail = wkt_writer_transformations_detail;
    node.clear();
    if (matrix == nullptr)
        return false;
    const bool position_vector = matrix->rotation_convention == position_vector_convention;
    node.keyword = "PARAM_MT";
    node.add_value(position_vector ? "time_dependent_position_vector" : "time_dependent_coordinate_frame");
    const unit_of_measure linear = matrix->linear_unit();
    const unit_of_measure angular = matrix->angular_unit();
    const unit_of_measure scale = matrix->scale_unit();
    // These are the values at the reference epoch, not those of the matrix's plain translation and
    // rotation members, which build_helmert writes.
    add_unit_parameter("dx", matrix->reference_translation.x, linear, node);
    add_unit_parameter("dy", matrix->reference_translation.y, linear, node);
    add_unit_parameter("dz", matrix->reference_translation.z, linear, node);
    add_unit_parameter("ex", matrix->reference_rotation.x, angular, node);
    add_unit_parameter("ey", matrix->reference_rotation.y, angular, node);
    add_unit_parameter("ez", matrix->reference_rotation.z, angular, node);
    add_unit_parameter("ppm", matrix->reference_scale_difference, scale, node);
    // Each rate is handed over with the unit of the quantity itself, the same one as for the value
    // it belongs to.
    add_rate_parameter("rate_dx", matrix->translation_rate.x, linear, node);
    add_rate_parameter("rate_dy", matrix->translation_rate.y, linear, node);
    add_rate_parameter("rate_dz", matrix->translation_rate.z, linear, node);
    add_rate_parameter("rate_ex", matrix->rotation_rate.x, angular, node);
    add_rate_parameter("rate_ey", matrix->rotation_rate.y, angular, node);
    add_rate_parameter("rate_ez", matrix->rotation_rate.z, angular, node);
    add_rate_parameter("rate_ppm", matrix->scale_difference_rate, scale, node);
    // A matrix that does not depend on time still gets a t_0, with the value 0, so the parameter
    // is present in each mode.
    const bool dependent = matrix->epoch_mode != epoch_not_time_dependent;
    add_unit_parameter("t_0", dependent ? matrix->reference_epoch : 0.0, unit_of_measure::year(), node);
    // The transformation epoch is written in the two modes that fix one, and is absent in the
    // others.
    if (matrix->epoch_mode == epoch_at_observation || matrix->epoch_mode == epoch_time_specific)
        add_unit_parameter("t_trans", matrix->observation_epoch, unit_of_measure::year(), node);
    // The epoch of use is the clock's when none is fixed: not part of the
    // definition, and read back as a fixed epoch it would freeze the clock.
    // A fixed one is t_trans above, so no METADATA is made up to carry it: a
    // made-up one would hold the writer's clock, and every writing of the
    // same transformation would give another text.
    metadata_.epoch = dependent && matrix->epoch_mode != epoch_at_current_date ? matrix->target_epoch : 0.0;
    if (detail::is_accuracy_set(*matrix))
        add_transformation_accuracy(*matrix, linear, node);
    // As in build_helmert, a usable authority of the matrix goes first. The fallback code follows
    // the convention, as the name does: 1053 for position vector and 1056 for coordinate frame.
    const authority& own = matrix->method().authority();
    if (detail::usable_authority(own))
        add_authority(own, node);
    else
        detail::add_epsg_authority(*this, position_vector ? 1053 : 1056, node);
    return true;
}

// ------------------------------------------------------------------ grids

bool wkt_writer::build_grid_transformation(const transformation_grid& grid, wkt_object& node) const
{
    namespace detail = wkt_writer_transformations_detail;
    // With a source map projection the result is a CONCAT_MT of projection, grid shift and, if
    // there is a target map projection, its inverse. Without a source one the keyword stays empty
    // and the grid shift is the sole step.
    node.clear();
    const shift_grid* shift = grid.held_shift();
    if (shift == nullptr)
        return false;
    // A projection that is not a map projection becomes null here and is treated like a missing
    // one.
    const auto* forward = dynamic_cast<const map_projection*>(grid.source_projection());
    const auto* reverse = dynamic_cast<const map_projection*>(grid.target_projection());
    // Builds one projection step: its name, the projection parameters and the two ellipsoid axes.
    // There is no GEOGCS around the step to describe the ellipsoid, so the axes are written as
    // parameters.
    auto projection_step = [&](const map_projection& map, const char* keyword, const std::string& name) {
        wkt_object step;
        step.keyword = keyword;
        step.add_value(name);
        // False leaves out the PROJECTION node, because the method or projection name is already
        // the first value of the step.
        build_projection(map, step, false);
        const datum_ellipsoid& shape = map.ellipsoid();
        const unit_of_measure unit = shape.unit();
        add_unit_parameter("semi_major", shape.a(), unit, step);
        add_unit_parameter("semi_minor", shape.b(), unit, step);
        return step;
    };
    if (forward != nullptr) {
        node.keyword = "CONCAT_MT";
        node.add_child(projection_step(*forward, "PARAM_MT", forward->method_name()));
    }
    wkt_object part;
    // The grid step is built in a node of its own and added only if it is complete. Accuracy and
    // authority belong to this step and not to the chain around it.
    if (build_grid_shift(*shift, part)) {
        // The accuracy is divided by the unit's factor to express it in that unit: 0.6096 with a
        // factor of 0.3048 is written as 2.
        if (detail::is_accuracy_set(grid))
            add_accuracy(grid.accuracy() / grid.linear_unit().factor(), grid.linear_unit(), part);
        add_authority(grid.method().authority(), part);
        node.add_child(std::move(part));
    }
    // The inverse step needs a source projection as well, since a chain was begun only for one. It
    // comes last because the steps are in the order of application.
    if (forward != nullptr && reverse != nullptr)
        node.add_child(projection_step(*reverse, "INVERSE_MT", reverse->name()));
    return true;
}

bool wkt_writer::build_nadcon(const transformation_grid& grid, wkt_object& node) const
{
    namespace detail = wkt_writer_transformations_detail;
    // The format is tested here too, although build_datum_shift has done so, and before the clear:
    // a grid of another format leaves the node as it was.
    const shift_grid* shift = grid.held_shift();
    if (shift == nullptr || grid_format_name(shift->file_format) != "nadcon")
        return false;
    node.clear();
    node.keyword = "PARAM_MT";
    node.add_value("NADCON");
    // A Helmert part is optional. With a null one nothing is appended, and the ignored result does
    // no more than say so.
    build_helmert(grid.helmert(), node, true, false);
    // The two files must not be exchanged: grid_file holds the longitude differences and
    // second_grid_file the latitude ones. build_grid_shift assigns them the same way.
    add_text_parameter("latitude_difference_file", shift->second_grid_file, node);
    add_text_parameter("longitude_difference_file", shift->grid_file, node);
    if (detail::is_accuracy_set(grid))
        add_transformation_accuracy(grid, grid.linear_unit(), node);
    wkt_object citation;
    // The grid's own method authority is used if a node can be built from it; otherwise EPSG 9613
    // stands in, so the node is not left without a method code.
    if (build_authority(grid.method().authority(), citation))
        node.add_child(std::move(citation));
    else
        detail::add_epsg_authority(*this, 9613, node);
    return true;
}

bool wkt_writer::build_ntv2(const transformation_grid& grid, wkt_object& node) const
{
    namespace detail = wkt_writer_transformations_detail;
    // Works like build_nadcon, with the same early exit that leaves the node untouched for another
    // format.
    const shift_grid* shift = grid.held_shift();
    if (shift == nullptr || grid_format_name(shift->file_format) != "ntv2")
        return false;
    node.clear();
    node.keyword = "PARAM_MT";
    node.add_value("NTV2");
    build_helmert(grid.helmert(), node, true, false);
    // Both differences come from one file here, so second_grid_file is not used.
    add_text_parameter("latitude_and_longitude_difference_file", shift->grid_file, node);
    if (detail::is_accuracy_set(grid))
        add_transformation_accuracy(grid, grid.linear_unit(), node);
    wkt_object citation;
    // EPSG 9615 is the fallback when no node can be built from the grid's own method authority.
    if (build_authority(grid.method().authority(), citation))
        node.add_child(std::move(citation));
    else
        detail::add_epsg_authority(*this, 9615, node);
    return true;
}

// On false the node is not empty: it holds the keyword, the name and perhaps some parameters.
// build_grid_transformation then drops it, while build_projcs appends it all the same.
bool wkt_writer::build_grid_shift(const shift_grid& grid, wkt_object& node) const
{
    namespace detail = wkt_writer_transformations_detail;
    node.clear();
    node.keyword = "PARAM_MT";
    node.add_value("grid_shift");
    // The low four bits carry the kind and the higher ones are ignored: 0x12 gives 2, which is
    // geographic.
    const std::int32_t kind = grid.kind_flags & 0xF;
    const char* coordinates = kind == 2 ? "geographic" : kind == 4 ? "topocentric" : nullptr;
    const char* interpolation = grid.interpolation == 0 ? "bilinear" : grid.interpolation == 1 ? "spline" : nullptr;
    // Both words are found before either is written, so an unsupported kind or interpolation adds
    // no parameters at all.
    if (coordinates == nullptr || interpolation == nullptr)
        return false;
    add_text_parameter("coordinates", coordinates, node);
    add_text_parameter("interpolation_method", interpolation, node);
    add_text_parameter("file_format", grid_format_name(grid.file_format), node);
    // A factor of 1 changes nothing and is left out. Each axis is tested by itself, so one factor
    // can appear without the others.
    if (std::fabs(1.0 - grid.file_unit_scale.x) > detail::epsilon)
        add_number_parameter("x_factor", grid.file_unit_scale.x, node);
    if (std::fabs(1.0 - grid.file_unit_scale.y) > detail::epsilon)
        add_number_parameter("y_factor", grid.file_unit_scale.y, node);
    if (std::fabs(1.0 - grid.file_unit_scale.z) > detail::epsilon)
        add_number_parameter("z_factor", grid.file_unit_scale.z, node);
    // A horizontal grid goes before a height grid: when grid_file is set, height_grid_file is not
    // written.
    if (!grid.grid_file.empty()) {
        const bool topocentric = kind == 4;
        // The kind decides what the files are called: topocentric shifts are easting and northing,
        // geographic ones longitude and latitude.
        add_text_parameter(topocentric ? "easting_difference_file" : "longitude_difference_file", grid.grid_file,
                           node);
        add_text_parameter(topocentric ? "northing_difference_file" : "latitude_difference_file",
                           grid.second_grid_file, node);
        return true;
    }
    if (!grid.height_grid_file.empty()) {
        add_text_parameter("geoid_model_file", grid.height_grid_file, node);
        return true;
    }
    // Without a file name there is no grid to refer to, so the parameters written so far are
    // reported as incomplete.
    return false;
}

std::string wkt_writer::write_grid_shift(const shift_grid& grid) const
{
    wkt_object node;
    const bool built = build_grid_shift(grid, node);
    return text_of(node, built);
}

// ------------------------------------------ polynomial, geographic, offshore

bool wkt_writer::build_polynomial(const transformation_polynomial& polynomial, wkt_object& node) const
{
    namespace detail = wkt_writer_transformations_detail;
    // The node is not cleared, since build_datum_shift has already put the keyword, the name and
    // the Helmert parameters in it. Offsets of 0 are left out one by one; x and y are in degrees
    // and z is in metres.
    const point3 offset = polynomial.reference_point();
    if (std::fabs(offset.x) > detail::epsilon)
        add_unit_parameter("x_offset", offset.x, unit_of_measure::degree(), node);
    if (std::fabs(offset.y) > detail::epsilon)
        add_unit_parameter("y_offset", offset.y, unit_of_measure::degree(), node);
    if (std::fabs(offset.z) > detail::epsilon)
        add_unit_parameter("z_offset", offset.z, unit_of_measure::meter(), node);
    add_number_parameter("src_factor", polynomial.input_scale(), node);
    add_number_parameter("tgt_factor", polynomial.output_divisor(), node);
    const std::vector<double>& a = polynomial.first_set();
    const std::vector<double>& b = polynomial.second_set();
    // The coefficients form a square table, so 16 of them give a dimension of 4. The cast drops
    // any fraction: 10 coefficients would give 3. The size is taken from the first set and serves
    // both.
    const auto dim = static_cast<std::int32_t>(std::sqrt(static_cast<double>(a.size())));
    add_number_parameter("dim", dim, node);
    const balanced_precision policy(precision_);
    // Names each coefficient by its place in the table, row by row. With a dimension of 4, index 6
    // is row 1, column 2 and becomes Au1v2, while index 0 is called A0 and not Au0v0.
    auto coefficients = [&](const std::vector<double>& values, const char* letter) {
        for (std::size_t k = 0; k < values.size(); ++k) {
            // The dimension is 0 when the first set is empty. The test avoids a division by zero
            // for a second set that still has values; they all go to row 0.
            const std::size_t row = dim > 0 ? k / static_cast<std::size_t>(dim) : 0;
            const std::size_t column = dim > 0 ? k % static_cast<std::size_t>(dim) : k;
            std::string name = letter;
            if (k == 0)
                name += "0";
            else
                name += "u" + std::to_string(row) + "v" + std::to_string(column);
            node.add_child(wkt::make_parameter(name, values[k], policy));
        }
    };
    coefficients(a, "A");
    coefficients(b, "B");
    const area_of_use<double>& area = polynomial.polynomial_area();
    // The area of use is optional: one that is not valid or cannot be built is left out without
    // making the polynomial fail.
    if (area.is_valid()) {
        wkt_object area_node;
        if (build_area(area, area_node))
            node.add_child(std::move(area_node));
    }
    if (detail::is_accuracy_set(polynomial))
        add_transformation_accuracy(polynomial, polynomial.linear_unit(), node);
    const authority& own = polynomial.method().authority();
    // Three cases: the polynomial's own usable authority, else EPSG with its method code, else no
    // authority if that code is 0 or less.
    if (detail::usable_authority(own))
        add_authority(own, node);
    else if (polynomial.epsg_method_code() > 0)
        detail::add_epsg_authority(*this, polynomial.epsg_method_code(), node);
    return true;
}

std::string wkt_writer::write_polynomial(const transformation_polynomial& polynomial) const
{
    // This node gets no keyword or name, as build_datum_shift is what adds them. The text covers
    // the polynomial's own parameters.
    wkt_object node;
    const bool built = build_polynomial(polynomial, node);
    return text_of(node, built);
}

bool wkt_writer::build_geographic_transformation(const transformation_geographic& shift, wkt_object& node) const
{
    namespace detail = wkt_writer_transformations_detail;
    node.clear();
    // Units that unit_or_default does not accept are replaced by metre and degree, so each value
    // is written with a unit that can be used.
    const unit_of_measure linear = wkt::unit_or_default(shift.linear_unit(), unit_of_measure::meter());
    const unit_of_measure angular = wkt::unit_or_default(shift.angular_unit(), unit_of_measure::degree());
    const point3 values = shift.shift();
    const char* name = nullptr;
    switch (shift.variant()) {
    // The height shift decides between the two names: a z of 0 gives the 2D offset and any
    // noticeable z the 3D one.
    case 0: name = std::fabs(values.z) > detail::epsilon ? "geographic_offset_3d" : "geographic_offset_2d"; break;
    case 1: name = "standard_molodensky"; break;
    case 2: name = "abridged_molodensky"; break;
    case 3: name = "iterative_molodensky"; break;
    // An unknown variant ends here, with the node cleared and nothing written to it.
    default: return false;
    }
    node.keyword = "PARAM_MT";
    node.add_value(name);
    // The same x and y are angles for the geographic offsets and lengths for the Molodensky
    // variants, so both the parameter names and the unit depend on the variant.
    if (shift.variant() == 0) {
        add_unit_parameter("ex", values.x, angular, node);
        add_unit_parameter("ey", values.y, angular, node);
    } else {
        add_unit_parameter("dx", values.x, linear, node);
        add_unit_parameter("dy", values.y, linear, node);
    }
    // The height component is a length in every variant. It is written for the 2D offset as well.
    add_unit_parameter("dz", values.z, linear, node);
    if (detail::is_accuracy_set(shift))
        add_transformation_accuracy(shift, linear, node);
    // The method code comes from the transformation itself. With 0 or less the node simply has no
    // authority.
    if (shift.epsg_method_code() > 0)
        detail::add_epsg_authority(*this, shift.epsg_method_code(), node);
    return true;
}

bool wkt_writer::build_offshore_transformation(const norway_offshore_transformation& shift, wkt_object& node) const
{
    namespace detail = wkt_writer_transformations_detail;
    node.clear();
    node.keyword = "PARAM_MT";
    node.add_value("norway_offshore_interpolation");
    // The variant number is the one parameter of this method, apart from the optional accuracy.
    add_number_parameter("option", shift.variant(), node);
    if (detail::is_accuracy_set(shift))
        add_transformation_accuracy(shift, wkt::unit_or_default(shift.linear_unit(), unit_of_measure::meter()), node);
    // The method code is fixed, as there is a single method behind this class, and the builder has
    // no way to fail.
    detail::add_epsg_authority(*this, 9620, node);
    return true;
}

} // namespace Vyk::geo2
