// The reader of TRANSFORM and PARAM_MT: datum transformations.
#include "core/string_utils.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/transforms/norway_offshore.h"
#include "geo2/transforms/null_transformation.h"
#include "geo2/transforms/transformation.h"
#include "geo2/transforms/transformation_geographic.h"
#include "geo2/transforms/transformation_matrix.h"
#include "geo2/transforms/transformation_matrix_epoch.h"
#include "geo2/transforms/transformation_polynomial.h"
#include "geo2/wkt/wkt_matrix.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_reader_detail.h"
#include "geo2/wkt/wkt_units.h"

#include <algorithm>
#include <initializer_list>

namespace Vyk::geo2 {

using wkt_reader_detail::child_authority;
using wkt_reader_detail::is;
using wkt_reader_detail::unwrap;

namespace {

// The methods the reader knows. recognise_transformation picks the row and
// read_datum_transformation has one case for each. The endings cf and pv stand for the coordinate
// frame and position vector forms.
enum class transformation_row {
    nadcon,
    ntv2,
    molodensky_badekas,
    coordinate_frame,
    position_vector,
    geocentric_translation,
    time_dependent_cf,
    time_dependent_pv,
    time_specific_cf,
    time_specific_pv,
    polynomial,
    geographic,
    norway_offshore,
    unsupported,
};

// Compares whole names, case included, so the name must already be in lower case.
bool transformation_name_in(const std::string& name, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// Expects a lowered name, and a code of 0 when there is none, since 0 matches no row. The first
// match wins and each row tests name and code together, so the code of an earlier row beats the
// name of a later one: "position_vector" with code 9607 gives coordinate_frame.
transformation_row recognise_transformation(const std::string& name, std::int64_t code)
{
    using wkt::icontains;
    using wkt::is_code_in;
    if (name == "nadcon" || code == 9613)
        return transformation_row::nadcon;
    if (name == "ntv2" || code == 9615)
        return transformation_row::ntv2;
    // Both words may stand anywhere in the name, so forms with an ending are caught as well. The
    // caller works out the rotation convention afterwards.
    if ((icontains(name, "molodensky") && icontains(name, "badekas")) ||
        is_code_in(code, {1034, 9636, 1063, 1062, 1061, 1039}))
        return transformation_row::molodensky_badekas;
    // A plain "helmert" is read as the coordinate frame form, in line with convention_of, which
    // gives 0 for it.
    if (transformation_name_in(name, {"helmert", "coordinate_frame"}) || is_code_in(code, {1032, 9607, 1038}))
        return transformation_row::coordinate_frame;
    if (name == "position_vector" || is_code_in(code, {1033, 9606, 1037}))
        return transformation_row::position_vector;
    if (name == "geocentric_translation" || is_code_in(code, {1031, 9603, 1035}))
        return transformation_row::geocentric_translation;
    if (name == "time_dependent_coordinate_frame" || is_code_in(code, {1056, 1057, 1058}))
        return transformation_row::time_dependent_cf;
    if (name == "time_dependent_position_vector" || is_code_in(code, {1053, 1054, 1055}))
        return transformation_row::time_dependent_pv;
    if (name == "time_specific_coordinate_frame" || code == 1066)
        return transformation_row::time_specific_cf;
    if (name == "time_specific_position_vector" || code == 1065)
        return transformation_row::time_specific_pv;
    if (name == "polynomial_transformation" || is_code_in(code, {9645, 9646, 9647, 9648}))
        return transformation_row::polynomial;
    // Offsets and Molodensky forms share this row; read_datum_transformation separates them by
    // name and code.
    if (transformation_name_in(name, {"abridged", "iterative", "abridged_molodensky", "iterative_molodensky",
                                      "standard_molodensky", "geographic_offset_2d", "geographic_offset_3d"}) ||
        is_code_in(code, {9604, 9605, 9619, 9660}))
        return transformation_row::geographic;
    if (name == "norway_offshore_interpolation" || code == 9620)
        return transformation_row::norway_offshore;
    return transformation_row::unsupported;
}

// Must hold the same names as the geographic row above. It tells whether a method was known by its
// name or only by code 9604; a name added to one list alone would be given the standard form when
// it comes with that code.
bool is_geographic_family_name(const std::string& name)
{
    return transformation_name_in(name, {"abridged", "iterative", "abridged_molodensky", "iterative_molodensky",
                                         "standard_molodensky", "geographic_offset_2d", "geographic_offset_3d"});
}

// Gives 1 for any method containing "position_vector", such as "time_dependent_position_vector",
// and 0 for all the rest, including "helmert" and the coordinate frame forms.
std::int32_t convention_of(const std::string& method)
{
    return wkt::icontains(method, "position_vector") ? 1 : 0;
}

} // namespace

// Goes over the children twice, first for the two datums and then for the transformation, because
// the Molodensky forms need both ellipsoids wherever the GEOGCS nodes stand. A failure can leave
// the name and authority already set in the definition, but not the datum names or the
// transformation.
bool wkt_reader::read_transformation(const wkt_object& given, transformation_definition& definition,
                                     coordinate_manager* manager)
{
    const wkt_object& node = unwrap(given);
    if (!is(node, "TRANSFORM") || node.child_count() == 0)
        return wkt::append_message(messages, "Not of type transform.");
    if (node.value_count() > 0)
        definition.set_name(node.first_value());
    const authority citation = child_authority(node);
    // This has to come before the steps are read, because definition.authority() is handed down to
    // them and influences, for example, the NTv2 variant.
    if (citation.is_set() || citation.code() >= 0)
        definition.set_authority(citation);

    geodetic_datum source;
    geodetic_datum target;
    bool has_source = false;
    bool has_target = false;
    // The first GEOGCS that can be read is the source and the second the target; later ones are
    // skipped.
    for (const auto& child : node.child_nodes()) {
        if (!is(child, "GEOGCS") || (has_source && has_target))
            continue;
        geodetic_datum& datum = has_source ? target : source;
        bool found = false;
        if (child.child_count() > 0) {
            unit_of_measure unit(1.0, unit_kind_none);
            // The reader of a GEOGCS needs somewhere to put a unit and a linked transformation.
            // Neither is used here, and both go at the end of this block.
            std::unique_ptr<transformation> link;
            found = read_geographic_cs(child, datum, unit, link);
        } else if (child.value_count() > 0) {
            // A GEOGCS without children is a mere reference, so the datum gets a name and nothing
            // else from it.
            datum.set_name(child.first_value());
            found = true;
        }
        // The condition picks which flag to set: the source flag on the first success, the target
        // flag on the second. A GEOGCS that was not found advances neither.
        if (found)
            (has_source ? has_target : has_source) = true;
    }

    // The reader call stands before "&& result" below, so later steps are still read after a
    // failure and their messages are collected too. One failed step makes the whole result false.
    bool result = true;
    std::unique_ptr<transformation> held;
    for (const auto& child : node.child_nodes()) {
        if (is(child, "PARAM_MT"))
            result = read_datum_transformation(child, held, source, target, definition.authority()) && result;
        else if (is(child, "CONCAT_MT"))
            result = read_grid_shift(child, held) && result;
    }
    // Tested after the steps, so a definition that lacks a datum still reports what was wrong with
    // its steps.
    if (!has_source || !has_target)
        return wkt::append_message(messages,
                                   "Transformation definition does not have both from and to datum (geog_cs).");
    if (result) {
        // The manager is optional. A datum it already holds under the same name is kept and not
        // replaced by the one read here.
        if (manager != nullptr) {
            if (manager->find_geodetic_datum(source.name()) == nullptr)
                manager->add_geodetic_datum(source);
            if (manager->find_geodetic_datum(target.name()) == nullptr)
                manager->add_geodetic_datum(target);
        }
        // The last argument is true when the TRANSFORM has no name of its own.
        definition.set_datum_names(source.name(), target.name(), node.first_value().empty());
        // Ownership passes to the definition, and "held" is empty afterwards.
        definition.set_transformation(std::move(held));
    }
    return result;
}

// Chooses the method from the name and the method's own AUTHORITY, then hands the parameters to
// the matching reader. The citation argument is a different one, that of the enclosing TRANSFORM.
// Accuracy and method authority are added in one place at the end. A wrong node, or one without
// parameters that is not "null", returns before the result is reset.
bool wkt_reader::read_datum_transformation(const wkt_object& given, std::unique_ptr<transformation>& result,
                                           const geodetic_datum& source, const geodetic_datum& target,
                                           const authority& citation)
{
    const wkt_object& node = unwrap(given);
    if (!is(node, "PARAM_MT") || node.value_count() == 0)
        return wkt::append_message(messages, "Transformation is not of param_mt type.");
    // Only a code from EPSG is used, in any letter case of the name, because the same number from
    // another authority could mean something else. In all other cases the code stays 0, which
    // matches no method.
    std::int32_t code = 0;
    authority method_citation;
    if (const auto* authority_node = node.child("AUTHORITY"); authority_node != nullptr &&
                                                              wkt::read_authority(*authority_node, method_citation) &&
                                                              ToLower(method_citation.name()) == "epsg")
        code = method_citation.code();
    // The comparisons further down are mostly exact and in lower case.
    const std::string name = ToLower(node.first_value());
    const wkt_parameter_list parameters(node);

    // "null" is the one method that needs no parameters. It returns at once, without the accuracy
    // and authority steps at the end.
    if (parameters.empty()) {
        if (name == "null") {
            result = std::make_unique<null_transformation>(4113);
            return true;
        }
        return wkt::append_message(messages, "Transformation is not of param_mt type.");
    }

    // The grid readers assign the result only on success and the unsupported case returns
    // directly, so without this an earlier transformation could survive a failure.
    result.reset();
    bool built = false;
    switch (recognise_transformation(name, code)) {
    case transformation_row::nadcon: built = read_nadcon_shift(parameters, result, citation); break;
    case transformation_row::ntv2: built = read_ntv2_shift(parameters, result, citation); break;
    case transformation_row::molodensky_badekas: {
        // Position vector is chosen by the long word, by the short "pv" or by one of three codes.
        // The other codes of this row, such as 9636, give the coordinate frame form unless the
        // name says otherwise.
        const bool pv = wkt::icontains(name, "position_vector") || wkt::icontains(name, "pv") ||
                        wkt::is_code_in(code, {1061, 1063, 1062});
        result = read_parameterized_transformation(
            parameters, pv ? "molodensky_badekas_position_vector" : "molodensky_badekas_coordinate_frame", citation);
        built = result != nullptr;
        break;
    }
    case transformation_row::coordinate_frame:
        // The method name passed on is fixed by the row and not taken from the text, so a method
        // known only by its code works as well. Parameters without any matrix value still give a
        // zero translation, which counts as built.
        result = read_parameterized_transformation(parameters, "coordinate_frame", citation);
        built = result != nullptr;
        break;
    case transformation_row::position_vector:
        result = read_parameterized_transformation(parameters, "position_vector", citation);
        built = result != nullptr;
        break;
    case transformation_row::geocentric_translation:
        result = read_parameterized_transformation(parameters, "geocentric_translation", citation);
        built = result != nullptr;
        break;
    case transformation_row::time_dependent_cf:
    case transformation_row::time_dependent_pv: {
        // The row is asked for again, not the name, because the method may have been recognised by
        // its code: 1053 under an unknown name is still a position vector.
        const bool pv = recognise_transformation(name, code) == transformation_row::time_dependent_pv;
        result = read_time_dependent_transformation(parameters, pv ? "time_dependent_position_vector"
                                                                   : "time_dependent_coordinate_frame");
        built = result != nullptr;
        break;
    }
    case transformation_row::time_specific_cf:
    case transformation_row::time_specific_pv: {
        const bool pv = recognise_transformation(name, code) == transformation_row::time_specific_pv;
        result = read_time_specific_transformation(parameters, pv ? "time_specific_position_vector"
                                                                  : "time_specific_coordinate_frame");
        built = result != nullptr;
        break;
    }
    case transformation_row::polynomial: built = read_polynomial_transformation(node, result, citation); break;
    case transformation_row::geographic: {
        // The angular unit starts as degrees here, whereas the matrix readers start with
        // arcseconds.
        matrix_values values;
        values.linear_unit = unit_of_measure::meter();
        values.angular_unit = unit_of_measure::degree();
        values.scale_unit = unit_of_measure::part_per_million();
        for (const auto& record : parameters)
            read_matrix_values(record, values);
        // Offsets borrow the matrix slots: the first two rotations hold the angular offsets and
        // the third translation the linear one. The units are set after construction, since the
        // constructor takes only the numbers.
        if (name == "geographic_offset_2d" || name == "geographic_offset_3d" || code == 9619 || code == 9660) {
            auto offset = std::make_unique<transformation_geographic>(values.rotation[0], values.rotation[1],
                                                                      values.translation[2]);
            offset->set_angular_unit(values.angular_unit);
            offset->set_linear_unit(values.linear_unit);
            result = std::move(offset);
        } else {
            // A method known only by the Molodensky code keeps the full form.
            const bool standard = name == "standard_molodensky" || (code == 9604 && !is_geographic_family_name(name));
            // Only the name can ask for two passes; a code alone leaves this false.
            const bool two_pass = name == "iterative" || name == "iterative_molodensky";
            auto molodensky = std::make_unique<transformation_geographic>(
                source.reference_ellipsoid, target.reference_ellipsoid, values.translation[0], values.translation[1],
                values.translation[2], !standard, two_pass);
            molodensky->set_linear_unit(values.linear_unit);
            result = std::move(molodensky);
        }
        built = true;
        break;
    }
    case transformation_row::norway_offshore: {
        // The option is looked for in the first parameter only. If another record comes first,
        // variant 2 is used.
        const std::int32_t variant = parameters.front().name == "option" ? wkt::to_int(parameters.front().value) : 2;
        result = std::make_unique<norway_offshore_transformation>(variant);
        built = true;
        break;
    }
    // The result is already null here because of the reset before the switch.
    case transformation_row::unsupported: return wkt::append_message(messages, "Transformation is not supported.");
    }

    if (result && built) {
        wkt_parameter accuracy;
        // Applies to every method built by the switch. For NADCON and NTv2 it sets again what
        // their readers may have set; the shorter name "accuracy" is known only to those readers.
        if (parameters.try_get("transformation_accuracy", accuracy))
            result->set_accuracy(accuracy.value_as(unit_of_measure::meter()), false);
        // A code other than 0 means that an EPSG authority was read, so method_citation is filled
        // at this point.
        if (code != 0)
            result->method().set_authority(method_citation);
        return true;
    }
    result.reset();
    return wkt::append_message(messages, "Transformation is not constructed.");
}

// Builds the matrix for a method name chosen by the caller. The result is null for an empty list
// or an unknown method. When no record is a matrix value, it is a zero translation whatever the
// method, together with a message.
std::unique_ptr<transformation_matrix>
wkt_reader::read_parameterized_transformation(const wkt_parameter_list& parameters, const std::string& method,
                                              const authority& citation)
{
    if (parameters.empty()) {
        messages += "Not enough parameters for parameterized transformation.";
        return nullptr;
    }
    // The units a bare number is read in: a rotation of 1 is one arcsecond and a scale difference
    // of 1 is one part per million, that is 0.000001.
    matrix_values values;
    values.linear_unit = unit_of_measure::meter();
    values.angular_unit = unit_of_measure::arcsecond();
    values.scale_unit = unit_of_measure::part_per_million();
    bool taken = false;
    bool has_source_height = false;
    bool has_target_height = false;
    double source_height = 0.0;
    double target_height = 0.0;
    // Each record is offered to the matrix values first, and only a refused one is tested as a
    // height. Other records are passed over, which lets the grid readers hand in a list that also
    // holds file names and an accuracy.
    for (const auto& record : parameters) {
        if (read_matrix_values(record, values)) {
            taken = true;
        } else if (record.name == "src_height") {
            has_source_height = true;
            source_height = read_whole_number(record.value, 0.0);
        } else if (record.name == "tgt_height") {
            has_target_height = true;
            target_height = read_whole_number(record.value, 0.0);
        }
    }
    // The NADCON and NTv2 readers rely on this. A list with nothing but files and an accuracy
    // gives them a translation of {0, 0, 0} and not null.
    if (!taken) {
        messages += "Not enough parameters for parameterized transformation.";
        return wkt::make_geocentric_translation({0.0, 0.0, 0.0}, values.linear_unit);
    }
    std::unique_ptr<transformation_matrix> matrix;
    const std::int32_t convention = convention_of(method);
    // Only the translation and its unit are used for this method; rotations and scale that were
    // read are left out.
    if (method == "geocentric_translation") {
        matrix = wkt::make_geocentric_translation(values.translation, values.linear_unit);
        // Its matrix form too (a TOWGS84's "helmert_ra"), as the writer wrote it.
        matrix->rotation_form = values.rotation_form;
    } else if (method == "helmert" || method == "coordinate_frame" || method == "position_vector") {
        // The three names differ only in the convention passed on: 1 for "position_vector" and 0
        // for the other two.
        matrix = wkt::make_helmert_matrix(values.translation, values.rotation, values.scale_difference,
                                          values.linear_unit, values.angular_unit, values.scale_unit, convention,
                                          values.rotation_form, citation);
    } else if (method == "molodensky_badekas" || method == "molodensky_badekas_coordinate_frame" ||
               method == "molodensky_badekas_position_vector") {
        // The only method that uses the pivot point.
        matrix = wkt::make_molodensky_badekas_matrix(values.translation, values.rotation, values.scale_difference,
                                                     values.pivot, values.linear_unit, values.angular_unit,
                                                     values.scale_unit, convention, values.rotation_form, citation);
    } else {
        messages += "Unsupported type of parameterized transformation.";
        return nullptr;
    }
    // The heights work as a pair; one without the other is ignored.
    if (matrix && has_source_height && has_target_height)
        matrix->set_fixed_heights(source_height, target_height);
    return matrix;
}

// For callers that hold a node and not a parameter list. It checks the kind of node and leaves the
// rest to the overload above.
std::unique_ptr<transformation_matrix> wkt_reader::read_parameterized_transformation(const wkt_object& given,
                                                                                     const std::string& method,
                                                                                     const authority& citation)
{
    const wkt_object& node = unwrap(given);
    if (!is(node, "PARAM_MT")) {
        messages += "Failed to create parameterized transformation.";
        return nullptr;
    }
    return read_parameterized_transformation(wkt_parameter_list(node), method, citation);
}

// Reads values, their rates and the epochs from one list. At least one matrix value is required,
// so a list of rates and epochs alone gives null and a message.
std::unique_ptr<transformation_matrix_epoch>
wkt_reader::read_time_dependent_transformation(const wkt_parameter_list& parameters, const std::string& method)
{
    constexpr const char* not_enough = "Not enough parameters for time-dependent transformation.";
    if (parameters.empty()) {
        messages += not_enough;
        return nullptr;
    }
    matrix_values values;
    values.linear_unit = unit_of_measure::meter();
    values.angular_unit = unit_of_measure::arcsecond();
    values.scale_unit = unit_of_measure::part_per_million();
    matrix_rates rates;
    rates.rate_linear_unit = unit_of_measure::meter();
    rates.rate_angular_unit = unit_of_measure::arcsecond();
    rates.rate_scale_unit = unit_of_measure::part_per_million();
    // An epoch of 0.0 stands for one that was not given; the choice of mode below depends on this.
    double reference_epoch = 0.0;
    double transformation_epoch = 0.0;
    bool value_taken = false;
    bool rate_taken = false;
    for (const auto& record : parameters) {
        // A record goes to the first reader that accepts it: values, then rates. Whatever both
        // refuse is offered to the epochs.
        if (read_matrix_values(record, values))
            value_taken = true;
        else if (read_matrix_rates(record, rates))
            rate_taken = true;
        else
            read_matrix_epochs(record, reference_epoch, transformation_epoch);
    }
    if (!value_taken) {
        messages += not_enough;
        return nullptr;
    }
    // The mode follows from what was given. No reference epoch gives 0 and a reference epoch alone
    // gives 2. Both epochs give 1 with rates and 3 without, so 2000 and 2010 with no rates end in
    // mode 3.
    std::int32_t mode = 0;
    if (reference_epoch != 0.0) {
        if (transformation_epoch == 0.0) {
            mode = 2;
            // The epoch of the metadata fills the gap but leaves the mode at 2. The metadata must
            // therefore be read before this transformation is.
            if (metadata.epoch != 0.0)
                transformation_epoch = metadata.epoch;
        } else {
            mode = rate_taken ? 1 : 3;
        }
    }
    // Rates are stated in the rate units; the matrix takes them in the value units.
    const auto in_unit = [](double v, const unit_of_measure& from, const unit_of_measure& to) {
        // A rate of 1.5 in a unit of factor 0.001, taken to one of factor 1, gives 0.0015. A
        // target factor that is not positive leaves the number as it is and avoids a division by
        // zero.
        return to.factor() > 0.0 ? v * from.factor() / to.factor() : v;
    };
    const std::array<double, 3> t_rate{in_unit(rates.translation_rate[0], rates.rate_linear_unit, values.linear_unit),
                                       in_unit(rates.translation_rate[1], rates.rate_linear_unit, values.linear_unit),
                                       in_unit(rates.translation_rate[2], rates.rate_linear_unit, values.linear_unit)};
    const std::array<double, 3> r_rate{in_unit(rates.rotation_rate[0], rates.rate_angular_unit, values.angular_unit),
                                       in_unit(rates.rotation_rate[1], rates.rate_angular_unit, values.angular_unit),
                                       in_unit(rates.rotation_rate[2], rates.rate_angular_unit, values.angular_unit)};
    // The scale rate has a unit of its own, apart from those of the translation and rotation
    // rates.
    const double s_rate = in_unit(rates.scale_rate, rates.rate_scale_unit, values.scale_unit);
    // The order is mode, two epochs, seven values and seven rates. The numbers are all doubles, so
    // the compiler would not notice two of them being swapped.
    return std::make_unique<transformation_matrix_epoch>(
        mode, reference_epoch, transformation_epoch, values.translation[0], values.translation[1],
        values.translation[2], values.rotation[0], values.rotation[1], values.rotation[2], values.scale_difference,
        t_rate[0], t_rate[1], t_rate[2], r_rate[0], r_rate[1], r_rate[2], s_rate, values.linear_unit,
        values.angular_unit, values.scale_unit, convention_of(method), values.rotation_form);
}

// The result is cleared first and stays null on failure. When the list reader fails, its message
// comes before the general one added here.
bool wkt_reader::read_time_dependent_transformation(const wkt_object& given, const std::string& method,
                                                    std::unique_ptr<transformation>& result)
{
    const wkt_object& node = unwrap(given);
    result.reset();
    if (is(node, "PARAM_MT"))
        result = read_time_dependent_transformation(wkt_parameter_list(node), method);
    if (!result)
        messages += "Failed to create time-dependent transformation.";
    return result != nullptr;
}

// The simpler relative of the time-dependent reader: the values hold at one epoch, so no rates are
// read.
std::unique_ptr<transformation_matrix_epoch>
wkt_reader::read_time_specific_transformation(const wkt_parameter_list& parameters, const std::string& method)
{
    constexpr const char* not_enough = "Not enough parameters for time-specific transformation.";
    if (parameters.empty()) {
        messages += not_enough;
        return nullptr;
    }
    matrix_values values;
    values.linear_unit = unit_of_measure::meter();
    values.angular_unit = unit_of_measure::arcsecond();
    values.scale_unit = unit_of_measure::part_per_million();
    double reference_epoch = 0.0;
    // The epoch reader fills both variables, but only the transformation epoch is checked and
    // passed on.
    double transformation_epoch = 0.0;
    bool value_taken = false;
    for (const auto& record : parameters) {
        if (read_matrix_values(record, values))
            value_taken = true;
        else
            read_matrix_epochs(record, reference_epoch, transformation_epoch);
    }
    // Without its epoch the transformation would be incomplete, and an epoch given as 0 counts as
    // missing.
    if (!value_taken || transformation_epoch == 0.0) {
        messages += not_enough;
        return nullptr;
    }
    // Mode 3 is also what the time-dependent reader chooses for two epochs without rates. This
    // constructor takes a single epoch and no rates.
    return std::make_unique<transformation_matrix_epoch>(
        3, transformation_epoch, values.translation[0], values.translation[1], values.translation[2],
        values.rotation[0], values.rotation[1], values.rotation[2], values.scale_difference, values.linear_unit,
        values.angular_unit, values.scale_unit, convention_of(method), values.rotation_form);
}

// Follows the same pattern as the time-dependent overload: null and a message on failure,
// including for a node that is not a PARAM_MT.
bool wkt_reader::read_time_specific_transformation(const wkt_object& given, const std::string& method,
                                                   std::unique_ptr<transformation>& result)
{
    const wkt_object& node = unwrap(given);
    result.reset();
    if (is(node, "PARAM_MT"))
        result = read_time_specific_transformation(wkt_parameter_list(node), method);
    if (!result)
        messages += "Failed to create time-specific transformation.";
    return result != nullptr;
}

// Combines polynomial coefficients with a matrix read from the same parameters. The result is
// cleared first, and the check at the end turns every way of not building it into one message.
bool wkt_reader::read_polynomial_transformation(const wkt_object& given, std::unique_ptr<transformation>& result,
                                                const authority& citation)
{
    result.reset();
    const wkt_object& node = unwrap(given);
    if (is(node, "PARAM_MT") && node.value_count() > 0 && node.first_value() == "polynomial_transformation") {
        // Method code 1041 can come from the citation of the TRANSFORM or from an area named
        // Ireland, in any letter case; either one is enough. Otherwise it is 0.
        std::int32_t method_code = wkt::is_polynomial_authority(citation) ? 1041 : 0;
        // Starts as the whole world, in degrees, for a node that states no area.
        degree_area_of_use area(-180.0, 180.0, -90.0, 90.0);
        if (wkt::read_area(node, area) && ToLower(area.name()) == "ireland")
            method_code = 1041;
        const wkt_parameter_list parameters(node);
        poly_values values;
        values.offset_unit = unit_of_measure::meter();
        // The whole list is gone through twice, here for the coefficients and offsets and below
        // for the matrix; each reader picks out its own records.
        for (const auto& record : parameters)
            read_poly_values(record, values);
        // If the list holds no matrix values this is a zero translation and adds a message, but
        // the polynomial is still built.
        auto helmert = read_parameterized_transformation(parameters, "position_vector", citation);
        // Without any A coefficient there is no polynomial, so the result stays null and the
        // failure is reported below.
        if (!values.a_coefficients.empty())
            result = std::make_unique<transformation_polynomial>(
                method_code, values.a_coefficients, values.b_coefficients, values.offset[0], values.offset[1],
                values.offset[2], values.source_factor, values.target_factor, area.to_double(1.0), std::move(helmert));
    }
    if (!result)
        return wkt::append_message(messages, "Failed to create polynomial transformation.");
    return true;
}

} // namespace Vyk::geo2
