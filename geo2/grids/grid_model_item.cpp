/*
 * Holds the settings of one grid or TIN model and lets callers read and write them as numbers or
 * text under parameter ids. Free functions over constant tables turn names into codes and back. A
 * setter that stores a parameter then calls mark_and_notify, which marks it as set and announces
 * it only if it affects the state. Text enters through set_parameter_text, which passes numeric
 * ids to set_parameter_value and the others to a setter or straight to a field. The file format
 * picks the file unit, and that picks the units of measure, so set the format before a unit that
 * differs from its default.
 */
#include "geo2/grids/grid_model_item.h"

#include "core/string_utils.h"
#include "geo2/grids/geo_settings.h"

#include <cmath>
#include <utility>

namespace Vyk::geo2 {

namespace grid_model_item_detail {

// A double within this of zero counts as zero.
constexpr double zero_tolerance = 2.220446049250313e-16;
// Area bounds closer than this are the same bound.
constexpr double area_bound_tolerance = 1.5696105811844187e-05;

// One file format: its name in text and the unit its file is taken to use until set_file_unit says
// otherwise.
struct format_entry
{
    const char* name;
    std::int32_t file_unit;
};

// The position in this table is the format code: "lldlld" is 0, "ntv2" is 6 and "zkf" is 20.
// Inserting or reordering entries changes the meaning of every code after that point, so a new
// format belongs at the end, with the array size raised to match.
constexpr std::array<format_entry, 21> formats = {{
    {"lldlld", file_unit_degrees},  {"lllldd", file_unit_degrees},   {"ife", file_unit_degrees},
    {"ngs", file_unit_degrees},     {"nga", file_unit_degrees},      {"nrcan", file_unit_degrees},
    {"ntv2", file_unit_degrees},    {"dsbb", file_unit_degrees},     {"nadcon", file_unit_degrees},
    {"gtx", file_unit_degrees},     {"eednnd", file_unit_metres},    {"eenndd", file_unit_metres},
    {"llhdata", file_unit_degrees}, {"ausgeoid", file_unit_degrees}, {"lldign", file_unit_degrees},
    {"dsaa", file_unit_degrees},    {"enhdata", file_unit_degrees},  {"ostn02", file_unit_degrees},
    {"osgm02", file_unit_degrees},  {"pro", file_unit_units},        {"zkf", file_unit_units},
}};

// These three arrays are also indexed by code, so their order must stay in step with the code
// constants. They supply the names written out; shift kinds and file units are read through the
// wider name lists below.
constexpr std::array<const char*, 3> interpolations = {"bilinear", "spline", "tin"};
constexpr std::array<const char*, 2> shift_kinds = {"grid_shift", "tin_shift"};
constexpr std::array<const char*, 5> file_units = {"radians", "degrees", "seconds", "metres", "units"};

// Pairs a name with a code stated outright, so several names can share one code and the order need
// not follow the codes.
struct named_code
{
    const char* name;
    std::int32_t code;
};

// Names tried in this order; the interpolation names stand for shift kinds too.
constexpr std::array<named_code, 5> shift_kind_names = {{{"grid_shift", shift_kind_grid},
                                                         {"tin_shift", shift_kind_tin},
                                                         {"bilinear", shift_kind_grid},
                                                         {"spline", shift_kind_grid},
                                                         {"tin", shift_kind_tin}}};
// Both spellings of the metre are read, but file_unit_name writes "metres", so "meters" comes back
// in the other spelling after a round trip.
constexpr std::array<named_code, 6> file_unit_names = {{{"radians", file_unit_radians},
                                                        {"degrees", file_unit_degrees},
                                                        {"seconds", file_unit_seconds},
                                                        {"meters", file_unit_metres},
                                                        {"metres", file_unit_metres},
                                                        {"units", file_unit_units}}};
// Used in both directions: model_kind_from_name looks up the name and model_kind_name the code.
// Each code must therefore appear once, or only its first name would be written.
constexpr std::array<named_code, 5> model_kinds = {{{"Geoid Model", model_kind_geoid},
                                                    {"Geoid Height Model", model_kind_geoid_height},
                                                    {"Height Correction Model", model_kind_height_correction},
                                                    {"Fixed Height Offset", model_kind_fixed_height_offset},
                                                    {"Grid Shift Model", model_kind_grid_shift}}};

// Returns the position of the first matching name, which is the code, or -1 when none matches.
template <std::size_t N>
std::int32_t index_of(const std::array<const char*, N>& names, const std::string& name)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (StringEquals(name, names[i], true))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// The reverse of index_of. A code outside the table, such as the -1 of a failed lookup, gives an
// empty string instead of an access past the array.
template <std::size_t N>
std::string name_at(const std::array<const char*, N>& names, std::int32_t code)
{
    return code >= 0 && static_cast<std::size_t>(code) < N ? names[static_cast<std::size_t>(code)] : "";
}

// The first matching entry wins. The caller picks the fallback, so an unknown name can end as -1
// or as a usable default.
template <std::size_t N>
std::int32_t code_of(const std::array<named_code, N>& names, const std::string& name, std::int32_t fallback)
{
    for (const auto& entry : names) {
        if (StringEquals(name, entry.name, true))
            return entry.code;
    }
    return fallback;
}

// Compares the four bounds as plain numbers: a difference of 0.00001 still counts as the same
// bound, 0.00002 does not. Because of the tolerance, equality does not carry over: a may match b
// and b match c while a and c differ. A NaN bound matches nothing, itself included.
bool same_bounds(const radian_area_of_use& a, const radian_area_of_use& b)
{
    const auto near = [](double x, double y) { return std::fabs(x - y) < area_bound_tolerance; };
    return near(a.west().value(), b.west().value()) && near(a.south().value(), b.south().value()) &&
           near(a.east().value(), b.east().value()) && near(a.north().value(), b.north().value());
}

} // namespace grid_model_item_detail

// The code is the position in the formats table; a name not found there gives grid_format_unknown,
// which default_file_unit turns into -1.
std::int32_t grid_format_from_name(const std::string& name)
{
    const auto& formats = grid_model_item_detail::formats;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (StringEquals(name, formats[i].name, true))
            return static_cast<std::int32_t>(i);
    }
    return grid_format_unknown;
}

std::string grid_format_name(std::int32_t code)
{
    const auto& formats = grid_model_item_detail::formats;
    return code >= 0 && static_cast<std::size_t>(code) < formats.size() ? formats[static_cast<std::size_t>(code)].name
                                                                        : "";
}

// The unknown format is tested first so that it yields no unit, while other codes outside the
// table fall through to degrees. Code 10 ("eednnd") gives metres, and code 21, one past the last
// entry, gives degrees.
std::int32_t default_file_unit(std::int32_t format)
{
    const auto& formats = grid_model_item_detail::formats;
    if (format == grid_format_unknown)
        return -1;
    if (format >= 0 && static_cast<std::size_t>(format) < formats.size())
        return formats[static_cast<std::size_t>(format)].file_unit;
    return file_unit_degrees;
}

std::int32_t interpolation_from_name(const std::string& name)
{
    return grid_model_item_detail::index_of(grid_model_item_detail::interpolations, name);
}

std::string interpolation_name(std::int32_t code)
{
    return grid_model_item_detail::name_at(grid_model_item_detail::interpolations, code);
}

// Accepts interpolation names as well, so "spline" gives the grid kind; shift_kind_name then
// writes "grid_shift", not the name that was read.
std::int32_t shift_kind_from_name(const std::string& name)
{
    return grid_model_item_detail::code_of(grid_model_item_detail::shift_kind_names, name, -1);
}

std::string shift_kind_name(std::int32_t code)
{
    return grid_model_item_detail::name_at(grid_model_item_detail::shift_kinds, code);
}

std::int32_t file_unit_from_name(const std::string& name)
{
    const std::int32_t code = grid_model_item_detail::code_of(grid_model_item_detail::file_unit_names, name, -1);
    if (code >= 0)
        return code;
    // Names missing from the table are compared with the names the units of measure carry
    // themselves, so text written from a unit's own name can be read too. The loop needs the file
    // unit codes to be consecutive from radians to units.
    for (std::int32_t unit = file_unit_radians; unit <= file_unit_units; ++unit) {
        if (StringEquals(name, unit_of_file_unit(unit).name(), true))
            return unit;
    }
    return -1;
}

std::string file_unit_name(std::int32_t code)
{
    return grid_model_item_detail::name_at(grid_model_item_detail::file_units, code);
}

// Any code without a unit, such as -1 from a failed lookup, gives a unit of no kind with factor 1,
// so callers need not check the code first.
unit_of_measure unit_of_file_unit(std::int32_t code)
{
    switch (code) {
    case file_unit_radians: return unit_of_measure::radian();
    case file_unit_degrees: return unit_of_measure::degree();
    case file_unit_seconds: return unit_of_measure::arcsecond();
    case file_unit_metres: return unit_of_measure::meter();
    case file_unit_units: return unit_of_measure::survey_unit();
    default: return unit_of_measure(1.0, unit_kind_none);
    }
}

// Tries the codes in ascending order and returns the first whose unit is equivalent within
// unit_epsilon, so names need not agree. The result is -1 when none of the five fits.
std::int32_t file_unit_of(const unit_of_measure& unit)
{
    for (std::int32_t code = file_unit_radians; code <= file_unit_units; ++code) {
        if (unit_of_file_unit(code).is_equivalent(unit, unit_epsilon))
            return code;
    }
    return -1;
}

std::int32_t model_kind_from_name(const std::string& name)
{
    return grid_model_item_detail::code_of(grid_model_item_detail::model_kinds, name, model_kind_default);
}

// A code not in the table is written as "default". That name is not in the table either, so
// reading it back ends at the fallback model_kind_default.
std::string model_kind_name(std::int32_t code)
{
    for (const auto& entry : grid_model_item_detail::model_kinds) {
        if (entry.code == code)
            return entry.name;
    }
    return "default";
}

// Only the last decimal digit of the kind is compared, so kinds that differ by a multiple of ten
// count as the same sort of unit. An angular unit such as the degree has no use as a linear unit
// and is replaced by the metre.
unit_of_measure linear_unit_or_metre(const unit_of_measure& unit)
{
    return unit.kind() % 10 == unit_kind_length ? unit : unit_of_measure::meter();
}

bool is_tin_model_file(const std::string& name)
{
    return !name.empty() && (EndsWith(name, ".zkfvom", true) || EndsWith(name, ".pro", true));
}

grid_model_item::grid_model_item()
    : parameter_item(grid_model_parameter_count), max_value_(grid_max_value_m), accuracy_(grid_default_accuracy_m)
{
}

// The id is set without notification. If the new item's authority has no code yet, set_vyk_id also
// fills in the authority.
grid_model_item::grid_model_item(std::string name, std::int32_t vyk_id) : grid_model_item()
{
    set_name(std::move(name));
    set_vyk_id(vyk_id, false);
}

// Runs the default constructor first, since the setters compare with and write to initialised
// fields. When model_kind equals the initial kind, set_model_kind returns early and the kind
// parameter is not marked as set.
grid_model_item::grid_model_item(std::int32_t model_kind, const datum_ellipsoid& source_ellipsoid) : grid_model_item()
{
    set_model_kind(model_kind, false);
    set_source_ellipsoid(source_ellipsoid, false);
}

grid_model_item::grid_model_item(std::int32_t model_kind, std::int32_t shift_kind) : grid_model_item()
{
    set_model_kind(model_kind, false);
    set_shift_kind(shift_kind, false);
}

// The factors are copied whenever the source's third factor is not zero, which
// it never is, so a copy always has parameter 19 marked.
grid_model_item::grid_model_item(const grid_model_item& other)
    : geodetic_model_item(other), parameter_item(other), vyk_id_(other.vyk_id_),
      source_ellipsoid_(other.source_ellipsoid_), target_ellipsoid_(other.target_ellipsoid_),
      source_ellipsoid_name_(other.source_ellipsoid_name_), target_ellipsoid_name_(other.target_ellipsoid_name_),
      model_text_(other.model_text_), folder_(other.folder_), file_name_(other.file_name_),
      file_format_(other.file_format_), file_unit_(other.file_unit_), shift_kind_(other.shift_kind_),
      interpolation_(other.interpolation_), factors_(other.factors_), mask_value_(other.mask_value_),
      max_value_(other.max_value_), accuracy_(other.accuracy_), model_kind_(other.model_kind_)
{
    mark_parameter_set(grid_param_factors);
}

// Every new field must be added here, in the copy constructor and, if it counts for equality, in
// operator==. Assigning an item to itself returns before parameters_changed, so nothing is
// announced.
grid_model_item& grid_model_item::operator=(const grid_model_item& other)
{
    if (this == &other)
        return *this;
    geodetic_model_item::operator=(other);
    parameter_item::operator=(other);
    vyk_id_ = other.vyk_id_;
    source_ellipsoid_ = other.source_ellipsoid_;
    target_ellipsoid_ = other.target_ellipsoid_;
    source_ellipsoid_name_ = other.source_ellipsoid_name_;
    target_ellipsoid_name_ = other.target_ellipsoid_name_;
    model_text_ = other.model_text_;
    folder_ = other.folder_;
    file_name_ = other.file_name_;
    file_format_ = other.file_format_;
    file_unit_ = other.file_unit_;
    shift_kind_ = other.shift_kind_;
    interpolation_ = other.interpolation_;
    factors_ = other.factors_;
    mask_value_ = other.mask_value_;
    max_value_ = other.max_value_;
    accuracy_ = other.accuracy_;
    model_kind_ = other.model_kind_;
    // Comes after the base assignments so that they cannot undo the mark, and before
    // parameters_changed so that the change is reported on a complete item.
    mark_parameter_set(grid_param_factors);
    parameters_changed();
    return *this;
}

// Units are compared within unit_epsilon and area bounds within their own tolerance, but the mask
// value, maximum and accuracy must be exactly equal. The ellipsoid name texts and the model text
// take no part, so items that differ only in those are equal.
bool grid_model_item::operator==(const grid_model_item& other) const
{
    return status() == other.status() && name() == other.name() && authority().code() == other.authority().code() &&
           authority().name() == other.authority().name() && method_item::operator==(other) &&
           first_unit().is_equivalent(other.first_unit(), unit_epsilon) &&
           second_unit().is_equivalent(other.second_unit(), unit_epsilon) &&
           grid_model_item_detail::same_bounds(area(), other.area()) && source_ellipsoid_ == other.source_ellipsoid_ &&
           target_ellipsoid_ == other.target_ellipsoid_ && folder_ == other.folder_ && file_name_ == other.file_name_ &&
           file_format_ == other.file_format_ && file_unit_ == other.file_unit_ && shift_kind_ == other.shift_kind_ &&
           interpolation_ == other.interpolation_ && factors_ == other.factors_ && mask_value_ == other.mask_value_ &&
           max_value_ == other.max_value_ && accuracy_ == other.accuracy_ && model_kind_ == other.model_kind_ &&
           vyk_id_ == other.vyk_id_;
}

// Only the third of the three factors is reachable as a parameter. An id without a numeric value
// gives 0.0, which a caller cannot tell from a stored zero.
double grid_model_item::parameter_value(grid_model_parameter_id_t id) const
{
    switch (id) {
    case grid_param_factors: return factors_[2];
    case grid_param_mask_value: return mask_value_;
    case grid_param_max_value: return max_value_;
    case grid_param_accuracy: return accuracy_;
    default: return 0.0;
    }
}

void grid_model_item::set_parameter_value(grid_model_parameter_id_t id, double value, bool notify)
{
    switch (id) {
    // The first two factors are passed on unchanged. A third factor of zero is refused by
    // set_factors, so the old one stays.
    case grid_param_factors: set_factors({factors_[0], factors_[1], value}, notify); break;
    case grid_param_mask_value: set_mask_value(value, notify); break;
    case grid_param_max_value: set_max_value(value, notify); break;
    case grid_param_accuracy: set_accuracy(value, notify); break;
    default: break;
    }
}

// Numeric ids are sorted out first by their unit kind and never reach the switch. In the switch, a
// case that calls a notifying setter returns, because that setter has already marked and notified;
// a case that writes directly breaks and does so at the end. Mixing the two up would announce a
// change twice or not at all.
void grid_model_item::set_parameter_text(grid_model_parameter_id_t id, const std::string& text, bool notify)
{
    const unit_type_t kind = parameter_unit_kind(id) % 10;
    if (kind == 1 || kind == 2) {
        set_parameter_value(id, read_whole_number(text, 0.0), notify);
        return;
    }
    // The fallback is 1 for a factor, since 0 would be refused by set_factors, whereas for lengths
    // it is 0. For the mask value that 0 then becomes grid_mask_value in set_mask_value.
    if (kind == 3) {
        set_parameter_value(id, read_whole_number(text, 1.0), notify);
        return;
    }
    switch (id) {
    case grid_param_vyk_id: set_vyk_id(read_whole_int(text, 0), notify); return;
    case grid_param_name: set_name(text); break;
    case grid_param_status: set_status(static_cast<status_type_t>(read_whole_int(text, 0))); break;
    case grid_param_authority_name: authority().set_name(text); break;
    case grid_param_authority_code: authority().set_code(read_whole_int(text, 0)); break;
    case grid_param_method_authority_name: method().authority().set_name(text); break;
    case grid_param_method_authority_code: method().authority().set_code(read_whole_int(text, 0)); break;
    // Both ids write the same field, but the mark and the notification at the end carry the id
    // that was passed in.
    case grid_param_source_ellipsoid:
    case grid_param_model_ellipsoid: source_ellipsoid_ = datum_ellipsoid::from_name(text); break;
    case grid_param_target_ellipsoid: target_ellipsoid_ = datum_ellipsoid::from_name(text); break;
    case grid_param_source_ellipsoid_name: source_ellipsoid_name_ = text; break;
    case grid_param_target_ellipsoid_name: target_ellipsoid_name_ = text; break;
    case grid_param_model_text: model_text_ = text; break;
    case grid_param_folder: folder_ = text; break;
    case grid_param_file_name: file_name_ = text; break;
    case grid_param_file_format: set_file_format(grid_format_from_name(text), notify); return;
    case grid_param_file_unit: set_file_unit(file_unit_from_name(text), notify); return;
    case grid_param_shift_kind: set_shift_kind(shift_kind_from_name(text), notify); return;
    case grid_param_interpolation: set_interpolation(interpolation_from_name(text), notify); return;
    case grid_param_model_unit_name: first_unit_.set_name(text); break;
    case grid_param_linear_unit_name: second_unit_.set_name(text); break;
    case grid_param_model_unit_factor:
    case grid_param_linear_unit_factor: {
        // A factor of practically zero would make the unit useless for conversion, so it is
        // skipped and the unit keeps its old factor.
        const double factor = read_whole_number(text, 1.0);
        if (std::fabs(factor) > unit_epsilon)
            (id == grid_param_model_unit_factor ? first_unit_ : second_unit_).set_factor(factor);
        break;
    }
    case grid_param_model_kind: set_model_kind(model_kind_from_name(text), notify); return;
    default: return;
    }
    mark_and_notify(id, notify);
}

// Authorities and units are judged by their content, not by the marks, because they can change
// without a mark: set_unit, for example, replaces the first unit but marks no unit parameter. A
// unit counts as set when it has both a positive factor and a name.
bool grid_model_item::is_parameter_set(grid_model_parameter_id_t id) const
{
    const auto unit_is_set = [](const unit_of_measure& unit) {
        return unit.factor() > unit_epsilon && !unit.name().empty();
    };
    switch (id) {
    case grid_param_authority_name:
    case grid_param_authority_code: return authority().is_set();
    case grid_param_method_authority_name:
    case grid_param_method_authority_code: return method().authority().is_set();
    case grid_param_model_unit_name:
    case grid_param_model_unit_factor: return unit_is_set(first_unit());
    case grid_param_linear_unit_name:
    case grid_param_linear_unit_factor: return unit_is_set(second_unit());
    default: return parameter_item::is_parameter_set(id);
    }
}

// The counterpart of set_parameter_text; an id handled in one needs a matching case in the other.
// Numbers are written with limited precision, 15 for factors and 4 for the mask value, maximum and
// accuracy, so a value read back from text may differ slightly from the stored one.
std::string grid_model_item::parameter_text(grid_model_parameter_id_t id) const
{
    switch (id) {
    case grid_param_vyk_id: return IntToString(vyk_id_);
    case grid_param_name: return name();
    case grid_param_status: return IntToString(static_cast<std::int32_t>(status()));
    case grid_param_authority_name: return authority().name();
    case grid_param_authority_code: return IntToString(authority().code());
    case grid_param_method_authority_name: return method().authority().name();
    case grid_param_method_authority_code: return IntToString(method().authority().code());
    case grid_param_source_ellipsoid:
    case grid_param_model_ellipsoid: return source_ellipsoid_.name();
    case grid_param_target_ellipsoid: return target_ellipsoid_.name();
    case grid_param_source_ellipsoid_name: return source_ellipsoid_name_;
    case grid_param_target_ellipsoid_name: return target_ellipsoid_name_;
    case grid_param_model_text: return model_text_;
    case grid_param_folder: return folder_;
    case grid_param_file_name: return file_name_;
    case grid_param_file_format: return grid_format_name(file_format_);
    case grid_param_file_unit: return geo2::file_unit_name(file_unit_);
    case grid_param_shift_kind: return geo2::shift_kind_name(shift_kind_);
    case grid_param_interpolation: return geo2::interpolation_name(interpolation_);
    case grid_param_factors: return ToString(factors_[2], 15);
    case grid_param_mask_value: return ToString(mask_value_, 4);
    case grid_param_max_value: return ToString(max_value_, 4);
    case grid_param_model_unit_name: return first_unit().name();
    case grid_param_model_unit_factor: return ToString(first_unit().factor(), 15);
    case grid_param_linear_unit_name: return second_unit().name();
    case grid_param_linear_unit_factor: return ToString(second_unit().factor(), 15);
    case grid_param_accuracy: return ToString(accuracy_, 4);
    case grid_param_model_kind: return model_kind_name(model_kind_);
    default: return "unknown parameter";
    }
}

// Decides the route in set_parameter_text: 1 and 3 lead to set_parameter_value, 0 to the switch
// over text ids. A new numeric parameter needs an entry here as well as in parameter_value and
// set_parameter_value.
unit_type_t grid_model_item::parameter_unit_kind(grid_model_parameter_id_t id) const
{
    switch (id) {
    case grid_param_factors: return 3;
    case grid_param_mask_value:
    case grid_param_max_value:
    case grid_param_accuracy: return 1;
    default: return 0;
    }
}

// The filter for mark_and_notify. A change of accuracy or interpolation is marked but not
// announced, even when the caller passes notify as true.
bool grid_model_item::parameter_affects_state(grid_model_parameter_id_t id) const
{
    switch (id) {
    case grid_param_source_ellipsoid:
    case grid_param_model_ellipsoid:
    case grid_param_target_ellipsoid:
    case grid_param_folder:
    case grid_param_file_name: return true;
    default: return false;
    }
}

// Derives both units afresh from the file unit code and overwrites a linear unit chosen earlier,
// which set_unit would keep. With degrees the first unit becomes the degree and the second the
// metre.
void grid_model_item::update_units()
{
    set_first_unit(unit_of_file_unit(file_unit_));
    set_second_unit(linear_unit_or_metre(first_unit()));
}

void grid_model_item::reset_area()
{
    area_ = default_area_of_use();
    validate_area();
}

// Replaces the first unit but fills in the second only while that lacks a factor or a name. On an
// item with no linear unit, setting degrees makes it the metre; a linear unit already in place
// survives later calls.
void grid_model_item::set_unit(const unit_of_measure& unit)
{
    set_first_unit(unit);
    const unit_of_measure& linear = second_unit();
    if (!(linear.factor() > unit_epsilon && !linear.name().empty()))
        set_second_unit(linear_unit_or_metre(first_unit()));
}

void grid_model_item::set_linear_unit(const unit_of_measure& unit)
{
    set_second_unit(unit);
}

// The mark is made first, so whoever is notified already finds the parameter set.
void grid_model_item::mark_and_notify(grid_model_parameter_id_t id, bool notify)
{
    mark_parameter_set(id);
    if (notify && parameter_affects_state(id))
        notify_parameter_changed(id);
}

void grid_model_item::set_vyk_id(std::int32_t id, bool notify)
{
    vyk_id_ = id;
    // A negative code means the item has no authority yet; only then does the id become the
    // authority code under "Vyk". An item whose authority code is 1234 keeps it and gets the id
    // beside it.
    if (authority().code() < 0)
        set_authority("Vyk", id);
    mark_and_notify(grid_param_vyk_id, notify);
}

void grid_model_item::set_vyk_id_text(const std::string& text, bool notify)
{
    set_vyk_id(read_whole_int(text, 0), notify);
}

// An id of 0 stands for none. The item's own id comes first; with none stored, an authority of
// "Vyk" with code 57 gives 57, while the same code under another authority name gives 0.
std::int32_t grid_model_item::vyk_id() const
{
    if (vyk_id_ != 0)
        return vyk_id_;
    if (authority().code() >= 0 && authority().name() == "Vyk")
        return authority().code();
    return 0;
}

void grid_model_item::set_source_ellipsoid_by_name(const std::string& name, bool notify)
{
    set_source_ellipsoid(datum_ellipsoid::from_name(name), notify);
}

void grid_model_item::set_source_ellipsoid(const datum_ellipsoid& ellipsoid, bool notify)
{
    source_ellipsoid_ = ellipsoid;
    mark_and_notify(grid_param_source_ellipsoid, notify);
}

void grid_model_item::set_model_ellipsoid_by_name(const std::string& name, bool notify)
{
    set_model_ellipsoid(datum_ellipsoid::from_name(name), notify);
}

// The model ellipsoid is the source ellipsoid under another parameter id: the last call to either
// setter wins, and only the id marked and announced differs.
void grid_model_item::set_model_ellipsoid(const datum_ellipsoid& ellipsoid, bool notify)
{
    source_ellipsoid_ = ellipsoid;
    mark_and_notify(grid_param_model_ellipsoid, notify);
}

void grid_model_item::set_target_ellipsoid_by_name(const std::string& name, bool notify)
{
    set_target_ellipsoid(datum_ellipsoid::from_name(name), notify);
}

void grid_model_item::set_target_ellipsoid(const datum_ellipsoid& ellipsoid, bool notify)
{
    target_ellipsoid_ = ellipsoid;
    mark_and_notify(grid_param_target_ellipsoid, notify);
}

void grid_model_item::set_source_ellipsoid_name(const std::string& name, bool notify)
{
    source_ellipsoid_name_ = name;
    mark_and_notify(grid_param_source_ellipsoid_name, notify);
}

void grid_model_item::set_target_ellipsoid_name(const std::string& name, bool notify)
{
    target_ellipsoid_name_ = name;
    mark_and_notify(grid_param_target_ellipsoid_name, notify);
}

void grid_model_item::set_model_text(const std::string& text, bool notify)
{
    model_text_ = text;
    mark_and_notify(grid_param_model_text, notify);
}

void grid_model_item::set_folder(const std::string& folder, bool notify)
{
    folder_ = folder;
    mark_and_notify(grid_param_folder, notify);
}

void grid_model_item::set_file_name(const std::string& file_name, bool notify)
{
    file_name_ = file_name;
    mark_and_notify(grid_param_file_name, notify);
}

std::string grid_model_item::file_path() const
{
    return JoinPath(folder_, file_name_);
}

// Overwrites the file unit with the format's default, so a unit set earlier is lost. Format 10
// ("eednnd") sets the file unit to metres and the first unit to the metre. Only the format is
// marked as set, not the file unit.
void grid_model_item::set_file_format(std::int32_t code, bool notify)
{
    file_format_ = code;
    file_unit_ = default_file_unit(code);
    set_unit(unit_of_file_unit(file_unit_));
    mark_and_notify(grid_param_file_format, notify);
}

void grid_model_item::set_file_format_by_name(const std::string& name, bool notify)
{
    set_file_format(grid_format_from_name(name), notify);
}

void grid_model_item::set_file_unit(std::int32_t code, bool notify)
{
    file_unit_ = code;
    set_unit(unit_of_file_unit(code));
    mark_and_notify(grid_param_file_unit, notify);
}

void grid_model_item::set_file_unit_by_name(const std::string& name, bool notify)
{
    set_file_unit(file_unit_from_name(name), notify);
}

// The unit itself is stored as first unit even when it matches no file unit code and file_unit_
// becomes -1. A later update_units works from the code alone and would then replace it with the
// unit of no kind.
void grid_model_item::set_file_unit(const unit_of_measure& unit, bool notify)
{
    set_unit(unit);
    file_unit_ = file_unit_of(unit);
    mark_and_notify(grid_param_file_unit, notify);
}

void grid_model_item::set_shift_kind(std::int32_t code, bool notify)
{
    shift_kind_ = code;
    mark_and_notify(grid_param_shift_kind, notify);
}

void grid_model_item::set_shift_kind_by_name(const std::string& name, bool notify)
{
    set_shift_kind(shift_kind_from_name(name), notify);
}

void grid_model_item::set_interpolation(std::int32_t code, bool notify)
{
    interpolation_ = code;
    mark_and_notify(grid_param_interpolation, notify);
}

void grid_model_item::set_interpolation_by_name(const std::string& name, bool notify)
{
    set_interpolation(interpolation_from_name(name), notify);
}

void grid_model_item::set_factors(const grid_factors& factors, bool notify)
{
    // A third factor of zero rejects the whole set: {2, 3, 0} leaves all three old factors in
    // place and marks nothing. The copy constructor relies on the third factor not being zero.
    if (std::fabs(factors[2]) <= grid_model_item_detail::zero_tolerance)
        return;
    factors_ = factors;
    mark_and_notify(grid_param_factors, notify);
}

void grid_model_item::set_mask_value(double value, bool notify)
{
    // Zero selects the default grid_mask_value, so 0 cannot itself serve as the mask. A value such
    // as -9999 is stored as given.
    mask_value_ = std::fabs(value) <= grid_model_item_detail::zero_tolerance ? grid_mask_value : value;
    mark_and_notify(grid_param_mask_value, notify);
}

void grid_model_item::set_max_value(double value, bool notify)
{
    max_value_ = value;
    mark_and_notify(grid_param_max_value, notify);
}

void grid_model_item::set_accuracy(double value, bool notify)
{
    accuracy_ = value;
    mark_and_notify(grid_param_accuracy, notify);
}

void grid_model_item::set_model_kind(std::int32_t kind, bool notify)
{
    // Unlike the other code setters, this one leaves the parameter unmarked when the kind does not
    // change.
    if (kind == model_kind_)
        return;
    model_kind_ = kind;
    mark_and_notify(grid_param_model_kind, notify);
}

void grid_model_item::set_model_kind_by_name(const std::string& name, bool notify)
{
    set_model_kind(model_kind_from_name(name), notify);
}

} // namespace Vyk::geo2
