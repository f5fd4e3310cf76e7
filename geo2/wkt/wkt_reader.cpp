/*
 * Sorts transformation parameter records, one per call, into the caller's bundles: the record's
 * name picks the slot and its value text becomes the number. Results build up in the bundle over
 * successive calls, so a repeated name overwrites the earlier value. Names that fit nowhere add a
 * warning to the shared message text. Record order matters for polynomials, where the dimension
 * has to arrive before the coefficients because it sizes their arrays.
 */
#include "geo2/wkt/wkt_reader.h"

#include "core/string_utils.h"
#include "geo2/grids/geo_settings.h"
#include "geo2/wkt/wkt_vocabulary.h"

#include <algorithm>

namespace Vyk::geo2 {

namespace {

namespace h = wkt::helmert;
namespace p = wkt::poly;

constexpr const char* value_list_warning = "Warning: unidentified parameter in matrix value list.";
constexpr const char* rate_list_warning = "Warning: unidentified parameter in matrix rates list.";
constexpr const char* epoch_list_warning = "Warning: parameter detected in matrix list unrelated to epochs.";
constexpr const char* poly_list_warning = "Warning: unidentified parameter in poly list.";

double record_value(const wkt_parameter& record)
{
    return read_whole_number(record.value, 0.0);
}

// A record without a unit leaves the target as it was, so a default set by the caller survives.
void copy_unit(const wkt_parameter& record, unit_of_measure& target)
{
    if (wkt::unit_is_set(record.unit) && &record.unit != &target)
        target = record.unit;
}

// Index 0, 1 or 2 of the name among three, or -1.
int index_of(const std::string& name, std::string_view a, std::string_view b, std::string_view c)
{
    if (name == a)
        return 0;
    if (name == b)
        return 1;
    if (name == c)
        return 2;
    return -1;
}

} // namespace

bool wkt_reader::read_matrix_values(const wkt_parameter& record, matrix_values& values)
{
    const std::string& name = record.name;
    // Handled before the numeric conversion because the value is a word. The false returned here
    // comes without a warning, so false alone does not mean an unknown name.
    if (name == h::matrix) {
        const int form = index_of(record.value, h::affine_zyx, h::helmert_ra, h::variant_rc);
        // The position in the name list is itself the stored rotation form, so the order of the
        // three names must not change. An unknown word keeps the earlier form.
        if (form >= 0)
            values.rotation_form = form;
        return false;
    }
    const double value = record_value(record);
    // Compared with >= 0 because index 0, the first axis, is a valid match.
    if (const int i = index_of(name, h::dx, h::dy, h::dz); i >= 0) {
        values.translation[i] = value;
        // The level only rises, so records may come in any order: a translation read after a
        // rotation leaves it at 2.
        values.parameter_level = std::max(values.parameter_level, 1u);
        copy_unit(record, values.linear_unit);
    } else if (const int j = index_of(name, h::ex, h::ey, h::ez); j >= 0) {
        values.rotation[j] = value;
        values.parameter_level = std::max(values.parameter_level, 2u);
        copy_unit(record, values.angular_unit);
    } else if (const int k = index_of(name, h::cx, h::cy, h::cz); k >= 0) {
        values.pivot[k] = value;
        values.parameter_level = std::max(values.parameter_level, 3u);
        // Pivot and translations share one linear unit, so the last record that carries a unit
        // sets it for both.
        copy_unit(record, values.linear_unit);
    } else if (name == h::ppm) {
        values.scale_difference = value;
        values.parameter_level = std::max(values.parameter_level, 2u);
        copy_unit(record, values.scale_unit);
    } else {
        messages += value_list_warning;
        return false;
    }
    return true;
}

// Unlike the values, the rates keep no level, so a rate given as zero looks the same as one left
// at its zero default.
bool wkt_reader::read_matrix_rates(const wkt_parameter& record, matrix_rates& rates)
{
    const std::string& name = record.name;
    const double value = record_value(record);
    if (const int i = index_of(name, h::rate_dx, h::rate_dy, h::rate_dz); i >= 0) {
        rates.translation_rate[i] = value;
        copy_unit(record, rates.rate_linear_unit);
    } else if (const int j = index_of(name, h::rate_ex, h::rate_ey, h::rate_ez); j >= 0) {
        rates.rotation_rate[j] = value;
        copy_unit(record, rates.rate_angular_unit);
    } else if (name == h::rate_ppm) {
        rates.scale_rate = value;
        copy_unit(record, rates.rate_scale_unit);
    } else {
        messages += rate_list_warning;
        return false;
    }
    return true;
}

bool wkt_reader::read_matrix_epochs(const wkt_parameter& record, double& reference_epoch, double& transformation_epoch)
{
    const double value = record_value(record);
    if (record.name == h::t_0)
        reference_epoch = value;
    else if (record.name == h::t_trans)
        transformation_epoch = value;
    else {
        messages += epoch_list_warning;
        return false;
    }
    return true;
}

void wkt_reader::read_poly_values(const wkt_parameter& record, poly_values& values)
{
    const std::string prefix_a = ToLower(std::string(p::prefix_a));
    const std::string prefix_b = ToLower(std::string(p::prefix_b));
    const std::string& name = record.name;
    const double value = record_value(record);
    if (const int i = index_of(name, p::x_offset, p::y_offset, p::z_offset); i >= 0) {
        values.offset[i] = value;
        copy_unit(record, values.offset_unit);
    } else if (name == p::factor || name == p::src_factor) {
        values.source_factor = value;
    } else if (name == p::tgt_factor) {
        values.target_factor = value;
    } else if (name == p::dim) {
        const std::int32_t n = read_whole_int(record.value, 0);
        // Checked before squaring and allocating: the largest accepted size, 64, gives 4096
        // elements per array. A refused size leaves the earlier dimension and arrays in place.
        if (n < 0 || n > max_poly_dimension) {
            messages += poly_list_warning;
            return;
        }
        values.dimension = n;
        const auto count = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
        // New elements start at zero, so a coefficient the text never names adds nothing to the
        // polynomial.
        values.a_coefficients.resize(count, 0.0);
        values.b_coefficients.resize(count, 0.0);
    } else if (StartsWith(name, prefix_a, false)) {
        if (!read_poly_coefficient(record, values.dimension, values.a_coefficients))
            messages += poly_list_warning;
    } else if (StartsWith(name, prefix_b, false)) {
        if (!read_poly_coefficient(record, values.dimension, values.b_coefficients))
            messages += poly_list_warning;
    } else {
        messages += poly_list_warning;
    }
}

// True means stored or quietly passed over, as for a name without readable indices.
bool wkt_reader::read_poly_coefficient(const wkt_parameter& record, std::int32_t n, std::vector<double>& coefficients)
{
    const std::string& name = record.name;
    const double value = record_value(record);
    if (name.size() <= 1)
        return true;
    // A two-character name has no room for indices and sets the constant term, element 0. An empty
    // array means no usable dimension came first.
    if (name.size() == 2) {
        if (coefficients.empty())
            return false;
        coefficients[0] = value;
        return true;
    }
    const std::size_t u = name.find(p::index_u);
    const std::size_t v = name.find(p::index_v);
    if (u == std::string::npos || v == std::string::npos)
        return true;
    // The first index is the text between the two markers: with them at positions 1 and 3, it is
    // the single character at 2. Markers in the wrong order give -1, which counts as unreadable.
    const std::int32_t i = v > u ? read_whole_int(name.substr(u + 1, v - u - 1), -1) : -1;
    const std::int32_t j = read_whole_int(name.substr(v + 1), -1);
    if (i == -1 || j == -1)
        return true;
    // Each index is checked by itself, since the flat position can hide an overrun: with n = 3, i
    // = 0 and j = 3 would land on the element for i = 1, j = 0.
    if (i < 0 || j < 0 || i >= n || j >= n)
        return false;
    // Row by row: n = 4, i = 2, j = 1 gives 2 * 4 + 1 = 9.
    const auto index = static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j);
    // The dimension and the array arrive separately, so the array's real size is checked too.
    if (index >= coefficients.size())
        return false;
    coefficients[index] = value;
    return true;
}

} // namespace Vyk::geo2
