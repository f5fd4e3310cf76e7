// The reader of grid shifts, engineering grids and correction grids. Files
// are not opened here: the grid layer opens them when operations are built.
#include "core/string_utils.h"
#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/shift_model.h"
#include "geo2/items/datum_ellipsoid.h"
#include "geo2/transforms/local_grid.h"
#include "geo2/transforms/projections/map_projection.h"
#include "geo2/transforms/transformation_grid.h"
#include "geo2/transforms/transformation_matrix.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_reader_detail.h"

#include <cmath>

namespace Vyk::geo2 {

using wkt_reader_detail::child_authority;
using wkt_reader_detail::is;
using wkt_reader_detail::node_label;
using wkt_reader_detail::unwrap;

namespace {

// An accuracy whose magnitude does not exceed this counts as not stated, and the grid then keeps
// the accuracy it was built with.
constexpr double grid_accuracy_epsilon = 2.220446049250313e-16;
// Degrees are divided by this to give radians: 90 / 57.29577951308232 is about 1.5708.
constexpr double grid_degrees_per_radian = 57.29577951308232;

// Scales the value by the factor of the record's own unit over that of the metre. With unit factor
// 0.3048 and a metre of factor 1, a value of 100 gives 30.48.
double grid_metres(const wkt_parameter& record)
{
    const double value = read_whole_number(record.value, 0.0);
    // Without a named unit, or with a factor too near zero to be meaningful, the number is taken
    // to be in metres as it stands.
    if (!record.unit.name().empty() && record.unit.factor() > 1.5696105811844188e-11)
        return value * record.unit.factor() / unit_of_measure::meter().factor();
    return value;
}

// The fallback stands in only for a record that is missing. A record that is present is parsed,
// with 0.0 and not the fallback handed to the parser.
double grid_number(const wkt_parameter_list& list, const char* name, double fallback)
{
    const auto it = list.find(name);
    return it == list.end() ? fallback : read_whole_number(it->value, 0.0);
}

std::string grid_leading_trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text of blanks alone has no first character to keep, and substr at npos would throw, so it
    // becomes the empty string.
    return first == std::string::npos ? std::string() : text.substr(first);
}

bool grid_begins(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test that does not scan the rest of the text.
    return grid_leading_trimmed(text).rfind(prefix, 0) == 0;
}

// The model name must match as a whole, in any letter case, once blanks are cut from both ends.
// The other form is a prefix compared as written, so "grid_shift_2d" passes too.
bool is_grid_shift_name(const std::string& name)
{
    std::string trimmed = grid_leading_trimmed(name);
    const auto last = trimmed.find_last_not_of(" \t\r\n");
    trimmed = last == std::string::npos ? std::string() : trimmed.substr(0, last + 1);
    return ToLower(trimmed) == "horizontal_offset_model" || grid_begins(name, "grid_shift");
}

// Looks for the words anywhere in the lowered name, so "Transverse_Mercator" and
// "Lambert_Conformal_Conic" both count as projections.
bool is_projection_step_name(const std::string& name)
{
    const std::string lower = ToLower(name);
    for (const char* word :
         {"mercator", "lambert", "stereographic", "new zealand", "cassini", "tangent", "british national grid"})
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

// "transformation_accuracy" wins over "accuracy" when both are given. The result is in metres, and
// 0.0 stands for none, which the callers test against grid_accuracy_epsilon.
double accuracy_of(const wkt_parameter_list& list)
{
    auto it = list.find("transformation_accuracy");
    if (it == list.end())
        it = list.find("accuracy");
    return it == list.end() ? 0.0 : grid_metres(*it);
}

} // namespace

// Needs both difference files. The result is assigned only at the very end, so a failed read
// leaves the caller's pointer as it was.
bool wkt_reader::read_nadcon_shift(const wkt_parameter_list& parameters, std::unique_ptr<transformation>& result,
                                   const authority& citation)
{
    if (parameters.empty())
        return wkt::append_message(messages, "Not enough parameters in NADCON shift.");
    auto shift = std::make_unique<shift_nadcon>();
    // Both names are cleared so that the emptiness check below sees only what the parameters
    // supplied.
    shift->grid_file.clear();
    shift->second_grid_file.clear();
    // Longitude goes to the first file and latitude to the second, the same order as in
    // read_correction_grid. If a name is repeated, its last record counts.
    for (const auto& record : parameters) {
        if (record.name == "longitude_difference_file")
            shift->grid_file = record.value;
        else if (record.name == "latitude_difference_file")
            shift->second_grid_file = record.value;
    }
    if (shift->grid_file.empty() || shift->second_grid_file.empty())
        return wkt::append_message(messages, "Empty or no files specified in NADCON shift.");
    // Variant 2 needs both files to be recognised; one HPGN file next to another kind gives 1. The
    // names must be looked at here, before the shift is moved into the grid.
    const std::int32_t variant = wkt::is_hpgn(shift->grid_file) && wkt::is_hpgn(shift->second_grid_file) ? 2 : 1;
    // The file records and any matrix values share one list. If it holds no matrix values, this
    // call adds a message and returns a zero translation, so the grid is still built.
    auto helmert = read_parameterized_transformation(parameters, "position_vector", citation);
    auto grid = std::make_unique<transformation_grid>(variant, std::move(shift), std::move(helmert));
    const double accuracy = accuracy_of(parameters);
    if (std::fabs(accuracy) > grid_accuracy_epsilon)
        grid->set_accuracy(accuracy, false);
    result = std::move(grid);
    return true;
}

// Works like the NADCON reader, but one file carries both the latitude and the longitude
// differences. On failure the caller's result is not touched.
bool wkt_reader::read_ntv2_shift(const wkt_parameter_list& parameters, std::unique_ptr<transformation>& result,
                                 const authority& citation)
{
    if (parameters.empty())
        return wkt::append_message(messages, "Not enough parameters in NTv2 shift.");
    auto shift = std::make_unique<shift_ntv2>();
    for (const auto& record : parameters)
        if (record.name == "latitude_and_longitude_difference_file")
            shift->grid_file = record.value;
    if (shift->grid_file.empty())
        return wkt::append_message(messages, "Empty or no file specified in NTv2 shift.");
    // The citation is the one passed down from the TRANSFORM node, not the AUTHORITY of the
    // method, so the variant depends on which transformation is being defined.
    const std::int32_t variant = wkt::is_rd_ntv2_authority(citation) ? 9282 : 3;
    auto helmert = read_parameterized_transformation(parameters, "position_vector", citation);
    auto grid = std::make_unique<transformation_grid>(variant, std::move(shift), std::move(helmert));
    const double accuracy = accuracy_of(parameters);
    if (std::fabs(accuracy) > grid_accuracy_epsilon)
        grid->set_accuracy(accuracy, false);
    result = std::move(grid);
    return true;
}

// Reads a chain of projection, grid shift and projection. Steps are told apart by name, and a step
// that cannot be used is passed over; whether the chain is complete is decided after the loop. The
// result is reset first, so it is null after a failure.
bool wkt_reader::read_grid_shift(const wkt_object& given, std::unique_ptr<transformation>& result)
{
    constexpr const char* failed = "Construction of grid transformation failed.";
    result.reset();
    const wkt_object& node = unwrap(given);
    if (!is(node, "CONCAT_MT"))
        return wkt::append_message(messages, failed);

    // One unit, taken from the CONCAT_MT itself, serves both projections. Without a UNIT child it
    // keeps factor 1 and no kind.
    unit_of_measure linear_unit(1.0, unit_kind_none);
    if (const auto* unit_node = node.child("UNIT"))
        wkt::read_unit(*unit_node, linear_unit);
    std::unique_ptr<map_projection> source_projection;
    std::unique_ptr<map_projection> target_projection;
    std::unique_ptr<shift_grid> shift = make_shift_grid();
    bool shift_read = false;
    double accuracy = 0.0;
    authority method_citation;
    bool has_method_citation = false;
    for (const auto& step : node.child_nodes()) {
        // An INVERSE_MT is read just like a PARAM_MT. Which projection is source and which is
        // target follows from their order alone.
        if (!(is(step, "PARAM_MT") || is(step, "INVERSE_MT")) || step.value_count() == 0)
            continue;
        const wkt_parameter_list parameters(step);
        // This test comes first, so a name that would satisfy both tests is read as a projection.
        if (is_projection_step_name(step.first_value())) {
            if (parameters.empty())
                continue;
            // The chain has no GEOGCS to take an ellipsoid from, so each projection step brings
            // its own axes, converted to metres.
            double a = 0.0;
            double b = 0.0;
            for (const auto& record : parameters) {
                if (record.name == "semi_major")
                    a = grid_metres(record);
                else if (record.name == "semi_minor")
                    b = grid_metres(record);
            }
            const datum_ellipsoid shape(std::string(), ellipsoid::from_axes(a, b));
            auto projection = read_map_projection(shape, step.first_value(), parameters, unit_of_measure::degree(),
                                                  linear_unit, unit_of_measure::unity());
            // A projection that cannot be built takes no slot, so the next one that can be built
            // fills it.
            if (!projection)
                continue;
            authority citation;
            if (const auto* authority_node = step.child("AUTHORITY");
                authority_node != nullptr && wkt::read_authority(*authority_node, citation))
                projection->set_authority(citation);
            // The first projection is the source and the second the target; a further one is read
            // and dropped.
            if (!source_projection)
                source_projection = std::move(projection);
            else if (!target_projection)
                target_projection = std::move(projection);
        } else if (is_grid_shift_name(step.first_value())) {
            // read_correction_grid writes to the shift only when it succeeds, so a failing step
            // does not spoil one that was read before it.
            if (!read_correction_grid(step, *shift)) {
                messages += "Grid shift was present, but could not be created.";
                continue;
            }
            shift_read = true;
            accuracy = accuracy_of(parameters);
            // The flag stays set once an authority has been read, even if that of a later grid
            // step cannot be.
            if (const auto* authority_node = step.child("AUTHORITY"))
                has_method_citation = wkt::read_authority(*authority_node, method_citation) || has_method_citation;
        }
    }
    // All three parts are required; a chain with a single projection ends here.
    if (!source_projection || !target_projection || !shift_read)
        return wkt::append_message(messages, failed);
    std::int32_t variant = 0;
    // Both files must belong to the same model; a mixed pair keeps variant 0. This has to run
    // before the shift is moved into the grid below.
    if (wkt::is_ostn15(shift->grid_file) && wkt::is_ostn15(shift->second_grid_file))
        variant = 7953;
    else if (wkt::is_ostn02(shift->grid_file) && wkt::is_ostn02(shift->second_grid_file))
        variant = 7952;
    auto grid = std::make_unique<transformation_grid>(variant, std::move(source_projection), std::move(shift),
                                                      std::move(target_projection), nullptr);
    if (std::fabs(accuracy) > grid_accuracy_epsilon)
        grid->set_accuracy(accuracy, false);
    // Only the name of the step's authority is carried over to the method, not its code.
    if (has_method_citation)
        grid->method().authority().set_name(method_citation.name());
    result = std::move(grid);
    return true;
}

// Defines the grid either from one point with scales and a rotation, or from two pairs of points.
// Apart from the scales, a coordinate or angle that is not given counts as 0.
bool wkt_reader::read_engineering_grid(const wkt_object& given, engineering_grid& grid)
{
    const wkt_object& node = unwrap(given);
    if (!is(node, "PARAM_MT") || node.first_value() != "engineering")
        return wkt::append_message(messages, "Not of type param_mt and name of engineering grid.");
    const wkt_parameter_list parameters(node);
    if (parameters.size() < 2)
        return wkt::append_message(messages, "Not enough parameters in engineering grid.");
    const point3 local{grid_number(parameters, "x_local", 0.0), grid_number(parameters, "y_local", 0.0),
                       grid_number(parameters, "z_local", 0.0)};
    const point3 global{grid_number(parameters, "x_global", 0.0), grid_number(parameters, "y_global", 0.0),
                        grid_number(parameters, "z_global", 0.0)};
    // The presence of "x_local_to" alone chooses the two-point form; the other end coordinates are
    // not checked and default to 0.
    if (parameters.find("x_local_to") == parameters.end()) {
        // A scale that is not given is 1, not a collapsed axis.
        const point3 scales{grid_number(parameters, "x_scale", 1.0), grid_number(parameters, "y_scale", 1.0), 1.0};
        const point3 factors{1.0, 1.0, 1.0};
        // A "local_rotation" takes the place of both azimuths: it is passed as the global azimuth
        // against a local one of 0. A rotation of 30 degrees thus becomes 0 and about 0.5236
        // radians.
        if (parameters.find("local_rotation") == parameters.end())
            grid.define_one_point(local, global, scales, factors,
                                  grid_number(parameters, "azimuth_local", 0.0) / grid_degrees_per_radian,
                                  grid_number(parameters, "azimuth_global", 0.0) / grid_degrees_per_radian);
        else
            grid.define_one_point(local, global, scales, factors, 0.0,
                                  grid_number(parameters, "local_rotation", 0.0) / grid_degrees_per_radian);
    } else {
        // The end points have no height of their own; only the first pair carries a z.
        const point3 local_to{grid_number(parameters, "x_local_to", 0.0), grid_number(parameters, "y_local_to", 0.0),
                              0.0};
        const point3 global_to{grid_number(parameters, "x_global_to", 0.0), grid_number(parameters, "y_global_to", 0.0),
                               0.0};
        grid.define_two_points(local, local_to, global, global_to);
    }
    const authority citation = child_authority(node);
    // Either a code of 0 or more or a name is enough. Otherwise the grid keeps the authority it
    // already has.
    if (citation.code() >= 0 || !citation.name().empty())
        grid.set_authority(citation);
    return true;
}

// Only the first PARAM_MT child is looked at. A false result has two meanings that the caller
// separates by "present": false when there was no such child, true when there was one but it was
// refused with a message.
bool wkt_reader::find_correction_grid(const std::vector<wkt_object>& children, shift_grid& grid, bool& present)
{
    present = false;
    for (const auto& child : children) {
        if (!is(child, "PARAM_MT"))
            continue;
        // Set before any check, so that a refused node is still reported as present.
        present = true;
        if (child.value_count() == 0 || !is_grid_shift_name(child.first_value()))
            return wkt::append_message(messages, "WKT node " + node_label(child) + " is no correction grid.");
        // A grid the writer could not write back is not read: the text
        // written would lose it.
        if (!read_correction_grid(child, grid) || grid.kind_flags == 0 ||
            (grid.interpolation != 0 && grid.interpolation != 1) ||
            (grid.grid_file.empty() && grid.height_grid_file.empty()))
            return wkt::append_message(messages, "WKT node " + node_label(child) +
                                                     " lacks its coordinates, interpolation or files.");
        return true;
    }
    return false;
}

// Gathers everything in locals and writes the grid only after the last record has passed, so a
// false result leaves the grid unchanged. It adds no message itself; both callers add their own.
bool wkt_reader::read_correction_grid(const wkt_object& node, shift_grid& grid)
{
    if (node.value_count() == 0 || !is_grid_shift_name(node.first_value()))
        return false;
    const wkt_parameter_list parameters(node);
    if (parameters.empty())
        return false;
    // These starting values mark what was not given. find_correction_grid refuses kind flags of 0
    // and an interpolation of -1, while read_grid_shift accepts them.
    std::uint16_t coordinate_kind = 0;
    std::uint16_t file_kind = 0;
    std::int32_t interpolation = -1;
    std::int32_t file_format = -1;
    std::string first_file;
    std::string second_file;
    std::string geoid_file;
    double factors[3] = {1.0, 1.0, 1.0};
    for (const auto& record : parameters) {
        const std::string& name = record.name;
        // One empty value refuses the whole grid, even under a name that is not used below.
        if (record.value.empty())
            return false;
        if (name == "coordinates") {
            // A coordinate word other than these two refuses the grid, whereas a missing
            // "coordinates" record merely leaves the kind at 0.
            if (record.value == "topocentric")
                coordinate_kind = 4116;
            else if (record.value == "geographic")
                coordinate_kind = 530;
            else
                return false;
        } else if (grid_begins(name, "easting_difference_file") || grid_begins(name, "longitude_difference_file")) {
            // Names are matched by prefix here, so a record with something appended to the name is
            // still taken.
            first_file = record.value;
        } else if (grid_begins(name, "northing_difference_file") || grid_begins(name, "latitude_difference_file")) {
            second_file = record.value;
        } else if (grid_begins(name, "easting_and_northing_difference_file") ||
                   grid_begins(name, "latitude_and_longitude_difference_file")) {
            // A combined file fills both slots. The pair checks in read_grid_shift then see the
            // same name twice and work as they do for two separate files.
            first_file = record.value;
            second_file = record.value;
        } else if (name == "geoid_model_file") {
            geoid_file = record.value;
        } else if (name == "interpolation_method") {
            interpolation = interpolation_from_name(record.value);
        } else if (name == "file_format") {
            file_format = grid_format_from_name(record.value);
        } else if (name == "x_factor") {
            // A factor that is not given keeps the 1.0 it started with, which leaves the file's
            // values unscaled.
            factors[0] = read_whole_number(record.value, 0.0);
        } else if (name == "y_factor") {
            factors[1] = read_whole_number(record.value, 0.0);
        } else if (name == "z_factor") {
            factors[2] = read_whole_number(record.value, 0.0);
        }
        if (wkt::icontains(name, "difference_file"))
            file_kind = 15;
        else if (name == "geoid_model_file")
            file_kind = 240;
    }
    grid.kind_flags = coordinate_kind;
    grid.value_mask = file_kind;
    grid.interpolation = interpolation;
    grid.file_format = file_format;
    grid.grid_file = first_file;
    grid.second_grid_file = second_file;
    grid.height_grid_file = geoid_file;
    grid.file_unit_scale = {factors[0], factors[1], factors[2]};
    return true;
}

} // namespace Vyk::geo2
