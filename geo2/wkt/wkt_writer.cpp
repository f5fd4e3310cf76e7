// The writer object, the build of a whole coordinate manager, METADATA, AREA,
// AUTHORITY and the PARAMETER helpers every builder uses.
#include "geo2/wkt/wkt_writer.h"

#include "geo2/grids/grid_model_item.h"

#include "core/string_utils.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/transform_manager.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/transforms/projections/map_projection.h"
#include "geo2/transforms/transformation.h"
#include "geo2/transforms/transformation_matrix.h"
#include "geo2/wkt/wkt_number.h"

#include <cmath>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string>
#include <typeinfo>

namespace Vyk::geo2 {

namespace wkt_writer_detail {

// Machine epsilon of a double. fits_towgs84 holds it against a squared length, so a pivot shorter
// than about 1.5e-8 still counts as none.
constexpr double epsilon = 2.220446049250313e-16;

// The current time as local time, "YYYYMMDDThhmmss".
std::string local_time_stamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The _r form fills the caller's own struct, so writers on several threads do not share a
    // buffer.
    if (localtime_r(&now, &local) == nullptr)
        throw std::runtime_error("could not convert calendar time to local time");
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &local);
    return std::string(text, length);
}

const char* metadata_type_text(std::int32_t type)
{
    switch (type) {
    case 1: return "Positioning System";
    case 2: return "Fixed Node";
    default: return "Project";
    }
}

// A WGS 84 shift that a DATUM can carry whole as TOWGS84: a plain matrix
// (not the time-dependent class) without pivot and without fixed heights.
bool fits_towgs84(const transformation_matrix& matrix)
{
    // Compares the exact class; a dynamic_cast would let the derived time-dependent matrix
    // through, whose rates TOWGS84 cannot hold.
    if (typeid(matrix) != typeid(transformation_matrix))
        return false;
    const point3& c = matrix.pivot;
    if (c.x * c.x + c.y * c.y + c.z * c.z > epsilon)
        return false;
    return !matrix.has_fixed_heights;
}

} // namespace wkt_writer_detail

// ------------------------------------------------------------ whole manager

bool wkt_writer::build(coordinate_manager& manager, wkt_object& node, bool single)
{
    namespace detail = wkt_writer_detail;
    // References are resolved on first use, and the flag is read again because it is the only sign
    // here of whether that worked.
    if (!manager.references_resolved) {
        manager.resolve_references();
        if (!manager.references_resolved)
            return false;
    }
    const geodetic_datum* current = manager.current_geodetic_datum();
    if (current == nullptr)
        return false;

    // Stays null unless a single CRS is asked for, and null leads to the full tree below. So does
    // a shift that does not fit, which makes single a wish and not a promise.
    std::unique_ptr<transformation_matrix> wgs84_shift;
    if (single)
        wgs84_shift = manager.wgs84_matrix_transformation();
    if (wgs84_shift && detail::fits_towgs84(*wgs84_shift)) {
        // One CRS whose DATUM carries the shift; METADATA still follows.
        wkt_object& part = node.append_child();
        // The result of the CRS goes to settle_last_child and not to the caller: build returns
        // true once references and the current datum are there, whatever became of a child.
        node.settle_last_child(build_crs(manager, *current, wgs84_shift.get(), part, false));
    } else {
        build_full(manager, node);
    }

    // An empty name switches METADATA off. For a project the given name is just that switch: it is
    // overwritten with the manager's name or, failing that, the current datum's, and the change
    // stays in the writer.
    if (!metadata_.name.empty()) {
        if (metadata_.type == wkt_metadata_type::project) {
            const std::string& own = manager.name();
            metadata_.name = !own.empty() ? own : current->name();
        }
        wkt_object& part = node.append_child();
        node.settle_last_child(build_metadata(metadata_, part));
    }
    return true;
}

void wkt_writer::build_full(coordinate_manager& manager, wkt_object& node)
{
    const auto count = static_cast<std::int32_t>(manager.geodetic_datums.size());
    const std::int32_t current_index = manager.current_datum_index();
    // The extra 2 is for the vertical transform and for the METADATA that build may append
    // afterwards.
    node.reserve_children(node.child_count() + static_cast<std::size_t>(count) +
                          manager.transformation_definitions.size() + 2);
    auto add_crs = [&](std::int32_t index) {
        const geodetic_datum* datum = manager.geodetic_datum_at(index);
        if (datum == nullptr)
            return;
        wkt_object& part = node.append_child();
        node.settle_last_child(build_crs(manager, *datum, nullptr, part, index != current_index));
    };
    // The current CRS goes first and the rest keep their order: three datums with current index 1
    // come out as 1, 0, 2. With an index out of range nothing is put in front and the loop goes
    // through them in stored order.
    if (current_index >= 0 && current_index < count)
        add_crs(current_index);
    for (std::int32_t i = 0; i < count; ++i)
        if (i != current_index)
            add_crs(i);

    for (const auto& definition : manager.transformation_definitions) {
        wkt_object& part = node.append_child();
        node.settle_last_child(build_transform(manager, definition, part));
    }

    // Looked up for the current datum alone, so a vertical datum of another CRS gets no transform
    // here.
    if (const vertical_datum* vertical = manager.find_vertical_datum(current_index)) {
        wkt_object& part = node.append_child();
        node.settle_last_child(build_vertical_transform(*vertical, manager, part));
    }
}

std::string wkt_writer::write(coordinate_manager& manager, bool single)
{
    wkt_object node;
    const bool built = build(manager, node, single);
    return text_of(node, built);
}

// Writes the manager at index 0, in the full form; further managers are not consulted.
bool wkt_writer::build_transform_manager(transform_manager& managers, wkt_object& node)
{
    coordinate_manager* first = managers.at(0);
    return first != nullptr && build(*first, node, false);
}

std::string wkt_writer::write_transform_manager(transform_manager& managers)
{
    wkt_object node;
    const bool built = build_transform_manager(managers, node);
    return text_of(node, built);
}

bool wkt_writer::build_crs(coordinate_manager& manager, const geodetic_datum& datum,
                           const transformation* wgs84_shift, wkt_object& node, bool not_current)
{
    node.clear();
    // The current datum is written with the manager's angular unit: its
    // GEOGCS takes that unit in place of the datum's own. Another (the WGS 84
    // of a TOWGS84) keeps its own, or it read back in the CRS's grads.
    const unit_of_measure angular = unit_of_measure::combine(manager.angular_unit, unit_kind_angle);
    // The scope keeps a pointer to angular, which is declared before it and so outlives it. It
    // must stay alive until the builders below have run, hence an optional and not a block of its
    // own.
    std::optional<geographic_unit_scope> scope;
    if (!not_current)
        scope.emplace(*this, datum, angular);

    // Projection and vertical datum are tied to the CRS by its name. A projection that holds no
    // map_projection counts as not projected.
    const projection* crs_projection = manager.projection_for_crs_name(datum.name());
    const bool projected = crs_projection != nullptr &&
                           dynamic_cast<const map_projection*>(crs_projection->held_map_projection()) != nullptr;
    const vertical_datum* vertical = manager.find_vertical_datum_by_name(datum.name());

    const engineering_datum& engineering = manager.engineering_datum_item();
    const bool fitted = engineering.has_local_grid() && !not_current;
    // Built in place unless a FITTED_CS wraps it.
    wkt_object base;
    wkt_object& built = fitted ? base : node;
    // Two yes-or-no facts choose the builder: with a map projection and a vertical datum a
    // compound over the projected CRS, with the projection alone PROJCS, with the vertical datum
    // alone a compound over the geographic CRS, with neither GEOGCS.
    bool result = false;
    if (projected && vertical != nullptr)
        result = build_compound_cs(manager, *vertical, *crs_projection, datum, wgs84_shift, built);
    else if (projected)
        result = build_projcs(manager, *crs_projection, datum, wgs84_shift, built, true);
    else if (vertical != nullptr)
        result = build_geographic_compound_cs(manager, *vertical, datum, wgs84_shift, built);
    else
        result = build_geogcs(datum, wgs84_shift, built, true);
    // A failed builder may have left parts in node, so it is emptied before the failure is
    // reported.
    if (!result) {
        node.clear();
        return false;
    }
    if (fitted)
        return build_fitted_cs(manager, engineering, base, node);
    return true;
}

std::string wkt_writer::write_crs(coordinate_manager& manager, const geodetic_datum& datum,
                                  const transformation* wgs84_shift, bool not_current)
{
    wkt_object node;
    const bool built = build_crs(manager, datum, wgs84_shift, node, not_current);
    return text_of(node, built);
}

bool wkt_writer::build_crs_by_name(coordinate_manager& manager, const std::string& crs_name, wkt_object& node,
                                   std::uint16_t kind_flags)
{
    node.clear();
    if (crs_name == manager.geographic_crs_name()) {
        const geodetic_datum* datum = manager.find_geodetic_datum(crs_name);
        // Asking for exactly the manager's own kind gives the whole current CRS, with any height
        // part and local grid; the branches below give just one part of it.
        if (kind_flags == manager.coordinate_kind(true))
            return datum != nullptr && build_crs(manager, *datum, nullptr, node, false);
        // Tested before 0x2, so flags of 0x6 that differ from the manager's own kind give the
        // projected part.
        if (kind_flags & 0x4) {
            const projection* crs_projection = manager.projection_for_crs_name(crs_name);
            if (datum == nullptr || crs_projection == nullptr ||
                dynamic_cast<const map_projection*>(crs_projection->held_map_projection()) == nullptr)
                return false;
            const unit_of_measure angular = unit_of_measure::combine(manager.angular_unit, unit_kind_angle);
            // build_projcs is called here without build_crs, so the angular unit has to be put in
            // force by hand.
            const geographic_unit_scope scope(*this, *datum, angular);
            return build_projcs(manager, *crs_projection, *datum, nullptr, node, true);
        }
        if ((kind_flags & 0x2) && datum != nullptr) {
            const unit_of_measure angular = unit_of_measure::combine(manager.angular_unit, unit_kind_angle);
            const geographic_unit_scope scope(*this, *datum, angular);
            return build_geogcs(*datum, nullptr, node, true);
        }
        return false;
    }
    // A CRS of another name can be had only through 0x2, and is built as not current: own angular
    // unit, no FITTED_CS.
    if (kind_flags & 0x2) {
        const geodetic_datum* datum = manager.find_geodetic_datum(crs_name);
        return datum != nullptr && build_crs(manager, *datum, nullptr, node, true);
    }
    return false;
}

std::string wkt_writer::write_crs_by_name(coordinate_manager& manager, const std::string& crs_name,
                                          std::uint16_t kind_flags)
{
    wkt_object node;
    const bool built = build_crs_by_name(manager, crs_name, node, kind_flags);
    return text_of(node, built);
}

// ------------------------------------------------- METADATA, AREA, AUTHORITY

bool wkt_writer::build_metadata(const wkt_metadata& record, wkt_object& node) const
{
    node.clear();
    node.keyword = "METADATA";
    node.add_value(record.name);
    // Version 0 means no valid record. Keyword and name are already in the node by then, so a
    // caller must go by the result and not by the node.
    if (record.version == 0.0)
        return false;
    add_number_parameter("version", record.version, node);
    if (!record.source.empty()) {
        add_text_parameter("source", record.source, node);
        // Built by hand because the code is a whole number: add_number_parameter would send it
        // through the decimal formatting and add_text_parameter would quote it.
        wkt_object code;
        code.keyword = "PARAMETER";
        code.add_value("code");
        code.add_unquoted_value(std::to_string(static_cast<std::uint32_t>(record.code)));
        node.add_child(std::move(code));
    }
    // Without a stamp of its own the record gets the time of writing, so two texts of the same
    // record can differ.
    add_text_parameter("timestamp",
                       record.timestamp.empty() ? wkt_writer_detail::local_time_stamp() : record.timestamp, node);
    if (record.epoch != 0.0)
        add_unit_parameter("t", record.epoch, unit_of_measure::year(), node);
    // An unnamed area is skipped here, although build_area would write it under the name Area.
    if (record.area.east() >= record.area.west() && record.area.north() >= record.area.south() &&
        !record.area.name().empty()) {
        wkt_object area;
        if (build_area(record.area, area))
            node.add_child(std::move(area));
    }
    if (!record.comment.empty())
        add_text_parameter("comment", record.comment, node);
    // A negative type writes no parameter; 0 and numbers above 2 come out as Project.
    const auto type = static_cast<std::int32_t>(record.type);
    if (type >= 0)
        add_text_parameter("type", wkt_writer_detail::metadata_type_text(type), node);
    return true;
}

std::string wkt_writer::write_metadata(const wkt_metadata& record) const
{
    wkt_object node;
    const bool built = build_metadata(record, node);
    return text_of(node, built);
}

namespace wkt_writer_detail {

template <class Area>
bool build_area_node(const wkt_writer& writer, const Area& area, wkt_object& node)
{
    const double west = area_of_use_detail::value_of(area.west());
    const double east = area_of_use_detail::value_of(area.east());
    const double south = area_of_use_detail::value_of(area.south());
    const double north = area_of_use_detail::value_of(area.north());
    // Negated so that a NaN bound fails as well. West 170 with east -170, an area across the
    // antimeridian, is refused too.
    if (!(east >= west) || !(north >= south))
        return false;
    node.keyword = "AREA";
    node.add_value(area.name().empty() ? std::string("Area") : area.name());
    wkt_object box;
    box.keyword = "BBOX";
    const balanced_precision policy(writer.get_precision());
    for (const double bound : {west, east, south, north})
        box.add_unquoted_value(wkt::format_number(bound, policy));
    node.add_child(std::move(box));
    writer.add_authority(area.authority(), node);
    return true;
}

} // namespace wkt_writer_detail

bool wkt_writer::build_area(const degree_area_of_use& area, wkt_object& node) const
{
    return wkt_writer_detail::build_area_node(*this, area, node);
}

bool wkt_writer::build_area(const area_of_use<double>& area, wkt_object& node) const
{
    return wkt_writer_detail::build_area_node(*this, area, node);
}

std::string wkt_writer::write_area(const degree_area_of_use& area) const
{
    wkt_object node;
    const bool built = build_area(area, node);
    return text_of(node, built);
}

bool wkt_writer::build_authority(const authority& citation, wkt_object& node) const
{
    node.clear();
    // A code of 0 or less counts as unset. add_authority then settles its child with false, so
    // callers may pass an empty citation.
    if (citation.code() <= 0 || citation.name().empty())
        return false;
    node.keyword = "AUTHORITY";
    node.add_value(citation.name());
    // Quoted although it is a number, as WKT 1 has it; read_authority counts on exactly these two
    // values.
    node.add_value(std::to_string(citation.code()));
    return true;
}

std::string wkt_writer::write_authority(const authority& citation) const
{
    wkt_object node;
    const bool built = build_authority(citation, node);
    return text_of(node, built);
}

// ----------------------------------------------------- numbers, PARAMETERs

std::string wkt_writer::text_of(const wkt_object& node, bool built) const
{
    // One place turns failure into an empty string, so text from a half-filled node does not get
    // out.
    return built ? node.to_string(indented_) : std::string();
}

std::string wkt_writer::format_number(double number, std::int32_t fixed_digits) const
{
    return wkt::format_number(number, fixed_digits, precision_);
}

std::string wkt_writer::format_number_text(const std::string& text) const
{
    return wkt::format_number(StringToDouble(text, 0.0), -1, precision_);
}

void wkt_writer::add_text_parameter(const std::string& name, const std::string& text, wkt_object& parent) const
{
    wkt_object& parameter = parent.append_child();
    parameter.keyword = "PARAMETER";
    parameter.add_value(name);
    parameter.add_value(text);
}

void wkt_writer::add_number_parameter(const std::string& name, double value, wkt_object& parent) const
{
    wkt::fill_parameter(parent.append_child(), name, value, balanced_precision(precision_));
}

void wkt_writer::add_unit_parameter(const std::string& name, double value, const unit_of_measure& unit,
                                    wkt_object& parent) const
{
    wkt_object& parameter = parent.append_child();
    wkt::fill_parameter(parameter, name, value, unit_based_precision(unit, precision_));
    add_unit(unit, parameter);
}

void wkt_writer::add_rate_parameter(const std::string& name, double value, const unit_of_measure& unit,
                                    wkt_object& parent) const
{
    wkt_object& parameter = parent.append_child();
    // Three more than for plain values: with the writer's precision at 0 a rate is formatted from
    // 3.
    wkt::fill_parameter(parameter, name, value, unit_based_precision(unit, precision_ + 3));
    add_unit(unit, parameter);
}

void wkt_writer::add_accuracy(double value, const unit_of_measure& unit, wkt_object& parent) const
{
    // Written this way round to reject NaN together with negative values; an accuracy of 0 is
    // still written.
    if (!(value >= 0.0))
        return;
    wkt_object& parameter = parent.append_child();
    wkt::fill_parameter(parameter, "transformation_accuracy", value, balanced_precision(precision_));
    add_unit(unit, parameter);
}

void wkt_writer::add_transformation_accuracy(const transformation& shift, const unit_of_measure& unit,
                                             wkt_object& parent) const
{
    // Accuracies are held in the base unit, so dividing by the factor converts them: 0.6096 m with
    // a foot of 0.3048 is written as 2.
    add_accuracy(shift.accuracy() / unit.factor(), unit, parent);
}

void wkt_writer::add_unit(const unit_of_measure& unit, wkt_object& parent) const
{
    // The child is filled in place, and settle_last_child must follow while it is still the last
    // one.
    wkt_object& node = parent.append_child();
    parent.settle_last_child(build_unit(unit, node));
}

void wkt_writer::add_authority(const authority& citation, wkt_object& parent) const
{
    wkt_object& node = parent.append_child();
    parent.settle_last_child(build_authority(citation, node));
}

void wkt_writer::add_parameter_with_optional_unit(const std::string& name, double value, const unit_of_measure& unit,
                                                  wkt_object& parent) const
{
    wkt_object& parameter = parent.append_child();
    wkt::fill_parameter(parameter, name, value, unit_based_precision(unit, precision_));
    // Without option 1 the number stands bare, so its reader has to know the unit from elsewhere.
    if (option_ == 1)
        add_unit(unit, parameter);
}

void wkt_writer::add_unit_only_parameter(const std::string& name, const unit_of_measure& unit,
                                         wkt_object& parent) const
{
    wkt_object& parameter = parent.append_child();
    parameter.keyword = "PARAMETER";
    parameter.add_value(name);
    add_unit(unit, parameter);
}

void wkt_writer::add_model_accuracy(const grid_model_item& model, const unit_of_measure& unit,
                                    wkt_object& parent) const
{
    add_accuracy(model.accuracy() / unit.factor(), unit, parent);
}

void wkt_writer::add_axis(const std::string& name, const std::string& direction, wkt_object& parent) const
{
    wkt_object& axis = parent.append_child();
    axis.keyword = "AXIS";
    axis.add_value(name);
    axis.add_unquoted_value(direction);
}

// Remembers the previous override before setting its own, so scopes can be nested and end in
// reverse order. Only addresses are stored: datum and unit must outlive the scope.
wkt_writer::geographic_unit_scope::geographic_unit_scope(wkt_writer& writer, const geodetic_datum& datum,
                                                         const unit_of_measure& unit)
    : writer_(writer), datum_(writer.unit_datum_), unit_(writer.unit_override_)
{
    writer.unit_datum_ = &datum;
    writer.unit_override_ = &unit;
}

wkt_writer::geographic_unit_scope::~geographic_unit_scope()
{
    writer_.unit_datum_ = datum_;
    writer_.unit_override_ = unit_;
}

const unit_of_measure* wkt_writer::geographic_unit_of(const geodetic_datum& datum) const
{
    // Compared by address, so a copy of the datum does not count. Null tells the caller that no
    // override is in force for this datum.
    return &datum == unit_datum_ ? unit_override_ : nullptr;
}

namespace wkt {

wkt_object make_parameter(const std::string& name, double value, const precision& policy)
{
    wkt_object node;
    fill_parameter(node, name, value, policy);
    return node;
}

// Appends to what the node holds, so it has to come in without values; name first and quoted,
// number second and bare.
void fill_parameter(wkt_object& node, const std::string& name, double value, const precision& policy)
{
    node.keyword = "PARAMETER";
    node.add_value(name);
    node.add_unquoted_value(format_number(value, policy));
}

unit_of_measure unit_or_default(const unit_of_measure& unit, const unit_of_measure& fallback)
{
    // Both conditions are needed: a zero or tiny factor, or a missing name, gives the fallback. A
    // negative factor does so too.
    if (unit.factor() > 1.5696105811844188e-11 && !unit.name().empty())
        return unit;
    return fallback;
}

unit_of_measure combine_unit(const unit_of_measure& unit, std::int32_t kind)
{
    return unit_of_measure::combine(unit, kind);
}

unit_of_measure manager_linear_unit(const coordinate_manager& manager)
{
    return unit_of_measure::combine(manager.linear_unit, unit_kind_length);
}

} // namespace wkt
} // namespace Vyk::geo2
